// The main program Velt.
#include "CZepApp.h"
#include "platform/ui/Application.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // The application name of the suite's main program, which its boxes and
    // untitled windows carry, as its main window does.
    platform::ui::Application app(argc, argv, "Quillon");
    std::vector<std::string> args(argv + 1, argv + argc);
    int code = 0;
    {
        velt::mainwin::CZepApp zep;
        const velt::mainwin::StartResult start = zep.InitInstance(args);
        if (!start.run)
            return start.exitCode;
        code = app.Run();
        zep.ExitInstance();
    }
    return code;
}
