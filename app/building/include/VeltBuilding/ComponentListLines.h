#pragma once
// The lines of a component list: one per molecule with bonds (its name
// and centre of mass), one per atom of a molecule without bonds (the atom's
// name and position), in the system's order, positions as the system
// stores them. Also the choice of lines by molecule name.
#include "platform/CString.h"

#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::db {
class DbMolCrystal;
}

namespace velt::building {

struct ComponentLine {
    int molecule = 0;
    // -1 for a molecule with bonds.
    int atom = -1;
};

class ComponentListLines {
public:
    // Walks the system once; the lines stay valid until the system changes.
    void Build(const db::DbMolCrystal& system);

    int GetCount() const { return static_cast<int>(m_lines.size()); }
    const ComponentLine& GetLine(int i) const { return m_lines[static_cast<size_t>(i)]; }
    const std::vector<ComponentLine>& GetLines() const { return m_lines; }
    // "%d. %s (%f, %f, %f)" of line i, numbered from 1.
    std::string Text(int i) const;
    // Every line's text in order, in one pass.
    std::vector<std::string> Texts() const;

    // Which lines a choice by name keeps: those of molecules named name
    // (an atom line by the molecule holding it; trailing blanks ignored),
    // with narrow only those of them that are selected now.
    std::vector<char> SelectByName(const std::vector<char>& selected, const char* name, bool narrow) const;

private:
    struct Entry {
        CString name;
        double x, y, z;
    };
    std::vector<ComponentLine> m_lines;
    std::vector<Entry> m_entries;
    // The name of each molecule, for the choice by name.
    std::vector<CString> m_moleculeNames;
};

} // namespace velt::building

#pragma GCC visibility pop
