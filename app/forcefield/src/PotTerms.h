#pragma once
// Shared by the assignment and the report: the atoms of one molecule of a
// type, names of atom kinds, bond types and the torsion families whose
// values are shared out over one central bond.
#include "VeltDocument/CZepDoc.h"
#include "platform/CString.h"

#include <string>
#include <string_view>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::ff {

namespace potterms {

// Field widths of the potential table and the assignment tree.
inline constexpr int kLibNameLength = 20;
inline constexpr int kFileNameLength = 30;
inline constexpr int kTitleLength = 80;

// The atoms of one molecule of the type, in atom order.
std::vector<const velt::doc::MolTypeAtom*> MoleculeAtoms(const velt::doc::MolTypeRec* type);

// A stored name or bond type as the library files compare it: exactly
// width characters, blank-padded.
std::string Padded(const char* text, int width);

// How many triples of values a torsion family shares out (0: none).
int SharedTriples(int funcType);

// The value index (from 0) of each shared value that the type has.
std::vector<int> SharedValueIndices(int funcType, int paramCount);

// The path of the library folder: folder, separator, name.
std::string LibraryDir(const CString& folder, const char* name);

// The function file of a library: the stored name when it exists, else the
// one file whose name begins with a stored name that was cut to its field.
// Empty when there is no such file.
std::string ResolveFunctionFile(const std::string& libDir, const char* storedName);

// The regular files of a folder, sorted by name.
std::vector<std::string> ListFiles(const std::string& dir);

// A term of the atoms given (atomCount of them), without values.
velt::doc::PotAssignTerm* NewTerm(const int* atoms, int atomCount);

// The atom kinds of an intermolecular entry's molecule types.
struct KindList {
    std::vector<int> kinds; // global kind numbers
    std::vector<int> owner; // which molecule type of the entry each belongs to
};
KindList EntryKinds(const velt::doc::CZepDoc& doc, const velt::doc::PotTableEntry* e);
// The tuples of k kinds an intermolecular function of k atoms acts on:
// pairs unordered, and for several molecule types only tuples that mix them.
std::vector<std::vector<int>> InterTuples(const KindList& list, int k);

// A library's name that names a folder of its own (no separator, not "."
// or "..").
bool IsPlainName(const std::string& name);
// The rest of the first line of the description beside a library that
// begins with key (any case); false when the library states none. With
// continued, the indented lines below it go on from it, joined by a blank.
bool LibraryStatement(const char* name, const char* folder, std::string_view key, std::string& value,
                      bool continued = false);
// A molecule type's name without the blanks around it.
CString TrimmedTypeName(const velt::doc::MolTypeRec* type);
// The row of a molecule type with itself among the intermolecular entries.
const velt::doc::PotTableEntry* OwnRow(const velt::doc::CZepDoc& doc, const velt::doc::MolTypeRec* type);

// Key of the central pair (second and third atom, either order).
inline long long CentralPair(const int* atoms)
{
    int a = atoms[1], b = atoms[2];
    if (a > b)
        std::swap(a, b);
    return (static_cast<long long>(a) << 32) | static_cast<unsigned>(b);
}

} // namespace potterms

} // namespace velt::ff

#pragma GCC visibility pop
