#pragma once
// Shared by the assignment and the report: the atoms of one molecule of a
// type, names of atom kinds, bond types and the torsion families whose
// values are shared out over one central bond.
#include "VeltDocument/CZepDoc.h"
#include "platform/CString.h"

#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::ff {

namespace potterms {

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
