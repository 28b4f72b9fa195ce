// Queries on the document's potential table: its entries, their molecule
// types, atoms and settings.
#include "VeltForcefield/ZepDocPotentials.h"

#include <algorithm>
#include <vector>

using namespace velt::doc;

namespace velt::ff {

namespace {

const MolTypeAtom* AtomAt(const MolTypeRec* type, int atom)
{
    if (!type || atom < 0 || atom >= type->atoms)
        return nullptr;
    return type->atomList.At(atom);
}

BOOL AtomName(const MolTypeRec* type, int atom, CString& name)
{
    const MolTypeAtom* a = AtomAt(type, atom);
    if (!a)
        return FALSE;
    name = a->name;
    return TRUE;
}

// Whether two atoms of the type lie three or more bonds apart, or are not
// joined at all: the pairs the 1-4 weights reach.
bool HasPairsBeyondTwoBonds(const MolTypeRec* type)
{
    const int n = type ? type->atoms : 0;
    std::vector<std::vector<int>> neighbours(static_cast<size_t>(std::max(n, 0)));
    int counted = 0;
    for (const MolTypeBond* b = type ? type->bondList.head : nullptr; b && counted < type->bonds; b = b->next, ++counted)
        if (b->atom1 >= 1 && b->atom2 >= 1 && b->atom1 <= n && b->atom2 <= n && b->atom1 != b->atom2) {
            neighbours[static_cast<size_t>(b->atom1 - 1)].push_back(b->atom2 - 1);
            neighbours[static_cast<size_t>(b->atom2 - 1)].push_back(b->atom1 - 1);
        }
    for (int start = 0; start < n; ++start) {
        std::vector<int> bondsAway(static_cast<size_t>(n), -1);
        std::vector<int> front {start};
        bondsAway[static_cast<size_t>(start)] = 0;
        for (int depth = 1; depth <= 2; ++depth) {
            std::vector<int> next;
            for (int a : front)
                for (int b : neighbours[static_cast<size_t>(a)])
                    if (bondsAway[static_cast<size_t>(b)] < 0) {
                        bondsAway[static_cast<size_t>(b)] = depth;
                        next.push_back(b);
                    }
            front = std::move(next);
        }
        for (int d : bondsAway)
            if (d < 0)
                return true;
    }
    return false;
}

} // namespace

PotTableEntry* GetPotEntry(const CZepDoc& doc, int number)
{
    return doc.m_potTable.At(number < 0 ? 0 : number);
}

PotTableEntry* GetIntraEntry(const CZepDoc& doc, int i)
{
    if (i < 0 || i >= doc.m_intraCount)
        return nullptr;
    return doc.m_potTable.At(i);
}

PotTableEntry* GetInterEntry(const CZepDoc& doc, int j)
{
    if (j < 0 || j >= doc.m_interCount)
        return nullptr;
    return doc.m_potTable.At(doc.m_intraCount + j);
}

MolTypeRec* GetIntraMolType(const CZepDoc& doc, int i)
{
    PotTableEntry* e = GetIntraEntry(doc, i);
    return e ? e->species1 : nullptr;
}

BOOL GetInterMolTypes(const CZepDoc& doc, int j, MolTypeRec*& first, MolTypeRec*& second)
{
    PotTableEntry* e = GetInterEntry(doc, j);
    if (!e || !e->species1 || !e->species2)
        return FALSE;
    first = e->species1;
    second = e->species2;
    return TRUE;
}

BOOL GetInterMolTypes3(const CZepDoc& doc, int j, MolTypeRec*& first, MolTypeRec*& second, MolTypeRec*& third)
{
    PotTableEntry* e = GetInterEntry(doc, j);
    if (!e || !e->species1 || !e->species2 || !e->species3)
        return FALSE;
    first = e->species1;
    second = e->species2;
    third = e->species3;
    return TRUE;
}

CString GetIntraLibName(const CZepDoc& doc, int i)
{
    PotTableEntry* e = GetIntraEntry(doc, i);
    return e ? CString(e->libName) : CString();
}

CString GetInterLibName(const CZepDoc& doc, int j)
{
    PotTableEntry* e = GetInterEntry(doc, j);
    return e ? CString(e->libName) : CString();
}

CString GetIntraLibFolder(const CZepDoc& doc, int i)
{
    PotTableEntry* e = GetIntraEntry(doc, i);
    return e ? e->libFolder : CString();
}

CString GetInterLibFolder(const CZepDoc& doc, int j)
{
    PotTableEntry* e = GetInterEntry(doc, j);
    return e ? e->libFolder : CString();
}

int GetPotKind(const CZepDoc& doc, int i)
{
    PotTableEntry* e = GetIntraEntry(doc, i);
    return e ? e->kind : 0;
}

double GetScalePercent1(const CZepDoc& doc, int i)
{
    PotTableEntry* e = GetIntraEntry(doc, i);
    return e ? e->value1 : 0.0;
}

double GetScalePercent2(const CZepDoc& doc, int i)
{
    PotTableEntry* e = GetIntraEntry(doc, i);
    return e ? e->value2 : 0.0;
}

int GetSwitchFlag(const CZepDoc& doc, int i)
{
    PotTableEntry* e = GetIntraEntry(doc, i);
    return e ? e->word : 0;
}

void SetIntraSettings(CZepDoc& doc, int i, int kind, double percent1, double percent2, int switchFlag)
{
    PotTableEntry* e = GetIntraEntry(doc, i);
    if (!e)
        return;
    e->kind = kind;
    e->value1 = percent1;
    e->value2 = percent2;
    e->word = switchFlag;
}

std::vector<int> EntriesOfDifferentScalePercents(const CZepDoc& doc)
{
    std::vector<int> weighing;
    for (int i = 0; i < doc.m_intraCount; ++i)
        if (const PotTableEntry* e = GetIntraEntry(doc, i); e && HasPairsBeyondTwoBonds(e->species1))
            weighing.push_back(i);
    for (int i : weighing) {
        const PotTableEntry* a = GetIntraEntry(doc, weighing.front());
        const PotTableEntry* b = GetIntraEntry(doc, i);
        if (a->value1 != b->value1 || a->value2 != b->value2)
            return weighing;
    }
    return {};
}

BOOL GetIntraAtomCount(const CZepDoc& doc, int i, int& count)
{
    MolTypeRec* t = GetIntraMolType(doc, i);
    if (!t)
        return FALSE;
    count = t->atoms;
    return TRUE;
}

BOOL GetInterAtomCounts(const CZepDoc& doc, int j, int& first, int& second)
{
    MolTypeRec *a = nullptr, *b = nullptr;
    if (!GetInterMolTypes(doc, j, a, b))
        return FALSE;
    first = a->atoms;
    second = b->atoms;
    return TRUE;
}

BOOL GetIntraAtomName(const CZepDoc& doc, int i, int atom, CString& name)
{
    return AtomName(GetIntraMolType(doc, i), atom, name);
}

BOOL GetInterAtomName1(const CZepDoc& doc, int j, int atom, CString& name)
{
    PotTableEntry* e = GetInterEntry(doc, j);
    return e ? AtomName(e->species1, atom, name) : FALSE;
}

BOOL GetInterAtomName2(const CZepDoc& doc, int j, int atom, CString& name)
{
    PotTableEntry* e = GetInterEntry(doc, j);
    return e ? AtomName(e->species2, atom, name) : FALSE;
}

int GetKindOffset(const CZepDoc& doc, const MolTypeRec* type)
{
    int offset = 0;
    for (const MolTypeRec* t = doc.m_molTypes.head; t && t != type; t = t->next)
        offset += t->atomKinds;
    return offset;
}

const MolTypeAtom* GetKindAtom(const CZepDoc& doc, int kind)
{
    if (kind < 1)
        return nullptr;
    int offset = 0;
    for (const MolTypeRec* t = doc.m_molTypes.head; t; t = t->next) {
        if (kind <= offset + t->atomKinds) {
            for (const MolTypeAtom* a = t->atomList.head; a; a = a->next)
                if (a->kind == kind - offset)
                    return a;
            return nullptr;
        }
        offset += t->atomKinds;
    }
    return nullptr;
}

} // namespace velt::ff
