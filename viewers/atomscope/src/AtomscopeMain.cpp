// The trajectory viewer Atomscope.
#include "atomscope/CAtomscopeApp.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv)
{
    platform::ui::Application app(argc, argv, "Atomscope");
    int code = 0;
    {
        // The inner scope destroys the viewer object, with its frame and live host, while app and
        // its windowing system still exist.
        velt::atomscope::CAtomscopeApp atomscope;
        const auto start = atomscope.InitInstance(argc, argv);
        if (!start.run)
            return start.exitCode;
        code = app.Run();
    }
    return code;
}
