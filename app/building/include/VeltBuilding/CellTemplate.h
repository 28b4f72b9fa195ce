#pragma once
// A system template: a saved system whose molecule kinds can each be kept
// or replaced by an atom or a molecule, the result becoming the document's
// system with chosen repeat counts.
#include "VeltDB/KesDbMolCrystal.h"
#include "platform/CString.h"

#include <vector>

#pragma GCC visibility push(default)

namespace velt::doc {
class CZepDoc;
}

namespace velt::db {
class DbAtomV;
class DbMolecule;
} // namespace velt::db

namespace velt::building {

using velt::doc::CZepDoc;

// What becomes of one kind: kept, or replaced by a one-atom molecule of atom
// or by copies of molecule (whichever is set; atom first).
struct TemplateKindChoice {
    bool keep = true;
    const db::DbAtomV* atom = nullptr;
    const db::DbMolecule* molecule = nullptr;
};

// Reorders the molecules so that those of each kind follow each other, the
// kinds in the order of their first molecule; the order within a kind stays.
void GroupMoleculesByKind(db::KesDbMolCrystal& system);

class CellTemplate {
public:
    // At most this many kinds can be chosen; the others stay as they are.
    static constexpr int kMaxKinds = 9;

    // Reads the template file. False when it cannot be opened or read whole,
    // or holds no molecule kind; the template is then empty.
    bool Open(const CString& path);

    const CString& GetPath() const { return m_path; }
    const db::KesDbMolCrystal& GetTemplate() const { return m_template; }
    // The kinds offered for a choice: the template's first kMaxKinds.
    int GetKindCount() const;
    // The kind's name without trailing blanks.
    CString GetKindName(int kind) const;

    // Reads the file again into result and replaces every kind whose choice
    // is not to keep it (choices beyond the offered kinds are ignored).
    // False when the file cannot be read.
    bool BuildResult(const std::vector<TemplateKindChoice>& choices, db::KesDbMolCrystal& result) const;

    // Builds the result and makes it the document's system repeated na × nb
    // × nc times; false leaves the document as it was.
    bool Execute(CZepDoc& doc, const std::vector<TemplateKindChoice>& choices, int na, int nb, int nc) const;

private:
    static bool Read(const CString& path, db::KesDbMolCrystal& system);

    CString m_path;
    db::KesDbMolCrystal m_template;
};

} // namespace velt::building

#pragma GCC visibility pop
