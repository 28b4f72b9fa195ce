#pragma once
// Rows of two unlike molecule types that no library is made for, given the
// unlike pairs of their atoms by the combining rule the two types' own
// libraries state (geometric means for OPLS-AA, Lorentz-Berthelot for
// TraPPE), from the like pairs the types' own rows hold. Such a row is kept
// in the document like any other: a library name of its own (the rule's, in
// parentheses, never a library folder's), its functions and, in the
// assignment tree, a node of its own with the combined values; the
// converter and older readers take it as they take any row.
#include "VeltDocument/CZepDoc.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::ff {

// How the parameters of a pair form combine from the like pairs.
enum class PairMean { geometric, arithmetic };

struct CombiningRule {
    const char* statement; // as a description states it: "geometric"
    const char* rowName; // the library name of a row combined by it
    const char* how; // for sentences: "geometric means of epsilon and sigma"
    int funcType; // the pair form it combines (Lennard-Jones 12-6)
    std::vector<PairMean> means; // one per parameter of that form
};

// The rules, in the order that decides between two both libraries accept
// (geometric first: LAMMPS's default mix, and the fitting's).
const std::vector<CombiningRule>& CombiningRules();
// The rule whose row name this is; -1 for any other name.
int CombiningRuleOfRow(const char* libName);
bool IsCombinedRow(const velt::doc::PotTableEntry* entry);

// The rules a library states in its description's line "Combining rule:
// geometric" ("geometric or Lorentz-Berthelot" for a model of one
// Lennard-Jones site, which takes the other model's); empty when it states
// none (a Buckingham or Born-Mayer-Huggins model), or an unknown one.
std::vector<int> LibraryCombiningRules(const char* name, const char* folder);

// Whether an intermolecular row can be combined, and by which rule.
struct RowCombination {
    int rule = -1; // index into CombiningRules(); -1 when the row cannot be
    const velt::doc::PotTableEntry* own[2] = {}; // the rows of the two types with themselves
    std::string why; // why not, when it cannot ("CO2 combines by ...")
};
RowCombination CombinationOf(const velt::doc::CZepDoc& doc, int interRow);

// Gives the intermolecular row the unlike pairs of its two types combined
// by their libraries' rule; FALSE, with the row unchanged, when it cannot
// be (CombinationOf says why).
BOOL SetCombinedRow(velt::doc::CZepDoc& doc, int interRow);
// Every combined row of the type again, after its own row changed. The rows
// that no longer combine are left without potentials; their numbers are
// returned.
std::vector<int> RecombineRowsOf(velt::doc::CZepDoc& doc, const velt::doc::MolTypeRec* type);

// "Methanol and Water": the libraries of the combined row's two types in
// their own rows; empty for any other row.
CString CombinedFrom(const velt::doc::CZepDoc& doc, const velt::doc::PotTableEntry* entry);

} // namespace velt::ff

#pragma GCC visibility pop
