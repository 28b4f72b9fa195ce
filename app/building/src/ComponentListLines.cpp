/*
 * Turns a crystal into a numbered list with one line for each bonded molecule and one for each
 * atom of an unbonded one. Build fills parallel arrays: m_lines says what a line stands for,
 * m_entries what it shows, and m_moleculeNames is indexed by molecule, not by line. The texts and
 * the selection by name are derived from these arrays, so Build must run again after the crystal
 * changes.
 */
#include "VeltBuilding/ComponentListLines.h"

#include "VeltDB/DbMolCrystal.h"
#include "VeltDB/DbMolecule.h"
#include "platform/NumericLocale.h"

#include <cstring>

using velt::base::Vertex3D;
using namespace velt::db;

namespace velt::building {

namespace {

// Names are fixed-width fields padded with blanks.
CString WithoutTrailingBlanks(const char* text)
{
    size_t n = std::strlen(text);
    while (n > 0 && text[n - 1] == ' ')
        --n;
    return CString(std::string(text, n).c_str());
}

} // namespace

void ComponentListLines::Build(const DbMolCrystal& system)
{
    m_lines.clear();
    m_entries.clear();
    m_moleculeNames.clear();
    m_lines.reserve(static_cast<size_t>(system.GetAtomCount()));
    m_entries.reserve(static_cast<size_t>(system.GetAtomCount()));
    int m = 0;
    POSITION pos = system.GetMolHeadPosition();
    while (pos) {
        const DbMolecule* molecule = system.GetMolNext(pos);
        m_moleculeNames.push_back(WithoutTrailingBlanks(molecule->GetName().GetString()));
        if (molecule->GetBondCount() > 0) {
            const Vertex3D c = molecule->GetCenterOfMass();
            // Atom index -1 marks a line that stands for the whole molecule.
            m_lines.push_back({m, -1});
            m_entries.push_back({molecule->GetName(), c.x, c.y, c.z});
        } else {
            int a = 0;
            POSITION atomPos = molecule->GetAtomHeadPosition();
            while (atomPos) {
                const DbAtomV* atom = molecule->GetAtomNext(atomPos);
                m_lines.push_back({m, a++});
                m_entries.push_back({atom->GetName(), atom->position.x, atom->position.y, atom->position.z});
            }
        }
        // Counted even for a molecule without atoms, which adds no line, so that the index keeps
        // matching m_moleculeNames.
        ++m;
    }
}

// Numbers start at 1 while i starts at 0: entry 2, named Na at (0.5, 0, 0), reads "3. Na
// (0.500000, 0.000000, 0.000000)". i must be below GetCount().
std::string ComponentListLines::Text(int i) const
{
    const Entry& e = m_entries[static_cast<size_t>(i)];
    return platform::FormatC("%d. %s (%f, %f, %f)", i + 1, e.name.GetString(), e.x, e.y, e.z);
}

std::vector<std::string> ComponentListLines::Texts() const
{
    std::vector<std::string> texts;
    texts.reserve(m_entries.size());
    for (int i = 0; i < GetCount(); ++i)
        texts.push_back(Text(i));
    return texts;
}

// Compares the molecule's name, not the atom name shown in the line, so all atom lines of a
// matching unbonded molecule are chosen together. With narrow, a line must also have been selected
// before; without it the old selection has no influence. Lines beyond the end of selected count as
// unselected.
std::vector<char> ComponentListLines::SelectByName(const std::vector<char>& selected, const char* name,
                                                   bool narrow) const
{
    const CString wanted = WithoutTrailingBlanks(name ? name : "");
    std::vector<char> chosen(m_lines.size(), 0);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const bool was = i < selected.size() && selected[i];
        chosen[i] = m_moleculeNames[static_cast<size_t>(m_lines[i].molecule)] == wanted && (!narrow || was);
    }
    return chosen;
}

} // namespace velt::building
