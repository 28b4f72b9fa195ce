#pragma once
// The atom of the suite's molecules: an atom that reads and writes itself as
// one text line (name, mass, x, y, z, charge).
#include "VeltDB/DbAtomV.h"

#pragma GCC visibility push(default)

namespace velt::base {
class FileStream;
}

namespace velt::db {

class KesDbAtomV : public DbAtomV {
public:
    KesDbAtomV() = default;
    KesDbAtomV(const char* name, const velt::base::Vertex3D& position, double mass, double charge, double radius)
        : DbAtomV(name, position, mass, charge, radius)
    {
    }
    KesDbAtomV(const KesDbAtomV&) = default;
    KesDbAtomV& operator=(const KesDbAtomV&) = default;
    DbComp* Copy() const override;

    // Assigns the DbAtomV part from any atom.
    void SetAtom(const DbAtomV& atom) { DbAtomV::operator=(atom); }

    // One atom line; the radius comes from the element table. Each field is
    // stored as it is read, so a short line leaves the earlier ones set.
    void ReadAtom(velt::base::FileStream& fs);
    void WriteAtom(velt::base::FileStream& fs) const;

    // Bytes reserved for the atom's clipboard text.
    int GetKestrionClipboardSize() const { return 80; }
};

} // namespace velt::db

#pragma GCC visibility pop
