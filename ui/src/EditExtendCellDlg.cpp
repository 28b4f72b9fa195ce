/*
 * Lets the user lengthen or shorten the cell along a, b and c and choose what happens to the atoms
 * on the way. Each axis has a check box that enables its increment and its atom choice. OK reads
 * the controls, tests the resulting edges and hands all three axes to the view in one call within
 * one undo group.
 */
#include "VeltWD/EditExtendCellDlg.h"
#include "Messages.h"
#include "VeltWD/SystemView.h"
#include "VeltDB/DbMolCrystal.h"
#include "platform/NumericLocale.h"

using namespace velt::db;

namespace velt::wd {

namespace {

using platform::ui::Ctl;

enum : UINT { IDS_EDGE_TOO_SHORT = 40108 };

const bool registeredEditExtendCellDlg = [] {
    std::vector<std::vector<platform::ui::DlgItem>> rows = {
        {{0, Ctl::Static, ""}, {0, Ctl::Static, "Increment (Å)"}, {0, Ctl::Static, "Atoms"}}};
    const char* axes[3] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i)
        rows.push_back({{CEditExtendCellDlg::kCheckIds[i], Ctl::Check, axes[i]},
                        {CEditExtendCellDlg::kEditIds[i], Ctl::Edit, "", 0, {}, 90},
                        {CEditExtendCellDlg::kDirectionIds[i], Ctl::DropList, "", 0, {}, 200}});
    rows.push_back({{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}});
    return platform::ui::RegisterDialogTemplate("VeltWD", {CEditExtendCellDlg::IDD, "Extend Cell", false, rows});
}();

} // namespace

CEditExtendCellDlg::CEditExtendCellDlg(SystemView* view, CWnd* parent) : CDialog(IDD, parent), m_view(view)
{
}

void CEditExtendCellDlg::EnableAxis(int axis, int on)
{
    GetDlgItem(kEditIds[axis])->EnableWindow(on != 0);
    GetDlgItem(kDirectionIds[axis])->EnableWindow(on != 0);
}

BOOL CEditExtendCellDlg::OnInitDialog()
{
    // The lists are filled before the base class runs, because its first data exchange selects
    // entries by index and an empty list has none to select. The order of the strings fixes the
    // index that ExtendCell receives.
    for (UINT id : kDirectionIds) {
        auto* list = GetDlgItemAs<CComboBox>(id);
        list->ResetContent();
        list->AddString("Keep their positions");
        list->AddString("Move by the increment");
        list->AddString("Move by half of it");
    }
    CDialog::OnInitDialog();
    // The exchange has set the check boxes by now; this brings the other controls of each row into
    // line with them.
    for (int i = 0; i < 3; ++i)
        EnableAxis(i, m_on[i]);
    return TRUE;
}

void CEditExtendCellDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    for (int i = 0; i < 3; ++i) {
        DDX_Check(dx, kCheckIds[i], m_on[i]);
        DDX_Text(dx, kEditIds[i], m_increment[i]);
        DDX_CBIndex(dx, kDirectionIds[i], m_direction[i]);
    }
}

BOOL CEditExtendCellDlg::OnCommand(UINT id, UINT code)
{
    for (int i = 0; i < 3; ++i)
        if (id == kCheckIds[i] && code == BN_CLICKED) {
            EnableAxis(i, IsDlgButtonChecked(id));
            return TRUE;
        }
    return CDialog::OnCommand(id, code);
}

void CEditExtendCellDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    double d[3];
    for (int i = 0; i < 3; ++i) {
        // An axis that is switched off counts as 0, whatever its edit still holds.
        d[i] = m_on[i] ? m_increment[i] : 0.0;
        // A list without a selection gives a negative index, which becomes the first choice,
        // keeping the positions.
        if (m_direction[i] < 0)
            m_direction[i] = 0;
    }
    // A decrease that leaves an edge at 0 or below gives no cell.
    if (DbMolCrystal* system = m_view ? m_view->GetSystem() : nullptr) {
        // With an edge of 10, an increment of -10 leaves 0 and is refused, while -9.5 leaves 0.5
        // and passes. The dialog then stays open with the focus on the offending increment.
        const double edge[3] = {system->a, system->b, system->c};
        const char* names[3] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i)
            if (edge[i] + d[i] <= 0.0) {
                VwdMessage(IDS_EDGE_TOO_SHORT, {names[i]});
                GetDlgItem(kEditIds[i])->SetFocus();
                return;
            }
    }
    if (m_view) {
        m_view->BeginUndoGroup();
        m_view->ExtendCell(m_direction[0], d[0], m_direction[1], d[1], m_direction[2], d[2]);
    }
    // UpdateData has already read the controls above, so the dialog is closed directly.
    EndDialog(IDOK);
}

} // namespace velt::wd
