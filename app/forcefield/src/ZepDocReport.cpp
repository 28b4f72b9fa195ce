// What an assignment found: the per-entry report, its progress text, and
// the export of the found terms as potential libraries of their own.
#include "VeltDocument/FunctypeDoc.h"
#include "VeltForcefield/CombinedRows.h"
#include "VeltForcefield/ZepDocPotentials.h"

#include "PotTerms.h"
#include "VeltBS/DirManager.h"
#include "VeltBS/FileStream.h"
#include "VeltDB/KesEnv.h"
#include "platform/NumericLocale.h"
#include "platform/File.h"
#include "platform/Paths.h"

#include <map>
#include <string>

using namespace velt::base;
using namespace velt::db;
using namespace velt::doc;

namespace velt::ff {

using namespace potterms;

namespace {

constexpr int kReportCommonRootDir = 5;
constexpr int kExportHeaderExtra = 200;

// The n-th molecule type that has bonds.
const MolTypeRec* BondedMolType(const CZepDoc& doc, int n, int& number)
{
    // Two counts run here: n drops only on types that have bonds, while number advances on each
    // type passed over. With bond counts 0, 3, 2 and n = 1, the third type is returned and number
    // is 2. The caller matches term groups by number, so the two must not be confused.
    number = 0;
    for (const MolTypeRec* t = doc.m_molTypes.head; t; t = t->next, ++number)
        if (t->bonds > 0 && n-- == 0)
            return t;
    return nullptr;
}

// Within a molecule, term->atoms holds 1-based positions in the molecule's atom list, printed
// after the name as "(n)". Between molecules it holds atom kind numbers looked up across the
// document, and type is not used for the names. A number that resolves to no atom gives a blank
// name, so the column stays in place.
std::string AtomText(const CZepDoc& doc, const MolTypeRec* type, const PotAssignFunc* func, const PotAssignTerm* term,
                     bool intra)
{
    std::string text;
    const std::vector<const MolTypeAtom*> atoms = MoleculeAtoms(type);
    for (int i = 0; i < func->atomCount; ++i) {
        if (i > 0)
            text += " -- ";
        const int n = term->atoms[i];
        if (intra) {
            const MolTypeAtom* a =
                n >= 1 && n <= static_cast<int>(atoms.size()) ? atoms[static_cast<size_t>(n - 1)] : nullptr;
            text += Padded(a ? a->name : "", 4) + platform::FormatC("(%d)", n);
        } else {
            const MolTypeAtom* a = GetKindAtom(doc, n);
            text += Padded(a ? a->name : "", 4);
        }
    }
    return text;
}

// Classes 1 and 2 belong to the intramolecular tree and class 0 to the intermolecular one; a term
// of any other class is ignored by the report in both.
bool BondClassFitsTree(int bondClass, bool intra)
{
    return intra ? (bondClass == 1 || bondClass == 2) : bondClass == 0;
}

// Export names come from the document's file: keep them inside the folder.
std::string SafeName(const std::string& name)
{
    std::string s = name;
    for (char& c : s)
        if (c == '/' || c == '\\')
            c = '_';
    // With the separators already replaced, only a whole name of "." or ".." could still point at
    // another folder, and an empty one would name nothing. "../x" has become ".._x" by now and
    // passes unchanged, ".." becomes "_..", and "" becomes "_".
    if (s.empty() || s == "." || s == "..")
        s = "_" + s;
    return s;
}

} // namespace

// Fills stats and, if writer is not null, prints the report; a null writer gives the same stats
// and result. TRUE means nothing is left to find: no library is assigned, no term is missing, or
// the molecule is constrained. FALSE means missing terms, or an entry with no term that counts.
BOOL WriteAssignmentReport(const CZepDoc& doc, int entryNo, BOOL intraFlag, FileStream* writer, PotAssignStats& stats)
{
    // Cleared before the first return, so a caller that reuses one object does not see the figures
    // of an earlier entry.
    stats = PotAssignStats();
    const bool intra = intraFlag != FALSE;
    const ZepList<PotAssignLib>& tree = intra ? doc.m_tree1 : doc.m_tree2;
    const PotTableEntry* entry = intra ? GetIntraEntry(doc, entryNo) : GetInterEntry(doc, entryNo);
    // An entry without a library (libIndex -1) counts as having nothing to report, not as a
    // failure: TRUE with empty stats.
    if (tree.IsEmpty() || !entry || entry->libIndex == -1)
        return TRUE;
    const MolTypeRec* type = nullptr;
    // Intermolecular groups are matched by the entry number itself; for a molecule, BondedMolType
    // replaces this with the type's position in the full list.
    int groupId = entryNo;
    if (intra) {
        type = BondedMolType(doc, entryNo, groupId);
        if (!type)
            return TRUE;
    }
    // Both origins are set before the check for empty terms, so they reach the caller even when
    // the function returns FALSE there.
    stats.made = LibraryMadeForOthers(doc, entry);
    stats.combinedFrom = CombinedFrom(doc, entry);
    if (writer) {
        writer->WriteLine(" ");
        if (!stats.combinedFrom.IsEmpty())
            writer->WriteLine(" Library : %s, combined from %s by %s", entry->libName, stats.combinedFrom.GetString(),
                              CombiningRules()[static_cast<std::size_t>(CombiningRuleOfRow(entry->libName))].how);
        else if (stats.made.madeFor.IsEmpty())
            writer->WriteLine(" Library : %s", entry->libName);
        else
            writer->WriteLine(" Library : %s (made for %s%s)", entry->libName, stats.made.madeFor.GetString(),
                              stats.made.why.c_str());
    }
    if (entry->terms.IsEmpty())
        return FALSE;

    const PotAssignLib* lib = nullptr;
    for (const PotAssignLib* l = tree.head; l && !lib; l = l->next)
        if (l->id == entry->libIndex)
            lib = l;

    // Only terms whose bond class fits this tree are counted: switch2 tells whether such a term is
    // on (counted) or off (switchedOff). Both totals are needed after the loop to tell a rigid
    // molecule from an entry that has no usable terms.
    int counted = 0, switchedOff = 0;
    for (const PotEntryTerm* use = entry->terms.head; use; use = use->next) {
        if (BondClassFitsTree(use->switch1, intra) && !use->switch2)
            ++switchedOff;
        if (!use->switch2 || !BondClassFitsTree(use->switch1, intra))
            continue;
        ++counted;
        for (const PotAssignFunc* func = lib ? lib->funcs.head : nullptr; func; func = func->next) {
            if (func->kind != use->id)
                continue;
            if (writer) {
                writer->WriteLine(" ");
                writer->WriteLine("  Function : %s", func->name);
                writer->WriteLine("  %s", func->formula);
            }
            for (const PotAssignGroup* g = func->groups.head; g; g = g->next) {
                if (g->id != groupId)
                    continue;
                for (const PotAssignTerm* t = g->terms.head; t; t = t->next) {
                    // Built even without a writer, because the first missing term is kept in stats
                    // by this text.
                    const std::string atoms = AtomText(doc, type, func, t, intra);
                    if (writer) {
                        std::string line = atoms + "    ";
                        if (t->ownParams) {
                            for (int i = 0; i < func->paramCount; ++i)
                                line += platform::FormatC("%.6e   ", t->params[i]);
                            if (t->record > 0)
                                line += platform::FormatC("(record %d%s)", t->record,
                                                          t->reversed ? ", read in reverse" : "");
                        } else
                            line += "(not found)";
                        writer->WriteLine("   %s", line.c_str());
                    }
                    if (t->ownParams) {
                        ++stats.found;
                    } else {
                        // Only the first miss is kept by name, as an example for the caller; later
                        // ones just raise the count.
                        if (stats.missing == 0) {
                            stats.firstMissingFunction = func->name;
                            stats.firstMissingAtoms = atoms;
                        }
                        ++stats.missing;
                    }
                }
            }
        }
    }
    // A constrained molecule (a rigid model) whose kind switches off every
    // bonded function of its library needs none: it is complete.
    if (counted == 0 && intra && entry->kind > 0 && switchedOff > 0) {
        // With three bonded terms all switched off, counted is 0 and switchedOff is 3, so the
        // result is TRUE with no terms found or missing. The flag lets the progress text show 100%
        // in that case.
        stats.constrained = true;
        return TRUE;
    }
    // Nothing was switched on and the rigid case does not apply, so zero missing terms must not
    // pass for a complete assignment.
    if (counted == 0)
        return FALSE;
    return stats.missing == 0 ? TRUE : FALSE;
}

// The origin is chosen in the same order as in the report: combined first, then made for others,
// then the plain percentage. The first two show only the counts.
CString FormatAssignmentProgress(const PotAssignStats& stats)
{
    const int total = stats.found + stats.missing;
    // The division truncates, so 199 of 200 gives 99% and 100% appears only when all terms are
    // found. Testing found == 0 first also keeps an empty total from being used as a divisor, and
    // 100LL keeps the product out of int range trouble.
    const int percent =
        stats.constrained ? 100 : (stats.found == 0 ? 0 : static_cast<int>(100LL * stats.found / total));
    CString text;
    if (!stats.combinedFrom.IsEmpty())
        text.Format("combined from %s (%d/%d)", stats.combinedFrom.GetString(), stats.found, total);
    else if (stats.made.madeFor.IsEmpty())
        text.Format("%d%% (%d/%d)", percent, stats.found, total);
    else
        text.Format("made for %s (%d/%d)", stats.made.madeFor.GetString(), stats.found, total);
    return text;
}

// Writes one folder per library and one file per function that has found terms. kExportFailed is
// returned before anything is written; after that a problem with one function is noted and the
// rest still goes out, ending in kExportIncomplete. skipped may be null, in which case only the
// return value tells.
int ExportAssignedLibraries(const CZepDoc& doc, const char* folder, std::vector<CString>* skipped)
{
    if (doc.HasNoPotentials() || !folder)
        return kExportFailed;
    // The bond pairs, bond count and parameter names in each exported file come from functype.dat,
    // not from the document, so nothing can be exported without it.
    FunctypeDoc types;
    const std::string functype = platform::JoinPath(KesEnv::GetDir(kReportCommonRootDir).str(), "functype.dat");
    if (!types.Read(functype.c_str()))
        return kExportFailed;
    const std::string outDir = platform::ToNativePath(folder);
    DirManager::WriteDir(outDir.c_str());

    bool complete = true;
    // Each skipped function must go through here: it lowers the final result as well as recording
    // the reason.
    auto skip = [&](const std::string& what) {
        complete = false;
        if (skipped)
            skipped->push_back(CString(what));
    };
    for (int pass = 0; pass < 2; ++pass) {
        const bool intra = pass == 0;
        const ZepList<PotAssignLib>& tree = intra ? doc.m_tree1 : doc.m_tree2;
        for (const PotAssignLib* lib = tree.head; lib; lib = lib->next) {
            if (lib->id == -1)
                continue;
            std::string libName;
            // A library's name is taken from the first table entry that uses it. If none does, the
            // name stays empty and the folder for id 3 is called "_-3".
            for (const PotTableEntry* e = doc.m_potTable.head; e; e = e->next)
                if (e->libIndex == lib->id) {
                    libName = e->libName;
                    break;
                }
            // The id in the folder name keeps apart libraries that share a name or whose names
            // become equal in SafeName.
            const std::string libDir =
                platform::FormatC("%s/%s-%d", outDir.c_str(), SafeName(libName).c_str(), lib->id);
            DirManager::WriteDir(libDir.c_str());

            for (const PotAssignFunc* func = lib->funcs.head; func; func = func->next) {
                const std::string where = libName + "/" + func->name;
                const FunctypeDoc::Func* rec = types.Find(func->kind);
                if (!rec) {
                    skip(where + platform::FormatC(": function type %d is not in functype.dat", func->kind));
                    continue;
                }
                // The file mixes both sources: names and bond pairs from the function type, atoms
                // and values from the document. Unequal counts would put values under the wrong
                // names, so the function is left out.
                if (rec->atomCount != func->atomCount || rec->paramCount != func->paramCount) {
                    skip(where +
                         platform::FormatC(": atom or parameter count differs from function type %d", func->kind));
                    continue;
                }
                // The header states the number of rows, so they are counted before any is written.
                // The test on ownParams must stay the same as in the row loop below. A function
                // with nothing found gets no file and is not listed as skipped.
                int found = 0;
                for (const PotAssignGroup* g = func->groups.head; g; g = g->next)
                    for (const PotAssignTerm* t = g->terms.head; t; t = t->next)
                        found += t->ownParams ? 1 : 0;
                if (found == 0)
                    continue;

                std::string out = platform::FormatC("%06d %3d %3d %3d %4d %4d\n", func->kind, func->atomCount,
                                                    rec->bondCount, func->paramCount, found, kExportHeaderExtra);
                std::string title = func->formula;
                if (title.empty() || title.back() != '\n')
                    title += '\n';
                out += title;
                // A parameter without a name still gets a blank column, so the heading keeps one
                // column per value.
                for (int i = 0; i < rec->paramCount; ++i)
                    out += platform::FormatC("%-15s ",
                                             static_cast<size_t>(i) < rec->paramNames.size()
                                                 ? rec->paramNames[static_cast<size_t>(i)].GetString()
                                                 : "");
                out += '\n';
                for (const auto& pr : rec->bondPairs)
                    out += platform::FormatC("%3d %3d\n", pr.first, pr.second);

                const std::vector<int> shared = SharedValueIndices(func->kind, func->paramCount);
                for (const PotAssignGroup* g = func->groups.head; g; g = g->next) {
                    const MolTypeRec* type = intra ? doc.GetMolType(g->id) : nullptr;
                    if (intra && g->id < 0)
                        type = nullptr;
                    const std::vector<const MolTypeAtom*> atoms = MoleculeAtoms(type);
                    // Counts the found terms around each central pair of atoms, for this group
                    // only. It has to be complete before the first row is written, since each row
                    // is scaled by the full count.
                    std::map<long long, int> perPair;
                    if (!shared.empty() && func->atomCount >= 3)
                        for (const PotAssignTerm* t = g->terms.head; t; t = t->next)
                            if (t->ownParams)
                                ++perPair[CentralPair(t->atoms)];
                    for (const PotAssignTerm* t = g->terms.head; t; t = t->next) {
                        if (!t->ownParams)
                            continue;
                        for (int i = 0; i < func->atomCount; ++i) {
                            const int n = t->atoms[i];
                            const MolTypeAtom* a = nullptr;
                            if (intra)
                                a = n >= 1 && n <= static_cast<int>(atoms.size()) ? atoms[static_cast<size_t>(n - 1)]
                                                                                  : nullptr;
                            else
                                a = GetKindAtom(doc, n);
                            out += platform::FormatC("%-4s ", Padded(a ? a->name : "*", 4).c_str());
                        }
                        for (const auto& pr : rec->bondPairs) {
                            // Bond pairs are 1-based positions within the term, as in
                            // functype.dat; one outside the atom count is written as "*" without a
                            // lookup that would read past the term's atoms.
                            const MolTypeBond* bond = pr.first >= 1 && pr.first <= func->atomCount && pr.second >= 1 &&
                                    pr.second <= func->atomCount
                                ? GetBondType(type, t->atoms, pr.first, pr.second)
                                : nullptr;
                            out += platform::FormatC("%-2s ", Padded(bond ? bond->type : "*", 2).c_str());
                        }
                        for (int i = 0; i < func->paramCount; ++i) {
                            double v = t->params[i];
                            // The assignment divided these by the torsions of the
                            // central bond; the library holds the whole value.
                            if (!shared.empty() && func->atomCount >= 3) {
                                // If nine found torsions share a central pair and each holds 0.15,
                                // every row is written with 0.15 * 9 = 1.35. Parameters not listed
                                // in shared are written as they are.
                                const int share = perPair[CentralPair(t->atoms)];
                                for (int s : shared)
                                    if (s == i && share > 1)
                                        v *= share;
                            }
                            out += platform::FormatC("%15e ", v);
                        }
                        out += '\n';
                    }
                }
                const std::string path = libDir + "/" + SafeName(func->name);
                // The whole text is built in memory first, so the file is written in one call; a
                // failure is noted and the export goes on with the next function.
                if (!platform::WriteFileAtomically(path, out))
                    skip(where + ": the file could not be written");
            }
        }
    }
    return complete ? kExportWritten : kExportIncomplete;
}

} // namespace velt::ff
