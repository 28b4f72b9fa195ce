#pragma once
// The crystal with the database header lines and the crystal database text
// (.cry): a cell and its atoms in fractional coordinates.
#include "platform/CString.h"
#include "VeltDB/DbCrystal.h"

#pragma GCC visibility push(default)

namespace velt::base {
class FileStream;
}

namespace velt::db {

class KesDbCrystal : public DbCrystal {
public:
    KesDbCrystal();
    KesDbCrystal(const KesDbCrystal& other);
    // The header lines, then the crystal.
    KesDbCrystal& operator=(const KesDbCrystal& other);
    DbComp* Copy() const override;

    // Replaces the atoms, cell and header from a .cry text. A failure part
    // way leaves what was read so far; the name list is rebuilt only at the end.
    void ReadCrydb(velt::base::FileStream& fs);
    void WriteCrydb(velt::base::FileStream& fs) const;

    CString m_strTitle; // cut to 80 characters when read
    CString m_strMaker; // cut to 30
    CString m_strKind; // cut to 80
};

} // namespace velt::db

#pragma GCC visibility pop
