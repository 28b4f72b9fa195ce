#include "CellInput.h"

#include "molrec/BuilderFiles.h"
#include "molrec/MolRecord.h"
#include "molrec/TextFormat.h"

#include <algorithm>
#include <cstdint>
#include <istream>
#include <locale>
#include <ostream>

namespace velt::cellpack {

using molrec::AppendFixed;
using molrec::AppendInt;
using molrec::AppendRight;
using molrec::Fail;

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The rest of a kind's line after its chain count: blanks (not tabs) are
// skipped, a CR before the line end is dropped. False on a line longer than
// a folder holds, or when the file ends before any character.
bool ReadFolder(std::istream& in, std::string& folder)
{
    while (in.peek() == ' ')
        in.get();
    folder.clear();
    int c = in.get();
    if (c == std::char_traits<char>::eof())
        return false;
    for (; c != std::char_traits<char>::eof() && c != '\n'; c = in.get()) {
        // One character beyond the field is kept for a CR before the line end.
        if (folder.size() > kMaxPath)
            return false;
        folder += static_cast<char>(c);
    }
    if (!folder.empty() && folder.back() == '\r')
        folder.pop_back();
    in.clear(in.rdstate() & ~std::ios::failbit);
    return folder.size() <= kMaxPath;
}

std::string ValueLine(const char* head, double value, const char* tail)
{
    std::string line = head;
    AppendFixed(line, value, 30, 8);
    line += tail;
    return line;
}

} // namespace

std::string CellPath(const std::string& folder, const std::string& name)
{
    std::string path = folder;
    if (!path.empty() && !IsSeparator(path.back()))
        path += '/';
    path += name;
    if (path.size() > kMaxPath)
        Fail(kPathTooLong);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string MoleculePath(const PolymerKind& kind)
{
    return CellPath(kind.folder, kind.name + ".mol");
}

std::string RotatableBondListPath(const PolymerKind& kind)
{
    // The lists lie beside the kind's folder: "<parent>/rblist/".
    std::string parent = kind.folder;
    while (!parent.empty() && IsSeparator(parent.back()))
        parent.pop_back();
    while (!parent.empty() && !IsSeparator(parent.back()))
        parent.pop_back();
    return CellPath(parent, "rblist/rblist_" + kind.name + ".dat");
}

void WriteSpoolLine(std::ostream& out, const std::string& line)
{
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
    out.put('\n');
    out.flush();
}

void InputAccinData::ReadAci(const std::string& fileName, const std::string& folder)
{
    std::ifstream in;
    if (!molrec::OpenInput(in, CellPath(folder, fileName)))
        Fail(kInputCannotOpen);
    ReadAci(in);
}

void InputAccinData::ReadAci(std::istream& in)
{
    in.imbue(std::locale::classic());
    in >> temperature >> density >> cellCount >> stateCount >> a >> b >> kindCount;
    if (in.fail())
        Fail(kBadInputField);
    // Kinds are added as they are read: a count is never trusted with an
    // allocation, and a negative one reads none (the checks refuse it).
    kinds.clear();
    long long total = 0;
    for (std::int32_t k = 0; k < kindCount; ++k) {
        PolymerKind kind;
        in >> kind.name >> kind.chainCount;
        if (in.fail() || kind.name.size() > kMaxPath || !ReadFolder(in, kind.folder))
            Fail(kBadInputField);
        total += kind.chainCount;
        kinds.push_back(std::move(kind));
    }
    totalChainCount = static_cast<std::int32_t>(std::clamp<long long>(total, INT32_MIN, INT32_MAX));
}

void InputAccinData::CheckInput() const
{
    // Each test is written so that a NaN fails it.
    if (!(temperature > 0 && temperature <= 10000))
        Fail(kBadTemperature);
    if (!(density > 0 && density <= 100))
        Fail(kBadDensity);
    if (cellCount < 1 || cellCount > kMaxCells)
        Fail(kBadCellCount);
    if (stateCount < 1 || stateCount > 360 || 360 % stateCount != 0)
        Fail(kBadStateCount);
    if (!(a > 3 && b > 3 && a <= 1000 && b <= 1000))
        Fail(kBadCellLength);
    if (kindCount < 0 || kindCount > kMaxKinds)
        Fail(kBadKindCount);
    for (const PolymerKind& kind : kinds) {
        if (kind.chainCount < 1 || kind.chainCount > kMaxChains)
            Fail(kBadChainCount);
        if (!molrec::UsableName(kind.name, kMaxPath))
            Fail(kBadKindName);
    }
}

void InputAccinData::CalcCellSize()
{
    totalMass = 0;
    for (const PolymerKind& kind : kinds) {
        std::ifstream in;
        if (!molrec::OpenInput(in, MoleculePath(kind)))
            Fail(kMoleculeCannotOpen);
        // Masses come only from records that were read whole.
        molrec::Molecule molecule(molrec::kChainforgeNameLength);
        if (molrec::ReadHeaderAndAtoms(in, molecule) != molrec::kReadOk)
            Fail(kMoleculeCannotOpen);
        double mass = 0;
        for (const molrec::rootatom& atom : molecule.atoms.records)
            mass += atom.mass;
        totalMass += mass * kind.chainCount;
    }
    const double volume = totalMass / kAvogadro / (density * 1e-24); // Å³
    c = volume / (b * a);
    if (!(c >= 3 && c <= 1000))
        Fail(kBadCellSize);
}

void InputAccinData::WriteInputList(std::ostream& out) const
{
    WriteSpoolLine(out, " [1] Input Data List ");
    WriteSpoolLine(out, "");
    std::string line = " === Output File Name  : ";
    AppendRight(line, outputName, 30);
    WriteSpoolLine(out, line + "                 ===");
    WriteSpoolLine(out, ValueLine(" === X Axis Cell Length: ", a, " (A)             ==="));
    WriteSpoolLine(out, ValueLine(" === Y Axis Cell Length: ", b, " (A)             ==="));
    WriteSpoolLine(out, ValueLine(" === Z Axis Cell Length: ", c, " (A)(calculated) ==="));
    WriteSpoolLine(out, ValueLine(" === Alpha Angle       : ", alpha, " (degree)(fixed) ==="));
    WriteSpoolLine(out, ValueLine(" === Beta  Angle       : ", beta, " (degree)(fixed) ==="));
    WriteSpoolLine(out, ValueLine(" === Ganma Angle       : ", gamma, " (degree)(fixed) ==="));
    WriteSpoolLine(out, ValueLine(" === Temperature       : ", temperature, " (K)             ==="));
    WriteSpoolLine(out, ValueLine(" === Density           : ", density, " (g/cm**3)       ==="));
    WriteSpoolLine(out, ValueLine(" === Total Mol. Weight : ", totalMass, "                 ==="));
    line = " === Generated Cell Num: ";
    AppendInt(line, cellCount, 30);
    WriteSpoolLine(out, line + " (cells)         ===");
    line = " === Rotational Number : ";
    AppendInt(line, stateCount, 30);
    line += " (";
    AppendInt(line, 360 / stateCount, 0);
    WriteSpoolLine(out, line + " degree/time)==");
    WriteSpoolLine(out, "");
    WriteSpoolLine(out, " ============= Name of polymer =================== Number =================");
    for (const PolymerKind& kind : kinds) {
        line.clear();
        AppendRight(line, kind.name, 26);
        AppendInt(line, kind.chainCount, 31);
        WriteSpoolLine(out, line);
    }
    WriteSpoolLine(out, " " + std::string(74, '='));
}

} // namespace velt::cellpack
