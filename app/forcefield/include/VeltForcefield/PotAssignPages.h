#pragma once
// What the assignment pages and the potential wizard's steps do, without a
// window: the rows of an entry list (molecule type or pair label, library,
// coverage), the details text of a row, a library choice or the priority
// rules applied to the selected rows, the re-check with its messages and
// the trace file. The dialogs only mirror these rows and pass selections.
#include "VeltDocument/CZepDoc.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <initializer_list>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::ff {

// String and message ids of the assignment pages.
inline constexpr UINT kStrNoneItem = 5201; // stands for no potential in the library dialogs
inline constexpr UINT kStrColMolType = 5312, kStrColLibrary = 5338, kStrColCoverage = 5339, kStrColPair = 5356;
inline constexpr UINT kStrKindNoStretch = 5342, kStrKindNoBonded = 5343, kStrSwitchOn = 5344, kStrSwitchOff = 5345;
inline constexpr UINT kStrIntraDetails = 5462, kStrInterDetails = 5463;
// A molecule type that is only supplied during the run ("%s" its name).
inline constexpr UINT kStrSuppliedType = 5370;
inline constexpr UINT kMsgIncompleteAt = 1014, kMsgIncomplete = 1015;
// Rows the priority rules left without a library; function files that
// cannot be used (one path a line).
inline constexpr UINT kMsgNoRuleFits = 1012, kMsgUnreadableFunctions = 1013;
// Molecule types whose libraries ask for different 1-4 percentages (one
// line each).
inline constexpr UINT kMsgScalePercentsDiffer = 2730;
// The details' line on what this suite changed of a published model ("%s"
// the library's statement), put below its "Made for" line.
inline constexpr UINT kStrAdjusted = 8700;
// Combined rows whose types' own rows no longer combine (one row a line).
inline constexpr UINT kMsgNoLongerCombined = 8701;
// A combined row's "Made for" (the two libraries, then the rule's means);
// the library dialog's item for it (the two libraries, the rule) and its
// description (the two libraries, the rule's means).
inline constexpr UINT kStrCombinedMadeFor = 8702, kStrCombinedItem = 8703, kStrCombinedDescription = 8704;

// A text of the current resources with its "%s" filled in order ("%%"
// gives "%"); missing arguments read as empty.
CString FormatResourceArgs(UINT id, std::initializer_list<CString> args);
// Shows a message of the current resources formatted that way.
int ShowResourceMessage(UINT id, UINT type, std::initializer_list<CString> args = {});

struct PotEntryRow {
    CString label; // molecule type, or the pair or triple of types
    CString library; // empty for no potential
    CString coverage; // "%d%% (%d/%d)"
};

// A row's two models combined, as the library dialog offers it: the name
// it gives back (empty when the row cannot be combined), its item's text
// and its description.
struct PotCombinedOffer {
    CString name;
    CString label;
    CString description;
};

// What the library dialog is preset with and gives back.
struct PotLibraryChoice {
    CString name; // library name, or the none text
    CString path; // the folder that holds the library folder
    int mode = 0; // intramolecular only: the entry's kind
    double percent1 = 0.0;
    double percent2 = 0.0;
    BOOL flag = FALSE;
};

class PotEntryPageModel {
public:
    // intra: the intramolecular entries, else the intermolecular ones.
    // pairLabels: label three-body entries by their first two types (the
    // wizard's step), otherwise by all three when the table has triples.
    PotEntryPageModel(velt::doc::CZepDoc& doc, bool intra, bool pairLabels = false);

    // Rebuilds the rows from the document.
    void Fill();
    int GetCount() const { return static_cast<int>(m_rows.size()); }
    const PotEntryRow& GetRow(int row) const { return m_rows.at(static_cast<size_t>(row)); }
    bool IsIntra() const { return m_intra; }

    // The details text of a row; -1 (or a bad row) gives the empty form.
    CString FormatDetails(int row) const;
    // The library dialog's preset from a row's entry.
    PotLibraryChoice GetPreset(int row, const CString& none) const;
    // The row's two models combined, when they combine (intermolecular
    // rows of two molecule types).
    PotCombinedOffer GetCombinedOffer(int row) const;
    // Gives every selected row the choice (the none text meaning no
    // potential), then re-checks them. A refused library leaves what the
    // entry holds, and the row shows that. The rows combined from a changed
    // row follow it (every row's texts are renewed); those that no longer
    // combine are named in one message.
    void ApplyChoice(const std::vector<int>& rows, const PotLibraryChoice& choice, const CString& none);
    // The priority rules over the selected rows, then the re-check; FALSE,
    // with nothing done, when the rule set cannot be loaded. Rows left
    // without a library are named in one message, and so are function
    // files of the chosen libraries that cannot be used; on the
    // intramolecular page, so are molecule types left with different 1-4
    // percentages. A row of two molecule types left without a library
    // says why their models do not combine.
    BOOL ApplyRules(const std::vector<int>& rows);
    // Counts each selected row's terms again, shows 1014 or 1015 for an
    // incomplete one and refreshes its coverage.
    void Recheck(const std::vector<int>& rows);
    // Writes "assign.tra" (intramolecular) or "assign.tre" into the Common
    // library root, or the Personal one when that cannot be written. The
    // path written, or empty when neither could be.
    CString WriteTrace() const;

    static constexpr const char* kIntraTrace = "assign.tra";
    static constexpr const char* kInterTrace = "assign.tre";

private:
    CString EntryLibrary(int row) const;
    std::vector<int> CombinedRowNumbers() const;
    // Renews every row's library and coverage, and names the rows that were
    // combined before and have no potential now, but for those chosen so.
    void FollowCombinedRows(const std::vector<int>& combinedBefore, const std::vector<int>& chosen);
    void ReportUnreadable(std::vector<CString> files) const;
    CString Coverage(int row) const;

    velt::doc::CZepDoc& m_doc;
    bool m_intra;
    bool m_pairLabels;
    std::vector<PotEntryRow> m_rows;
};

// Which buttons of the rule list are enabled for n rows and selected row s.
struct PotRuleButtons {
    bool edit, remove, up, down;
    bool operator==(const PotRuleButtons&) const = default;
};
PotRuleButtons GetRuleButtons(int count, int selected);

} // namespace velt::ff

#pragma GCC visibility pop
