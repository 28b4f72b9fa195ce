// Rows of two unlike molecule types combined from the like pairs of their
// own rows by the rule both types' libraries state.
#include "VeltForcefield/CombinedRows.h"

#include "VeltForcefield/ZepDocPotentials.h"

#include "PotTerms.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string_view>

using namespace velt::doc;

namespace velt::ff {

using namespace potterms;

namespace {

// Fills the intermolecular row of two different molecule types with pair values derived from the
// like pairs in each type's own row. CombinationOf changes nothing: it finds a rule both own
// libraries accept, or leaves the reason in why. SetCombinedRow acts on that answer and gives the
// row a fresh node in m_tree2, and RecombineRowsOf repeats this for the combined rows of one type.
// A rule is passed around as its index in CombiningRules(), and a combined row is known by
// carrying the rule's row name where a library name would stand.
constexpr int kLennardJones = 5;

// The folder of a row's library: the row's own, or, after the document was
// read (which keeps no folders), the one FindLibraryFolder finds.
CString LibraryFolderOf(const PotTableEntry* e)
{
    return e->libFolder.IsEmpty() ? FindLibraryFolder(e->libName) : e->libFolder;
}

// The pair functions in force for a row: the functions of its node in the
// intermolecular tree that its function list uses.
std::vector<const PotAssignFunc*> PairFunctions(const CZepDoc& doc, const PotTableEntry* e)
{
    // The result is empty when no node of the tree has the row's libIndex. The pointers lead into
    // the document's tree, so they last no longer than that node.
    std::vector<const PotAssignFunc*> out;
    const PotAssignLib* lib = nullptr;
    for (const PotAssignLib* l = doc.m_tree2.head; l && !lib; l = l->next)
        if (l->id == e->libIndex)
            lib = l;
    for (const PotEntryTerm* use = e->terms.head; use && lib; use = use->next) {
        if (!use->switch2 || use->switch1 != 0)
            continue;
        for (const PotAssignFunc* f = lib->funcs.head; f; f = f->next)
            if (f->kind == use->id && f->atomCount == 2) {
                // A kind is taken once even if the row's function list names it twice; the first
                // function of that kind in the node stands for it.
                if (std::find_if(out.begin(), out.end(), [&](const PotAssignFunc* o) { return o->kind == f->kind; }) ==
                    out.end())
                    out.push_back(f);
                break;
            }
    }
    return out;
}

// The forms with parameters, as (type, parameter count), sorted.
std::vector<std::pair<int, int>> ParameterForms(const std::vector<const PotAssignFunc*>& functions)
{
    // Functions without parameters are left out, so two libraries that differ only in those still
    // compare equal. Sorting makes the order in which a library lists its functions irrelevant.
    std::vector<std::pair<int, int>> forms;
    for (const PotAssignFunc* f : functions)
        if (f->paramCount > 0)
            forms.emplace_back(f->kind, f->paramCount);
    std::sort(forms.begin(), forms.end());
    return forms;
}

// The values an own row gives the like pair of an atom kind in a function
// of that form; null when it found none.
const double* LikeValues(const CZepDoc& doc, const PotTableEntry* own, int funcType, int kind)
{
    // The path is the row's node by libIndex, then the first two-atom function of the type, then
    // the group whose id is the row's index, then the term with this kind on both sides. The
    // pointer returned is the term's own array, not a copy.
    for (const PotAssignLib* l = doc.m_tree2.head; l; l = l->next) {
        if (l->id != own->libIndex)
            continue;
        for (const PotAssignFunc* f = l->funcs.head; f; f = f->next) {
            if (f->kind != funcType || f->atomCount != 2)
                continue;
            for (const PotAssignGroup* g = f->groups.head; g; g = g->next)
                if (g->id == own->index)
                    for (const PotAssignTerm* t = g->terms.head; t; t = t->next)
                        if (t->atoms && t->atoms[0] == kind && t->atoms[1] == kind)
                            return t->ownParams && t->params ? t->params : nullptr;
            // The first function of the type decides; a later one of the same type is not
            // searched.
            return nullptr;
        }
    }
    return nullptr;
}

// "geometric", "geometric or Lorentz-Berthelot".
std::string StatedRules(const std::vector<int>& rules)
{
    std::string text;
    for (std::size_t i = 0; i < rules.size(); ++i)
        text += (i == 0 ? "" : " or ") + std::string(CombiningRules()[static_cast<std::size_t>(rules[i])].statement);
    return text;
}

bool SameText(std::string_view a, std::string_view b)
{
    // The casts matter because tolower is undefined for negative values other than EOF, which a
    // plain char above 127 can be.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Copies the kind, texts and counts but not the groups, so the new function starts without any
// terms. The caller owns the result.
PotAssignFunc* FunctionHeader(const PotAssignFunc& from)
{
    auto* f = new PotAssignFunc;
    f->kind = from.kind;
    CopyField(f->name, kFileNameLength, from.name);
    CopyField(f->formula, kTitleLength, from.formula);
    f->atomCount = from.atomCount;
    f->paramCount = from.paramCount;
    if (from.paramCount > 0) {
        f->paramNames = new PotAssignFunc::ParamName[static_cast<std::size_t>(from.paramCount)];
        for (int i = 0; i < from.paramCount && from.paramNames; ++i)
            f->paramNames[i] = from.paramNames[i];
    }
    return f;
}

} // namespace

// The order of this table is a preference: CombinationOf takes the first shared rule that fits, so
// geometric wins where both libraries accept both. Each mean applies to the parameter at the same
// position, epsilon first and sigma second.
const std::vector<CombiningRule>& CombiningRules()
{
    static const std::vector<CombiningRule> rules = {
        {"geometric", "(geometric means)", "the geometric means of epsilon and sigma", kLennardJones,
         {PairMean::geometric, PairMean::geometric}},
        {"Lorentz-Berthelot", "(Lorentz-Berthelot)",
         "the Lorentz-Berthelot rules (the geometric mean of epsilon, the arithmetic mean of sigma)", kLennardJones,
         {PairMean::geometric, PairMean::arithmetic}},
    };
    return rules;
}

// The row name must match exactly, including case and parentheses. A null or any other name gives
// -1.
int CombiningRuleOfRow(const char* libName)
{
    if (!libName)
        return -1;
    const std::vector<CombiningRule>& rules = CombiningRules();
    for (std::size_t r = 0; r < rules.size(); ++r)
        if (std::string_view(libName) == rules[r].rowName)
            return static_cast<int>(r);
    return -1;
}

bool IsCombinedRow(const PotTableEntry* entry)
{
    return entry && entry->libIndex >= 0 && CombiningRuleOfRow(entry->libName) >= 0;
}

// The statement "geometric or Lorentz-Berthelot" becomes "geometric,Lorentz-Berthelot" and yields
// {0, 1}. Unknown items are dropped, repeated ones count once, and case and surrounding blanks do
// not matter. The result is sorted, so the library's own order of naming is not kept.
std::vector<int> LibraryCombiningRules(const char* name, const char* folder)
{
    std::vector<int> stated;
    std::string value;
    if (!LibraryStatement(name, folder, "combining rule:", value))
        return stated;
    // "geometric or Lorentz-Berthelot", or a list with commas.
    for (std::size_t at; (at = value.find(" or ")) != std::string::npos;)
        value.replace(at, 4, ",");
    std::istringstream items(value);
    const std::vector<CombiningRule>& rules = CombiningRules();
    for (std::string item; std::getline(items, item, ',');) {
        CString trimmed(item);
        trimmed.Trim();
        for (std::size_t r = 0; r < rules.size(); ++r)
            if (SameText(trimmed.str(), rules[r].statement) &&
                std::find(stated.begin(), stated.end(), static_cast<int>(r)) == stated.end())
                stated.push_back(static_cast<int>(r));
    }
    std::sort(stated.begin(), stated.end());
    return stated;
}

RowCombination CombinationOf(const CZepDoc& doc, int interRow)
{
    RowCombination c;
    const PotTableEntry* e = GetInterEntry(doc, interRow);
    if (!e || doc.m_threeBody || e->species3 || !e->species1 || !e->species2 || e->species1 == e->species2) {
        c.why = "only a row of two molecule types combines";
        return c;
    }
    const MolTypeRec* types[2] = {e->species1, e->species2};
    std::vector<int> accepted[2];
    std::vector<const PotAssignFunc*> functions[2];
    for (int k = 0; k < 2; ++k) {
        const PotTableEntry* own = OwnRow(doc, types[k]);
        // An own row that is itself marked as combined has no library whose statement could be
        // read, so it is refused like an empty one.
        if (!own || own->libIndex < 0 || IsCombinedRow(own)) {
            c.why = TrimmedTypeName(types[k]).str() + " takes no library in its own row";
            return c;
        }
        c.own[k] = own;
        functions[k] = PairFunctions(doc, own);
        const CString folder = LibraryFolderOf(own);
        accepted[k] = LibraryCombiningRules(own->libName, folder);
        // A combined row read from a file keeps its rule for a library whose
        // description cannot be found any more.
        if (accepted[k].empty() && folder.IsEmpty() && IsCombinedRow(e))
            accepted[k] = {CombiningRuleOfRow(e->libName)};
        if (accepted[k].empty()) {
            c.why = std::string(own->libName) + " states no combining rule";
            return c;
        }
    }
    // The forms must agree in type and parameter count, since values are later combined position
    // by position.
    const std::vector<std::pair<int, int>> forms = ParameterForms(functions[0]);
    if (forms != ParameterForms(functions[1])) {
        c.why = std::string(c.own[0]->libName) + " and " + c.own[1]->libName + " have different pair forms";
        return c;
    }
    const std::vector<CombiningRule>& rules = CombiningRules();
    for (int r : accepted[0]) {
        if (std::find(accepted[1].begin(), accepted[1].end(), r) == accepted[1].end())
            continue;
        const CombiningRule& rule = rules[static_cast<std::size_t>(r)];
        // Each form with parameters must be the rule's function type with exactly one mean per
        // parameter; SetCombinedRow relies on this when it indexes the means. With no such form at
        // all the test holds, and the first shared rule is taken.
        const bool combines = std::all_of(forms.begin(), forms.end(), [&](const std::pair<int, int>& form) {
            return form.first == rule.funcType && form.second == static_cast<int>(rule.means.size());
        });
        if (combines) {
            c.rule = r;
            return c;
        }
    }
    c.why = std::string(c.own[0]->libName) + " combines by " + StatedRules(accepted[0]) + ", " + c.own[1]->libName +
        " by " + StatedRules(accepted[1]);
    return c;
}

BOOL SetCombinedRow(CZepDoc& doc, int interRow)
{
    // The decision comes before the first change, so a FALSE return leaves the document as it was.
    const RowCombination c = CombinationOf(doc, interRow);
    PotTableEntry* e = GetInterEntry(doc, interRow);
    if (c.rule < 0 || !e)
        return FALSE;
    const CombiningRule& rule = CombiningRules()[static_cast<std::size_t>(c.rule)];
    // The two rows' functions, the first's order first.
    std::vector<const PotAssignFunc*> functions = PairFunctions(doc, c.own[0]);
    // The parameter forms are already known to be equal, so what the second row can add here is
    // functions without parameters.
    for (const PotAssignFunc* f : PairFunctions(doc, c.own[1]))
        if (std::find_if(functions.begin(), functions.end(),
                         [&](const PotAssignFunc* o) { return o->kind == f->kind; }) == functions.end())
            functions.push_back(f);
    // The headers are copied before the row's old node goes.
    std::vector<std::unique_ptr<PotAssignFunc>> headers;
    for (const PotAssignFunc* f : functions)
        headers.emplace_back(FunctionHeader(*f));

    doc.SetModifiedFlag(TRUE);
    doc.RemoveAssignTerms(e, FALSE);
    e->terms.Clear();
    e->termCount = 0;
    CopyField(e->libName, kLibNameLength, rule.rowName);
    e->libFolder.Empty();
    // A node of its own: no other row holds these values.
    int greatest = -1;
    // The new id must be unused by other rows and by nodes of both trees. If the greatest found is
    // 7 the row gets 8; with none found it gets 0.
    for (const PotTableEntry* other = doc.m_potTable.head; other; other = other->next)
        if (other != e)
            greatest = std::max(greatest, other->libIndex);
    for (const ZepList<PotAssignLib>* tree : {&doc.m_tree1, &doc.m_tree2})
        for (const PotAssignLib* l = tree->head; l; l = l->next)
            greatest = std::max(greatest, l->id);
    e->libIndex = greatest + 1;
    auto* lib = new PotAssignLib;
    lib->id = e->libIndex;
    doc.m_tree2.Append(lib);
    ++doc.m_tree2Count;

    const KindList kinds = EntryKinds(doc, e);
    std::map<int, const PotTableEntry*> ownOf;
    // Remembers for each atom kind which own row supplies its like pair.
    for (std::size_t i = 0; i < kinds.kinds.size(); ++i)
        ownOf[kinds.kinds[i]] = c.own[kinds.owner[i]];
    for (std::unique_ptr<PotAssignFunc>& header : headers) {
        // Ownership passes from the unique_ptr to the new node's function list.
        PotAssignFunc* f = header.release();
        auto* use = new PotEntryTerm;
        CopyField(use->name, kFileNameLength, f->name);
        use->id = f->kind;
        // These two switch values are the ones PairFunctions requires of a function in use.
        use->switch1 = 0;
        use->switch2 = 1;
        e->terms.Append(use);
        ++e->termCount;

        auto* group = new PotAssignGroup;
        // Groups are looked up by the row's index, as LikeValues does, so the id has to be the
        // index and not the node's id.
        group->id = e->index;
        for (const std::vector<int>& pair : InterTuples(kinds, 2)) {
            PotAssignTerm* t = NewTerm(pair.data(), 2);
            const double* like[2] = {LikeValues(doc, ownOf[pair[0]], f->kind, pair[0]),
                                     LikeValues(doc, ownOf[pair[1]], f->kind, pair[1])};
            std::vector<double> values(static_cast<std::size_t>(f->paramCount));
            // A function without parameters needs no like values; otherwise both sides must have
            // them.
            bool found = f->paramCount == 0 || (like[0] && like[1]);
            for (int i = 0; i < f->paramCount && found; ++i) {
                // Epsilons of 0.25 and 0.16 give sqrt(0.04) = 0.2. Sigmas of 3 and 4 give 3.5 by
                // the arithmetic mean and about 3.46 by the geometric one. A negative product has
                // no real root and leaves the whole pair without values.
                const double a = like[0][i], b = like[1][i];
                // A site without a Lennard-Jones term (well depth 0) keeps none.
                if (rule.means[static_cast<std::size_t>(i)] == PairMean::arithmetic)
                    values[static_cast<std::size_t>(i)] = 0.5 * (a + b);
                else if (a * b >= 0.0)
                    values[static_cast<std::size_t>(i)] = std::sqrt(a * b);
                else
                    found = false;
            }
            // A pair without values still gets its term, only without parameters of its own, so
            // the row keeps listing it.
            if (found) {
                t->ownParams = 1;
                // The extra element keeps the array from having length zero when the function has
                // no parameters.
                t->params = new double[values.size() + 1]();
                std::copy(values.begin(), values.end(), t->params);
            }
            group->terms.Append(t);
            ++group->termCount;
        }
        f->groups.Append(group);
        ++f->groupCount;
        lib->funcs.Append(f);
        ++lib->funcCount;
    }
    return TRUE;
}

std::vector<int> RecombineRowsOf(CZepDoc& doc, const MolTypeRec* type)
{
    std::vector<int> lost;
    for (int j = 0; j < doc.m_interCount; ++j) {
        const PotTableEntry* e = GetInterEntry(doc, j);
        // The recombination happens inside this condition, and the order of the tests limits it to
        // combined rows that involve the type.
        if (!IsCombinedRow(e) || (e->species1 != type && e->species2 != type) || SetCombinedRow(doc, j))
            continue;
        // The failed attempt left the old values in place, which no longer follow from the own
        // rows, so the row is switched off and its number reported.
        SetInterLibrary(doc, j, kDontUse, "");
        lost.push_back(j);
    }
    return lost;
}

CString CombinedFrom(const CZepDoc& doc, const PotTableEntry* entry)
{
    if (!IsCombinedRow(entry))
        return CString();
    CString names[2];
    const MolTypeRec* types[2] = {entry->species1, entry->species2};
    for (int k = 0; k < 2; ++k) {
        const PotTableEntry* own = OwnRow(doc, types[k]);
        // A type whose own row has no library is named by the type itself.
        names[k] = own && own->libIndex >= 0 ? CString(own->libName) : TrimmedTypeName(types[k]);
    }
    return names[0] + " and " + names[1];
}

} // namespace velt::ff
