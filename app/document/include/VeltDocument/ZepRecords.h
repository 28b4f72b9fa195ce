#pragma once
// The records of the MD input document: stage lists, molecule types with
// their atoms, bonds, Z-matrix rows and placements, Sp supply records, the
// potential table and the potential-assignment trees. Every list is singly
// linked with a tail for constant-time appends; every node owns what hangs
// below it.
#include "VeltBS/SlabPool.h"
#include "platform/CString.h"

#include <cstring>
#include <utility>

#pragma GCC visibility push(default)

namespace velt::doc {

// Copies at most width bytes of src into a zero-filled field of width + 1.
inline void CopyField(char* dst, int width, const char* src)
{
    std::memset(dst, 0, static_cast<size_t>(width) + 1);
    if (src)
        std::memcpy(dst, src, strnlen(src, static_cast<size_t>(width)));
}

// Copies an atom name into a 4-character field padded with blanks.
inline void CopyAtomName(char dst[5], const char* src)
{
    CopyField(dst, 4, src);
    for (int i = 0; i < 4; ++i)
        if (dst[i] == '\0')
            dst[i] = ' ';
    dst[4] = '\0';
}

template <class T>
class ZepList {
public:
    ZepList() = default;
    ~ZepList() { Clear(); }
    // Deep copies: every node is copied with its own copy constructor.
    ZepList(const ZepList& o)
    {
        for (const T* p = o.head; p; p = p->next)
            Append(new T(*p));
    }
    ZepList& operator=(const ZepList& o)
    {
        if (this != &o) {
            ZepList copy(o);
            *this = std::move(copy);
        }
        return *this;
    }
    ZepList(ZepList&& o) noexcept : head(o.head), tail(o.tail) { o.head = o.tail = nullptr; }
    ZepList& operator=(ZepList&& o) noexcept
    {
        if (this != &o) {
            Clear();
            std::swap(head, o.head);
            std::swap(tail, o.tail);
        }
        return *this;
    }

    void Clear()
    {
        while (head) {
            T* next = head->next;
            delete head;
            head = next;
        }
        tail = nullptr;
    }
    void Append(T* node)
    {
        node->next = nullptr;
        if (tail)
            tail->next = node;
        else
            head = node;
        tail = node;
    }
    // pos < 0 appends; pos >= 0 links the node after the node reached by
    // following pos links from the anchor (0: at the front). A walk that runs
    // off the list frees the node and answers false.
    bool Insert(T* node, int pos)
    {
        if (pos < 0) {
            Append(node);
            return true;
        }
        if (pos == 0) {
            node->next = head;
            head = node;
            if (!tail)
                tail = node;
            return true;
        }
        T* after = head;
        for (int i = 1; after && i < pos; ++i)
            after = after->next;
        if (!after) {
            delete node;
            return false;
        }
        node->next = after->next;
        after->next = node;
        if (tail == after)
            tail = node;
        return true;
    }
    // index >= 0: the node reached after index links (null past the end);
    // index < 0: the last node.
    T* At(int index) const
    {
        if (index < 0)
            return tail;
        T* p = head;
        while (p && index-- > 0)
            p = p->next;
        return p;
    }
    // Unlinks node (whose predecessor is prev, null for the head) and frees it.
    void Remove(T* prev, T* node)
    {
        if (prev)
            prev->next = node->next;
        else
            head = node->next;
        if (tail == node)
            tail = prev;
        delete node;
    }
    int Length() const
    {
        int n = 0;
        for (T* p = head; p; p = p->next)
            ++n;
        return n;
    }
    bool IsEmpty() const { return head == nullptr; }

    T* head = nullptr;
    T* tail = nullptr;
};

struct ScheduleNode {
    int steps = 0;
    double value = 0.0;
    ScheduleNode* next = nullptr;
};

// A stage list: the stages, and the interval in steps at which the engine
// input expands them into points.
struct StageList {
    int count = 0;
    int interval = 0;
    ZepList<ScheduleNode> nodes;

