#pragma once
// Line types shared by the structure database formats (.cry, .mcr, .mol)
// and BDL, and the checks every reader of them applies.
#include <string>
#include <vector>

#include "platform/CString.h"
#include "VeltBS/FileStream.h"

#pragma GCC visibility push(default)

namespace velt::db {

class DbAtomVSet;
class DbMolecule;

namespace formats {

// The header default texts of the database classes.
extern const char* const kMaker; // "TARNWELL"
extern const char* const kCrystalTitle; // "Kestrion Crystal Database File"
extern const char* const kMolCrystalTitle; // "Kestrion Molecular Crystal Database File"
extern const char* const kMoleculeTitle; // "Kestrion Molecular Database File"

// Throws FsException(1): what a reader throws for a value that cannot be.
[[noreturn]] void Malformed();
// A count read from a file: never negative.
void CheckCount(int n);
// a × m as an int; throws when it does not fit.
int CheckedProduct(int a, int m);
// Both atom numbers of a bond lie in 1 … atomCount.
void CheckBondAtoms(int atom1, int atom2, int atomCount);

// What an atom line of a structure file may hold: a mass from 0 up to a
// heavy coarse-grained bead, a charge no atom goes beyond, coordinates
// within a tenth of a millimetre: anything else is a damaged file.
inline constexpr double kMaxAtomMass = 1.0e6; // g/mol
inline constexpr double kMaxAtomCharge = 100.0; // e
inline constexpr double kMaxCoordinate = 1.0e6; // Å
// Throws FsException(1) whose detail names the line, the value and the bound.
void CheckAtomValues(const velt::base::FileStream& fs, double mass, double x, double y, double z, double charge);

// The next line, cut to maxLength characters.
CString ReadHeaderLine(velt::base::FileStream& fs, int maxLength);

// Reads a line of `skip` leading tokens (BDL's line number), a name and
// numbers, and takes the first `wanted` of the numbers. A line that ends in
// `total` integers takes everything before them as the name, so that a name
// with blanks, or no name at all, keeps the numbers in their places; any
// other line is read token by token (a name token, then the numbers).
void ReadNamedLine(velt::base::FileStream& fs, int skip, int total, CString& name, int* numbers, int wanted);
// The same on the line the stream has just read.
void ParseNamedLine(velt::base::FileStream& fs, const char* line, int skip, int total, CString& name, int* numbers,
                    int wanted);

// The blank-separated tokens of a line.
std::vector<std::string> SplitTokens(const char* line);

// True for a Z-matrix line as the .mcr and .mol writers write it.
bool IsZmatLine(const char* line);

// The distinct atom names of a set in order of first occurrence, counted
// without touching the set's own type list.
std::vector<CString> DistinctAtomNames(const DbAtomVSet& atoms);
int NameIndex(const std::vector<CString>& names, const CString& name);

// Reads one indexed atom line (index, name field, mass, x, y, z, charge)
// and appends the atom made by the set's factory, the radius from the
// element table.
void ReadIndexedAtom(velt::base::FileStream& fs, DbAtomVSet& atoms);
// Writes the indexed atom lines of a set, with the indices into `names`.
void WriteIndexedAtoms(velt::base::FileStream& fs, const DbAtomVSet& atoms, const std::vector<CString>& names);
// Reads one bond line (atom1, atom2, type field) and checks the numbers.
void ReadBondLine(velt::base::FileStream& fs, int atomCount, int& atom1, int& atom2, CString& type);
void WriteBondLines(velt::base::FileStream& fs, const DbMolecule& mol);
// The Z-matrix lines of a molecule, while atoms and rows last.
void WriteZmatLines(velt::base::FileStream& fs, DbMolecule& mol);

// The element table's radius for a name, registering an unknown one.
double TableRadius(const char* name);
double TableMass(const char* name);

} // namespace formats

} // namespace velt::db

#pragma GCC visibility pop
