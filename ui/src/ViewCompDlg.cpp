/*
 * Lists the components of a system, one line per bonded molecule or unbonded atom, and keeps the
 * list's selection and the view's enabled spots in step. Walk fixes the order of the lines, and
 * Update uses it in both directions: a refill copies the view's state into the list, otherwise the
 * list's selection goes to the view. OnCommand turns clicks into such updates or into view
 * commands, and RunCommand refills the list after a command that succeeds. m_updating holds back
 * selection messages that the dialog itself causes.
 */
#include "VeltWD/ViewCompDlg.h"
#include "VeltWD/SelEachCompDlg.h"
#include "VeltWD/SystemView.h"
#include "VeltDB/DbMolCrystal.h"
#include "platform/NumericLocale.h"

using namespace velt::base;
using namespace velt::db;

namespace velt::wd {

namespace {

using platform::ui::Ctl;

const bool registeredViewCompDlg =
    platform::ui::RegisterDialogTemplate("VeltWD",
                                         {CViewCompDlg::IDD,
                                          "Components",
                                          false,
                                          {{{CViewCompDlg::IDC_LIST, Ctl::List, "", LBS_MULTIPLESEL, {}, 360, 220}},
                                           {{CViewCompDlg::IDC_ALL, Ctl::Button, "&All"},
                                            {CViewCompDlg::IDC_NONE, Ctl::Button, "&None"},
                                            {CViewCompDlg::IDC_EACH, Ctl::Button, "Each &kind..."},
                                            {0, Ctl::Stretch}},
                                           {{CViewCompDlg::IDC_PROPERTY, Ctl::Button, "&Properties..."},
                                            {CViewCompDlg::IDC_DELETE, Ctl::Button, "&Delete"},
                                            {CViewCompDlg::IDC_REPLACE, Ctl::Button, "&Replace..."},
                                            {0, Ctl::Stretch},
                                            {IDCANCEL, Ctl::Button, "Close"}}}});

// Undoes a flag on every way out.
struct Guard {
    // The flag ends as false rather than at its former value, so guards on the same flag must not
    // be nested.
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
    bool& flag;
};

} // namespace

CViewCompDlg::CViewCompDlg(SystemView* view, CWnd* parent) : CDialog(IDD, parent), m_view(view)
{
    SetTemplateModule("VeltWD");
}

// Line i of the list stands for entry i. A molecule with bonds gives {m, -1}; one without gives an
// entry per atom. A bonded molecule followed by an unbonded one of two atoms yields {0, -1}, {1,
// 0}, {1, 1}. The result is empty when there is no view or system.
std::vector<std::pair<int, int>> CViewCompDlg::Walk() const
{
    std::vector<std::pair<int, int>> walk;
    DbMolCrystal* system = m_view ? m_view->GetSystem() : nullptr;
    if (!system)
        return walk;
    for (int m = 0; m < system->GetMolCount(); ++m) {
        DbMolecule* mol = system->GetMolAt(m);
        if (mol->GetBondCount() > 0)
            walk.push_back({m, -1});
        else
            for (int a = 0; a < mol->GetAtomCount(); ++a)
                walk.push_back({m, a});
    }
    return walk;
}

void CViewCompDlg::EnableCommands(bool any, bool replace)
{
    GetDlgItem(IDC_DELETE)->EnableWindow(any);
    GetDlgItem(IDC_PROPERTY)->EnableWindow(any);
    GetDlgItem(IDC_REPLACE)->EnableWindow(any && replace);
}

// With refill set, the other two arguments are ignored. Without it, a null kindName passes the
// list's selection on as it is. The view is not redrawn here; that is left to the caller.
void CViewCompDlg::Update(int refill, int onlySelected, const char* kindName)
{
    Guard guard(m_updating);
    auto* list = GetDlgItemAs<CListBox>(IDC_LIST);
    DbMolCrystal* system = m_view ? m_view->GetSystem() : nullptr;
    const auto walk = Walk();
    if (refill) {
        list->ResetContent();
        for (size_t i = 0; i < walk.size(); ++i) {
            auto [m, a] = walk[i];
            DbMolecule* mol = system->GetMolAt(m);
            CString name;
            Vertex3D p;
            if (a < 0) {
                name = mol->GetName();
                p = mol->GetCenterOfMass();
            } else {
                name = mol->GetAtomAt(a)->GetName();
                p = mol->GetAtomAt(a)->position;
            }
            int line = list->AddString(
                platform::FormatC("%d. %s (%f, %f, %f)", int(i) + 1, name.GetString(), p.x, p.y, p.z).c_str());
            list->SetSel(line, m_view->IsSpotEnabled(m, a));
        }
    } else {
        for (size_t i = 0; i < walk.size(); ++i) {
            auto [m, a] = walk[i];
            int line = static_cast<int>(i);
            bool selected = list->GetSel(line) > 0;
            if (kindName) {
                // The molecule's name is compared, also for lines that stand for single atoms.
                // With lines A, A, B of which the first and third are selected, kind A keeps just
                // the first when onlySelected is set and otherwise selects both A lines; B is
                // deselected either way.
                bool match = system->GetMolAt(m)->GetName() == kindName;
                selected = match && (!onlySelected || selected);
                list->SetSel(line, selected);
            }
            m_view->EnableSpot(m, a, selected ? 1 : 0);
        }
    }
    EnableCommands(list->GetSelCount() > 0, m_bReplace != 0);
}

BOOL CViewCompDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_bChanged = 0;
    Update(1, 0, nullptr);
    return TRUE;
}

