#pragma once
// A trajectory snapshot: a molecular crystal whose molecules are
// SimDbMolecules, with atom positions in cell fractions centred on 0.
#include "VeltDB/KesDbMolCrystal.h"

#pragma GCC visibility push(default)

namespace velt::base {
class FileStream;
}

namespace velt::db {

class SimDbMolCrystal : public KesDbMolCrystal {
public:
    SimDbMolCrystal() = default;
    SimDbMolCrystal(const SimDbMolCrystal&) = default;
    SimDbMolCrystal& operator=(const SimDbMolCrystal&) = default;
    DbComp* Copy() const override;

    DbMolecule* CreateDbMolecule(const char* name) override;
    KesDbMolecule* CreateKesDbMolecule(const char* name) override;

    // The snapshot as BDL text of mode 2, coordinates shifted to 0 … 1 (on
    // copies: the snapshot is not changed). Throws FsException(2).
    void WriteSimBdl(velt::base::FileStream& stream) const;
};

} // namespace velt::db

#pragma GCC visibility pop
