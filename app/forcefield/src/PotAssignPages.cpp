// The window-free side of the assignment pages: rows, details, choices,
// rules, re-checks and the trace.
#include "VeltForcefield/PotAssignPages.h"

#include "VeltForcefield/CombinedRows.h"
#include "VeltForcefield/PotPriorEnv.h"
#include "VeltForcefield/ZepDocPotentials.h"

#include "VeltBS/FileStream.h"
#include "VeltDB/KesEnv.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace velt::doc;

namespace velt::ff {

namespace {

constexpr int kTraceLineLength = 4096;

// Accepts a null type and gives an empty name for it, so lookup results can be passed in
// unchecked; trailing blanks are dropped before the name goes into a label.
CString TypeName(const MolTypeRec* type)
{
    CString name = type ? type->name : "";
    name.TrimRight();
    return name;
}

// A supplied molecule type may bear the name of a placed one (argon sent
// onto argon): the label tells them apart.
CString TypeLabel(const CZepDoc& doc, const MolTypeRec* type)
{
    const CString name = TypeName(type);
    // A type without placed molecules counts as supplied, but only while the document has a supply
    // at all; otherwise the plain name stands.
    if (type && type->molecules == 0 && doc.m_spSupplyCount > 0)
        return FormatResourceArgs(kStrSuppliedType, {name});
    return name;
}

// Turns the kDontUse marker into an empty string. ApplyRules depends on this: it takes an empty
// library column as the sign that a row has no potentials.
CString ShownLibrary(const CString& name)
{
    return name == kDontUse ? CString() : name;
}

// The details' "Made for" value: what the library says it is made for, and
// below it what this suite changed of the published model; for a combined
// row, the two models and the rule.
CString MadeForDetails(const CZepDoc& doc, const PotTableEntry* e)
{
    if (!e)
        return CString();
    if (IsCombinedRow(e)) {
        // The rule number is used as an index without a range check, so this lookup has to stay
        // behind the IsCombinedRow test.
        const CombiningRule& rule = CombiningRules()[static_cast<std::size_t>(CombiningRuleOfRow(e->libName))];
        return FormatResourceArgs(kStrCombinedMadeFor, {CombinedFrom(doc, e), CString(rule.how)});
    }
    CString text = LibraryMadeFor(e->libName, e->libFolder);
    if (const CString adjusted = LibraryAdjustment(e->libName, e->libFolder); !adjusted.IsEmpty())
        text += "\r\n" + FormatResourceArgs(kStrAdjusted, {adjusted});
    return text;
}

} // namespace

// Fills the resource text by hand instead of through printf: each %s takes the next argument and
// %% gives one percent sign. Too few arguments leave the remaining %s empty and surplus ones are
// ignored. For example, "%s: 50%% of %s" with the single argument A becomes "A: 50% of ". Percent
// signs inside an argument are copied as they are, because only the format is scanned.
CString FormatResourceArgs(UINT id, std::initializer_list<CString> args)
{
    const std::string format = platform::LoadResourceString(id).GetString();
    std::string out;
    auto next = args.begin();
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
            if (next != args.end())
                out += (next++)->GetString();
            // Steps over the 's' even when the arguments have run out, so an unfilled marker
            // vanishes from the text instead of being shown.
            ++i;
        } else if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
        } else {
            out += format[i];
        }
    }
    return CString(out.c_str());
}

int ShowResourceMessage(UINT id, UINT type, std::initializer_list<CString> args)
{
    return platform::ShowMessageBox(id, FormatResourceArgs(id, args), type);
}

PotEntryPageModel::PotEntryPageModel(CZepDoc& doc, bool intra, bool pairLabels)
    : m_doc(doc), m_intra(intra), m_pairLabels(pairLabels)
{
}

CString PotEntryPageModel::EntryLibrary(int row) const
{
    return ShownLibrary(m_intra ? GetIntraLibName(m_doc, row) : GetInterLibName(m_doc, row));
}

// Runs the assignment report without a writer, just for its statistics. The report's verdict is
// ignored here, so refreshing the column shows no message; Recheck is the variant that tells the
// user about incomplete rows.
CString PotEntryPageModel::Coverage(int row) const
{
    PotAssignStats stats;
    WriteAssignmentReport(m_doc, row, m_intra ? TRUE : FALSE, nullptr, stats);
    return FormatAssignmentProgress(stats);
}

