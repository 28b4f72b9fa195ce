#pragma once
// Start-up of the graph library: its language resources (Lang/v2d.lang)
// must be there for the library to work. Programs run it through
// Application::StartModules right after making their application object.
#include "platform/Resources.h"

#pragma GCC visibility push(default)

namespace velt::g2d {

// Loads Lang/v2d.lang; without it shows "No resource file!" and answers
// FALSE, and the program stops.
BOOL V2dStartup();
// Forgets the resources (the library is done).
void V2dShutdown();
// The graph library's resources, or null before start-up.
std::shared_ptr<const platform::ResourceFile> V2dResources();

} // namespace velt::g2d

#pragma GCC visibility pop
