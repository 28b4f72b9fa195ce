// The monitoring viewer Gauge.
#include "gauge/CGaugeApp.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv)
{
    platform::ui::Application app(argc, argv, "Gauge");
    int code = 0;
    {
        // gauge is destroyed before app on both ways out, so its destructor still runs while the
        // application object exists.
        velt::gauge::CGaugeApp gauge;
        const auto start = gauge.InitInstance(argc, argv);
        if (!start.run)
            return start.exitCode;
        code = app.Run();
    }
    return code;
}
