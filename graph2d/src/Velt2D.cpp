/*
 * Loads the module's language resources at startup, hands them out through one shared holder, and
 * drops the holder's reference at shutdown.
 */
#include "Velt2D/Velt2D.h"

#include "platform/ui/Application.h"

namespace velt::g2d {

namespace {

std::shared_ptr<const platform::ResourceFile>& Resources()
{
    // Function-local, so it is constructed on first use, even during static initialization.
    static std::shared_ptr<const platform::ResourceFile> r;
    return r;
}

const bool registeredVelt2D = platform::ui::RegisterModuleStartup("v2d", V2dStartup);

} // namespace

BOOL V2dStartup()
{
    Resources() = platform::LoadLanguageResources("v2d", "No resource file!");
    return Resources() != nullptr;
}

void V2dShutdown()
{
    Resources().reset();
}

std::shared_ptr<const platform::ResourceFile> V2dResources()
{
    return Resources();
}

} // namespace velt::g2d
