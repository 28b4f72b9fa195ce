/*
 * Edits the stages of one schedule: temperature, pressure or cell length, as m_nKind says. The
 * caller sets m_nKind and m_nTotalSteps before DoModal. OnInitDialog turns the document's step
 * counts into end steps in m_rows, the buttons change m_rows and redraw the table from it, and
 * OnOK turns the end steps back into counts. The document is written only in OnOK, so cancelling
 * leaves it as it was.
 */
#include "VeltConditions/CMdCondScheduleDlg.h"
#include "VeltConditions/CMdCondSchedulePropDlg.h"
#include "VeltConditions/ConditionSettings.h"
#include "VeltDocument/CZepDoc.h"
#include "platform/Resources.h"

#include <algorithm>

using namespace velt::doc;

namespace velt::cond {

namespace {

using platform::ui::Ctl;

const bool registeredMdCondScheduleDlg = platform::ui::RegisterDialogTemplate(
    "VeltConditions",
    {CMdCondScheduleDlg::IDD,
     "Schedule",
     false,
     {{{0, Ctl::Static, "Total steps:"}, {CMdCondScheduleDlg::IDC_TOTAL, Ctl::Edit, "", ES_READONLY, {}, 100}},
      {{0, Ctl::Static, "Initial value:"},
       {CMdCondScheduleDlg::IDC_INITIAL, Ctl::Edit, "", 0, {}, 100},
       {CMdCondScheduleDlg::IDC_UNIT, Ctl::Static, ""}},
      {{CMdCondScheduleDlg::IDC_TABLE, Ctl::ListCtrl, "", LVS_SHOWSELALWAYS, {}, 230, 200},
       {0,
        Ctl::Columns,
        "",
        0,
        {{{CMdCondScheduleDlg::IDC_ADD, Ctl::Button, "&Add..."},
          {CMdCondScheduleDlg::IDC_EDIT, Ctl::Button, "&Edit..."},
          {CMdCondScheduleDlg::IDC_DELETE, Ctl::Button, "&Delete"},
          {CMdCondScheduleDlg::IDC_CLEAR, Ctl::Button, "C&lear"},
          {0, Ctl::Stretch}}}}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

constexpr UINT kStrSchedTemperature = 6005, kStrSchedPressure = 6006, kStrSchedCellLength = 6008, kStrEnd = 6009;
constexpr UINT kStrTitle = 10006;
constexpr UINT kMsgDeleteRow = 1560, kMsgDeleteAll = 1561;

} // namespace

CMdCondScheduleDlg::CMdCondScheduleDlg(CZepDoc* doc, CWnd* parent) : CDialog(IDD, parent), m_doc(doc)
{
}

BOOL CMdCondScheduleDlg::OnInitDialog()
{
    double cell[3], angles[3];
    m_doc->GetSystemCell(cell[0], cell[1], cell[2], angles[0], angles[1], angles[2]);
    std::vector<int> steps;
    std::vector<double> values;
    // Reads one stage list through the getter passed as a member pointer, so the same steps serve
    // all three quantities. The buffers are sized from the stored count, with a negative count
    // taken as 0. The getter's result is then clamped to that size, so steps never grows beyond
    // what was offered; values may stay longer, as the loop below goes by steps.
    auto readStages = [&](const StageList& list, int (CZepDoc::*get)(int, int[], double[]) const) {
        steps.assign(static_cast<size_t>(std::max(list.count, 0)), 0);
        values.assign(steps.size(), 0.0);
        const int n = (m_doc->*get)(static_cast<int>(steps.size()), steps.data(), values.data());
        steps.resize(static_cast<size_t>(std::clamp(n, 0, static_cast<int>(steps.size()))));
    };
    if (m_nKind == kTemperature) {
        m_quantity = platform::LoadResourceString(kStrSchedTemperature);
        m_unit = ConditionSettings::TempUnit();
        m_dInitial = m_doc->m_temperature;
        readStages(m_doc->m_tempStages, &CZepDoc::GetTempStages);
    } else if (m_nKind == kPressure) {
        m_quantity = platform::LoadResourceString(kStrSchedPressure);
        m_unit = ConditionSettings::PresUnit();
        m_dInitial = m_doc->m_pressure;
        readStages(m_doc->m_pressStages, &CZepDoc::GetPressStages);
    } else {
        m_quantity = platform::LoadResourceString(kStrSchedCellLength);
        m_unit = "[A]";
        // kCellA maps to index 0 of the cell lengths. A kind that is neither temperature, pressure
        // nor a cell axis shows 0.
        m_dInitial = IsCellKind() ? cell[m_nKind - kCellA] : 0.0;
        // The cell axes share a single stage list in the document; the kind only decides which
        // length is shown as the initial value.
        readStages(m_doc->m_cellStages, &CZepDoc::GetCellStages);
    }
    // The document keeps step counts; the table shows end steps.
    m_rows.clear();
    // A running sum gives the end steps: counts of 100, 200 and 50 become rows ending at 100, 300
    // and 350. OnOK does the reverse.
    int end = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        end += steps[i];
        m_rows.push_back({end, values[i]});
    }

    CDialog::OnInitDialog();
    SetWindowText(FormatResource(kStrTitle, m_quantity));
    SetDlgItemText(IDC_UNIT, m_unit);
    CString total;
    total.Format("%d", m_nTotalSteps);
    SetDlgItemText(IDC_TOTAL, total);
    CString value;
    value.Format("%g", m_dInitial);
    SetDlgItemText(IDC_INITIAL, value);
    // "%g" keeps six significant digits, so 1234.5678 shows as 1234.57. This text is kept so that
    // DoDataExchange can tell an untouched field from one typed over and leave m_dInitial at full
    // precision.
    m_shownInitial = value;
    // A cell length is shown for information only, and OnOK does not write it back.
    if (auto* initial = GetDlgItemAs<CEdit>(IDC_INITIAL))
        initial->SetReadOnly(IsCellKind());
    if (auto* table = GetDlgItemAs<CListCtrl>(IDC_TABLE)) {
        CString head;
        head.Format("%s [step]", platform::LoadResourceString(kStrEnd).GetString());
        table->InsertColumn(0, head, LVCFMT_LEFT, 70);
        table->InsertColumn(1, m_quantity + " " + m_unit, LVCFMT_LEFT, 140);
    }
    FillTable();
    return TRUE;
}

void CMdCondScheduleDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // Written by OnInitDialog in its own format; only read back here, and
    // only when typed over: the short form would cut the value's digits.
    if (dx->m_bSaveAndValidate && GetDlgItemText(IDC_INITIAL) != m_shownInitial)
        DDX_Text(dx, IDC_INITIAL, m_dInitial);
}

// Rebuilds the whole table from m_rows in the same order, so the selected row number can be used
// directly as an index into m_rows by OnEdit and OnDelete. The rounded text is for display; the
// full value stays in m_rows.
void CMdCondScheduleDlg::FillTable()
{
    auto* table = GetDlgItemAs<CListCtrl>(IDC_TABLE);
    if (!table)
        return;
    table->DeleteAllItems();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        CString step, value;
        step.Format("%d", m_rows[i].step);
        value.Format("%g", m_rows[i].value);
        const int at = table->InsertItem(static_cast<int>(i), step);
        table->SetItemText(at, 1, value);
        table->SetItemData(at, static_cast<LPARAM>(i));
    }
}

// Returns the index of the row ending at that step, or -1. OnAdd and OnEdit use it to refuse a
// second row with the same end step, which would make a stage of 0 steps.
int CMdCondScheduleDlg::FindStep(int step) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].step == step)
            return static_cast<int>(i);
    return -1;
}

