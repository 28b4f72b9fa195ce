// The pair correlation front end pair.
#include "CPairView.h"

int main(int argc, char** argv)
{
    using namespace velt::frontend;
    return RunFrontEnd(argc, argv, kPairKind, [](const FrontEndEnv& env, CFrontEndDoc& doc) {
        return std::make_unique<velt::pair::CPairView>(env, doc);
    });
}
