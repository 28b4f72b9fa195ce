#pragma once
// The converter's working state between reading the .zep (CnvExpRead.cpp,
// through the document's field walk), expanding its schedules
// (CnvExpSchedule.cpp) and building the engine input (CnvExpWrite.cpp);
// CnvExp.cpp runs the steps.
#include "VeltDocument/CnvExp.h"

#include "VeltBS/ByteCodec.h"
#include "VeltDB/EngineInput.h"
#include "VeltDocument/CZepDoc.h"
#include "ZepWalk.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::doc {

namespace cnvexp {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// A failed conversion: the code the callers show and the detail text.
struct Failure {
    int code;
    std::string text;
};

std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

struct Schedule {
    std::int32_t on = 0;
    double start = 0.0;
    std::int32_t interval = 0;
    std::vector<CnvExp::ScheduleStage> stages;
    std::vector<CnvExp::SchedulePoint> kept;
};

struct TemplateAtom {
    std::int32_t kind = 0;
    std::string name; // as stored, up to 4 bytes
    double mass = 0.0, charge = 0.0;
    double x = 0.0, y = 0.0, z = 0.0;
};

struct Bond {
    std::int32_t first = 0, second = 0;
    std::string type; // as stored, up to 2 bytes
};

struct ZmatRow {
    std::int32_t bondPartner = 0, anglePartner = 0, torsionPartner = 0;
};

struct Placement {
    double x = 0.0, y = 0.0, z = 0.0;
    std::int32_t flag = 0;
    double v1[3] = {0.0, 0.0, 0.0};
    double v2[3] = {0.0, 0.0, 0.0};
};

struct Constraint {
    std::int32_t first, second;
    double distance;
};

struct MolKind {
    std::string name; // as stored, up to 16 bytes
    std::int32_t molecules = 0, atoms = 0, bonds = 0, atomKinds = 0, templates = 0;
    std::vector<TemplateAtom> atomRecs; // templates x atoms; the first `atoms` are the template
    std::vector<Bond> bondRecs;
    std::vector<ZmatRow> zmat;
    std::vector<Placement> placements;
    std::vector<Constraint> constraints;
};

struct SpSupply {
    double value = 0.0;
    std::int32_t int1 = 0, int2 = 0, int3 = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> items; // kind, count
    double angles[3] = {0.0, 0.0, 0.0};
};

struct EntryTerm {
    std::int32_t id, switch1, switch2;
};

struct PotEntry {
    std::int32_t kind = 0; // constraint method as stored
    double cutoff = 0.0;
    std::int32_t word = 0;
    double value1 = 0.0, value2 = 0.0;
    std::vector<EntryTerm> terms;
    std::int32_t writtenKind = 0;
};

struct Term {
    std::vector<std::int32_t> atoms;
    std::int32_t flag = 0; // 1: carries its own parameters
    std::vector<double> params;
};

struct Group {
    std::int32_t id = 0;
    std::vector<Term> terms;
};

struct Function {
    std::int32_t kind = 0;
    std::string formula; // as stored, up to 80 bytes
    std::int32_t atomCount = 0, paramCount = 0;
    std::vector<Group> groups;
};

struct FuncType {
    std::int32_t id;
    std::vector<double> factors;
};

// Offsets, within option block 1 after option word 1, of the three words
// that decide count C2: the 42 values are ints (i) and doubles (d).
inline constexpr const char kOptionBlock1Kinds[] = "ididdddii"
                                                   "ddddddddd"
                                                   "ddidiiiiii"
                                                   "ddd"
                                                   "iiii"
                                                   "dd"
                                                   "iiiii";
static_assert(sizeof(kOptionBlock1Kinds) - 1 == 42);
constexpr std::size_t OptionBlock1Offset(int value) // 1-based value number
{
    std::size_t at = 0;
    for (int i = 0; i < value - 1; ++i)
        at += kOptionBlock1Kinds[i] == 'i' ? 4 : 8;
    return at;
}
static_assert(OptionBlock1Offset(43) == 256);
// The first 28 values go to condition fields 1-28, the rest to 34-47.
constexpr std::size_t kConditionHeadBytes = OptionBlock1Offset(29);

inline std::string CutAtZero(const std::string& s)
{
    const auto end = s.find('\0');
    return end == std::string::npos ? s : s.substr(0, end);
}

// Template positions are fractional: the distance is |H (sa - sb)| in Å.
inline double Distance(const double H[3][3], const TemplateAtom& a, const TemplateAtom& b)
{
    const double d[3] = {a.x - b.x, a.y - b.y, a.z - b.z};
    double sum = 0.0;
    for (int r = 0; r < 3; ++r) {
        const double c = H[r][0] * d[0] + H[r][1] * d[1] + H[r][2] * d[2];
        sum += c * c;
    }
    return std::sqrt(sum);
}

class Converter {
public:
    Converter(const char* name, int item7202, int runMode, int takeOver)
        : m_name(name), m_item7202(item7202), m_runMode(runMode), m_takeOver(takeOver)
    {
    }

