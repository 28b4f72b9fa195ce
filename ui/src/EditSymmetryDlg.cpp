/*
 * Lets the user choose how often the cell is repeated along a, b and c and shows the repeated
 * structure as a preview. A spin click or leaving an edit leads to UpdateView, which reads the
 * counts, checks the size, builds the structure and then shows it with its new edges. The preview
 * is built from the view's system into a structure of the dialog's own. OK stores the counts in
 * members.
 */
#include "VeltWD/EditSymmetryDlg.h"
#include "Messages.h"
#include "VeltWD/ChkEdit.h"
#include "VeltWD/SystemView.h"
#include "VeltWD/UpDownCtrl.h"
#include "platform/NumericLocale.h"

#include <QWidget>

#include <algorithm>

using namespace velt::db;

namespace velt::wd {

namespace {

using platform::ui::Ctl;

const bool registeredEditSymmetryDlg = [] {
    std::vector<std::vector<platform::ui::DlgItem>> rows = {{{0, Ctl::Static, ""},
                                                             {0, Ctl::Static, "Count"},
                                                             {0, Ctl::Static, ""},
                                                             {0, Ctl::Static, "Cell (Å)"},
                                                             {0, Ctl::Static, "Repeated (Å)"}}};
    const char* axes[3] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i)
        rows.push_back({{0, Ctl::Static, axes[i]},
                        {CEditSymmetryDlg::kEditIds[i], Ctl::Edit, "", 0, {}, 70},
                        {CEditSymmetryDlg::kUpDownIds[i], Ctl::Custom, CUpDownCtrl::kKind},
                        {CEditSymmetryDlg::kSourceIds[i], Ctl::Static, "", 0, {}, 110},
                        {CEditSymmetryDlg::kRepeatedIds[i], Ctl::Static, "", 0, {}, 110}});
    rows.push_back({{CEditSymmetryDlg::IDC_PLACE, Ctl::Static, "Preview:", 0, {}, 300}});
    rows.push_back({{CEditSymmetryDlg::IDC_PREVIEW_AREA, Ctl::Static, "", 0, {}, 300, 300}});
    rows.push_back({{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}});
    return platform::ui::RegisterDialogTemplate("VeltWD", {CEditSymmetryDlg::IDD, "Repeat Cell", false, rows});
}();

// Sums in 64 bits, so that multiplying the result by the three counts in UpdateView is also done
// in 64 bits.
long long AtomCount(const DbMolCrystal& crystal)
{
    long long n = 0;
    for (int m = 0; m < crystal.GetMolCount(); ++m)
        n += crystal.GetMolAt(m)->GetAtomCount();
    return n;
}

} // namespace

long long CEditSymmetryDlg::m_atomLimit = 1000000;

CEditSymmetryDlg::CEditSymmetryDlg(SystemView* view, CWnd* parent) : CDialog(IDD, parent), m_view(view)
{
    SetTemplateModule("VeltWD");
}

CEditSymmetryDlg::~CEditSymmetryDlg() = default;

BOOL CEditSymmetryDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (int i = 0; i < 3; ++i) {
        auto* spin = GetDlgItemAs<CUpDownCtrl>(kUpDownIds[i]);
        // The edit becomes the buddy of the spin control, which then shows its position there.
        // Setting the position to 1 thus also fills the edit with a valid count.
        spin->SetBuddy(GetDlgItemAs<CEdit>(kEditIds[i]));
        spin->SetRange(1, 32767);
        spin->SetPos(1);
    }
    m_source = m_view ? m_view->GetSystem() : nullptr;
    if (m_source) {
        const double edge[3] = {m_source->a, m_source->b, m_source->c};
        for (int i = 0; i < 3; ++i)
            SetDlgItemText(kSourceIds[i], platform::FormatC("(%f)", edge[i]).c_str());
    }
    if (m_view) {
        // The preview lives in the square under its label, so that it moves
        // with it however the layout places the controls.
        GetWidget()->adjustSize();
        CWnd* area = GetDlgItem(IDC_PREVIEW_AREA);
        CRect rc;
        area->GetClientRect(&rc);
        // The smaller side is used so that the square preview fits inside the area.
        m_window = m_view->CreatePreview(area, 0, 0, std::min(rc.Width(), rc.Height()));
    }
    // All counts are 1 here, so the first preview is the cell as it stands.
    UpdateView();
    return TRUE;
}

void CEditSymmetryDlg::OnDestroy()
{
    // The preview window goes before the base class tears the dialog down, as it was created
    // inside one of the dialog's controls.
    m_window.reset();
    CDialog::OnDestroy();
}

// Stops at the first count that is not positive. The array is then partly filled and must not be
// used.
bool CEditSymmetryDlg::ReadCounts(int n[3])
{
    for (int i = 0; i < 3; ++i) {
        CChkEdit check(GetDlgItemAs<CEdit>(kEditIds[i]));
        if (!(check > 0))
            return false;
        n[i] = check.Int();
    }
    return true;
}

void CEditSymmetryDlg::UpdateView()
{
    // A message box takes the focus from the edit, which asks for another
    // update.
    if (m_updating)
        return;
    m_updating = true;
    // Clears the flag on each way out, early returns included; a flag left set would block later
    // updates.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done {m_updating};
    int n[3];
    if (!m_source || !ReadCounts(n))
        return;
    // Every count may reach 32767: the product of three is no size to build.
    long long atoms = AtomCount(*m_source) * n[0] * n[1] * n[2];
    // With 100 atoms, 20 by 20 by 20 gives 800000 and passes a limit of 1000000, while 22 by 22 by
    // 22 gives 1064800 and is refused. The check comes before the build, so the last preview
    // stays.
    if (atoms > m_atomLimit) {
        VwdMessage(IDS_TOO_MANY_ATOMS, {std::to_string(atoms), std::to_string(m_atomLimit)});
        return;
    }
    // If the structure cannot be built, the preview window and the shown edges are left alone.
    if (!m_preview.CreateStructure(m_source, n[0], n[1], n[2]))
        return;
    if (m_window)
        m_window->Show(&m_preview);
    const double edge[3] = {m_preview.a, m_preview.b, m_preview.c};
    for (int i = 0; i < 3; ++i)
        SetDlgItemText(kRepeatedIds[i], platform::FormatC("%f", edge[i]).c_str());
}

void CEditSymmetryDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // The spin controls fill the edits, so the exchange has nothing to do towards the controls.
    if (!dx->m_bSaveAndValidate)
        return;
    DDX_Text(dx, kEditIds[0], m_na);
    DDX_Text(dx, kEditIds[1], m_nb);
    DDX_Text(dx, kEditIds[2], m_nc);
}

BOOL CEditSymmetryDlg::OnCommand(UINT id, UINT code)
{
    for (int i = 0; i < 3; ++i)
        if ((id == kUpDownIds[i] && code == BN_CLICKED) || (id == kEditIds[i] && code == EN_KILLFOCUS)) {
            UpdateView();
            return TRUE;
        }
    return CDialog::OnCommand(id, code);
}

void CEditSymmetryDlg::OnOK()
{
    int n[3];
    // A count that is not positive keeps the dialog open; the base class then runs the exchange
    // that stores the counts.
    if (!ReadCounts(n))
        return;
    CDialog::OnOK();
}

} // namespace velt::wd
