#pragma once
// The engine input (.exp): length-framed big-endian records 1 to 47, then
// the restart bytes of a continuation. The supply-molecule (Sp) variant
// holds records 20 to 28 and ends with record 44; the bulk variant skips
// 20 to 28 (their numbers stay taken) and holds 45 to 47. Writer and
// reader of EngineInput, side by side.
#include "VeltBS/ByteCodec.h"
#include "VeltDB/EngineInput.h"
#include "platform/File.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::db {

class ExpFile {
public:
    // Widths of the fixed fields, in bytes.
    static constexpr std::size_t kRunNameWidth = 256;
    // The placements of at most the atoms one run holds (100 million) with
    // their kinds and potentials, and the restart data a continuation
    // carries after them.
    static constexpr platform::ReadLimit kFileLimit {std::uint64_t(48) << 30, "an engine input"};
    static constexpr std::size_t kDateWidth = 8;
    static constexpr std::size_t kComment1Width = 30;
    static constexpr std::size_t kComment2Width = 80;
    static constexpr std::size_t kKindNameWidth = 16;
    static constexpr std::size_t kAtomNameWidth = 4;
    static constexpr std::size_t kBondTypeWidth = 2; // then two blanks
    static constexpr std::size_t kFormulaWidth = 80;
    static constexpr int kConditionFields = 47;
    // The number of each record, as error messages give it.
    static constexpr int kFirstSupplyRecord = 20;
    static constexpr int kSupplyRecords = 9;
    static constexpr int kInterTableCountRecord = 36;

    // The records and then the restart bytes. Charges are written only when
    // the charge switch is on (zeros otherwise), as the engine expects.
    static std::vector<unsigned char> Write(const EngineInput& in);
    static void WriteRecords(velt::base::ByteWriter& out, const EngineInput& in);

    // Refuses anything malformed with velt::base::ByteReadError naming the
    // file, the record and the byte offset; every count is checked against
    // the bytes left before anything is allocated. Sp inputs are refused
    // at record 1 unless acceptSupply.
    static EngineInput Read(const std::vector<unsigned char>& bytes, const std::string& fileName,
                            bool acceptSupply = false);
    static EngineInput Read(std::string_view bytes, const std::string& fileName, bool acceptSupply = false);
    // The file's name (without folder) goes into the messages.
    static EngineInput ReadFile(const std::string& path, bool acceptSupply = false);
    // The file's bytes, read once its head has said how many it holds;
    // false with error naming the file and the cause.
    static bool ReadBytes(const std::string& path, std::string& bytes, CFileException* error);
    // An engine input's head: its magic record, then the length words of
    // its records (as many as its variant holds) and the head of the
    // restart data after them, which together give where the file ends.
    static platform::HeadVerdict JudgeHead(const platform::FileHead& file);
};

} // namespace velt::db

#pragma GCC visibility pop
