#pragma once
// Growing one chain: a head unit, n - 2 middle units and a tail unit, each
// read from its monomer file and joined to the previous unit through the
// connection list, with stereo variants following the tacticity; then the
// chain file and its rotatable-bond list.
#include "ChainforgeSet.h"

#include "molrec/BuilderRandom.h"
#include "molrec/ConnectionList.h"

#include <ctime>
#include <ostream>
#include <string>

namespace velt::chainforge {

enum GrowthCode : int {
    kHeadCannotOpen = 201,
    kMiddleCannotOpen = 202,
    kRotatableSetCannotOpen = 204,
    kTailCannotOpen = 205,
    kChainCannotWrite = 206,
    kListCannotWrite = 207,
    // A unit file or rotatable-bond set that opens but does not read whole.
    kHeadUnreadable = 211,
    kMiddleUnreadable = 212,
    kRotatableSetUnreadable = 214,
    kTailUnreadable = 215,
    kMiddleTooSmall = 222,
    kTailTooSmall = 225,
    kNoMiddleRecord = 400,
    kNoTailRecord = 401,
    // The connection record names an atom outside the units it joins.
    kMiddleRecordOutside = 402,
    kTailRecordOutside = 403,
    // 500 (coinciding references) and 530 (no reference triple) come from
    // the chain's Z-matrix.
};

enum class ChainKind : char { Homopolymer = '1', Block = '2', Random = '3' };

struct GrowthInput {
    std::string baseFolder;
    ChainKind kind = ChainKind::Homopolymer;
    int seedMode = 0;
    int rateDefinition = 0;
    // Receives the unit file list; null when the log switch is off.
    std::ostream* log = nullptr;
    std::time_t (*now)() = nullptr;
};

// Appends the stereo digit, 1 to 4, of the unit at a position (the middle
// units' index, or n - 2 for a homopolymer's tail) to the monomer name, and
// the name to the unit key. state holds the digit chosen last and is set
// to 1 at position 0; it belongs to one chain.
void appendStereoSuffix(std::string& name, const chainforgeset& set, std::string& key, int position, int& state,
                        molrec::BuilderRandom& random);

// Grows and writes the chain; a failure raises its code.
void GrowChain(chainforgeset& set, const molrec::arcl& connections, const GrowthInput& input);

} // namespace velt::chainforge
