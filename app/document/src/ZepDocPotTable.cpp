// The document's side of the force fields: the potential table of entries
// for molecule types and their pairs (or triples), the two assignment trees
// that hang functions and parameters on those entries, and the check of the
// entries' constraint kinds before a run.
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/SpeciesTuples.h"
#include "VeltDocument/ZepSettings.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace velt::doc {

PotAssignLib* CZepDoc::FreeAssignTree(PotAssignLib* first)
{
    while (first) {
        PotAssignLib* next = first->next;
        delete first;
        first = next;
    }
    return nullptr;
}

void CZepDoc::RemoveAssignTerms(const PotTableEntry* entry, BOOL first)
{
    if (!entry)
        return;
    ZepList<PotAssignLib>& tree = first ? m_tree1 : m_tree2;
    int& treeCount = first ? m_tree1Count : m_tree2Count;
    PotAssignLib* prevLib = nullptr;
    for (PotAssignLib* lib = tree.head; lib;) {
        PotAssignFunc* prevFunc = nullptr;
        for (PotAssignFunc* func = lib->funcs.head; func;) {
            PotAssignGroup* prevGroup = nullptr;
            for (PotAssignGroup* group = func->groups.head; group;) {
                PotAssignGroup* nextGroup = group->next;
                if (group->id == entry->index) {
                    func->groups.Remove(prevGroup, group);
                    --func->groupCount;
                } else {
                    prevGroup = group;
                }
                group = nextGroup;
            }
            PotAssignFunc* nextFunc = func->next;
            if (func->groupCount <= 0) {
                lib->funcs.Remove(prevFunc, func);
                --lib->funcCount;
            } else {
                prevFunc = func;
            }
            func = nextFunc;
        }
        PotAssignLib* nextLib = lib->next;
        if (lib->funcCount <= 0 && lib->id != -1) {
            tree.Remove(prevLib, lib);
            --treeCount;
        } else {
            prevLib = lib;
        }
        lib = nextLib;
    }
}

void CZepDoc::ClearPotentialTable()
{
    m_potTable.Clear();
    m_tree1.head = FreeAssignTree(m_tree1.head);
    m_tree1.tail = nullptr;
    m_tree2.head = FreeAssignTree(m_tree2.head);
    m_tree2.tail = nullptr;
    m_entryCount = m_intraCount = m_interCount = 0;
    m_tree1Count = m_tree2Count = 0;
    m_defaultEntryKind = 0;
}

int CZepDoc::InterEntryCount(int n, bool threeBody)
{
    if (n < 1)
        return 0;
    long long extra = threeBody ? 1LL * n * (n - 1) * (n - 2) / 6 : 1LL * n * (n - 1) / 2;
    return static_cast<int>(n + extra);
}

int CZepDoc::ResetPotentialTable()
{
    const int n = m_molTypes.Length();
    m_threeBody = (g_bPot3 && n > 2) ? 1 : 0;
    ClearPotentialTable();
    FollowCellWithCutoff();

    auto newEntry = [&](double cutoff, int index) {
        auto* e = new PotTableEntry;
        e->kind = m_defaultEntryKind;
        e->cutoff = cutoff;
        e->value1 = e->value2 = m_entryDefaultValue;
        e->libIndex = -1;
        e->index = index;
        m_potTable.Append(e);
        ++m_entryCount;
        return e;
    };
    int t = 0;
    for (MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next, ++t) {
        if (rec->bonds > 0) {
            newEntry(m_intraCutoff, t)->species1 = rec;
            ++m_intraCount;
        }
    }
    const int inter = InterEntryCount(n, m_threeBody != 0);
    PotTableEntry* firstInter = nullptr;
    for (int i = 0; i < inter; ++i) {
        PotTableEntry* e = newEntry(m_interCutoff, i);
        if (!firstInter)
            firstInter = e;
        ++m_interCount;
    }
    BindInterEntries(firstInter);
    for (PotTableEntry* e = m_potTable.head; e; e = e->next) {
        CopyField(e->libName, 20, kDontUse);
        e->word = 1;
    }
    return 1;
}

BOOL CZepDoc::DefaultInterCutoff(BOOL supply, double& cutoff) const
{
    double H[3][3];
    if (!GetSystemHmatrix(H))
        return FALSE;
    cutoff = std::min(supply ? CellHalfWidthAcrossAB(&H[0][0]) : CellHalfWidth(&H[0][0]), velt::db::kPotentialReach);
    return TRUE;
}

void CZepDoc::FollowCellWithCutoff()
{
    double cutoff = 0.0;
    if (InterCutoffTyped() || !DefaultInterCutoff(m_spSupplyCount > 0, cutoff))
        return;
    m_optionTable1[kCutoffOriginWord] = kCutoffFollowsCell;
    m_interCutoff = cutoff;
    int i = 0;
    for (PotTableEntry* e = m_potTable.head; e; e = e->next, ++i)
        if (i >= m_intraCount)
            e->cutoff = cutoff;
}

