// Runwatch over the scripted engine.
#include "FakeEngine.h"
#include "MdDataObjImpl.h"

namespace {
int ScriptedMain(const char* name, int length)
{
    return fake_engine::RunScript(name, length);
}
} // namespace

int main(int argc, char** argv)
{
    return velt::runwatch::RunwatchMain(argc, argv, &ScriptedMain);
}
