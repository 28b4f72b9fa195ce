#pragma once
// The rows the cell wizards fill a cell from, and the hand-over of a built
// system to the document.
#include <vector>

#pragma GCC visibility push(default)

namespace velt::db {
class DbAtomV;
class DbMolecule;
class KesDbMolCrystal;
} // namespace velt::db
namespace velt::doc {
class CZepDoc;
}

namespace velt::building {

using velt::doc::CZepDoc;

// One row of a component table: a count and exactly one of an atom or a
// molecule (not owned). The count is the row's text as strtol reads it, so
// an unreadable text gives 0.
struct CellComponent {
    int count = 1;
    const db::DbAtomV* atom = nullptr;
    const db::DbMolecule* molecule = nullptr;
};

// strtol base 10 of a count text; what the builders and the total label
// make of counts below 1 is theirs.
int ParseComponentCount(const char* text);

// The copies a row stands for: counts below 1 build one.
inline int BuiltCount(const CellComponent& row) { return row.count < 1 ? 1 : row.count; }

// g/mol of the rows' contents, each row's mass times its built count.
double ComponentsMass(const std::vector<CellComponent>& rows);

// Moves the cell and the molecules of built into the document's system
// (built is left empty), sets the repeat counts to 1 and rebuilds the
// molecule types with the potentials reset.
void InstallBuiltSystem(CZepDoc& doc, db::KesDbMolCrystal& built);

} // namespace velt::building

#pragma GCC visibility pop