    void Clear()
    {
        nodes.Clear();
        count = 0;
    }
    void Append(int steps, double value)
    {
        auto* n = new ScheduleNode;
        n->steps = steps;
        n->value = value;
        nodes.Append(n);
        ++count;
    }
};

struct MolTypeAtom {
    VELT_POOLED_ALLOCATION
    int kind = 0; // 1-based position of the name among the molecule's atom names
    char name[5] = {}; // padded with blanks
    double mass = 0.0;
    double charge = 0.0;
    double x = 0.0, y = 0.0, z = 0.0; // template coordinates (cell fractions)
    MolTypeAtom* next = nullptr;
};

struct MolTypeBond {
    VELT_POOLED_ALLOCATION
    int atom1 = 0, atom2 = 0; // 1-based within one molecule
    char type[3] = {};
    MolTypeBond* next = nullptr;
};

struct ZmatEntry {
    VELT_POOLED_ALLOCATION
    char name[5] = {};
    double length = 0.0;
    int ref1 = 0;
    double angle = 0.0;
    int ref2 = 0;
    double torsion = 0.0;
    int ref3 = 0;
    ZmatEntry* next = nullptr;
};

struct AtomPlacement {
    VELT_POOLED_ALLOCATION
    char name[5] = {};
    double x = 0.0, y = 0.0, z = 0.0; // Cartesian Å in the system cell
    int flag = 0; // motion flag of the atom
    double v1[3] = {};
    double v2[3] = {};
    AtomPlacement* next = nullptr;
};

struct MolTypeRec {
    char name[17] = {};
    int molecules = 0; // 0 for an Sp template type
    int atoms = 0; // per molecule; all atoms of the type when it has no bonds
    int bonds = 0; // per molecule
    int atomKinds = 0;
    int templates = 0; // molecules whose atoms the atom list holds
    ZepList<MolTypeAtom> atomList;
    ZepList<MolTypeBond> bondList;
    ZepList<ZmatEntry> zmatList;
    ZepList<AtomPlacement> placementList;
    MolTypeRec* next = nullptr;
};

struct SpSupplyItem {
    int kind = 0;
    int count = 0;
    SpSupplyItem* next = nullptr;
};

struct SpSupply {
    double value = 0.0;
    int words[3] = {};
    int itemCount = 0;
    ZepList<SpSupplyItem> items;
    double angles[3] = {}; // degrees
    SpSupply* next = nullptr;
};

struct PotEntryTerm {
    char name[31] = {};
    int id = 0;
    int switch1 = 0;
    int switch2 = 0;
    PotEntryTerm* next = nullptr;
};

struct PotTableEntry {
    int kind = 0;
    double cutoff = 0.0;
    int word = 0;
    double value1 = 0.0;
    double value2 = 0.0;
    int libIndex = -1; // -1: no library assigned
    CString libFolder; // not saved
    char libName[21] = {};
    int index = 0; // molecule type (intramolecular) or 0, 1, 2 … (intermolecular)
    int termCount = 0;
    ZepList<PotEntryTerm> terms;
    MolTypeRec* species1 = nullptr;
    MolTypeRec* species2 = nullptr;
    MolTypeRec* species3 = nullptr;
    PotTableEntry* next = nullptr;
};

// The array sizes of a term are its function's: terms are copied only
// through the function that owns them.
struct PotAssignTerm {
    PotAssignTerm() = default;
    ~PotAssignTerm()
    {
        delete[] atoms;
        delete[] params;
    }
    PotAssignTerm(const PotAssignTerm&) = delete;
    PotAssignTerm& operator=(const PotAssignTerm&) = delete;

    int* atoms = nullptr; // nA of the function
    int ownParams = 0;
    double* params = nullptr; // nP of the function, only when ownParams is 1
    // The record of the function file that gave the values (1-based, 0 when
    // not known: the file of the document does not keep it), and whether it
    // matched in reverse.
    int record = 0;
    bool reversed = false;
    PotAssignTerm* next = nullptr;
};

struct PotAssignGroup {
    PotAssignGroup() = default;
    PotAssignGroup(const PotAssignGroup&) = delete;
    PotAssignGroup& operator=(const PotAssignGroup&) = delete;

    int id = 0; // index of the potential-table entry
    int termCount = 0;
    ZepList<PotAssignTerm> terms;
    PotAssignGroup* next = nullptr;
};

struct PotAssignFunc {
    PotAssignFunc() = default;
    ~PotAssignFunc() { delete[] paramNames; }
    // A deep copy with the groups and terms below it.
    PotAssignFunc(const PotAssignFunc& o)
        : kind(o.kind), atomCount(o.atomCount), paramCount(o.paramCount), groupCount(o.groupCount)
    {
        std::memcpy(name, o.name, sizeof name);
        std::memcpy(formula, o.formula, sizeof formula);
        if (o.paramNames && paramCount > 0) {
            paramNames = new ParamName[static_cast<size_t>(paramCount)];
            for (int i = 0; i < paramCount; ++i)
                paramNames[i] = o.paramNames[i];
        }
        for (const PotAssignGroup* g = o.groups.head; g; g = g->next) {
            auto* group = new PotAssignGroup;
            group->id = g->id;
            group->termCount = g->termCount;
            for (const PotAssignTerm* t = g->terms.head; t; t = t->next) {
                auto* term = new PotAssignTerm;
                term->ownParams = t->ownParams;
                term->record = t->record;
                term->reversed = t->reversed;
                if (t->atoms) {
                    term->atoms = new int[static_cast<size_t>(atomCount) + 1];
                    std::memcpy(term->atoms, t->atoms, sizeof(int) * static_cast<size_t>(atomCount));
                }
                if (t->params) {
                    term->params = new double[static_cast<size_t>(paramCount) + 1];
                    std::memcpy(term->params, t->params, sizeof(double) * static_cast<size_t>(paramCount));
                }
                group->terms.Append(term);
            }
            groups.Append(group);
        }
    }
    PotAssignFunc& operator=(const PotAssignFunc&) = delete;

    struct ParamName {
        char text[16] = {};
    };
    int kind = 0;
    char name[31] = {};
    char formula[81] = {};
    int atomCount = 0; // nA
    int paramCount = 0; // nP
    ParamName* paramNames = nullptr;
    int groupCount = 0;
    ZepList<PotAssignGroup> groups;
    PotAssignFunc* next = nullptr;
};

struct PotAssignLib {
    int id = 0; // -1: stays even without functions
    int funcCount = 0;
    ZepList<PotAssignFunc> funcs;
    PotAssignLib* next = nullptr;
};

} // namespace velt::doc

#pragma GCC visibility pop
