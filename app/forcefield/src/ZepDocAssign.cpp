// Assignment of potential libraries to the entries of the potential table:
// listing a library's function files, generating each entry's terms and
// matching them against the files' records into the assignment trees.
#include "VeltForcefield/CombinedRows.h"
#include "VeltForcefield/PotLibFile.h"
#include "VeltForcefield/PotLibStore.h"
#include "VeltForcefield/PotPriorEnv.h"
#include "VeltForcefield/ZepDocPotentials.h"

#include "PotTerms.h"
#include "VeltBS/Calc.h"
#include "platform/File.h"
#include "platform/TextLines.h"
#include "platform/Paths.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <locale>
#include <map>
#include <string_view>
#include <memory>
#include <sstream>

using namespace velt::base;
using namespace velt::doc;

namespace velt::ff {

namespace fs = std::filesystem;

// ---------------------------------------------------------------- helpers

namespace potterms {

std::vector<const MolTypeAtom*> MoleculeAtoms(const MolTypeRec* type)
{
    std::vector<const MolTypeAtom*> atoms;
    if (!type)
        return atoms;
    for (const MolTypeAtom* a = type->atomList.head; a && static_cast<int>(atoms.size()) < type->atoms; a = a->next)
        atoms.push_back(a);
    return atoms;
}

std::string Padded(const char* text, int width)
{
    std::string s(text ? text : "");
    if (static_cast<int>(s.size()) > width)
        s.resize(static_cast<size_t>(width));
    s.append(static_cast<size_t>(width) - s.size(), ' ');
    return s;
}

int SharedTriples(int funcType)
{
    switch (funcType) {
    case kTorsionShared1: return 1;
    case kTorsionShared3: return 3;
    case kTorsionShared4: return 4;
    default: return 0;
    }
}

std::vector<int> SharedValueIndices(int funcType, int paramCount)
{
    std::vector<int> out;
    for (int t = 0; t < SharedTriples(funcType); ++t)
        if (3 * t < paramCount)
            out.push_back(3 * t);
    return out;
}

std::string LibraryDir(const CString& folder, const char* name)
{
    return platform::ToNativePath(platform::JoinPath(folder.str(), name ? name : ""));
}

std::vector<std::string> ListFiles(const std::string& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        if (!it->is_directory(sec))
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string ResolveFunctionFile(const std::string& libDir, const char* storedName)
{
    const std::string stored(storedName ? storedName : "");
    if (stored.empty() || stored.find('/') != std::string::npos)
        return {};
    std::error_code ec;
    const std::string exact = libDir + "/" + stored;
    if (fs::is_regular_file(exact, ec))
        return exact;
    if (stored.size() < 30)
        return {};
    std::string match;
    for (const std::string& name : ListFiles(libDir)) {
        if (name.compare(0, stored.size(), stored) == 0) {
            if (!match.empty())
                return {}; // two files share the cut name: neither is meant for sure
            match = libDir + "/" + name;
        }
    }
    return match;
}

PotAssignTerm* NewTerm(const int* atoms, int atomCount)
{
    auto* t = new PotAssignTerm;
    t->atoms = new int[static_cast<size_t>(std::max(atomCount, 0)) + 1]();
    for (int i = 0; i < atomCount; ++i)
        t->atoms[i] = atoms[i];
    return t;
}

KindList EntryKinds(const CZepDoc& doc, const PotTableEntry* e)
{
    KindList list;
    const MolTypeRec* types[3] = {e->species1, e->species2, e->species3};
    const MolTypeRec* seen[3] = {};
    int distinct = 0;
    for (const MolTypeRec* t : types) {
        if (!t || std::find(seen, seen + distinct, t) != seen + distinct)
            continue;
        seen[distinct] = t;
        const int offset = GetKindOffset(doc, t);
        for (int k = 1; k <= t->atomKinds; ++k) {
            list.kinds.push_back(offset + k);
            list.owner.push_back(distinct);
        }
        ++distinct;
    }
    return list;
}

std::vector<std::vector<int>> InterTuples(const KindList& list, int k)
{
    // Intermolecular functions of more atoms give too many tuples to be meant.
    constexpr int kMaxInterAtoms = 4;
    std::vector<std::vector<int>> out;
    const int r = static_cast<int>(list.kinds.size());
    if (k < 1 || k > kMaxInterAtoms || r < 1)
        return out;
    const bool several = !list.owner.empty() && list.owner.back() > 0;
    std::vector<int> idx(static_cast<size_t>(k), 0);
    for (;;) {
        bool keep = true;
        if (k == 2 && idx[0] > idx[1])
            keep = false; // pairs are unordered
        if (keep && several) {
            bool mixed = false;
            for (int i = 1; i < k; ++i)
                mixed = mixed ||
                    list.owner[static_cast<size_t>(idx[static_cast<size_t>(i)])] !=
                        list.owner[static_cast<size_t>(idx[0])];
            keep = mixed;
        }
        if (keep) {
            std::vector<int> t;
            for (int i : idx)
                t.push_back(list.kinds[static_cast<size_t>(i)]);
            out.push_back(std::move(t));
        }
        int pos = k - 1;
        while (pos >= 0 && ++idx[static_cast<size_t>(pos)] == r)
            idx[static_cast<size_t>(pos--)] = 0;
        if (pos < 0)
            break;
    }
    return out;
}

bool IsPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
        name.find('\\') == std::string::npos;
}

bool LibraryStatement(const char* name, const char* folder, std::string_view key, std::string& value,
                      bool continued)
{
    if (!name || !IsPlainName(name))
        return false;
    std::string text;
    if (!platform::ReadWholeFile(LibraryDir(CString(folder ? folder : ""), name) + ".txt", text,
                                 PotLibFile::kDescriptionLimit))
        return false;
    const std::vector<std::string_view> lines = platform::SplitLines(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.size() < key.size() ||
            !std::equal(key.begin(), key.end(), line.begin(),
                        [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); }))
            continue;
        value = line.substr(key.size());
        while (continued && i + 1 < lines.size() && lines[i + 1].substr(0, 2) == "  ") {
            CString more {std::string(lines[++i])};
            more.Trim();
            value += " " + more.str();
        }
        return true;
    }
    return false;
}

