#pragma once
// Reading the building blocks that the wizards offer: a molecule file (.mol,
// or a sample file .csf) and a molecular crystal file (.bdl). Each reads
// into a temporary and replaces the caller's object only when the whole
// file was read, so that a damaged file never becomes the choice.
#include <string>

#pragma GCC visibility push(default)

namespace velt::db {
class KesDbMolecule;
class KesDbMolCrystal;
} // namespace velt::db

namespace velt::building {

// Reads the molecule file at path (a sample file when its name ends in
// ".csf" in any case, named after title; else a .mol file), centred with
// its orientation angles at 0. False, with molecule unchanged, when the file
// cannot be opened or read.
bool LoadComponentMolecule(const std::string& path, const std::string& title, velt::db::KesDbMolecule& molecule);
// Reads the .bdl file at path into crystal; false, with crystal unchanged,
// when it cannot be opened or read.
bool LoadCrystalFile(const std::string& path, velt::db::KesDbMolCrystal& crystal);

} // namespace velt::building

#pragma GCC visibility pop
