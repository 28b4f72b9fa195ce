#include "FormatLines.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "VeltDB/DbAtomVSet.h"
#include "VeltDB/DbMolecule.h"
#include "VeltDB/DbZmatVSet.h"
#include "VeltDB/TblAtom.h"
#include "platform/NumericLocale.h"

using namespace velt::base;

namespace velt::db {

namespace formats {

const char* const kMaker = "TARNWELL";
const char* const kCrystalTitle = "Kestrion Crystal Database File";
const char* const kMolCrystalTitle = "Kestrion Molecular Crystal Database File";
const char* const kMoleculeTitle = "Kestrion Molecular Database File";

namespace {

struct Token {
    size_t begin;
    size_t end;
};

std::vector<Token> Tokens(const char* line)
{
    std::vector<Token> tokens;
    size_t i = 0;
    const size_t n = std::strlen(line);
    while (i < n) {
        while (i < n && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i >= n)
            break;
        const size_t b = i;
        while (i < n && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        tokens.push_back(Token {b, i});
    }
    return tokens;
}

bool IsInteger(const char* s, size_t len)
{
    size_t i = 0;
    if (i < len && (s[i] == '+' || s[i] == '-'))
        ++i;
    if (i >= len)
        return false;
    for (; i < len; ++i)
        if (!std::isdigit(static_cast<unsigned char>(s[i])))
            return false;
    return true;
}

// A number as "%10.4f" prints it: with a decimal point, or nan / inf.
bool IsFixedNumber(const char* s, size_t len)
{
    std::string t(s, len);
    char* end = nullptr;
    std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size())
        return false;
    return t.find('.') != std::string::npos || t.find_first_of("nNiI") != std::string::npos;
}

} // namespace

void Malformed()
{
    throw FsException(FsException::endOfData);
}

void CheckCount(int n)
{
    if (n < 0)
        Malformed();
}

int CheckedProduct(int a, int m)
{
    const std::int64_t p = static_cast<std::int64_t>(a) * m;
    if (p < 0 || p > INT_MAX)
        Malformed();
    return static_cast<int>(p);
}

void CheckAtomValues(const FileStream& fs, double mass, double x, double y, double z, double charge)
{
    auto refuse = [&](const std::string& what) {
        throw FsException(FsException::endOfData, "line " + std::to_string(fs.GetLineNumber()) + ": " + what);
    };
    // A mass of 0 has long stood for "not given" in these files.
    if (!(mass >= 0.0 && mass <= kMaxAtomMass))
        refuse("the mass " + platform::FormatC("%g", mass) + " g/mol lies outside 0 to " +
               platform::FormatC("%g", kMaxAtomMass) + " g/mol");
    for (double c : {x, y, z})
        if (!(std::fabs(c) <= kMaxCoordinate))
            refuse("the coordinate " + platform::FormatC("%g", c) + " A lies beyond " +
                   platform::FormatC("%g", kMaxCoordinate) + " A");
    if (!(std::fabs(charge) <= kMaxAtomCharge))
        refuse("the charge " + platform::FormatC("%g", charge) + " e lies beyond " +
               platform::FormatC("%g", kMaxAtomCharge) + " e");
}

void CheckBondAtoms(int atom1, int atom2, int atomCount)
{
    if (atom1 < 1 || atom1 > atomCount || atom2 < 1 || atom2 > atomCount)
        Malformed();
}

CString ReadHeaderLine(FileStream& fs, int maxLength)
{
    return CString(fs.ReadLine()).Left(maxLength);
}

void ReadNamedLine(FileStream& fs, int skip, int total, CString& name, int* numbers, int wanted)
{
    ParseNamedLine(fs, fs.ReadLine(), skip, total, name, numbers, wanted);
}

void ParseNamedLine(FileStream& fs, const char* line, int skip, int total, CString& name, int* numbers, int wanted)
{
    const std::vector<Token> tokens = Tokens(line);
    const int count = static_cast<int>(tokens.size());
    bool fromEnd = count >= skip + total;
    for (int i = count - total; fromEnd && i < count; ++i)
        fromEnd = IsInteger(line + tokens[i].begin, tokens[i].end - tokens[i].begin);

    std::string token;
    if (fromEnd) {
        const int nameTokens = count - total - skip;
        if (nameTokens == 0) {
            name = CString(' ', 16);
        } else {
            const Token& first = tokens[skip];
            const Token& last = tokens[skip + nameTokens - 1];
            name = CString(line + first.begin, static_cast<int>(last.end - first.begin));
        }
        for (int i = 0; i < skip + nameTokens; ++i)
            fs >> token;
    } else {
        for (int i = 0; i < skip; ++i)
            fs >> token;
        fs >> token;
        name = CString(token);
    }
    for (int i = 0; i < wanted; ++i)
        fs >> numbers[i];
}

std::vector<std::string> SplitTokens(const char* line)
{
    std::vector<std::string> out;
    for (const Token& t : Tokens(line))
        out.emplace_back(line + t.begin, t.end - t.begin);
    return out;
}

bool IsZmatLine(const char* line)
{
    // The four-character name field, then six numbers.
    size_t i = 0;
    while (line[i] == ' ' || line[i] == '\t')
        ++i;
    for (int k = 0; k < 4 && line[i]; ++k)
        ++i;
    const std::vector<Token> tokens = Tokens(line + i);
    if (tokens.size() != 6)
        return false;
    const char* rest = line + i;
    for (int k = 0; k < 6; ++k) {
        const char* s = rest + tokens[k].begin;
        const size_t len = tokens[k].end - tokens[k].begin;
        if (k % 2 == 0 ? !IsFixedNumber(s, len) : !IsInteger(s, len))
            return false;
    }
    return true;
}

std::vector<CString> DistinctAtomNames(const DbAtomVSet& atoms)
{
    std::vector<CString> names;
    POSITION pos = atoms.GetAtomHeadPosition();
    while (pos) {
        const DbAtomV* atom = atoms.GetAtomNext(pos);
        if (NameIndex(names, atom->name) == 0)
            names.push_back(atom->name);
    }
    return names;
}

int NameIndex(const std::vector<CString>& names, const CString& name)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i) + 1;
    return 0;
}

