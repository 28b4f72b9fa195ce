#pragma once
// One call of the polymer builder: the parameter set of the chosen mode,
// the log, the connection list, then the chain.
#include "Chainforge.h"

#include <ctime>

namespace velt::chainforge {

enum EntryCode : int {
    kBadMode = 80,
    // A text field of the input record holds no terminator within its 260
    // characters, or there is no input record.
    kBadTextField = 81,
    // The connection-list name is empty, holds a folder part ("/", "\",
    // "..") or a control character.
    kBadConnectionListName = 82,
    // An empty base folder would put the files into the current folder.
    kEmptyBaseFolder = 83,
    // A random copolymer's rate definition is neither 1 nor 2.
    kBadRateDefinition = 84,
    kSetCannotOpen = 100,
    kConnectionListCannotOpen = 200,
    kOutOfMemory = 900,
};

// Runs one build and returns its code; nothing is thrown. now gives the
// time for seed mode 1.
int BuildPolymer(const CInputChainforgeengine& input, std::time_t (*now)());

} // namespace velt::chainforge