CString TrimmedTypeName(const MolTypeRec* type)
{
    CString name(type ? type->name : "");
    name.Trim();
    return name;
}

const PotTableEntry* OwnRow(const CZepDoc& doc, const MolTypeRec* type)
{
    for (int j = 0; j < doc.m_interCount; ++j)
        if (const PotTableEntry* e = GetInterEntry(doc, j); e && e->species1 == type && e->species2 == type)
            return e;
    return nullptr;
}

} // namespace potterms

using namespace potterms;

namespace {

ZepList<PotAssignLib>& Tree(CZepDoc& doc, BOOL intra)
{
    return intra ? doc.m_tree1 : doc.m_tree2;
}
int& TreeCount(CZepDoc& doc, BOOL intra)
{
    return intra ? doc.m_tree1Count : doc.m_tree2Count;
}

bool IsIntraEntry(const CZepDoc& doc, const PotTableEntry* entry)
{
    int n = 0;
    for (const PotTableEntry* e = doc.m_potTable.head; e && n < doc.m_intraCount; e = e->next, ++n)
        if (e == entry)
            return true;
    return false;
}

bool FitsTree(const PotLibFile& f, BOOL intra)
{
    return intra ? f.bondCount > 0 : f.bondCount <= 0;
}

// Reads a function file of the entry's library; a file that cannot be
// found or read gives a function with all counts 0.
void ReadFunction(const PotTableEntry* entry, const PotEntryTerm* func, PotLibFile& file)
{
    std::string path = ResolveFunctionFile(LibraryDir(entry->libFolder, entry->libName), func->name);
    if (!path.empty())
        file.Read(path.c_str());
}

PotAssignLib* FindLibNode(ZepList<PotAssignLib>& tree, int libIndex)
{
    for (PotAssignLib* lib = tree.head; lib; lib = lib->next)
        if (lib->id == libIndex)
            return lib;
    return nullptr;
}

// The bond, angle and torsion lists of one molecule type, made when first
// asked for and shared by all functions of one entry.
class ConnectionLists {
public:
    explicit ConnectionLists(const MolTypeRec* type) : m_type(type)
    {
        if (!type)
            return;
        int n = 0;
        for (const MolTypeBond* b = type->bondList.head; b && n < type->bonds; b = b->next, ++n) {
            Calc::Conn c;
            c[0] = b->atom1;
            c[1] = b->atom2;
            m_bonds.push_back(c);
        }
    }

    std::vector<Calc::Conn> Terms(int funcType, int atomCount)
    {
        switch (funcType) {
        case kOutOfPlane3:
        case kOutOfPlane3b: return OutOfPlane(true, 2);
        case kOutOfPlaneCentreFirst: return OutOfPlane(true, 1);
        case kOutOfPlane1: return OutOfPlane(false, 2);
        default: break;
        }
        switch (atomCount) {
        case 2: return m_bonds;
        case 3: return Angles();
        case 4: return Torsions();
        default: return {};
        }
    }

private:
    static std::vector<Calc::Conn> Take(int count, Calc::Conn* list)
    {
        std::vector<Calc::Conn> out;
        if (list && count > 0)
            out.assign(list, list + count);
        delete[] list;
        return out;
    }

    const std::vector<Calc::Conn>& Angles()
    {
        if (!m_anglesMade) {
            Calc::Conn* out = nullptr;
            int n = Calc::GenConnectionList(2, static_cast<int>(m_bonds.size()), m_bonds.data(), &out);
            m_angles = Take(n, out);
            m_anglesMade = true;
        }
        return m_angles;
    }

    const std::vector<Calc::Conn>& Torsions()
    {
        if (!m_torsionsMade) {
            std::vector<Calc::Conn> angles = Angles();
            Calc::Conn* out = nullptr;
            int n = Calc::GenConnectionList(3, static_cast<int>(angles.size()), angles.data(), &out);
            m_torsions = Take(n, out);
            m_torsionsMade = true;
        }
        return m_torsions;
    }

    std::vector<Calc::Conn> OutOfPlane(bool three, int mode)
    {
        Calc::Conn* out = nullptr;
        const int atoms = m_type ? m_type->atoms : 0;
        const int nb = static_cast<int>(m_bonds.size());
        int n = three ? Calc::GenOutOfPlaneList3(atoms, nb, m_bonds.data(), &out, mode)
                      : Calc::GenOutOfPlaneList1(atoms, nb, m_bonds.data(), &out, mode);
        return Take(n, out);
    }