void CZepDoc::BindPairSpecies(int index, PotTableEntry* entry) const
{
    entry->species1 = entry->species2 = entry->species3 = nullptr;
    const int n = m_molTypes.Length();
    if (index < 0)
        return;
    if (index < n) {
        entry->species1 = entry->species2 = GetMolType(index);
        return;
    }
    int k = index - n;
    for (int i = 0; i < n; ++i) {
        const int row = n - 1 - i; // the pairs (i, j > i)
        if (k < row) {
            entry->species1 = GetMolType(i);
            entry->species2 = GetMolType(i + 1 + k);
            return;
        }
        k -= row;
    }
}

void CZepDoc::BindTripletSpecies(int index, PotTableEntry* entry) const
{
    entry->species1 = entry->species2 = entry->species3 = nullptr;
    const int n = m_molTypes.Length();
    if (index < 0)
        return;
    if (index < n) {
        entry->species1 = entry->species2 = entry->species3 = GetMolType(index);
        return;
    }
    int r = index - n;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            const int row = n - 1 - j; // the triples (i, j, k > j)
            if (r < row) {
                entry->species1 = GetMolType(i);
                entry->species2 = GetMolType(j);
                entry->species3 = GetMolType(j + 1 + r);
                return;
            }
            r -= row;
        }
}

void CZepDoc::BindInterEntries(PotTableEntry* first)
{
    // The entries come in the order of the combinations, so one walk over
    // the combinations binds them all: the types one by one, then the pairs
    // (i < j) or triples (i < j < k) in row order.
    std::vector<MolTypeRec*> types;
    for (MolTypeRec* r = m_molTypes.head; r; r = r->next)
        types.push_back(r);
    const int n = static_cast<int>(types.size());
    const bool triples = m_threeBody != 0;
    bool singles = true, more = n > 0;
    int i = 0, j = 0, k = 0;
    auto step = [&]() {
        if (singles) {
            if (++i < n)
                return;
            singles = false, i = 0, j = 1, k = 2;
            more = triples ? n >= 3 : n >= 2;
        } else if (!triples) {
            if (++j < n)
                return;
            ++i, j = i + 1;
            more = j < n;
        } else {
            if (++k < n)
                return;
            ++j, k = j + 1;
            if (k < n)
                return;
            ++i, j = i + 1, k = j + 1;
            more = k < n;
        }
    };
    int index = 0;
    for (PotTableEntry* e = first; e; e = e->next, ++index) {
        e->index = index;
        e->species1 = e->species2 = e->species3 = nullptr;
        if (!more)
            continue;
        auto at = [&](int t) { return types[static_cast<size_t>(t)]; };
        if (singles) {
            e->species1 = e->species2 = at(i);
            e->species3 = triples ? at(i) : nullptr;
        } else {
            e->species1 = at(i);
            e->species2 = at(j);
            e->species3 = triples ? at(k) : nullptr;
        }
        step();
    }
}

void CZepDoc::BindAllPotSpecies()
{
    const int n = m_molTypes.Length();
    const int bonded = CountBondedTypes();
    // Entries that no longer fit the types cannot keep their meaning.
    if (m_potTable.Length() != bonded + InterEntryCount(n, m_threeBody != 0)) {
        ResetPotentialTable();
        return;
    }
    PotTableEntry* e = m_potTable.head;
    int t = 0;
    for (MolTypeRec* rec = m_molTypes.head; rec && e; rec = rec->next, ++t) {
        if (rec->bonds > 0) {
            e->index = t;
            e->species1 = rec;
            e->species2 = e->species3 = nullptr;
            e = e->next;
        }
    }
    BindInterEntries(e);
    m_intraCount = bonded;
    m_interCount = m_entryCount - bonded;
}

void CZepDoc::SetInterCutoff(double cutoff)
{
    SetModifiedFlag(TRUE);
    m_interCutoff = cutoff;
    m_optionTable1[kCutoffOriginWord] = kCutoffTyped;
    int i = 0;
    for (PotTableEntry* e = m_potTable.head; e; e = e->next, ++i)
        if (i >= m_intraCount)
            e->cutoff = cutoff;
}

BOOL CZepDoc::HasNoPotentials() const
{
    for (PotTableEntry* e = m_potTable.head; e; e = e->next)
        if (e->libIndex >= 0)
            return FALSE;
    return TRUE;
}

