/*
 * Holds the module's language resources: VwdStartup loads them, VwdShutdown releases them, and
 * string lookups try them first and then the platform's general resources.
 */
#include "VeltWD/VeltWD.h"
#include "platform/MessageBox.h"
#include "platform/ui/Application.h"

namespace velt::wd {

namespace {

// A local static is built on first use, so it does not depend on the order of static
// initialisation.
std::shared_ptr<const platform::ResourceFile>& Resources()
{
    static std::shared_ptr<const platform::ResourceFile> r;
    return r;
}

const bool registeredVeltWD = platform::ui::RegisterModuleStartup("vwd", VwdStartup);

} // namespace

BOOL VwdStartup()
{
    Resources() = platform::LoadLanguageResources("vwd", "No resource file!");
    return Resources() != nullptr;
}

void VwdShutdown()
{
    Resources().reset();
}

std::shared_ptr<const platform::ResourceFile> VwdResources()
{
    return Resources();
}

CString VwdLoadString(UINT id)
{
    if (const auto& r = Resources(); r && r->HasString(id))
        return r->GetString(id);
    return platform::LoadResourceString(id);
}

} // namespace velt::wd