// A command that returns 0 counts as no change, so the list and m_bChanged stay as they are.
// Otherwise components may have come or gone and the line numbers shifted, so the list is rebuilt
// from the view.
void CViewCompDlg::RunCommand(int (SystemView::*command)())
{
    if (!m_view || !(m_view->*command)())
        return;
    Update(1, 0, nullptr);
    m_bChanged = 1;
}

BOOL CViewCompDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_LIST) {
        // Selection messages set off by SetSel during an update are passed over; otherwise a
        // half-filled list would be written back to the view.
        if (code == LBN_SELCHANGE && !m_updating) {
            Update(0, 0, nullptr);
            if (m_view)
                m_view->Redraw();
        } else if (code == LBN_DBLCLK) {
            RunCommand(&SystemView::ViewProperty);
        }
        return TRUE;
    }
    if (code != BN_CLICKED || !m_view)
        return CDialog::OnCommand(id, code);
    switch (id) {
    case IDC_ALL:
    case IDC_NONE: {
        Guard guard(m_updating);
        bool on = id == IDC_ALL;
        auto* list = GetDlgItemAs<CListBox>(IDC_LIST);
        for (int i = 0; i < list->GetCount(); ++i)
            list->SetSel(i, on);
        m_view->EnableAllSpots(on);
        m_view->Redraw();
        GetDlgItem(IDC_REPLACE)->EnableWindow(on);
        GetDlgItem(IDC_DELETE)->EnableWindow(on);
        GetDlgItem(IDC_PROPERTY)->EnableWindow(on);
        return TRUE;
    }
    case IDC_EACH: {
        CSelEachCompDlg each(m_view, this);
        if (each.DoModal() == IDOK) {
            // The chosen kind is applied to the lines; m_bFlag narrows the current selection
            // instead of starting a new one.
            Update(0, each.m_bFlag, each.m_strKind);
            m_view->Redraw();
        }
        return TRUE;
    }
    case IDC_REPLACE: RunCommand(&SystemView::InsertAtomMol); return TRUE;
    case IDC_DELETE: RunCommand(&SystemView::EditDelete); return TRUE;
    case IDC_PROPERTY: RunCommand(&SystemView::ViewProperty); return TRUE;
    default: return CDialog::OnCommand(id, code);
    }
}

} // namespace velt::wd
