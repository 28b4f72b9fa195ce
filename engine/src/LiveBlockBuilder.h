#pragma once
// Builds the live snapshot block from the engine's state: the current frame
// and the monitored values so far, laid out by the block's own writer.
#include "VeltDB/LiveBlock.h"

#include <array>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::engine {

using velt::db::LiveKind;

// Values of the monitored quantities at the end of a stretch of steps; the
// tail repeats each sample for every step of its stretch.
struct MonitorSample {
    int step = 0;
    std::array<float, 6> values {}; // T K, P GPa, V Å³, U and H in 1e7 J/mol, conserved energy
    std::array<float, 9> cell {};
};

struct LiveFrame {
    int totalSteps = 0;
    int currentStep = 0;
    float timeStep = 0.0f;
    // A supply run's cell is open along c: its atoms are drawn where they
    // are, never wrapped to the other face.
    bool periodicC = true;
    std::array<float, 9> cell {}; // vectors a, b, c one after another
    const std::vector<float>* x = nullptr;
    const std::vector<float>* y = nullptr;
    const std::vector<float>* z = nullptr;
};

std::vector<unsigned char> BuildLiveBlock(const std::vector<LiveKind>& kinds, const LiveFrame& frame,
                                          const std::vector<MonitorSample>& samples);

} // namespace velt::engine

#pragma GCC visibility pop