    const MolTypeRec* m_type;
    std::vector<Calc::Conn> m_bonds;
    std::vector<Calc::Conn> m_angles, m_torsions;
    bool m_anglesMade = false, m_torsionsMade = false;
};

void GiveValues(PotAssignTerm* term, const PotLibRecord& rec, int paramCount)
{
    term->ownParams = 1;
    term->params = new double[static_cast<size_t>(std::max(paramCount, 0)) + 1]();
    for (int i = 0; i < paramCount; ++i)
        term->params[i] = static_cast<size_t>(i) < rec.params.size() ? rec.params[static_cast<size_t>(i)] : 0.0;
}

bool NameFits(const CString& recName, const std::string& name)
{
    return recName == "*   " || recName.str() == name;
}

// A record name "C#3" stands for an atom named C with three bonded
// neighbours: an aromatic carbon and an alkane's share the name C.
bool NameFits(const CString& recName, const std::string& name, int neighbours)
{
    const std::string& r = recName.str();
    const size_t hash = r.find('#');
    if (hash == std::string::npos || hash == 0 || hash + 1 >= r.size() ||
        !std::isdigit(static_cast<unsigned char>(r[hash + 1])) || (hash + 2 < r.size() && r[hash + 2] != ' '))
        return NameFits(recName, name);
    return Padded(r.substr(0, hash).c_str(), 4) == name && r[hash + 1] - '0' == neighbours;
}

// ---- intramolecular matching

class IntraMatcher {
public:
    IntraMatcher(const MolTypeRec* type, const PotLibFile& file) : m_type(type), m_file(file)
    {
        for (const MolTypeAtom* a : MoleculeAtoms(type))
            m_names.push_back(Padded(a->name, 4));
        m_neighbours.assign(m_names.size(), 0);
        int n = 0;
        for (const MolTypeBond* b = type ? type->bondList.head : nullptr; b && n < type->bonds; b = b->next, ++n)
            for (int atom : {b->atom1, b->atom2})
                if (atom >= 1 && atom <= static_cast<int>(m_names.size()))
                    ++m_neighbours[static_cast<size_t>(atom - 1)];
    }

    bool Matches(const PotLibRecord& rec, const int* atoms, bool reversed) const
    {
        const int k = m_file.atomCount;
        if (static_cast<int>(rec.atomNames.size()) < k)
            return false;
        for (int i = 0; i < k; ++i) {
            const int atom = atoms[i];
            if (atom < 1 || atom > static_cast<int>(m_names.size()))
                return false;
            const CString& recName = rec.atomNames[static_cast<size_t>(reversed ? k - 1 - i : i)];
            if (!NameFits(recName, m_names[static_cast<size_t>(atom - 1)], m_neighbours[static_cast<size_t>(atom - 1)]))
                return false;
        }
        const int bc = static_cast<int>(m_file.bondPairs.size());
        if (static_cast<int>(rec.bondTypes.size()) < bc)
            return false;
        for (int m = 0; m < bc; ++m) {
            const auto& pr = m_file.bondPairs[static_cast<size_t>(m)];
            if (pr.first < 1 || pr.first > k || pr.second < 1 || pr.second > k)
                return false;
            const MolTypeBond* bond = GetBondType(m_type, atoms, pr.first, pr.second);
            if (!bond)
                return false;
            const CString& recType = rec.bondTypes[static_cast<size_t>(reversed ? bc - 1 - m : m)];
            if (recType != "* " && recType.str() != Padded(bond->type, 2))
                return false;
        }
        return true;
    }

    void Match(PotAssignGroup* group) const
    {
        const bool outOfPlane = m_file.funcType == kOutOfPlane3 || m_file.funcType == kOutOfPlane1 ||
            m_file.funcType == kOutOfPlaneCentreFirst || m_file.funcType == kOutOfPlane3b;
        for (PotAssignTerm* t = group->terms.head; t; t = t->next) {
            for (std::size_t r = 0; r < m_file.records.size(); ++r) {
                const PotLibRecord& rec = m_file.records[r];
                const bool forward = Matches(rec, t->atoms, false);
                if (forward || (!outOfPlane && Matches(rec, t->atoms, true))) {
                    GiveValues(t, rec, m_file.paramCount);
                    t->record = static_cast<int>(r) + 1;
                    t->reversed = !forward;
                    break;
                }
            }
        }
        ShareOut(group);
    }

private:
    // Torsion families whose library values stand for the whole central
    // bond: each torsion about it carries its share.
    void ShareOut(PotAssignGroup* group) const
    {
        const std::vector<int> shared = SharedValueIndices(m_file.funcType, m_file.paramCount);
        if (shared.empty() || m_file.atomCount < 3)
            return;
        std::map<long long, int> counts;
        for (PotAssignTerm* t = group->terms.head; t; t = t->next)
            if (t->ownParams)
                ++counts[CentralPair(t->atoms)];
        for (PotAssignTerm* t = group->terms.head; t; t = t->next)
            if (t->ownParams)
                for (int i : shared)
                    t->params[i] /= counts[CentralPair(t->atoms)];
    }

    const MolTypeRec* m_type;
    const PotLibFile& m_file;
    std::vector<std::string> m_names;
    std::vector<int> m_neighbours;
};

// ---- intermolecular terms and matching

class InterMatcher {
public:
    InterMatcher(const CZepDoc& doc, const PotLibFile& file) : m_doc(doc), m_file(file) { }

    // Record atom i against the term's kind i, or for a pair in reverse
    // (record atom 1 against the first kind): -1 when a name fits neither
    // equally nor as the wildcard, else how many names are equal.
    int Fit(const PotLibRecord& rec, const int* kinds, bool reversed) const
    {
        const int k = m_file.atomCount;
        if (static_cast<int>(rec.atomNames.size()) < k)
            return -1;
        int equal = 0;
        for (int i = 0; i < k; ++i) {
            const MolTypeAtom* a = GetKindAtom(m_doc, kinds[i]);
            const CString& name = rec.atomNames[static_cast<size_t>(reversed ? k - 1 - i : i)];
            if (!a || !NameFits(name, Padded(a->name, 4)))
                return -1;
            equal += name == "*   " ? 0 : 1;
        }
        return equal;
    }