double TableRadius(const char* name)
{
    return TblAtom::GetRadius(TblAtom::FindRegIndex(name));
}

double TableMass(const char* name)
{
    return TblAtom::GetMass(TblAtom::FindRegIndex(name));
}

void ReadIndexedAtom(FileStream& fs, DbAtomVSet& atoms)
{
    fs.ReadLine();
    int index = 0;
    FileStream::AtomType name;
    double mass = 0, x = 0, y = 0, z = 0, charge = 0;
    fs >> index >> name >> mass >> x >> y >> z >> charge;
    CheckAtomValues(fs, mass, x, y, z, charge);
    const Vertex3D position(x, y, z);
    atoms.AppendAtom(atoms.CreateDbAtomV(name, position, mass, charge, TableRadius(name)));
}

void WriteIndexedAtoms(FileStream& fs, const DbAtomVSet& atoms, const std::vector<CString>& names)
{
    POSITION pos = atoms.GetAtomHeadPosition();
    while (pos) {
        const DbAtomV* atom = atoms.GetAtomNext(pos);
        fs.WriteLine("%4d   %-4s %10.4f %10.4f %10.4f %10.4f %10.4f", NameIndex(names, atom->name),
                     atom->name.GetString(), atom->mass, atom->position.x, atom->position.y, atom->position.z,
                     atom->charge);
    }
}

void ReadBondLine(FileStream& fs, int atomCount, int& atom1, int& atom2, CString& type)
{
    fs.ReadLine();
    FileStream::BondType field;
    fs >> atom1 >> atom2 >> field;
    CheckBondAtoms(atom1, atom2, atomCount);
    type = CString(static_cast<const char*>(field));
}

void WriteBondLines(FileStream& fs, const DbMolecule& mol)
{
    POSITION pos = mol.GetBondHeadPosition();
    while (pos) {
        const DbBondV* bond = mol.GetBondNext(pos);
        fs.WriteLine("%4d   %4d   %-2s", bond->atom1, bond->atom2, bond->name.GetString());
    }
}

void WriteZmatLines(FileStream& fs, DbMolecule& mol)
{
    DbZmatVSet zmat;
    zmat.CreateZmat(mol);
    const int n = std::min(mol.GetAtomCount(), zmat.GetZmatCount());
    for (int i = 0; i < n; ++i) {
        const DbAtomV* atom = mol.GetAtomAt(i);
        const DbZmatV* row = zmat.GetZmatAt(i);
        fs.WriteLine("%-4s %10.4f %4d %10.4f %4d %10.4f %4d", atom->name.GetString(), row->bondLength, row->bondAtom,
                     row->angle, row->angleAtom, row->torsion, row->torsionAtom);
    }
}

} // namespace formats

} // namespace velt::db
