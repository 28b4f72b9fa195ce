// The OpenGL driver's allocations show up as leaks from an unknown module:
// leak detection is off for the OpenGL tests only.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