void PotEntryPageModel::Fill()
{
    // A document read from its file keeps no library folders: the details
    // and the library dialog find them again.
    RestoreLibraryFolders(m_doc);
    // Rows are rebuilt in document order, one for each entry, so the same number indexes both
    // m_rows and the document's entries. The other methods rely on that match.
    m_rows.clear();
    const int count = m_intra ? m_doc.m_intraCount : m_doc.m_interCount;
    // Labels with three types need all three conditions: an intermolecular page, a three-body
    // document and a page not set to pair labels. In the other cases a row of an intermolecular
    // page is named by two types.
    const bool triples = !m_intra && !m_pairLabels && m_doc.m_threeBody;
    for (int i = 0; i < count; ++i) {
        PotEntryRow row;
        if (m_intra) {
            row.label = TypeLabel(m_doc, GetIntraMolType(m_doc, i));
        } else if (triples) {
            // The null start values matter: a type that the lookup leaves unset then yields an
            // empty part of the label instead of a read through a stray pointer.
            MolTypeRec *a = nullptr, *b = nullptr, *c = nullptr;
            GetInterMolTypes3(m_doc, i, a, b, c);
            row.label = TypeLabel(m_doc, a) + " -- " + TypeLabel(m_doc, b) + " -- " + TypeLabel(m_doc, c);
        } else {
            MolTypeRec *a = nullptr, *b = nullptr;
            GetInterMolTypes(m_doc, i, a, b);
            row.label = TypeLabel(m_doc, a) + " -- " + TypeLabel(m_doc, b);
        }
        row.library = EntryLibrary(i);
        row.coverage = Coverage(i);
        m_rows.push_back(row);
    }
}

// The arguments are matched to the %s markers by position alone, so their order here must agree
// with the resource texts. For a row out of range no arguments are passed, which leaves the same
// text with all its values blank.
CString PotEntryPageModel::FormatDetails(int row) const
{
    const bool valid = row >= 0 && row < GetCount();
    if (!m_intra) {
        if (!valid)
            return FormatResourceArgs(kStrInterDetails, {});
        return FormatResourceArgs(kStrInterDetails, {GetRow(row).label, EntryLibrary(row),
                                                     MadeForDetails(m_doc, GetInterEntry(m_doc, row)),
                                                     GetInterLibFolder(m_doc, row)});
    }
    if (!valid)
        return FormatResourceArgs(kStrIntraDetails, {});
    const int kind = GetPotKind(m_doc, row);
    static constexpr UINT kKindText[] = {kStrColLibrary, kStrKindNoStretch, kStrKindNoBonded};
    // The kind is checked before it indexes the table of three texts; a value outside 0 to 2 gives
    // a blank text.
    const CString kindText = kind >= 0 && kind <= 2 ? platform::LoadResourceString(kKindText[kind]) : CString();
    CString p1, p2, sw;
    // Only kinds 0 and 1 show percentages and the switch. For other kinds the three strings stay
    // empty but are still passed, which keeps the folder in eighth place.
    if (kind == 0 || kind == 1) {
        p1.Format("%g %%", GetScalePercent1(m_doc, row));
        p2.Format("%g %%", GetScalePercent2(m_doc, row));
        sw = platform::LoadResourceString(GetSwitchFlag(m_doc, row) ? kStrSwitchOn : kStrSwitchOff);
    }
    return FormatResourceArgs(kStrIntraDetails,
                              {GetRow(row).label, EntryLibrary(row), MadeForDetails(m_doc, GetIntraEntry(m_doc, row)),
                               kindText, p1, p2, sw, GetIntraLibFolder(m_doc, row)});
}

// Translates a row's present state into a choice, the reverse of what ApplyChoice does: kDontUse
// becomes the caller's "none" text here and is turned back there. A row out of range gives a
// default choice.
PotLibraryChoice PotEntryPageModel::GetPreset(int row, const CString& none) const
{
    PotLibraryChoice c;
    if (row < 0 || row >= GetCount())
        return c;
    const CString name = m_intra ? GetIntraLibName(m_doc, row) : GetInterLibName(m_doc, row);
    c.name = name == kDontUse ? none : name;
    c.path = m_intra ? GetIntraLibFolder(m_doc, row) : GetInterLibFolder(m_doc, row);
    // Mode, percentages and flag exist only for intramolecular rows; for the others these fields
    // keep their default values.
    if (m_intra) {
        c.mode = GetPotKind(m_doc, row);
        c.percent1 = GetScalePercent1(m_doc, row);
        c.percent2 = GetScalePercent2(m_doc, row);
        c.flag = GetSwitchFlag(m_doc, row) ? TRUE : FALSE;
    }
    return c;
}

