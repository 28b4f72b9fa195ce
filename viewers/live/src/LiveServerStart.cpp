#include "live/LiveServerStart.h"

#include <QCoreApplication>

#include <cstdio>
#include <filesystem>
#include <strings.h>

namespace velt::live {

bool IsSwitch(const char* argument, const char* name)
{
    return argument && (argument[0] == '-' || argument[0] == '/') && ::strcasecmp(argument + 1, name) == 0;
}

LiveStart StartLiveServer(int argc, char** argv, const LiveServerClass& cls, LiveWindowFactory factory,
                          std::unique_ptr<platform::ui::LocalServerHost>& host)
{
    std::error_code ec;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    if (!self.empty())
        platform::RegisterServerClass({cls.name, cls.classId, self});
    // Only the switch as the whole command line counts; "/RegServer" is not
    // taken for a path because nothing else follows it.
    if (argc == 2 && IsSwitch(argv[1], "RegServer"))
        return LiveStart::Registered;
    const bool embedding = argc == 2 && (IsSwitch(argv[1], "Embedding") || IsSwitch(argv[1], "Automation"));
    if (!embedding)
        return LiveStart::Normal;

    host = std::make_unique<platform::ui::LocalServerHost>(
        cls.name, platform::ServerUse::Multiple, [factory] { return std::make_unique<CDataObjImpl>(factory()); });
    host->SetOnIdle([] { QCoreApplication::quit(); });
    std::string error;
    if (!host->Start(error)) {
        std::fprintf(stderr, "%s: %s\n", cls.name, error.c_str());
        host.reset();
        return LiveStart::Failed;
    }
    return LiveStart::Serving;
}

} // namespace velt::live
