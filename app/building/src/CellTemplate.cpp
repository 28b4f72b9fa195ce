/*
 * Uses a crystal file as a template in which whole kinds of molecules can be swapped before the
 * cell goes into a document. Open reads the file and remembers its path; the kind queries then
 * describe that template. Execute has BuildResult read the file again and apply the choices to
 * this second copy, so the template keeps its kinds and can be used repeatedly. The file must
 * therefore still be readable at that time.
 */
#include "VeltBuilding/CellTemplate.h"

#include "VeltBS/FileStream.h"
#include "VeltBS/KesException.h"
#include "VeltDB/DbAtomV.h"
#include "VeltDB/DbMolecule.h"
#include "VeltDB/StructureFiles.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/File.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace velt::building {

// Empties the system and refills it so that molecules of one name stand together, kinds in order
// of first appearance and molecules in their old order within a kind: A B A C becomes A A B C.
// Between removal and appending only the raw pointers in groups hold the molecules.
void GroupMoleculesByKind(db::KesDbMolCrystal& system)
{
    std::vector<std::vector<db::DbMolecule*>> groups;
    std::map<std::string, size_t> groupOf;
    while (system.GetMolCount() > 0) {
        db::DbMolecule* molecule = system.RemoveMol(0);
        const std::string name = molecule->GetName().GetString();
        auto [it, added] = groupOf.try_emplace(name, groups.size());
        if (added)
            groups.emplace_back();
        groups[it->second].push_back(molecule);
    }
    for (const auto& group : groups)
        for (db::DbMolecule* molecule : group)
            system.AppendMol(molecule);
    system.UpdateMolTypeList();
}

bool CellTemplate::Read(const CString& path, db::KesDbMolCrystal& system)
{
    system = db::KesDbMolCrystal();
    std::FILE* f = db::OpenStructureStream(platform::ToNativePath(path.str()));
    if (!f)
        return false;
    bool whole = true;
    {
        // This block ends the stream before the FILE it works on is closed.
        base::FileStream fs(f, 512);
        try {
            system.ReadBdl(fs);
        } catch (const base::KesException&) {
            whole = false;
        }
    }
    std::fclose(f);
    if (!whole) {
        // Reading may have stopped halfway, so the molecules read up to then are dropped and the
        // caller gets an empty crystal.
        system = db::KesDbMolCrystal();
        return false;
    }
    GroupMoleculesByKind(system);
    return true;
}

bool CellTemplate::Open(const CString& path)
{
    m_path = path;
    if (Read(path, m_template) && m_template.GetMolTypeCount() > 0)
        return true;
    m_template = db::KesDbMolCrystal();
    return false;
}

int CellTemplate::GetKindCount() const
{
    return std::min(m_template.GetMolTypeCount(), kMaxKinds);
}

CString CellTemplate::GetKindName(int kind) const
{
    CString name = *m_template.GetMolTypeAt(kind);
    name.TrimRight(' ');
    return name;
}

bool CellTemplate::BuildResult(const std::vector<TemplateKindChoice>& choices, db::KesDbMolCrystal& result) const
{
    if (!Read(m_path, result))
        return false;
    // Choice i belongs to template kind i; kinds beyond the end of choices stay as they are.
    const int kinds = std::min(GetKindCount(), static_cast<int>(choices.size()));
    for (int i = 0; i < kinds; ++i) {
        const TemplateKindChoice& choice = choices[static_cast<size_t>(i)];
        if (choice.keep)
            continue;
        // Names from the template: a replacement reorders the result's kinds.
        const CString kind = *m_template.GetMolTypeAt(i);
        // An atom takes precedence over a molecule; with neither set the kind is kept.
        if (choice.atom)
            result.ReplaceMolTypeOf(kind, const_cast<db::DbAtomV*>(choice.atom));
        else if (choice.molecule)
            result.ReplaceMolTypeOf(kind, const_cast<db::DbMolecule*>(choice.molecule));
    }
    return true;
}

bool CellTemplate::Execute(CZepDoc& doc, const std::vector<TemplateKindChoice>& choices, int na, int nb,
                           int nc) const
{
    if (na < 1 || nb < 1 || nc < 1)
        return false;
    db::KesDbMolCrystal result;
    if (!BuildResult(choices, result))
        return false;
    // The document takes the cell only when it can place atoms in it.
    double h[3][3];
    // The matrix is tested for the repeated cell, so a = 10 with na = 3 is checked as 30. All
    // refusals come before the first change to the document.
    if (!db::DbCell(result.a * na, result.b * nb, result.c * nc, result.alpha, result.beta, result.gamma).GetHmatrix(h))
        return false;
    doc.SetCellRepeat(na, nb, nc);
    doc.SetSystemFromCrystal(result);
    doc.RebuildSystemFromMolTypes();
    return true;
}

} // namespace velt::building
