#include "VeltConditions/CSelectRandomDlg.h"
#include "VeltBS/Calc.h"
#include "VeltDB/DbMolCrystal.h"
#include "VeltDB/DbMolecule.h"
#include "VeltGC/GcAtomV.h"
#include "VeltGC/GcMolCrystal.h"

#include <algorithm>
#include <vector>

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;

namespace velt::cond {

namespace {

using platform::ui::Ctl;

const bool registeredSelectRandomDlg = platform::ui::RegisterDialogTemplate(
    "VeltConditions",
    {CSelectRandomDlg::IDD,
     "Random Selection",
     false,
     {{{0, Ctl::Static, "Molecule types:"}},
      {{CSelectRandomDlg::IDC_TYPES, Ctl::List, "", LBS_MULTIPLESEL, {}, 260, 160}},
      {{0, Ctl::Static, "Number to select:"}, {CSelectRandomDlg::IDC_COUNT, Ctl::Edit, "", 0, {}, 80}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "Select"}, {IDCANCEL, Ctl::Button, "Close"}}}});

} // namespace

CSelectRandomDlg::CSelectRandomDlg(std::function<GcMolCrystal*()> system, std::function<void()> redraw, CWnd* parent)
    : CDialog(IDD, parent), m_system(std::move(system)), m_redraw(std::move(redraw))
{
}

BOOL CSelectRandomDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto* list = GetDlgItemAs<CListBox>(IDC_TYPES);
    GcMolCrystal* system = m_system ? m_system() : nullptr;
    if (!list || !system || !system->GetDb())
        return TRUE;
    const DbMolCrystal* crystal = system->GetDb();
    for (int i = 0; i < crystal->GetTypeCount(); ++i)
        if (const CString* type = crystal->GetTypeAt(i))
            list->AddString(*type);
    for (int i = 0; i < list->GetCount(); ++i)
        list->SetSel(i, TRUE);
    return TRUE;
}

void CSelectRandomDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_COUNT, m_nCount);
}

void CSelectRandomDlg::OnOK()
{
    auto* list = GetDlgItemAs<CListBox>(IDC_TYPES);
    GcMolCrystal* system = m_system ? m_system() : nullptr;
    if (!UpdateData(TRUE) || m_nCount <= 0 || !list || list->GetCount() == 0 || !system)
        return;
    const bool all = list->GetSelCount() == list->GetCount();
    std::vector<CString> names;
    if (!all)
        for (int i = 0; i < list->GetCount(); ++i)
            if (list->GetSel(i) > 0) {
                CString s;
                list->GetText(i, s);
                names.push_back(s);
            }
    // Candidates: whole molecules with bonds, single atoms of the others;
    // what is selected already never counts.
    std::vector<GcPick*> candidates;
    for (GcMolecule* mol : system->GetMolList()) {
        DbMolecule* db = mol->GetDb();
        if (!db)
            continue;
        if (!all && std::find(names.begin(), names.end(), db->GetName()) == names.end())
            continue;
        if (db->GetBondCount() > 0) {
            if (!mol->IsSpotEnabled())
                candidates.push_back(mol);
        } else {
            for (GcAtomV* atom : mol->GetAtomList())
                if (!atom->IsSpotEnabled())
                    candidates.push_back(atom);
        }
    }
    const int n = static_cast<int>(candidates.size());
    m_lastSelected = 0;
    if (n > m_nCount) {
        std::vector<int> picks(static_cast<size_t>(m_nCount));
        if (Calc::GetRandomArray(n, m_nCount, picks.data()))
            for (int i : picks) {
                candidates[static_cast<size_t>(i)]->EnableSpot(TRUE);
                ++m_lastSelected;
            }
    } else {
        for (GcPick* c : candidates) {
            c->EnableSpot(TRUE);
            ++m_lastSelected;
        }
    }
    if (m_redraw)
        m_redraw();
}

} // namespace velt::cond
