#include "TestSupport.h"

#include "platform/LocalServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace runwatch_test {

namespace {
const char* const kVariables[] = {"XDG_RUNTIME_DIR", "VELT_STUB_VIEWER_LOG", "VELT_STUB_VIEWER_DELAY_MS",
                                  "VELT_STUB_VIEWER_START_MS", "VELT_FAKE_ENGINE_SCRIPT"};
}

LiveEnvironment::LiveEnvironment()
{
    for (const char* v : kVariables) {
        const char* old = std::getenv(v);
        m_saved.emplace_back(v, old ? std::string("=") + old : std::string());
    }
    runtime = env.Path("run");
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    viewerLog = env.Path("viewers.log");
    ::setenv("VELT_STUB_VIEWER_LOG", viewerLog.c_str(), 1);
    platform::RegisterServerClass(
        {"Atomscope.DataObjImpl", "{C41E6CE4-F22F-11D4-A250-00D0B75253B4}", VELT_STUB_ATOMSCOPE});
    platform::RegisterServerClass({"Gauge.DataObjImpl", "{96E050E0-A8E3-4315-8B88-3175E9A7857C}", VELT_STUB_GAUGE});
}

LiveEnvironment::~LiveEnvironment()
{
    for (const auto& [name, value] : m_saved) {
        if (value.empty())
            ::unsetenv(name.c_str());
        else
            ::setenv(name.c_str(), value.c_str() + 1, 1);
    }
}

std::vector<ViewerEvent> LiveEnvironment::ViewerEvents() const
{
    std::vector<ViewerEvent> events;
    std::ifstream in(viewerLog);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        ViewerEvent e;
        if (words >> e.className >> e.pid >> e.window >> e.what >> e.step)
            events.push_back(e);
    }
    return events;
}

std::vector<ViewerEvent> LiveEnvironment::Events(const std::string& what) const
{
    std::vector<ViewerEvent> out;
    for (const auto& e : ViewerEvents())
        if (e.what == what)
            out.push_back(e);
    return out;
}

bool WaitUntil(const std::function<bool()>& condition, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool ProcessEnded(int pid, int seconds)
{
    // The client collects the servers it started, so an ended one is gone.
    return WaitUntil([pid] { return ::kill(pid, 0) != 0 && errno == ESRCH; }, seconds);
}

} // namespace runwatch_test
