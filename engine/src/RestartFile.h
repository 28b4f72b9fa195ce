#pragma once
// The restart file (.rst): big-endian framed records. Three head records
// (magic, run name, counts), one record per placement (position and
// velocity), the cell matrix in row order, then the integrator's saved state.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class RestartReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct RestartData {
    std::int32_t atoms = 0;
    std::int32_t stepsDone = 0;
    std::vector<double> x, v;  // 3 per atom: Å, Å/fs
    std::array<double, 9> h{}; // rows; columns are the cell vectors
    std::vector<unsigned char> engineState;
};

std::vector<unsigned char> EncodeRestart(const RestartData& data, const std::string& runName);
RestartData DecodeRestart(const std::vector<unsigned char>& bytes);