    // A pair of molecule types is written in its order: a record's first
    // atom is a kind of the first type. Records are taken so first and only
    // then in reverse, else "H O" (a methyl H with water's O) would give its
    // values to methanol's O with water's H too, whose own row "O H" follows
    // it. Names written out go before the wildcard, so that "* C" serves
    // C with H before a later "* *" does; file order decides the rest.
    // Terms of more atoms take the first record that fits in order.
    void Match(PotAssignGroup* group) const
    {
        const int orientations = m_file.atomCount == 2 ? 2 : 1;
        for (PotAssignTerm* t = group->terms.head; t; t = t->next) {
            int best = -1, bestRecord = -1;
            bool bestReversed = false;
            for (int o = 0; o < orientations; ++o)
                for (std::size_t r = 0; r < m_file.records.size(); ++r)
                    if (const int equal = Fit(m_file.records[r], t->atoms, o == 1);
                        equal > best && (best < 0 || orientations == 2)) {
                        best = equal;
                        bestRecord = static_cast<int>(r);
                        bestReversed = o == 1;
                    }
            if (bestRecord < 0)
                continue;
            GiveValues(t, m_file.records[static_cast<std::size_t>(bestRecord)], m_file.paramCount);
            t->record = bestRecord + 1;
            t->reversed = bestReversed;
        }
    }

private:
    const CZepDoc& m_doc;
    const PotLibFile& m_file;
};

PotAssignFunc* NewFunctionNode(const PotLibFile& f, const char* fileName)
{
    auto* node = new PotAssignFunc;
    node->kind = f.funcType;
    CopyField(node->name, kFileNameLength, fileName);
    // The title keeps a line break after its last character, or in place
    // of the last one when it fills its field.
    std::string title = f.title.str().substr(0, kTitleLength);
    if (static_cast<int>(title.size()) == kTitleLength)
        title.back() = '\n';
    else
        title += '\n';
    CopyField(node->formula, kTitleLength, title.c_str());
    node->atomCount = f.atomCount;
    node->paramCount = f.paramCount;
    if (f.paramCount > 0) {
        node->paramNames = new PotAssignFunc::ParamName[static_cast<size_t>(f.paramCount)];
        for (int i = 0; i < f.paramCount && static_cast<size_t>(i) < f.paramNames.size(); ++i)
            CopyField(node->paramNames[i].text, 15, f.paramNames[static_cast<size_t>(i)]);
    }
    return node;
}

} // namespace

// ---------------------------------------------------------------- queries

const MolTypeBond* GetBondType(const MolTypeRec* type, const int* termAtoms, int a, int b)
{
    if (!type || !termAtoms || a < 1 || b < 1)
        return nullptr;
    const int x = termAtoms[a - 1], y = termAtoms[b - 1];
    int n = 0;
    for (const MolTypeBond* bond = type->bondList.head; bond && n < type->bonds; bond = bond->next, ++n)
        if ((bond->atom1 == x && bond->atom2 == y) || (bond->atom1 == y && bond->atom2 == x))
            return bond;
    return nullptr;
}

BOOL IsLibraryFolder(const char* name, const char* folder)
{
    if (name && std::strcmp(name, kDontUse) == 0)
        return TRUE;
    if (!name || !IsPlainName(name))
        return FALSE;
    std::error_code ec;
    return fs::is_directory(LibraryDir(CString(folder ? folder : ""), name), ec) ? TRUE : FALSE;
}

// ---------------------------------------------------------------- trees

BOOL BuildLibraryNodes(CZepDoc& doc, PotTableEntry* entry, BOOL intra)
{
    // A combined row has no library folder: its node comes from its own rows.
    if (!entry || IsCombinedRow(entry))
        return FALSE;
    ZepList<PotAssignLib>& tree = Tree(doc, intra);
    if (FindLibNode(tree, entry->libIndex))
        return FALSE;
    auto* lib = new PotAssignLib;
    lib->id = entry->libIndex;
    tree.Append(lib);
    ++TreeCount(doc, intra);
    for (const PotEntryTerm* func = entry->terms.head; func; func = func->next) {
        PotLibFile f;
        ReadFunction(entry, func, f);
        if (!FitsTree(f, intra))
            continue;
        lib->funcs.Append(NewFunctionNode(f, func->name));
        ++lib->funcCount;
    }
    return TRUE;
}

BOOL AssignEntry(CZepDoc& doc, PotTableEntry* entry, BOOL intra)
{
    if (!entry || IsCombinedRow(entry))
        return FALSE;
    PotAssignLib* lib = FindLibNode(Tree(doc, intra), entry->libIndex);
    if (!lib)
        return FALSE;
    ConnectionLists connections(intra ? entry->species1 : nullptr);
    const KindList kinds = intra ? KindList() : EntryKinds(doc, entry);
    PotAssignFunc* node = lib->funcs.head;
    for (const PotEntryTerm* func = entry->terms.head; func && node; func = func->next) {
        PotLibFile f;
        ReadFunction(entry, func, f);
        if (!FitsTree(f, intra))
            continue;
        auto* group = new PotAssignGroup;
        group->id = entry->index;
        node->groups.Append(group);
        ++node->groupCount;
        if (intra) {
            for (const Calc::Conn& c : connections.Terms(f.funcType, f.atomCount)) {
                group->terms.Append(NewTerm(c.atom, f.atomCount));
                ++group->termCount;
            }
            IntraMatcher(entry->species1, f).Match(group);
        } else {
            for (const std::vector<int>& t : InterTuples(kinds, f.atomCount)) {
                group->terms.Append(NewTerm(t.data(), f.atomCount));
                ++group->termCount;
            }
            InterMatcher(doc, f).Match(group);
        }
        node = node->next;
    }
    return TRUE;
}

