#pragma once
// Start-up of the views library: its language resources (Lang/vwd.lang)
// hold the texts its classes look up by id. Programs run it through
// Application::StartModules right after making their application object.
#include "platform/Resources.h"

#pragma GCC visibility push(default)

namespace velt::wd {

// Loads Lang/vwd.lang; without it shows "No resource file!" and answers
// FALSE, and the program stops.
BOOL VwdStartup();
// Forgets the resources (the library is done).
void VwdShutdown();
// The views library's resources, or null before start-up.
std::shared_ptr<const platform::ResourceFile> VwdResources();
// A string of the views library's resources, then of the program's.
CString VwdLoadString(UINT id);

} // namespace velt::wd

#pragma GCC visibility pop