    void Run(const std::string& inFolder, const std::string& outFolder, const std::string& potLibFolder,
             const std::string& zepTail, const std::string& expTail, const std::string& rstTail,
             const std::string& functypeName);

private:
    [[noreturn]] void Bad(int code, const std::string& why) const
    {
        throw Failure {code, Printf("Cannot read %s.zep: %s.", m_name.c_str(), why.c_str())};
    }

    // The .zep is read through the document's field walk, as stored, into
    // m_zep and taken from there: first part, then the potential part.
    void ReadFirstPart(velt::base::ByteReader& in);
    void TakeMolKinds();
    void CheckSchedule(const Schedule& s, int number) const;
    void ReadFunctypes(const std::string& path, const std::string& fileName);
    void ReadRest(velt::base::ByteReader& in);
    void Build();
    void MergeGroups(std::vector<Function>& tree, std::vector<Function>& table, int treeNo, bool intra);
    void BuildConstraints();
    // withSupplyHeight: c as the run has it, lengthened by the supply height.
    void SystemLengths(double lengths[3], bool withSupplyHeight = true) const;
    bool CellMatrix(double H[3][3], bool withSupplyHeight = true) const;
    velt::db::EngineInput EngineRecords() const;
    std::vector<velt::db::EngineFunction> EngineTable(const std::vector<Function>& table, bool intra) const;
    const PotEntry& EntryOfKind(std::size_t k) const { return m_entries[static_cast<std::size_t>(m_bondedIndex[k])]; }

    std::string m_name;
    int m_item7202, m_runMode, m_takeOver;
    ZepDocFields m_zep;

    // Run header and step block.
    std::int32_t m_magic = 0;
    std::string m_previousRun, m_date, m_comment1, m_comment2;
    std::int32_t m_continuation = 0, m_totalSteps = 0, m_firstOutput = 0, m_lastOutput = 0, m_outputInterval = 0;
    double m_timeStep = 0.0;
    std::int32_t m_reserved = 0, m_ensemble = 0;
    Schedule m_schedule1, m_schedule2;

    // Cell and system.
    double m_alpha = 0.0, m_beta = 0.0, m_gamma = 0.0, m_a = 0.0, m_b = 0.0, m_c = 0.0;
    std::int32_t m_na = 0, m_nb = 0, m_nc = 0, m_placementCount = 0, m_kindCount = 0, m_atomKindTotal = 0;
    std::vector<MolKind> m_kinds;
    std::vector<SpSupply> m_sp;
    double m_spValues[5] = {0.0, 0.0, 0.0, 0.0, 0.0};

    // Options.
    std::int32_t m_optionWord1 = 0;
    std::string m_optionBlock1; // the 42 values after option word 1, as stored
    std::array<std::int32_t, 128> m_intOptions {};
    std::string m_doubleOptions; // 128 doubles as stored
    std::int32_t m_counts[5] = {1, 0, 0, 0, 0};

    // Potential table and function tables.
    double m_interCutoff = 0.0;
    std::int32_t m_headerWord = 0;
    double m_headerValue = 0.0;
    std::vector<PotEntry> m_entries;
    std::vector<Function> m_tree1, m_tree2, m_table1, m_table2;
    std::vector<std::int32_t> m_bondedIndex; // per kind: its entry, -1 without bonds
    std::int32_t m_bondedCount = 0;
    std::vector<FuncType> m_funcTypes;
};

} // namespace cnvexp

} // namespace velt::doc

#pragma GCC visibility pop