namespace {

BOOL AssignTree(CZepDoc& doc, BOOL intra)
{
    ZepList<PotAssignLib>& tree = Tree(doc, intra);
    tree.head = CZepDoc::FreeAssignTree(tree.head);
    tree.tail = nullptr;
    TreeCount(doc, intra) = 0;
    std::vector<PotTableEntry*> entries;
    int n = 0;
    for (PotTableEntry* e = doc.m_potTable.head; e; e = e->next, ++n)
        if ((n < doc.m_intraCount) == (intra != FALSE))
            entries.push_back(e);
    for (PotTableEntry* e : entries)
        BuildLibraryNodes(doc, e, intra);
    BOOL result = TRUE;
    for (PotTableEntry* e : entries)
        if (!IsCombinedRow(e))
            result = AssignEntry(doc, e, intra);
    // Combined rows from their own rows, once those are assigned.
    for (int j = 0; !intra && j < doc.m_interCount; ++j)
        if (IsCombinedRow(GetInterEntry(doc, j)) && !SetCombinedRow(doc, j))
            SetInterLibrary(doc, j, kDontUse, "");
    return result;
}

} // namespace

BOOL AssignIntraPotentials(CZepDoc& doc)
{
    return AssignTree(doc, TRUE);
}

BOOL AssignInterPotentials(CZepDoc& doc)
{
    return AssignTree(doc, FALSE);
}

void AssignAllPotentials(CZepDoc& doc)
{
    doc.SetModifiedFlag(TRUE);
    AssignIntraPotentials(doc);
    AssignInterPotentials(doc);
}

// ---------------------------------------------------------------- choice

