// The mean square displacement front end Drift.
#include "CDriftView.h"

int main(int argc, char** argv)
{
    using namespace velt::frontend;
    return RunFrontEnd(argc, argv, kDriftKind, [](const FrontEndEnv& env, CFrontEndDoc& doc) {
        return std::make_unique<velt::drift::CDriftView>(env, doc);
    });
}
