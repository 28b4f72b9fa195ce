// The result viewer Curvist.
#include "curvist/CurvistApp.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv)
{
    platform::ui::Application app(argc, argv, "Curvist");
    int code = 0;
    {
        // The inner scope destroys the viewer before app, so its windows never outlive the
        // application object they run under.
        velt::curvist::CurvistApp curvist;
        const auto start = curvist.InitInstance(argc, argv);
        if (!start.run)
            return start.exitCode;
        code = app.Run();
    }
    return code;
}
