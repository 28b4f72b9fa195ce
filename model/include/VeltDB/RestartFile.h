#pragma once
// The restart file (.rst): big-endian framed records. Three head records
// (magic, run name, counts), one record per placement (position and
// velocity), the cell matrix in row order, then the integrator's saved
// state. The engine keeps it current while a run goes on and writes it at
// the end; a continuation's engine input carries it, the merge of a
// continuation keeps the previous trajectory up to its step, and the
// document takes the cell from it.
#include "VeltBS/ByteCodec.h"
#include "platform/File.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::db {

struct RestartData {
    std::int32_t atoms = 0;
    std::int32_t stepsDone = 0;
    std::vector<double> x, v; // 3 per atom: Å, Å/fs
    std::array<double, 9> h {}; // rows; columns are the cell vectors
    std::vector<unsigned char> engineState;
};

class RestartFile {
public:
    static constexpr std::size_t kRunNameWidth = 256;
    // At most the atoms one run holds (100 million), with positions,
    // velocities and the engine's saved state, some 300 bytes each.
    static constexpr platform::ReadLimit kFileLimit {std::uint64_t(32) << 30, "a restart file"};

    static std::vector<unsigned char> Write(const RestartData& data, const std::string& runName);
    // Refuses anything malformed with velt::base::ByteReadError naming
    // `source`, the record and the byte offset.
    static RestartData Read(const std::vector<unsigned char>& bytes, const std::string& source);
    static RestartData ReadFile(const std::string& path);
    // The file's bytes, read once its head has said how many it holds.
    // Throws velt::base::ByteReadError naming the file and the cause.
    static std::vector<unsigned char> ReadBytes(const std::string& path);
    // A restart file's head from byte start of file on: its magic record,
    // then the atom count, which with the length of the engine-state
    // record gives where the file ends.
    static platform::HeadVerdict JudgeHead(const platform::FileHead& file, std::uint64_t start = 0);
    // The step a restart file holds, from its head records only; -1 when
    // the file is missing or its head is malformed.
    static std::int32_t ReadStepsDone(const std::string& path);
    // As above; when the file is there but cannot be used, why says why
    // (naming the file where the reader found a fault), else it is empty.
    static std::int32_t ReadStepsDone(const std::string& path, std::string& why);
    // The step of a restart file that reads whole, to its last record: a
    // continuation can go on from it. -1 when the file is missing (why
    // empty) or cannot be used (why names the file and the fault).
    static std::int32_t ReadWholeStepsDone(const std::string& path, std::string& why);
};

} // namespace velt::db

#pragma GCC visibility pop
