// The main program Velt.
#include "CZepApp.h"
#include "platform/ui/Application.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    platform::ui::Application app(argc, argv, "Velt");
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