std::string CZepDoc::MolKinds() const
{
    std::string text;
    // Names compare without their trailing blanks: a builder may pad an
    // element's name where a rebuild does not.
    auto field = [&](const char* s, std::size_t width) {
        std::size_t n = strnlen(s, width);
        while (n > 0 && s[n - 1] == ' ')
            --n;
        text.append(s, n).push_back('|');
    };
    auto number = [&](int n) { text += std::to_string(n) + '|'; };
    for (const MolTypeRec* rec = m_molTypes.head; rec; rec = rec->next) {
        field(rec->name, 16);
        text += rec->molecules < 1 ? "supply|" : "placed|";
        number(rec->bonds);
        number(rec->atomKinds);
        if (rec->bonds > 0) {
            // Intramolecular terms name atoms by their number in the molecule.
            number(rec->atoms);
            int n = 0;
            for (const MolTypeAtom* a = rec->atomList.head; a && n < rec->atoms; a = a->next, ++n) {
                number(a->kind);
                field(a->name, 4);
            }
            for (const MolTypeBond* b = rec->bondList.head; b; b = b->next) {
                number(b->atom1);
                number(b->atom2);
                field(b->type, 2);
            }
        } else {
            // Loose atoms: intermolecular terms name atom kinds only. A type
            // has few kinds and many atoms: each atom is compared, never copied.
            std::vector<const MolTypeAtom*> kinds;
            for (const MolTypeAtom* a = rec->atomList.head; a; a = a->next)
                if (std::none_of(kinds.begin(), kinds.end(), [a](const MolTypeAtom* k) {
                        return k->kind == a->kind && std::strncmp(k->name, a->name, 4) == 0;
                    }))
                    kinds.push_back(a);
            std::sort(kinds.begin(), kinds.end(), [](const MolTypeAtom* x, const MolTypeAtom* y) {
                return x->kind != y->kind ? x->kind < y->kind : std::strncmp(x->name, y->name, 4) < 0;
            });
            for (const MolTypeAtom* k : kinds) {
                number(k->kind);
                field(k->name, 4);
            }
        }
        text += ";";
    }
    return text;
}

BOOL CZepDoc::SetPotentialPart(const ZepPotentialPart& part)
{
    if (part.kinds != MolKinds())
        return FALSE;
    ClearPotentialTable();
    m_threeBody = part.threeBody;
    m_defaultEntryKind = part.defaultEntryKind;
    m_interCutoff = part.interCutoff;
    m_intraCutoff = part.intraCutoff;
    m_entryDefaultValue = part.entryDefaultValue;
    m_headerWord = part.headerWord;
    m_headerValue = part.headerValue;
    m_entryCount = part.entryCount;
    m_intraCount = part.intraCount;
    m_interCount = part.interCount;
    m_potTable = part.potTable;
    m_tree1Count = part.tree1Count;
    m_tree1 = part.tree1;
    m_tree2Count = part.tree2Count;
    m_tree2 = part.tree2;
    BindAllPotSpecies();
    FollowCellWithCutoff();
    return TRUE;
}

void CZepDoc::KeepOrResetPotentials(const std::string& kindsBefore)
{
    if (MolKinds() == kindsBefore) {
        BindAllPotSpecies();
        FollowCellWithCutoff();
        return;
    }
    // The old table goes aside whole; its species are bound again only if
    // it is ever put back.
    auto part = std::make_unique<ZepPotentialPart>();
    part->kinds = kindsBefore;
    part->threeBody = m_threeBody;
    part->defaultEntryKind = m_defaultEntryKind;
    part->interCutoff = m_interCutoff;
    part->intraCutoff = m_intraCutoff;
    part->entryDefaultValue = m_entryDefaultValue;
    part->headerWord = m_headerWord;
    part->headerValue = m_headerValue;
    part->entryCount = m_entryCount;
    part->intraCount = m_intraCount;
    part->interCount = m_interCount;
    part->potTable = std::move(m_potTable);
    part->tree1Count = m_tree1Count;
    part->tree1 = std::move(m_tree1);
    part->tree2Count = m_tree2Count;
    part->tree2 = std::move(m_tree2);
    m_droppedPotentials = std::move(part);
    ResetPotentialTable();
}

BOOL CZepDoc::CheckPotentialKinds(BOOL* kind3)
{
    bool has3 = false, has12 = false;
    int n = 0;
    for (PotTableEntry* e = m_potTable.head; e && n < m_intraCount; e = e->next, ++n) {
        has3 = has3 || e->kind == 3;
        has12 = has12 || e->kind == 1 || e->kind == 2;
    }
    if (n == 0)
        return TRUE;
    if (has3 && has12) {
        AfxMessageBox(kMsgPotKindMix, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (!has3 && !has12) {
        if (kind3)
            *kind3 = FALSE;
        return TRUE;
    }
    int item = 0;
    if (ExchangeItem(7260, &item, nullptr, nullptr, TRUE) && item == 1) {
        AfxMessageBox(kMsgPotKindItem, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    if (kind3)
        *kind3 = has3 ? TRUE : FALSE;
    return TRUE;
}

} // namespace velt::doc
