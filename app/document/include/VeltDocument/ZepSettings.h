#pragma once
// Settings of the main program that the document follows. They are read
// once at start and changed through the application's setters.
#include "platform/Types.h"

#pragma GCC visibility push(default)

namespace velt::doc {

// Intermolecular potential entries are triples of molecule types when on.
extern BOOL g_bPot3;

} // namespace velt::doc

#pragma GCC visibility pop
