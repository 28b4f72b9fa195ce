#pragma once
// The charge page without a window: the molecule types of the document's
// system and of its second crystal, the atom rows of a type (one per atom
// of a bonded molecule, one per distinct name otherwise), and edits that
// reach every molecule of the type and keep the potential assignments.
#include "platform/CString.h"
#include "platform/Types.h"

#include <vector>

#pragma GCC visibility push(default)

namespace velt::db {
class DbMolecule;
class KesDbMolCrystal;
} // namespace velt::db
namespace velt::doc {
class CZepDoc;
}

namespace velt::ff {

inline constexpr UINT kStrColAtom = 5311, kStrColCharge = 5340, kStrColMass = 5341;
// A molecule from the viewer that does not match the type's atoms.
inline constexpr UINT kMsgViewerMoleculeDiffers = 1016;

struct PotChargeRow {
    CString label; // "%d : %s"
    double charge = 0.0;
    double mass = 0.0;
};

class PotChargeModel {
public:
    explicit PotChargeModel(velt::doc::CZepDoc& doc);

    // The molecule-type names: the system's, then the second crystal's.
    std::vector<CString> GetTypeNames() const;
    BOOL GetMolType(int typeRow, velt::db::KesDbMolCrystal*& crystal, CString& name) const;
    velt::db::DbMolecule* GetFirstMolecule(int typeRow) const;
    std::vector<PotChargeRow> GetAtomRows(int typeRow) const;
    // The atom a row shows (for the dialog's preset); null when none.
    const velt::db::DbMolecule* GetRowAtomMolecule(int typeRow) const { return GetFirstMolecule(typeRow); }
    BOOL GetRowValues(int typeRow, int row, CString& name, double& charge, double& mass) const;

    // Gives the selected rows' atoms of every molecule of the type the
    // charge and mass, then rebuilds the molecule types keeping the
    // assignments and marks the document modified.
    BOOL SetRowValues(int typeRow, const std::vector<int>& rows, double charge, double mass);
    // Copies charges and masses atom by atom from a viewer's molecule into
    // every molecule of a bonded type. Only a molecule with the type's atom
    // count and the same names in the same order is taken; otherwise
    // message kMsgViewerMoleculeDiffers and FALSE, nothing changed.
    BOOL CopyFromMolecule(int typeRow, const velt::db::DbMolecule& source);

private:
    void Changed();
    velt::doc::CZepDoc& m_doc;
};

} // namespace velt::ff

#pragma GCC visibility pop