BOOL SetEntryLibrary(CZepDoc& doc, int position, const char* name, const char* folder, std::vector<CString>* unreadable)
{
    PotTableEntry* entry = position < 0 ? nullptr : doc.m_potTable.At(position);
    if (!entry || !name)
        return FALSE;
    const BOOL intra = IsIntraEntry(doc, entry) ? TRUE : FALSE;
    if (CombiningRuleOfRow(name) >= 0)
        return intra ? FALSE : SetCombinedRow(doc, position - doc.m_intraCount);
    const bool dontUse = std::strcmp(name, kDontUse) == 0;
    // The rows combined from a type's own row follow it.
    const MolTypeRec* ownType =
        !intra && !doc.m_threeBody && entry->species1 && entry->species1 == entry->species2 ? entry->species1 : nullptr;
    // A refused choice keeps the entry's library as it was.
    if (!dontUse) {
        if (std::strlen(name) > static_cast<size_t>(kLibNameLength)) {
            AfxMessageBox(kMsgLibNameTooLong, MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        if (!IsLibraryFolder(name, folder))
            return FALSE;
    }

    doc.SetModifiedFlag(TRUE);
    entry->terms.Clear();
    entry->termCount = 0;
    entry->libIndex = -1;
    CopyField(entry->libName, kLibNameLength, kDontUse);
    if (dontUse) {
        entry->libFolder.Empty();
        doc.RemoveAssignTerms(entry, intra);
        if (ownType)
            RecombineRowsOf(doc, ownType);
        return TRUE;
    }

    CopyField(entry->libName, kLibNameLength, name);
    entry->libFolder = folder ? folder : "";
    const std::string key = entry->libFolder.str() + "/" + name;
    int greatest = -1;
    for (PotTableEntry* e = doc.m_potTable.head; e; e = e->next) {
        if (e == entry || e->libIndex < 0)
            continue;
        if (e->libFolder.str() + "/" + e->libName == key) {
            entry->libIndex = e->libIndex;
            break;
        }
        greatest = std::max(greatest, e->libIndex);
    }
    if (entry->libIndex < 0)
        entry->libIndex = greatest + 1;

    const std::string dir = LibraryDir(entry->libFolder, name);
    std::map<std::string, int> cutNames;
    const std::vector<std::string> files = ListFiles(dir);
    for (const std::string& file : files)
        ++cutNames[file.substr(0, kFileNameLength)];
    for (const std::string& file : files) {
        PotLibFile f;
        std::string cause;
        const bool read = f.Read((dir + "/" + file).c_str(), &cause);
        // A name cut to its field must still lead back to this one file.
        if (read && cutNames[file.substr(0, kFileNameLength)] > 1)
            cause = "its name, cut to " + std::to_string(kFileNameLength) + " characters, is another file's too";
        if ((!read || !cause.empty()) && unreadable)
            unreadable->push_back(CString(file + ": " + cause));
        // A file without a usable header (a stray text, an unreadable file)
        // would stand in the tables as a function of type 0 that the engine
        // refuses: it is reported and left out.
        if (!read && f.atomCount <= 0)
            continue;
        auto* use = new PotEntryTerm;
        CopyField(use->name, kFileNameLength, file.c_str());
        use->id = f.funcType;
        use->switch1 = f.bondCount == 1 ? 2 : (f.bondCount >= 2 ? 1 : 0);
        if (intra)
            use->switch2 = (use->switch1 == 2 && entry->kind == 0) ||
                (use->switch1 == 1 && (entry->kind == 0 || entry->kind == 1));
        else
            use->switch2 = use->switch1 == 0;
        entry->terms.Append(use);
        ++entry->termCount;
    }

    doc.RemoveAssignTerms(entry, intra);
    BuildLibraryNodes(doc, entry, intra);
    AssignEntry(doc, entry, intra);
    if (ownType)
        RecombineRowsOf(doc, ownType);
    return TRUE;
}

BOOL SetIntraLibrary(CZepDoc& doc, int i, const char* name, const char* folder, std::vector<CString>* unreadable)
{
    if (i < 0 || i >= doc.m_intraCount)
        return FALSE;
    return SetEntryLibrary(doc, i, name, folder, unreadable);
}

BOOL SetInterLibrary(CZepDoc& doc, int j, const char* name, const char* folder, std::vector<CString>* unreadable)
{
    if (j < 0 || j >= doc.m_interCount)
        return FALSE;
    return SetEntryLibrary(doc, doc.m_intraCount + j, name, folder, unreadable);
}

// ---------------------------------------------------------------- rules

namespace {

// One item of a "Bonded neighbours" line: "C 4", or "H 1 (C)" when the
// neighbours must have one of the names in parentheses.
struct NeighbourRule {
    int count = 0;
    std::vector<std::string> names; // empty: any name
};

// The two characters of an atom's name that the rules compare, trimmed.
std::string RuleName(const char* name)
{
    CString shown(Padded(name, 4).substr(0, 2));
    shown.Trim();
    return shown.str();
}

// "C 4, O 2, H 1 (C), HO 1 (O)": the numbers of bonded neighbours an atom
// of each name may have, and what its neighbours are called where that
// tells two atoms of one element apart (a methyl from a hydroxyl
// hydrogen). A name listed more than once may have any of its items; an
// item that does not read so is left out.
std::multimap<std::string, NeighbourRule> ParseNeighbourRules(const std::string& text)
{
    std::multimap<std::string, NeighbourRule> rules;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t comma = text.find(',', at);
        if (comma == std::string::npos)
            comma = text.size();
        std::istringstream item(text.substr(at, comma - at));
        at = comma + 1;
        std::string atom, rest;
        NeighbourRule rule;
        rule.count = -1;
        if (!(item >> atom >> rule.count) || rule.count < 0)
            continue;
        std::getline(item, rest);
        CString names(rest);
        names.Trim();
        if (!names.IsEmpty()) {
            const std::string& inner = names.str();
            if (inner.size() < 2 || inner.front() != '(' || inner.back() != ')')
                continue;
            std::istringstream list(inner.substr(1, inner.size() - 2));
            for (std::string name; list >> name;)
                rule.names.push_back(name);
            if (rule.names.empty())
                continue;
        }
        rules.emplace(atom, rule);
    }
    return rules;
}

// Whether every atom of the types whose name the library lists has one of
// the numbers of bonded neighbours it states, and neighbours of the names
// it asks for: an aromatic carbon has three, an alkane's four, and both are
// called C.
bool NeighboursFit(const std::multimap<std::string, NeighbourRule>& rules, const std::vector<const MolTypeRec*>& types)
{
    for (const MolTypeRec* t : types) {
        const std::vector<const MolTypeAtom*> atoms = MoleculeAtoms(t);
        std::vector<std::vector<int>> neighbours(atoms.size());
        int n = 0;
        for (const MolTypeBond* b = t->bondList.head; b && n < t->bonds; b = b->next, ++n)
            if (b->atom1 >= 1 && b->atom2 >= 1 && b->atom1 <= static_cast<int>(atoms.size()) &&
                b->atom2 <= static_cast<int>(atoms.size())) {
                neighbours[static_cast<size_t>(b->atom1 - 1)].push_back(b->atom2 - 1);
                neighbours[static_cast<size_t>(b->atom2 - 1)].push_back(b->atom1 - 1);
            }
        for (size_t i = 0; i < atoms.size(); ++i) {
            const auto [first, last] = rules.equal_range(RuleName(atoms[i]->name));
            if (first == last)
                continue;
            bool fits = false;
            for (auto it = first; it != last && !fits; ++it) {
                const NeighbourRule& rule = it->second;
                fits = rule.count == static_cast<int>(neighbours[i].size());
                for (int j : neighbours[i])
                    fits = fits &&
                        (rule.names.empty() ||
                         std::find(rule.names.begin(), rule.names.end(), RuleName(atoms[static_cast<size_t>(j)]->name)) !=
                             rule.names.end());
            }
            if (!fits)
                return false;
        }
    }
    return true;
}

// "O, H": the atom names of a molecule type the input must also hold (for
// a library of ions made for them in water); empty when none is stated.
std::vector<std::string> CompanionNames(const char* name, const char* folder)
{
    std::string text;
    std::vector<std::string> names;
    if (!LibraryStatement(name, folder, "only with molecules of:", text))
        return names;
    std::replace(text.begin(), text.end(), ',', ' ');
    std::istringstream list(text);
    for (std::string item; list >> item;)
        if (std::find(names.begin(), names.end(), item) == names.end())
            names.push_back(item);
    return names;
}

// Whether the input holds a molecule type whose atoms bear exactly these
// names, each of them at least once.
bool InputHoldsMoleculeOf(const CZepDoc& doc, const std::vector<std::string>& names)
{
    for (const MolTypeRec* t = doc.m_molTypes.head; t; t = t->next) {
        std::vector<std::string> seen;
        bool all = true;
        for (const MolTypeAtom* a : MoleculeAtoms(t)) {
            const std::string n = RuleName(a->name);
            all = all && std::find(names.begin(), names.end(), n) != names.end();
            if (std::find(seen.begin(), seen.end(), n) == seen.end())
                seen.push_back(n);
        }
        if (all && seen.size() == names.size())
            return true;
    }
    return false;
}

// The names joined as a sentence lists them: "O and H", "C, O and H".
std::string ListedNames(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// The subject of the first line of a library's description ("Methanol" of
// "Methanol, all-atom OPLS-AA."), or the library's name.
CString LibrarySubject(const char* name, const CString& folder)
{
    std::string text;
    CString subject;
    if (platform::ReadWholeFile(LibraryDir(folder, name) + ".txt", text, PotLibFile::kDescriptionLimit)) {
        subject = CString(text.substr(0, text.find_first_of(",.\r\n")));
        subject.Trim();
    }
    return subject.IsEmpty() ? CString(name) : subject;
}

} // namespace

LibraryFit LibraryMadeForOthers(const CZepDoc& doc, const PotTableEntry* entry)
{
    LibraryFit fit;
    if (!entry || entry->libIndex < 0 || !entry->species1 || IsCombinedRow(entry))
        return fit;
    std::vector<const MolTypeRec*> types;
    for (const MolTypeRec* t : {entry->species1, entry->species2, entry->species3})
        if (t && std::find(types.begin(), types.end(), t) == types.end())
            types.push_back(t);
    // Made for atoms of other bonding (methanol's library for methanol with
    // water, whose hydrogens sit on an oxygen).
    const CString folder = entry->libFolder.IsEmpty() ? FindLibraryFolder(entry->libName) : entry->libFolder;
    std::string neighbours;
    if (LibraryStatement(entry->libName, folder, "bonded neighbours:", neighbours) &&
        !NeighboursFit(ParseNeighbourRules(neighbours), types)) {
        fit.why = ", not for these molecule types";
        fit.otherSites = true;
    } else if (const std::vector<std::string> companions = CompanionNames(entry->libName, folder);
               !companions.empty() && !InputHoldsMoleculeOf(doc, companions)) {
        // Made for these atoms beside other molecules (ions in water).
        fit.why = ", for inputs that also hold molecules of " + ListedNames(companions) + ", which this one lacks";
    } else if (types.size() == 2 && entry->species3 == nullptr && !doc.m_threeBody) {
        // A pair of two molecule types whose own rows take different
        // libraries: the library of one of them gives the other's atoms a
        // model that is not theirs.
        const PotTableEntry* own[2] = {OwnRow(doc, types[0]), OwnRow(doc, types[1])};
        if (own[0] && own[1] && own[0]->libIndex >= 0 && own[1]->libIndex >= 0 &&
            own[0]->libIndex != own[1]->libIndex) {
            for (int k = 0; k < 2 && fit.why.empty(); ++k)
                if (entry->libIndex == own[k]->libIndex) {
                    fit.why = "; " + TrimmedTypeName(types[static_cast<std::size_t>(1 - k)]).str() + " takes " +
                        own[1 - k]->libName + " in its own row";
                    fit.otherSites = true;
                }
        }
    }
    if (!fit.why.empty())
        fit.madeFor = LibrarySubject(entry->libName, folder);
    return fit;
}

namespace {

// Libraries of those names (all when names is null) and the folders that
// hold them: a priority rule's first, else the one library of the name in
// the two roots.
std::map<std::string, CString> KnownLibraryFolders(const std::vector<std::string>* names)
{
    std::map<std::string, CString> found;
    auto wanted = [&](const std::string& n) {
        return !names || std::find(names->begin(), names->end(), n) != names->end();
    };
    PotPriorEnv rules;
    if (rules.Load())
        for (int r = 0; r < rules.GetCount(); ++r) {
            const PotPriorRule* rule = rules.GetAt(r);
            const std::string lib = rule->GetLibrary().str();
            if (wanted(lib) && !found.count(lib) && IsLibraryFolder(lib.c_str(), rule->GetLibraryFolder()))
                found[lib] = rule->GetLibraryFolder();
        }
    PotLibStore store;
    store.Scan();
    std::map<std::string, std::vector<CString>> inStores;
    for (const PotLibFolder* lib : store.GetLibraries())
        if (wanted(lib->name.str()))
            inStores[lib->name.str()].push_back(store.GetInfo(lib).path);
    for (const auto& [name, folders] : inStores)
        if (!found.count(name) && folders.size() == 1)
            found[name] = folders.front();
    return found;
}

} // namespace

CString FindLibraryFolder(const char* name)
{
    if (!name || !IsPlainName(name))
        return CString();
    const std::vector<std::string> names {name};
    const std::map<std::string, CString> found = KnownLibraryFolders(&names);
    const auto it = found.find(name);
    return it == found.end() ? CString() : it->second;
}

void RestoreLibraryFolders(CZepDoc& doc)
{
    std::vector<std::string> names;
    for (const PotTableEntry* e = doc.m_potTable.head; e; e = e->next)
        if (e->libIndex >= 0 && e->libFolder.IsEmpty() && !IsCombinedRow(e) && IsPlainName(e->libName))
            names.emplace_back(e->libName);
    if (names.empty())
        return;
    const std::map<std::string, CString> found = KnownLibraryFolders(&names);
    for (PotTableEntry* e = doc.m_potTable.head; e; e = e->next)
        if (e->libIndex >= 0 && e->libFolder.IsEmpty() && !IsCombinedRow(e))
            if (const auto it = found.find(e->libName); it != found.end())
                e->libFolder = it->second;
}

namespace {

// A statement with its indented lines as one trimmed line; empty when the
// library states none.
CString WholeStatement(const char* name, const char* folder, std::string_view key)
{
    std::string value;
    if (!LibraryStatement(name, folder, key, value, true))
        return CString();
    CString text(value);
    text.Trim();
    return text;
}

} // namespace

CString LibraryMadeFor(const char* name, const char* folder)
{
    return WholeStatement(name, folder, "made for:");
}

CString LibraryAdjustment(const char* name, const char* folder)
{
    return WholeStatement(name, folder, "adjusted:");
}

int LibraryConstraintKind(const char* name, const char* folder)
{
    std::string value;
    if (!LibraryStatement(name, folder, "constraint kind:", value))
        return -1;
    const char* digits = value.c_str();
    while (*digits == ' ' || *digits == '\t')
        ++digits;
    if (*digits >= '0' && *digits <= '3' && !std::isdigit(static_cast<unsigned char>(digits[1])))
        return *digits - '0';
    return -1;
}

bool LibraryScalePercents(const char* name, const char* folder, double& lennardJones, double& coulomb)
{
    std::string value;
    if (!LibraryStatement(name, folder, "1-4 percentages:", value))
        return false;
    std::replace(value.begin(), value.end(), ',', ' ');
    std::istringstream in(value);
    in.imbue(std::locale::classic());
    double lj = -1.0, q = -1.0;
    if (!(in >> lj >> q) || !(lj >= 0.0 && lj <= 100.0) || !(q >= 0.0 && q <= 100.0))
        return false;
    lennardJones = lj;
    coulomb = q;
    return true;
}

namespace {

// The library of the first rule that fits the molecule types, in the
// folder that holds it; false when none fits.
bool LibraryByRules(const CZepDoc& doc, const PotPriorEnv& rules, const std::vector<const MolTypeRec*>& types,
                    BOOL intra, CString& lib, CString& folder)
{
    for (int r = 0; r < rules.GetCount(); ++r) {
        const PotPriorRule* rule = rules.GetAt(r);
        const int kind = rule->GetKindIndex();
        if (kind != 2 && kind != (intra ? 0 : 1))
            continue;
        bool all = true;
        for (const MolTypeRec* t : types)
            for (const MolTypeAtom* a : MoleculeAtoms(t))
                all = all && rule->MatchesAtom(Padded(a->name, 4).substr(0, 2).c_str());
        if (!all)
            continue;
        lib = rule->GetLibrary();
        folder = rule->GetLibraryFolder();
        // A library made for atoms of certain bonding says so; other
        // atoms of the same names go on to the next rule.
        std::string neighbours;
        if (LibraryStatement(lib, folder, "bonded neighbours:", neighbours) &&
            !NeighboursFit(ParseNeighbourRules(neighbours), types))
            continue;
        // A library made for these atoms beside other molecules (ions
        // in water) says so; an input without them goes on.
        if (const std::vector<std::string> companions = CompanionNames(lib, folder);
            !companions.empty() && !InputHoldsMoleculeOf(doc, companions))
            continue;
        return true;
    }
    return false;
}

// Whether a library chosen for the row of two molecule types is the one of
// their own rows' libraries while the other takes another: it would give
// the other's atoms a model that is not theirs.
bool TakesOneOfTwoModels(const CZepDoc& doc, const PotTableEntry* e, const CString& lib, const CString& folder)
{
    const PotTableEntry* own[2] = {OwnRow(doc, e->species1), OwnRow(doc, e->species2)};
    auto same = [&](const PotTableEntry* o) {
        if (!o || o->libIndex < 0 || lib != o->libName)
            return false;
        std::error_code ec;
        return o->libFolder.IsEmpty() ||
            fs::equivalent(LibraryDir(folder, lib), LibraryDir(o->libFolder, o->libName), ec);
    };
    return same(own[0]) != same(own[1]) && own[0] && own[1] && own[0]->libIndex >= 0 && own[1]->libIndex >= 0;
}

} // namespace

std::vector<int> ApplyPriorityRules(CZepDoc& doc, const std::vector<int>& entries, BOOL intra,
                                    std::vector<CString>* unreadable)
{
    std::vector<int> changed;
    PotPriorEnv rules;
    if (!rules.Load())
        return changed;
    // The rows of two molecule types after the types' own rows, whose
    // models they may combine.
    auto isCross = [&](const PotTableEntry* e) {
        return !intra && !doc.m_threeBody && e && !e->species3 && e->species1 && e->species2 &&
            e->species1 != e->species2;
    };
    std::vector<int> order;
    for (bool cross : {false, true})
        for (int number : entries)
            if (isCross(intra ? GetIntraEntry(doc, number) : GetInterEntry(doc, number)) == cross)
                order.push_back(number);
    for (int number : order) {
        PotTableEntry* e = intra ? GetIntraEntry(doc, number) : GetInterEntry(doc, number);
        if (!e || !e->species1 || (!intra && !e->species2))
            continue;
        std::vector<const MolTypeRec*> types = {e->species1};
        if (!intra) {
            types.push_back(e->species2);
            if (e->species3)
                types.push_back(e->species3);
        }
        CString lib, folder;
        const bool ruled = LibraryByRules(doc, rules, types, intra, lib, folder);
        // No library is made for the pair, or the rules give it one of the
        // two models: the two models combined by their own rule, where they
        // state one.
        if (isCross(e) && (!ruled || TakesOneOfTwoModels(doc, e, lib, folder)) && SetCombinedRow(doc, number)) {
            changed.push_back(number);
            continue;
        }
        if (!ruled)
            continue;
        // The kind goes first: it decides which of the library's
        // functions the entry uses. The 1-4 weights are the model's too.
        const int oldKind = e->kind;
        const double oldPercents[2] = {e->value1, e->value2};
        const int stated = intra ? LibraryConstraintKind(lib, folder) : -1;
        if (stated >= 0)
            e->kind = stated;
        if (intra)
            LibraryScalePercents(lib, folder, e->value1, e->value2);
        std::vector<CString> bad;
        BOOL set = intra ? SetIntraLibrary(doc, number, lib, folder, &bad)
                         : SetInterLibrary(doc, number, lib, folder, &bad);
        if (set) {
            changed.push_back(number);
        } else {
            e->kind = oldKind;
            e->value1 = oldPercents[0];
            e->value2 = oldPercents[1];
        }
        if (unreadable)
            for (const CString& file : bad)
                unreadable->push_back(CString(LibraryDir(folder, lib) + "/" + file.str()));
    }
    // In the order of the selection.
    std::vector<int> inOrder;
    for (int number : entries)
        if (std::find(changed.begin(), changed.end(), number) != changed.end())
            inOrder.push_back(number);
    return inOrder;
}

} // namespace velt::ff
