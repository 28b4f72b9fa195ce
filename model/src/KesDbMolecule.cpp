#include "VeltDB/KesDbMolecule.h"

#include "FormatLines.h"
#include "VeltBS/FileStream.h"
#include "VeltDB/BenBond.h"
#include "VeltDB/KesDbAtomV.h"

using namespace velt::base;

namespace velt::db {

KesDbMolecule::KesDbMolecule() : m_strTitle(formats::kMoleculeTitle), m_strMaker(formats::kMaker), m_strKind("Molecule")
{
}

KesDbMolecule::KesDbMolecule(const char* name)
    : DbMolecule(name), m_strTitle(formats::kMoleculeTitle), m_strMaker(formats::kMaker), m_strKind("Molecule")
{
}

KesDbMolecule::KesDbMolecule(const DbMolecule& molecule, int unite) : KesDbMolecule()
{
    SetMol(molecule, unite);
    InitSp();
}

KesDbMolecule::KesDbMolecule(const KesDbMolecule& other) : KesDbMolecule()
{
    *this = other;
}

KesDbMolecule& KesDbMolecule::operator=(const KesDbMolecule& other)
{
    if (this == &other)
        return *this;
    m_strTitle = other.m_strTitle;
    m_strMaker = other.m_strMaker;
    m_strKind = other.m_strKind;
    m_spTemperature = other.m_spTemperature;
    m_spFirstInteger = other.m_spFirstInteger;
    m_spSecondInteger = other.m_spSecondInteger;
    m_spFirstAngle = other.m_spFirstAngle;
    m_spSecondAngle = other.m_spSecondAngle;
    m_spThirdAngle = other.m_spThirdAngle;
    DbMolecule::operator=(other);
    return *this;
}

DbComp* KesDbMolecule::Copy() const
{
    KesDbMolecule* m = new KesDbMolecule;
    *m = *this;
    return m;
}

DbAtomV* KesDbMolecule::CreateDbAtomV(const char* name, const Vertex3D& position, double mass, double charge,
                                      double radius)
{
    return new KesDbAtomV(name, position, mass, charge, radius);
}

KesDbMolecule& KesDbMolecule::operator+=(const KesDbMolecule& other)
{
    const int n0 = GetAtomCount();
    const int b0 = GetBondCount();
    // Counted first, so that a molecule appended to itself doubles once.
    const int atoms = other.GetAtomCount();
    const int bonds = other.GetBondCount();
    for (int i = 0; i < atoms; ++i)
        AppendAtom(static_cast<DbAtomV*>(other.GetAtomAt(i)->Copy()));
    for (int i = 0; i < bonds; ++i)
        AppendBond(static_cast<DbBondV*>(other.GetBondAt(i)->Copy()));
    for (int i = b0; i < GetBondCount(); ++i) {
        DbBondV* bond = GetBondAt(i);
        bond->atom1 += n0;
        bond->atom2 += n0;
    }
    UpdateAtomTypeList();
    UpdateBondTypeList();
    return *this;
}

void KesDbMolecule::InitSp()
{
    m_spTemperature = 298.0;
    m_spFirstInteger = 1;
    m_spSecondInteger = 1;
    m_spFirstAngle = 180.0;
    m_spSecondAngle = 0.0;
    m_spThirdAngle = 0.0;
}

void KesDbMolecule::SetMol(const DbMolecule& molecule, int unite)
{
    DbMolecule::operator=(molecule);
    if (unite)
        Unite();
    FixBondType();
    UpdateAtomTypeList();
    UpdateBondTypeList();
}

namespace {

bool NameStarts(const CString& name, char c)
{
    return name.GetLength() >= 2 && name[0] == c && name[1] == ' ';
}

} // namespace

// Removes the marked atoms with every bond that uses one, renumbering the
// rest: the same as deleting them one by one, in one pass.
static void DeleteMarkedAtoms(DbMolecule& mol, const std::vector<char>& marked)
{
    const int n = static_cast<int>(marked.size());
    std::vector<int> removedBefore(n + 2, 0);
    for (int i = 1; i <= n; ++i)
        removedBefore[i + 1] = removedBefore[i] + (marked[i - 1] ? 1 : 0);
    if (removedBefore[n + 1] == 0)
        return;
    POSITION pos = mol.GetAtomHeadPosition();
    for (int i = 0; pos; ++i) {
        POSITION here = pos;
        mol.GetAtomNext(pos);
        if (marked[i])
            mol.DeleteAtom(here);
    }
    auto isMarked = [&](int number) { return number >= 1 && number <= n && marked[number - 1]; };
    auto renumber = [&](int number) { return number >= 1 && number <= n ? number - removedBefore[number] : number; };
    pos = mol.GetBondHeadPosition();
    while (pos) {
        POSITION here = pos;
        DbBondV* bond = mol.GetBondNext(pos);
        if (isMarked(bond->atom1) || isMarked(bond->atom2)) {
            mol.DeleteBond(here);
            continue;
        }
        bond->atom1 = renumber(bond->atom1);
        bond->atom2 = renumber(bond->atom2);
    }
}

void KesDbMolecule::Unite()
{
    const int n = GetAtomCount();
    // The first bond of every atom, in bond-list order.
    std::vector<int> firstBond(n + 1, -1);
    const int bondCount = GetBondCount();
    for (int k = 0; k < bondCount; ++k) {
        const DbBondV* bond = GetBondAt(k);
        for (int number : {bond->atom1, bond->atom2})
            if (number >= 1 && number <= n && firstBond[number] < 0)
                firstBond[number] = k;
    }
    std::vector<char> marked(n, 0);
    for (int i = 0; i < n; ++i) {
        DbAtomV* hydrogen = GetAtomAt(i);
        if (!NameStarts(hydrogen->name, 'H') || firstBond[i + 1] < 0)
            continue;
        const DbBondV* bond = GetBondAt(firstBond[i + 1]);
        const int other = bond->atom1 == i + 1 ? bond->atom2 : bond->atom1;
        if (other < 1 || other > n || other == i + 1)
            continue;
        DbAtomV* carbon = GetAtomAt(other - 1);
        if (!NameStarts(carbon->name, 'C'))
            continue;
        CString name = carbon->name;
        while (name.GetLength() < 4)
            name += ' ';
        const unsigned char count = static_cast<unsigned char>(name[3]);
        if (count == ' ')
            name.SetAt(3, '1');
        else if (count < 0xFF) // never wraps round to a NUL
            name.SetAt(3, static_cast<char>(count + 1));
        carbon->name = name.Left(4);
        carbon->mass += hydrogen->mass;
        carbon->charge += hydrogen->charge;
        marked[i] = 1;
    }
    DeleteMarkedAtoms(*this, marked);
}

void KesDbMolecule::FixBondType()
{
    POSITION pos = GetBondHeadPosition();
    while (pos) {
        DbBondV* bond = GetBondNext(pos);
        if (bond->atom1 > bond->atom2)
            std::swap(bond->atom1, bond->atom2);
    }
    PerceiveAromaticBonds(this);
}

void KesDbMolecule::DeleteDummyAtoms()
{
    const int n = GetAtomCount();
    std::vector<char> marked(n, 0);
    bool any = false;
    for (int i = 0; i < n; ++i) {
        if (GetAtomAt(i)->name == "Du  ") {
            marked[i] = 1;
            any = true;
        }
    }
    if (any)
        DeleteMarkedAtoms(*this, marked);
}

void KesDbMolecule::FinishRead(int unite)
{
    DeleteDummyAtoms();
    if (unite)
        Unite();
    FixBondType();
    UpdateAtomTypeList();
    UpdateBondTypeList();
}

void KesDbMolecule::ReadMoldb(FileStream& fs)
{
    ClearAtom();
    ClearBond();
    InitSp();
    m_strTitle = formats::ReadHeaderLine(fs, 80);
    m_strMaker = formats::ReadHeaderLine(fs, 30);
    m_strKind = formats::ReadHeaderLine(fs, 80);
    fs.ReadLine();
    fs.ReadLine();

    CString kind;
    int counts[2] = {0, 0};
    formats::ReadNamedLine(fs, 0, 5, kind, counts, 2);
    SetName(kind);
    const int n = counts[0], b = counts[1];
    formats::CheckCount(n);
    formats::CheckCount(b);
    for (int i = 0; i < n; ++i)
        formats::ReadIndexedAtom(fs, *this);
    UpdateAtomTypeList();
    for (int i = 0; i < b; ++i) {
        int atom1 = 0, atom2 = 0;
        CString type;
        formats::ReadBondLine(fs, n, atom1, atom2, type);
        AppendBond(CreateDbBondV(type, atom1, atom2));
    }
    UpdateBondTypeList();
}

void KesDbMolecule::WriteMoldb(FileStream& fs)
{
    fs.WriteLine("%s", m_strTitle.GetString());
    fs.WriteLine("%s", m_strMaker.GetString());
    fs.WriteLine("%s", m_strKind.GetString());
    fs.WriteLine("%10.4f %10.4f %10.4f %10.4f %10.4f %10.4f", 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    fs.WriteLine("%4d", 1);
    const std::vector<CString> names = formats::DistinctAtomNames(*this);
    fs.WriteLine("%-16s   %4d   %4d   %4d   %4d   %4d", name.GetString(), GetAtomCount(), GetBondCount(),
                 static_cast<int>(names.size()), 1, 200);
    formats::WriteIndexedAtoms(fs, *this, names);
    formats::WriteBondLines(fs, *this);
    formats::WriteZmatLines(fs, *this);
}

int KesDbMolecule::GetKestrionClipboardSize() const
{
    return (GetBondCount() + 4 * GetAtomCount() + 10) * 40;
}

} // namespace velt::db
