#pragma once
// The live snapshot block handed to the host while a run goes on:
// little-endian, kind tables, cell, centred fractional positions and the
// monitoring tail (one sample per step, the last 10000 steps at most).
#include <array>
#include <string>
#include <vector>

struct LiveKind {
    std::string name;
    int molecules = 0;
    std::vector<std::string> atomNames;
    std::vector<float> masses;
    std::vector<int> bond1, bond2; // 0-based within the molecule
    std::vector<std::string> bondTypes;
};

// Values of the monitored quantities at the end of a stretch of steps; the
// tail repeats each sample for every step of its stretch.
struct MonitorSample {
    int step = 0;
    std::array<float, 6> values{}; // T K, P GPa, V Å³, U and H in 1e7 J/mol, conserved energy
    std::array<float, 9> cell{};
};

struct LiveFrame {
    int totalSteps = 0;
    int currentStep = 0;
    float timeStep = 0.0f;
    std::array<float, 9> cell{}; // vectors a, b, c one after another
    const std::vector<float>* x = nullptr;
    const std::vector<float>* y = nullptr;
    const std::vector<float>* z = nullptr;
};

std::vector<unsigned char> BuildLiveBlock(const std::vector<LiveKind>& kinds, const LiveFrame& frame,
                                          const std::vector<MonitorSample>& samples);