PotCombinedOffer PotEntryPageModel::GetCombinedOffer(int row) const
{
    PotCombinedOffer offer;
    if (m_intra)
        return offer;
    const RowCombination c = CombinationOf(m_doc, row);
    // A negative rule means that no combination is possible. The test must come first, since the
    // rule is used as an index below and the two own entries are read through pointers.
    if (c.rule < 0)
        return offer;
    const CombiningRule& rule = CombiningRules()[static_cast<std::size_t>(c.rule)];
    const CString a = c.own[0]->libName, b = c.own[1]->libName;
    offer.name = rule.rowName;
    offer.label = FormatResourceArgs(kStrCombinedItem, {a, b, CString(rule.statement)});
    offer.description = FormatResourceArgs(kStrCombinedDescription, {a, b, CString(rule.how)});
    return offer;
}

// Takes a snapshot of the combined rows. It has to be made before an assignment changes the
// document, because FollowCombinedRows compares it with the state afterwards. Intramolecular pages
// get an empty list.
std::vector<int> PotEntryPageModel::CombinedRowNumbers() const
{
    std::vector<int> rows;
    for (int j = 0; !m_intra && j < m_doc.m_interCount; ++j)
        if (IsCombinedRow(GetInterEntry(m_doc, j)))
            rows.push_back(j);
    return rows;
}

// Rereads all rows, not just the chosen ones, since a new library on one row can change the
// combined rows that depend on it. It then names the rows that were combined before and are now
// without a library. With row 1 combined before and only row 0 chosen, row 1 is reported if it now
// holds kDontUse; had the user chosen row 1 as well, it would be left out.
void PotEntryPageModel::FollowCombinedRows(const std::vector<int>& combinedBefore, const std::vector<int>& chosen)
{
    for (int i = 0; i < GetCount(); ++i) {
        m_rows[static_cast<size_t>(i)].library = EntryLibrary(i);
        m_rows[static_cast<size_t>(i)].coverage = Coverage(i);
    }
    CString lost;
    for (int j : combinedBefore)
        if (j < GetCount() && GetInterLibName(m_doc, j) == kDontUse &&
            std::find(chosen.begin(), chosen.end(), j) == chosen.end())
            lost += "\n" + m_rows[static_cast<size_t>(j)].label;
    if (!lost.IsEmpty())
        ShowResourceMessage(kMsgNoLongerCombined, MB_OK | MB_ICONEXCLAMATION, {lost});
}

// Assigns one library to several rows. The order counts: the combined rows are noted first, then
// the document is changed, then unreadable files and lost combinations are reported, and the
// re-check comes last so that it judges the final state. An empty name leaves everything
// untouched.
void PotEntryPageModel::ApplyChoice(const std::vector<int>& rows, const PotLibraryChoice& choice, const CString& none)
{
    if (choice.name.IsEmpty())
        return;
    const std::vector<int> combinedBefore = CombinedRowNumbers();
    const CString name = choice.name == none ? CString(kDontUse) : choice.name;
    std::vector<CString> unreadable;
    for (int s : rows) {
        if (s < 0 || s >= GetCount())
            continue;
        std::vector<CString> bad;
        if (m_intra) {
            SetIntraSettings(m_doc, s, choice.mode, choice.percent1, choice.percent2, choice.flag);
            SetIntraLibrary(m_doc, s, name, choice.path, &bad);
        } else {
            SetInterLibrary(m_doc, s, name, choice.path, &bad);
        }
        // The full path makes the same file failing for two rows give two equal strings, which
        // ReportUnreadable then merges into one.
        for (const CString& file : bad)
            unreadable.push_back(CString(choice.path.str() + "/" + name.str() + "/" + file.str()));
        m_rows[static_cast<size_t>(s)].library = EntryLibrary(s);
    }
    ReportUnreadable(unreadable);
    FollowCombinedRows(combinedBefore, rows);
    Recheck(rows);
}

void PotEntryPageModel::ReportUnreadable(std::vector<CString> files) const
{
    // Sorting is required, because std::unique removes only neighbouring duplicates. The list is
    // taken by value, so the caller's order is not disturbed.
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    if (files.empty())
        return;
    CString list;
    for (const CString& f : files)
        list += "\n" + f;
    ShowResourceMessage(kMsgUnreadableFunctions, MB_OK | MB_ICONEXCLAMATION, {list});
}

