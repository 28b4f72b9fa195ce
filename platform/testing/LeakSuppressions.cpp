// Font configuration keeps caches for the life of the process; they are not
// ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
