#include "FakeEngine.h"

#include "VeltDB/LiveBlock.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fake_engine {

bool Callbacks::Complete() const
{
    return setMaxStep && setCurrStep && isCanceled && isDisplayed && onDataChange && onDataRemain;
}

Callbacks Find()
{
    Callbacks c;
    c.setMaxStep = reinterpret_cast<int (*)(int)>(dlsym(RTLD_DEFAULT, "setmaxstep"));
    c.setCurrStep = reinterpret_cast<int (*)(int)>(dlsym(RTLD_DEFAULT, "setcurrstep"));
    c.isCanceled = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "iscanceled"));
    c.isDisplayed = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "isdisplayed"));
    c.onDataChange = reinterpret_cast<std::int32_t (*)(HGLOBAL)>(dlsym(RTLD_DEFAULT, "ondatachange"));
    c.onDataRemain = reinterpret_cast<void (*)()>(dlsym(RTLD_DEFAULT, "ondataremain"));
    c.onFailure = reinterpret_cast<void (*)(const char*)>(dlsym(RTLD_DEFAULT, "onfailure"));
    return c;
}

HGLOBAL MakeBlock(int currentStep, int stepCount, bool withKinds)
{
    velt::db::LiveSnapshot s;
    s.stepCount = stepCount;
    s.currentStep = currentStep;
    s.timeStep = 1.0f;
    velt::db::LiveKind k;
    k.name = "water";
    k.molecules = 2;
    k.atomNames = {"O", "H1", "H2"};
    k.masses = {16, 1, 1};
    k.bond1 = {0, 0};
    k.bond2 = {1, 2};
    k.bondTypes = {"OH", "OH"};
    s.kinds = {k};
    s.cell = {10, 0, 0, 0, 10, 0, 0, 0, 10};
    s.x = s.y = s.z = std::vector<float>(6, 0.1f);
    if (!withKinds) {
        s.kinds.clear();
        s.x.clear(), s.y.clear(), s.z.clear();
    }
    const int c = velt::db::TailSamples(currentStep);
    for (auto& series : s.series)
        series.assign(static_cast<std::size_t>(c), 300.0f);
    s.cells.assign(9 * static_cast<std::size_t>(c), 10.0f);
    const auto bytes = velt::db::WriteLiveBlock(s);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

bool WaitForFile(const std::string& path, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

int RunScript(const char* name, int length, const ExtraCommand& extra)
{
    const Callbacks cb = Find();
    if (!cb.Complete())
        return 2;
    const char* script = std::getenv("VELT_FAKE_ENGINE_SCRIPT");
    std::ifstream in(script ? script : "");
    std::string line;
    int result = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string command, arg;
        words >> command;
        std::getline(words >> std::ws, arg);
        if (command == "max")
            cb.setMaxStep(std::atoi(arg.c_str()));
        else if (command == "step")
            cb.setCurrStep(std::atoi(arg.c_str()));
        else if (command == "block")
            cb.onDataChange(MakeBlock(std::atoi(arg.c_str())));
        else if (command == "emptyblock")
            cb.onDataChange(MakeBlock(std::atoi(arg.c_str()), 100, false));
        else if (command == "remain")
            cb.onDataRemain();
        else if (command == "touch")
            std::ofstream(arg).put('x');
        else if (command == "waitfile")
            WaitForFile(arg);
        else if (command == "waitlong") // for a test that lets every waiting run go when it ends
            WaitForFile(arg, 900);
        else if (command == "waitcancel") {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!cb.isCanceled() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } else if (command == "fail") {
            if (cb.onFailure)
                cb.onFailure(arg.c_str());
            result = 1;
        } else if (command == "record") {
            std::ofstream out(arg, std::ios::app);
            out << "name=" << std::string(name, static_cast<std::size_t>(length)) << " length=" << length
                << " folder=" << std::filesystem::current_path().string() << " displayed=" << cb.isDisplayed()
                << " canceled=" << cb.isCanceled() << "\n";
        } else if (extra) {
            extra(command, arg);
        }
    }
    cb.onDataRemain();
    return result;
}

} // namespace fake_engine