// Returns FALSE when no rows are given or the rules cannot be loaded, in both cases before any
// assignment is made. TRUE means that the rules were applied, not that each row found a library;
// rows left without one are named in a message.
BOOL PotEntryPageModel::ApplyRules(const std::vector<int>& rows)
{
    if (rows.empty())
        return FALSE;
    PotPriorEnv rules;
    if (!rules.Load())
        return FALSE;
    std::vector<CString> unreadable;
    const std::vector<int> combinedBefore = CombinedRowNumbers();
    ApplyPriorityRules(m_doc, rows, m_intra ? TRUE : FALSE, &unreadable);
    CString uncovered;
    for (int s : rows) {
        if (s < 0 || s >= GetCount())
            continue;
        m_rows[static_cast<size_t>(s)].library = EntryLibrary(s);
        if (!m_rows[static_cast<size_t>(s)].library.IsEmpty())
            continue;
        uncovered += "\n" + m_rows[static_cast<size_t>(s)].label;
        // Two molecule types whose models do not combine: why not.
        const PotTableEntry* e = m_intra ? nullptr : GetInterEntry(m_doc, s);
        // Only rows of two different species can lack a combination, so a row of a type with
        // itself is listed without a reason.
        if (e && e->species1 != e->species2)
            if (const RowCombination c = CombinationOf(m_doc, s); c.rule < 0 && !c.why.empty())
                uncovered += " (" + CString(c.why) + ")";
    }
    ReportUnreadable(unreadable);
    FollowCombinedRows(combinedBefore, rows);
    // Rows that no rule fits would otherwise run without potentials unseen.
    if (!uncovered.IsEmpty())
        ShowResourceMessage(kMsgNoRuleFits, MB_OK | MB_ICONEXCLAMATION, {uncovered});
    // Libraries of other models may weigh 1-4 pairs differently; the run
    // takes one pair of percentages, and choosing one here would change a
    // model behind the user's back.
    if (m_intra) {
        CString differing;
        // Looks at the whole document and not only at the rows passed in, since the run's
        // percentages are shared by all entries.
        for (int e : EntriesOfDifferentScalePercents(m_doc)) {
            CString line;
            line.Format("\n%s: %g %%, %g %%", TypeLabel(m_doc, GetIntraMolType(m_doc, e)).GetString(),
                        GetScalePercent1(m_doc, e), GetScalePercent2(m_doc, e));
            differing += line;
        }
        if (!differing.IsEmpty())
            ShowResourceMessage(kMsgScalePercentsDiffer, MB_OK | MB_ICONEXCLAMATION, {differing});
    }
    Recheck(rows);
    return TRUE;
}

// Shows one message for each incomplete row, naming the first missing function and its atoms when
// the report found them and only the label otherwise. The coverage text is renewed for complete
// and incomplete rows alike.
void PotEntryPageModel::Recheck(const std::vector<int>& rows)
{
    for (int s : rows) {
        if (s < 0 || s >= GetCount())
            continue;
        PotAssignStats stats;
        if (!WriteAssignmentReport(m_doc, s, m_intra ? TRUE : FALSE, nullptr, stats)) {
            const CString& label = m_rows[static_cast<size_t>(s)].label;
            if (!stats.firstMissingFunction.IsEmpty())
                ShowResourceMessage(kMsgIncompleteAt, MB_OK,
                                    {label, stats.firstMissingAtoms, stats.firstMissingFunction});
            else
                ShowResourceMessage(kMsgIncomplete, MB_OK, {label});
        }
        m_rows[static_cast<size_t>(s)].coverage = FormatAssignmentProgress(stats);
    }
}

// Tries the DIR_POTLIB folder first and DIR_PRV_POTLIB second, and returns the path of the first
// trace that was written and closed without error. An empty result means that neither folder
// worked. An existing trace of that name is overwritten.
CString PotEntryPageModel::WriteTrace() const
{
    const char* name = m_intra ? kIntraTrace : kInterTrace;
    for (int root : {velt::db::KesEnv::DIR_POTLIB, velt::db::KesEnv::DIR_PRV_POTLIB}) {
        const CString folder = velt::db::KesEnv::GetDir(root);
        if (folder.IsEmpty())
            continue;
        const CString path = folder + "/" + name;
        FILE* f = std::fopen(path.GetString(), "w");
        if (!f)
            continue;
        {
            // The enclosing block ends the stream's life before fclose is called on the same
            // handle.
            velt::base::FileStream w(f, kTraceLineLength);
            for (int i = 0; i < GetCount(); ++i) {
                w.WriteLine(" ");
                w.WriteLine(" ");
                w.WriteLine("<<<<<<<<<< %s >>>>>>>>>>", GetRow(i).label.GetString());
                PotAssignStats stats;
                WriteAssignmentReport(m_doc, i, m_intra ? TRUE : FALSE, &w, stats);
            }
        }
        // Buffered output may reach the disk only on closing, so a full disk can show up here
        // first; the next folder is then tried.
        const bool ok = std::fclose(f) == 0;
        if (ok)
            return path;
    }
    return CString();
}

// Without a valid selection all four buttons are off. Otherwise the third needs a row above and
// the fourth a row below: with 3 rows and row 0 selected the result is true, true, false, true,
// and with a single row the last two are both false.
PotRuleButtons GetRuleButtons(int count, int selected)
{
    if (selected < 0 || selected >= count)
        return {false, false, false, false};
    return {true, true, selected > 0, selected < count - 1};
}

} // namespace velt::ff