// Puts the row before the first one with a greater end step, or at the end if there is none: 200
// goes between 100 and 300. OnOK takes differences between neighbours, so it depends on this
// order.
void CMdCondScheduleDlg::InsertSorted(Row row)
{
    auto at = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.step > row.step; });
    m_rows.insert(at, row);
    FillTable();
}

// Asks again after each refused entry until one fits or the user cancels. The row limit is tested
// before the first question, as no entry could be accepted at the limit.
void CMdCondScheduleDlg::OnAdd()
{
    if (static_cast<int>(m_rows.size()) >= kMaxRows) {
        AfxMessageBox(kMsgTooManyRows, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    for (;;) {
        // A refused entry is not offered again: the dialog restarts from
        // the total and 0.
        CMdCondSchedulePropDlg dlg(this);
        dlg.m_nStep = m_nTotalSteps;
        dlg.m_dValue = 0.0;
        dlg.m_strUnit = m_unit;
        dlg.m_strQuantity = m_quantity;
        if (dlg.DoModal() != IDOK)
            return;
        // A stage must end within the run: with 1000 total steps, 1 and 1000 are accepted, 0 and
        // 1001 are not.
        if (dlg.m_nStep < 1 || dlg.m_nStep > m_nTotalSteps) {
            AfxMessageBox(kMsgStepOutside, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        if (FindStep(dlg.m_nStep) >= 0) {
            AfxMessageBox(kMsgStepTaken, MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        InsertSorted({dlg.m_nStep, dlg.m_dValue});
        return;
    }
}

// Changes the selected row, or does nothing without a selection. Unlike in OnAdd, a refused entry
// ends the editing and leaves the row as it was.
void CMdCondScheduleDlg::OnEdit()
{
    auto* table = GetDlgItemAs<CListCtrl>(IDC_TABLE);
    const int sel = table ? table->GetNextItem(-1, LVNI_SELECTED) : -1;
    if (sel < 0 || sel >= static_cast<int>(m_rows.size()))
        return;
    CMdCondSchedulePropDlg dlg(this);
    dlg.m_nStep = m_rows[static_cast<size_t>(sel)].step;
    dlg.m_dValue = m_rows[static_cast<size_t>(sel)].value;
    dlg.m_strUnit = m_unit;
    dlg.m_strQuantity = m_quantity;
    if (dlg.DoModal() != IDOK)
        return;
    Row& row = m_rows[static_cast<size_t>(sel)];
    // This case must come before FindStep, which would find the row being edited and report its
    // own step as taken.
    if (dlg.m_nStep == row.step) {
        row.value = dlg.m_dValue;
        FillTable();
        return;
    }
    if (FindStep(dlg.m_nStep) >= 0) {
        AfxMessageBox(kMsgStepTaken, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (dlg.m_nStep < 1 || dlg.m_nStep > m_nTotalSteps) {
        AfxMessageBox(kMsgStepOutside, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // A changed end step can change the row's place, so the row is taken out and inserted anew.
    // The reference row is no longer valid after the erase, which is why the new row is built from
    // the dialog's members.
    m_rows.erase(m_rows.begin() + sel);
    InsertSorted({dlg.m_nStep, dlg.m_dValue});
}

void CMdCondScheduleDlg::OnDelete()
{
    auto* table = GetDlgItemAs<CListCtrl>(IDC_TABLE);
    const int sel = table ? table->GetNextItem(-1, LVNI_SELECTED) : -1;
    if (sel < 0 || sel >= static_cast<int>(m_rows.size()))
        return;
    if (AfxMessageBox(kMsgDeleteRow, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The stage that follows now starts where the deleted one did. Without the row ending at 300,
    // rows 100 and 350 give counts of 100 and 250.
    m_rows.erase(m_rows.begin() + sel);
    FillTable();
}

void CMdCondScheduleDlg::OnClear()
{
    if (AfxMessageBox(kMsgDeleteAll, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_rows.clear();
    FillTable();
}

void CMdCondScheduleDlg::OnOK()
{
    // A field that cannot be read keeps the dialog open before anything has been written to the
    // document.
    if (!UpdateData(TRUE))
        return;
    std::vector<int> steps;
    std::vector<double> values;
    int previous = 0;
    // Each count is the distance from the previous end step: rows ending at 100, 300 and 350 give
    // 100, 200 and 50. The first is counted from 0.
    for (const Row& r : m_rows) {
        steps.push_back(r.step - previous);
        values.push_back(r.value);
        previous = r.step;
    }
    // An empty table gives n = 0, and the data pointers may then be null.
    const int n = static_cast<int>(steps.size());
    if (m_nKind == kTemperature) {
        m_doc->SetTemperature(m_dInitial);
        m_doc->SetTempStages(n, steps.data(), values.data());
    } else if (m_nKind == kPressure) {
        m_doc->SetPressure(m_dInitial);
        m_doc->SetPressStages(n, steps.data(), values.data());
    } else {
        // Only the stages are stored here, whichever axis was opened; the axis itself is set by
        // the general page when it is applied.
        m_doc->SetCellStages(n, steps.data(), values.data());
    }
    EndDialog(IDOK);
}

BOOL CMdCondScheduleDlg::OnCommand(UINT id, UINT code)
{
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_ADD: OnAdd(); return TRUE;
        case IDC_EDIT: OnEdit(); return TRUE;
        case IDC_DELETE: OnDelete(); return TRUE;
        case IDC_CLEAR: OnClear(); return TRUE;
        default: break;
        }
    }
    return CDialog::OnCommand(id, code);
}

} // namespace velt::cond
