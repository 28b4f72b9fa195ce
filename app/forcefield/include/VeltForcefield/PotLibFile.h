#pragma once
// One potential function file of a potential library: a header of six
// numbers, a title, the parameter names, the bonded atom pairs and one
// parameter record per combination of atom names and bond types.
#include "platform/CString.h"
#include "platform/File.h"
#include "platform/Types.h"

#include <cstdint>
#include <string>

#include <utility>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::ff {

struct PotLibRecord {
    std::vector<CString> atomNames; // exactly 4 characters each, blank-padded
    std::vector<CString> bondTypes; // exactly 2 characters each
    std::vector<double> params;
};

class PotLibFile {
public:
    PotLibFile() = default;
    ~PotLibFile() { Clear(); }

    // Reads the file. A file that cannot be opened leaves the object as it
    // was. Returns true when the file was opened and held every item its
    // header announces; a short or damaged file keeps what was read before
    // the fault. A header that counts more atoms, bonds or parameters than
    // any function has (more parameters than the name line can name) reads
    // as no header at all: every count 0. When it returns false, cause
    // (when given) says why, as a sentence goes on after the file's name.
    bool Read(const char* path, std::string* cause = nullptr);
    // Writes the file through a temporary file and a rename; false when it
    // cannot be written (the old file, if any, stays).
    bool Write(const char* path) const;
    // The file's bytes as Write produces them.
    std::string Format() const;

    void Clear();
    void ResetHeader();

    // Index from 0; a negative index gives the last element; anything past
    // the end (or a missing record) gives null.
    const std::pair<int, int>* GetBondPair(int index) const;
    const PotLibRecord* GetRecord(int index) const;
    const CString* GetRecordAtomName(int record, int index) const;
    const CString* GetRecordBondType(int record, int index) const;
    const double* GetRecordParam(int record, int index) const;

    int funcType = 0;
    int atomCount = 0;
    int bondCount = 0;
    int paramCount = 0;
    int recordCount = 0;
    int headerExtra = 0;
    CString title;
    std::vector<CString> paramNames;
    std::vector<std::pair<int, int>> bondPairs;
    std::vector<PotLibRecord> records;

    static constexpr int kTitleLength = 80;
    static constexpr int kParamNameLength = 15;
    static constexpr int kLineLength = 4095;
    // A function's records for every pair or group of the atom kinds a
    // library covers: thousands of lines at most.
    static constexpr platform::ReadLimit kFileLimit {std::uint64_t(64) << 20, "a potential function file"};
    // The description beside a library: a few paragraphs.
    static constexpr platform::ReadLimit kDescriptionLimit {std::uint64_t(1) << 20, "a library description"};
};

} // namespace velt::ff

#pragma GCC visibility pop
