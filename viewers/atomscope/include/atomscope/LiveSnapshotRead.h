#pragma once
// Fills a trajectory snapshot from a live snapshot block of a running MD
// run, and builds its molecules.
#include <cstdint>
#include <span>

namespace velt::db {
class KesDbSim;
}

namespace velt::atomscope {

// The block must have passed the live block's check. The first block read
// (firstBlockSeen still false) also sets the reference cell. No atoms or
// kinds leave the snapshot empty; a current step past the step count
// builds no molecules.
void ReadLiveSnapshot(velt::db::KesDbSim& sim, std::span<const std::uint8_t> block, bool& firstBlockSeen);

} // namespace velt::atomscope
