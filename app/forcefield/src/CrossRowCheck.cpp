// Check Run's warning on rows of two molecule types whose library was made
// for other kinds: which sites take another's parameters.
#include "VeltForcefield/CrossRowCheck.h"

#include "VeltForcefield/CombinedRows.h"
#include "VeltForcefield/PotAssignPages.h"
#include "VeltForcefield/ZepDocPotentials.h"

#include "PotTerms.h"

#include <string>

using namespace velt::doc;

namespace velt::ff {

using namespace potterms;

namespace {

CString KindName(const CZepDoc& doc, int kind)
{
    const MolTypeAtom* a = GetKindAtom(doc, kind);
    CString name(a ? a->name : "");
    name.Trim();
    return name;
}

// Whether the row gives the kind values in a function that has parameters:
// a charge-only function takes no site's parameters.
bool TakesParameters(const CZepDoc& doc, const PotTableEntry* e, int kind)
{
    for (const PotAssignLib* l = doc.m_tree2.head; l; l = l->next) {
        if (l->id != e->libIndex)
            continue;
        for (const PotAssignFunc* f = l->funcs.head; f; f = f->next) {
            if (f->paramCount <= 0)
                continue;
            for (const PotAssignGroup* g = f->groups.head; g; g = g->next)
                if (g->id == e->index)
                    for (const PotAssignTerm* t = g->terms.head; t; t = t->next)
                        for (int i = 0; i < f->atomCount && t->ownParams; ++i)
                            if (t->atoms[i] == kind)
                                return true;
        }
    }
    return false;
}

// "Water's O takes the parameters of Methanol's O, Water's H those of
// Methanol's H": the other type's kinds that take values in the row, by the
// kind of the type the library was made for whose name they bear; empty
// when none takes any.
std::string SitesTakingParameters(const CZepDoc& doc, const PotTableEntry* e, const MolTypeRec* owner,
                                  const MolTypeRec* other)
{
    std::string text;
    const std::string ownerName = TrimmedTypeName(owner).str(), otherName = TrimmedTypeName(other).str();
    const int ownerOffset = GetKindOffset(doc, owner), otherOffset = GetKindOffset(doc, other);
    for (int b = otherOffset + 1; b <= otherOffset + other->atomKinds; ++b) {
        if (!TakesParameters(doc, e, b))
            continue;
        const CString name = KindName(doc, b);
        bool shared = false;
        for (int a = ownerOffset + 1; a <= ownerOffset + owner->atomKinds && !shared; ++a)
            shared = KindName(doc, a) == name;
        const std::string site = otherName + "'s " + name.str();
        if (!shared)
            text += (text.empty() ? "" : ", ") + site + " takes parameters made for " + ownerName + "'s sites";
        else
            text += text.empty() ? site + " takes the parameters of " + ownerName + "'s " + name.str()
                                 : ", " + site + " those of " + ownerName + "'s " + name.str();
    }
    return text;
}

} // namespace

std::vector<CString> CrossRowWarnings(const CZepDoc& doc)
{
    std::vector<CString> warnings;
    if (doc.m_threeBody)
        return warnings;
    for (int j = 0; j < doc.m_interCount; ++j) {
        const PotTableEntry* e = GetInterEntry(doc, j);
        if (!e || e->libIndex < 0 || !e->species1 || !e->species2 || e->species1 == e->species2 || e->species3 ||
            IsCombinedRow(e))
            continue;
        // A model made for these atoms in other company (ions made for water,
        // without it) gives no atom another site's parameters.
        const LibraryFit fit = LibraryMadeForOthers(doc, e);
        if (fit.madeFor.IsEmpty() || !fit.otherSites)
            continue;
        // The type whose own row takes the row's library; the other's atoms
        // take its sites' parameters.
        const MolTypeRec* types[2] = {e->species1, e->species2};
        int owner = -1;
        for (int k = 0; k < 2; ++k) {
            const PotTableEntry* own = OwnRow(doc, types[k]);
            const PotTableEntry* other = OwnRow(doc, types[1 - k]);
            if (own && own->libIndex >= 0 && CString(own->libName) == e->libName &&
                !(other && CString(other->libName) == e->libName))
                owner = k;
        }
        std::string sites;
        if (owner >= 0) {
            sites = SitesTakingParameters(doc, e, types[owner], types[1 - owner]);
            // Its atoms take no values at all: the row's coverage and the
            // engine's pairs without potentials say so.
            if (sites.empty())
                continue;
        } else {
            sites = "atoms of " + TrimmedTypeName(types[0]).str() + " or " + TrimmedTypeName(types[1]).str() +
                " take parameters made for other bonding";
        }
        const CString label = TrimmedTypeName(types[0]) + " -- " + TrimmedTypeName(types[1]);
        warnings.push_back(
            FormatResourceArgs(kStrCrossRowWarning, {label, CString(e->libName), fit.madeFor, CString(sites)}));
    }
    return warnings;
}

} // namespace velt::ff
