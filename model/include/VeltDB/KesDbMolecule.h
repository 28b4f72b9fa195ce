#pragma once
// The molecule as the suite uses it outside the trajectory classes: the
// database header lines, the six values of the MD input document's Sp
// variant, the molecule text formats (.mol, MDL molfile, the MOPAC-style
// clipboard text, the sibling chemistry package's .csf) and the services
// their readers share. Its atoms are KesDbAtomV.
#include <vector>

#include "platform/CString.h"
#include "VeltDB/DbMolecule.h"

#pragma GCC visibility push(default)

namespace velt::base {
class FileStream;
}

namespace velt::db {

class KesDbMolecule : public DbMolecule {
public:
    KesDbMolecule();
    explicit KesDbMolecule(const char* name);
    KesDbMolecule(const DbMolecule& molecule, int unite);
    KesDbMolecule(const KesDbMolecule& other);
    // The header lines, the Sp values, then the molecule.
    KesDbMolecule& operator=(const KesDbMolecule& other);
    DbComp* Copy() const override;
    DbAtomV* CreateDbAtomV(const char* name, const velt::base::Vertex3D& position, double mass, double charge,
                           double radius) override;

    // Appends the other molecule's atoms and bonds, renumbering its bonds;
    // header, Sp values and name stay.
    KesDbMolecule& operator+=(const KesDbMolecule& other);

    void InitSp();
    // The molecule part from another molecule, then Unite (when asked) and
    // FixBondType. Header and Sp values stay.
    void SetMol(const DbMolecule& molecule, int unite);
    // Unites hydrogens into the carbons they are bonded to: C with three
    // hydrogens becomes "C  3" with their mass and charge.
    void Unite();

    // .mol text. A failed read leaves what was read so far.
    void ReadMoldb(velt::base::FileStream& fs);
    void WriteMoldb(velt::base::FileStream& fs);
    // Bytes reserved for the molecule's own clipboard text.
    int GetKestrionClipboardSize() const;

    // MDL molfile (V2000) and the MOPAC-style text.
    void ReadMdl(velt::base::FileStream& fs, int unite);
    void WriteMdl(velt::base::FileStream& fs) const;
    int GetMdlClipboardSize() const;
    void ReadMopac(velt::base::FileStream& fs, int withCharges, int unite);
    void WriteMopac(velt::base::FileStream& fs) const;
    int GetMopacClipboardSize() const;

    // The sibling chemistry package's chemical sample files.
    void ReadCsf(velt::base::FileStream& fs, int unite);
    void WriteCsf(velt::base::FileStream& fs);

    CString m_strTitle; // cut to 80 characters when read
    CString m_strMaker; // cut to 30
    CString m_strKind; // cut to 80

    // The Sp values; the MD input document gives them their meaning.
    double m_spTemperature = 298.0;
    int m_spFirstInteger = 1;
    int m_spSecondInteger = 1;
    double m_spFirstAngle = 180.0;
    double m_spSecondAngle = 0.0;
    double m_spThirdAngle = 0.0;

protected:
    // Puts the smaller atom number first in every bond, then labels the
    // atoms with their highest bond order and marks aromatic rings.
    void FixBondType();

private:
    // Dummy atoms "Du  " go with their bonds.
    void DeleteDummyAtoms();
    // The readers' common end: dummies out, Unite when asked, FixBondType,
    // both lists rebuilt.
    void FinishRead(int unite);

    CString CsfFindObjectClass(velt::base::FileStream& fs);
    int CsfFindParameters(velt::base::FileStream& fs, int n, CString names[], int columns[]);
    int CsfReadAtom(velt::base::FileStream& fs, const int columns[3], int& id, CString& name,
                    velt::base::Vertex3D& position, double& charge);
    int CsfReadConn(velt::base::FileStream& fs, const int columns[4], int& atomId, int& bondId);
    int CsfReadBond(velt::base::FileStream& fs, int column, int& id, CString& type);
};

} // namespace velt::db

#pragma GCC visibility pop
