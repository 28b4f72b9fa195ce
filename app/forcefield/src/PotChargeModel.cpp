// Charges and masses of the molecule types, edited for every molecule.
#include "VeltForcefield/PotChargeModel.h"

#include "VeltForcefield/PotAssignPages.h"

#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbZep.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <string>

using velt::db::DbAtomV;
using velt::db::DbMolecule;
using velt::db::KesDbMolCrystal;

namespace velt::ff {

namespace {

// Keeps the order of first occurrence, because the position in this list serves as the type's row
// number; sorting the names would make rows point to other types.
std::vector<CString> NamesOf(const KesDbMolCrystal& crystal)
{
    std::vector<CString> names;
    for (int i = 0; i < crystal.GetMolCount(); ++i) {
        const CString name = crystal.GetMolAt(i)->GetName();
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

// The distinct atom names of a molecule in order of first occurrence.
std::vector<CString> AtomNames(const DbMolecule& mol)
{
    // For a molecule without bonds, the position in this list is the row number that GetAtomRows
    // hands out and SetRowValues takes back.
    std::vector<CString> names;
    for (int i = 0; i < mol.GetAtomCount(); ++i) {
        const CString name = mol.GetAtomAt(i)->GetName();
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    }
    return names;
}

// Matches by name within the one crystal it is given, so a supplied type that shares its name with
// a placed type is edited separately.
template <class Fn>
void ForEachMolecule(KesDbMolCrystal& crystal, const CString& name, Fn fn)
{
    for (int i = 0; i < crystal.GetMolCount(); ++i) {
        DbMolecule* m = crystal.GetMolAt(i);
        if (m->GetName() == name)
            fn(*m);
    }
}

} // namespace

PotChargeModel::PotChargeModel(velt::doc::CZepDoc& doc) : m_doc(doc)
{
}

// Lists placed types first and supplied types after them. A name found in both appears twice on
// purpose of row numbering: placed A and B with supplied A give rows 0, 1 and 2, and GetMolType
// counts the same way.
std::vector<CString> PotChargeModel::GetTypeNames() const
{
    std::vector<CString> names = NamesOf(m_doc.GetSystem());
    for (const CString& n : NamesOf(m_doc.GetSystem().m_spSupply))
        names.push_back(n);
    return names;
}

BOOL PotChargeModel::GetMolType(int typeRow, KesDbMolCrystal*& crystal, CString& name) const
{
    crystal = nullptr;
    if (typeRow < 0)
        return FALSE;
    const std::vector<CString> first = NamesOf(m_doc.GetSystem());
    if (typeRow < static_cast<int>(first.size())) {
        crystal = &m_doc.GetSystem();
        name = first[static_cast<size_t>(typeRow)];
        return TRUE;
    }
    const std::vector<CString> second = NamesOf(m_doc.GetSystem().m_spSupply);
    // Cannot wrap below zero, since the test above has already returned for rows smaller than
    // first.size(). With two placed types, row 2 becomes index 0 of the supply.
    const size_t at = static_cast<size_t>(typeRow) - first.size();
    if (at >= second.size())
        return FALSE;
    crystal = &m_doc.GetSystem().m_spSupply;
    name = second[at];
    return TRUE;
}

// The first molecule of the name stands for the whole type when values are shown or atoms
// compared; null means that the row names no type.
DbMolecule* PotChargeModel::GetFirstMolecule(int typeRow) const
{
    KesDbMolCrystal* crystal = nullptr;
    CString name;
    if (!GetMolType(typeRow, crystal, name))
        return nullptr;
    for (int i = 0; i < crystal->GetMolCount(); ++i)
        if (crystal->GetMolAt(i)->GetName() == name)
            return crystal->GetMolAt(i);
    return nullptr;
}

// A molecule with bonds gives one row per atom, while one without bonds gives one row per distinct
// atom name. SetRowValues must read row numbers in the same way.
std::vector<PotChargeRow> PotChargeModel::GetAtomRows(int typeRow) const
{
    std::vector<PotChargeRow> rows;
    const DbMolecule* mol = GetFirstMolecule(typeRow);
    if (!mol)
        return rows;
    auto add = [&rows](const DbAtomV* a) {
        PotChargeRow r;
        r.label.Format("%d : %s", static_cast<int>(rows.size()) + 1, a->GetName().GetString());
        r.charge = a->charge;
        r.mass = a->mass;
        rows.push_back(r);
    };
    if (mol->GetBondCount() > 0) {
        for (int i = 0; i < mol->GetAtomCount(); ++i)
            add(mol->GetAtomAt(i));
    } else {
        for (const CString& n : AtomNames(*mol))
            for (int i = 0; i < mol->GetAtomCount(); ++i)
                if (mol->GetAtomAt(i)->GetName() == n) {
                    // The first atom of a name supplies the values shown; later atoms of that name
                    // are not compared with it.
                    add(mol->GetAtomAt(i));
                    break;
                }
    }
    return rows;
}

BOOL PotChargeModel::GetRowValues(int typeRow, int row, CString& name, double& charge, double& mass) const
{
    const std::vector<PotChargeRow> rows = GetAtomRows(typeRow);
    const DbMolecule* mol = GetFirstMolecule(typeRow);
    if (!mol || row < 0 || row >= static_cast<int>(rows.size()))
        return FALSE;
    const CString& label = rows[static_cast<size_t>(row)].label;
    // Undoes the label made in GetAtomRows. The first " : " always follows the number, so an atom
    // name containing the same characters stays whole: "12 : CA" gives "CA".
    name = label.Mid(label.Find(" : ") + 3);
    charge = rows[static_cast<size_t>(row)].charge;
    mass = rows[static_cast<size_t>(row)].mass;
    return TRUE;
}

// Writes the values into every molecule of the type. In a molecule without bonds whose atoms are
// named A, B, A, row 0 changes atoms 0 and 2; with bonds, row 0 changes atom 0 alone.
BOOL PotChargeModel::SetRowValues(int typeRow, const std::vector<int>& rows, double charge, double mass)
{
    KesDbMolCrystal* crystal = nullptr;
    CString type;
    const DbMolecule* first = GetFirstMolecule(typeRow);
    if (!first || rows.empty() || !GetMolType(typeRow, crystal, type))
        return FALSE;
    const bool bonded = first->GetBondCount() > 0;
    ForEachMolecule(*crystal, type, [&](DbMolecule& m) {
        const std::vector<CString> names = AtomNames(m);
        for (int r : rows) {
            if (bonded) {
                // Checked against each molecule's own atom count, as only the name is known to
                // agree.
                if (r >= 0 && r < m.GetAtomCount()) {
                    m.GetAtomAt(r)->charge = charge;
                    m.GetAtomAt(r)->mass = mass;
                }
            } else if (r >= 0 && r < static_cast<int>(names.size())) {
                for (int i = 0; i < m.GetAtomCount(); ++i)
                    if (m.GetAtomAt(i)->GetName() == names[static_cast<size_t>(r)]) {
                        m.GetAtomAt(i)->charge = charge;
                        m.GetAtomAt(i)->mass = mass;
                    }
            }
        }
    });
    Changed();
    return TRUE;
}

// Copies by atom position, so it is limited to types with bonds, where a row is a single atom.
// Count and names must agree with the type's first molecule, trailing blanks aside; otherwise a
// message is shown and nothing is changed.
BOOL PotChargeModel::CopyFromMolecule(int typeRow, const DbMolecule& source)
{
    KesDbMolCrystal* crystal = nullptr;
    CString type;
    const DbMolecule* first = GetFirstMolecule(typeRow);
    if (!first || first->GetBondCount() == 0 || !GetMolType(typeRow, crystal, type))
        return FALSE;
    // Comparing the counts first keeps the loop from reading past the end of a shorter source.
    bool same = source.GetAtomCount() == first->GetAtomCount();
    for (int i = 0; same && i < first->GetAtomCount(); ++i) {
        CString a = source.GetAtomAt(i)->GetName(), b = first->GetAtomAt(i)->GetName();
        a.TrimRight();
        b.TrimRight();
        same = a == b;
    }
    if (!same) {
        ShowResourceMessage(kMsgViewerMoleculeDiffers, MB_OK | MB_ICONEXCLAMATION, {type});
        return FALSE;
    }
    ForEachMolecule(*crystal, type, [&](DbMolecule& m) {
        // Both limits are needed, because only the type's first molecule was compared with the
        // source.
        for (int i = 0; i < m.GetAtomCount() && i < source.GetAtomCount(); ++i) {
            m.GetAtomAt(i)->charge = source.GetAtomAt(i)->charge;
            m.GetAtomAt(i)->mass = source.GetAtomAt(i)->mass;
        }
    });
    Changed();
    return TRUE;
}

// Called once after all molecules have been written, so the molecule types are rebuilt from the
// finished edit and not from a half-changed system.
void PotChargeModel::Changed()
{
    m_doc.RebuildMolTypes(FALSE);
    m_doc.SetModifiedFlag(TRUE);
}

} // namespace velt::ff
