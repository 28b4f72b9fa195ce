#pragma once
// One dendrimer build: the input checks, the generations and the surface
// pass. Every failure ends the build with a code; files written so far
// stay on disk.
#include "Arborgen.h"

#include <ctime>

namespace velt::arborgen {

enum ArborgenCode : int {
    kDone = 0,
    kCoreCannotOpen = 2,
    kCannotReopen = 3,
    kBranchCannotOpen = 4,
    kPrepareFailed = 5,
    kJoinFailed = 6,
    kRenumberFailed = 7,
    kNoPointCarriesOn = 8,
    // Two atoms three or more bonds apart stay closer than kLeastApart
    // after every turn.
    kBranchesCrowded = 9,
    // 92-95: a molecule file with a bad header, atom, bond or Z-matrix
    // section (molrec::ReadResult).
    kCheckCoreCannotOpen = 500,
    kCheckCoreUnreadable = 501,
    kCoreIdOutOfRange = 502,
    kCoreIdNotHydrogen = 503,
    kCoreTooFewHeavyAtoms = 504,
    kCoreNoPartner = 505,
    kDendronHeadIsConnection = 506,
    kDendronCannotOpen = 507,
    kDendronUnreadable = 508,
    kDendronHeadOutOfRange = 509,
    kDendronIdOutOfRange = 510,
    kDendronHeadNotHydrogen = 511,
    kDendronIdNotHydrogen = 512,
    kDendronSameCarrier = 513,
    kDendronTooFewHeavyAtoms = 514,
    kSurfaceCannotOpen = 515,
    kSurfaceUnreadable = 516,
    kSurfaceHeadOutOfRange = 517,
    kSurfaceHeadNotHydrogen = 518,
    kSurfaceTooFewHeavyAtoms = 519,
    kSurfaceNoSecondHydrogen = 520,
    // Refusals of the input record itself.
    kWeightCountMismatch = 521,
    kBadRecordCount = 522,
    kNoDendronKind = 523,
    kNoSurfaceKind = 524,
    kBadTextField = 525,
    kEmptyFolder = 526,
    kCountAboveBound = 527,
    kBadProbability = 528,
    kNegativeWeight = 529,
    kTooManyAtoms = 530,
    kOutOfMemory = 900,
};

// Bounds of the input record: kinds of dendron and of surface, connection
// points of the core and of a dendron, and the atoms the dendrimer may
// reach at most: every join renumbers the whole molecule, so a build grows
// with the square of its atoms (20,000 atoms take about a minute and a half).
constexpr int kMaxKinds = 1000;
constexpr int kMaxPoints = 1000;
constexpr double kMaxAtoms = 20000;

// Codes of the hydrogen-pair check.
enum PairCode : int {
    kPairOk = 0,
    kFirstOutOfRange = 110,
    kSecondOutOfRange = 111,
    kFirstNotHydrogen = 112,
    kSecondNotHydrogen = 113,
    kSameCarrier = 115,
    kTooFewHeavyAtoms = 116,
};

// Runs one build and returns its code; nothing is thrown. now gives the
// time for the log and for seed mode 1.
int BuildDendrimer(CDenInput& input, std::time_t (*now)());

} // namespace velt::arborgen
