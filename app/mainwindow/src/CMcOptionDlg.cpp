#include "CMcOptionDlg.h"

#include "platform/ui/DataValidation.h"

#include <algorithm>
#include <filesystem>
#include <vector>

namespace velt::mainwin {

namespace {

using platform::ui::Ctl;

const bool registeredMcOptionDlg = platform::ui::RegisterDialogTemplate(
    "VeltMainWindow",
    {CMcOptionDlg::IDD,
     "Monte Carlo Options",
     false,
     {{{0, Ctl::Static, "Potential set:"}},
      {{CMcOptionDlg::IDC_SETS, Ctl::List, "", 0, {}, 240, 120}},
      {{CMcOptionDlg::IDC_TRANSLATION, Ctl::Check, "Move molecules (translation)"}},
      {{CMcOptionDlg::IDC_ROTATION, Ctl::Check, "Turn molecules (rotation)"}},
      {{CMcOptionDlg::IDC_TWIST_14, Ctl::Check, "Twist about rotatable bonds and count 1-4 pairs"}},
      {{CMcOptionDlg::IDC_SCALING_LABEL, Ctl::Static, "1-4 pairs weighted by:"},
       {CMcOptionDlg::IDC_SCALING, Ctl::Edit, "", 0, {}, 80},
       {CMcOptionDlg::IDC_SCALING_UNIT, Ctl::Static, "%"}},
      {{0, Ctl::Static, "Cut-off (\xC3\x85):"}, {CMcOptionDlg::IDC_CUTOFF, Ctl::Edit, "", 0, {}, 80}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

} // namespace

CMcOptionDlg::CMcOptionDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

BOOL CMcOptionDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* list = GetDlgItemAs<CListBox>(IDC_SETS)) {
        list->ResetContent();
        // Every entry of the folder by its title, sorted.
        std::vector<std::string> titles;
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(m_libraryFolder.str(), ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            titles.push_back(it->path().stem().string());
        std::sort(titles.begin(), titles.end());
        for (const auto& t : titles)
            list->AddString(t.c_str());
        list->SetCurSel(list->FindStringExact(-1, m_potentialName));
    }
    EnableScaling();
    return TRUE;
}

void CMcOptionDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_TRANSLATION, m_translation);
    DDX_Check(dx, IDC_ROTATION, m_rotation);
    DDX_Check(dx, IDC_TWIST_14, m_twist14);
    DDX_Text(dx, IDC_SCALING, m_scalingPercent);
    DDV_MinMaxDouble(dx, IDC_SCALING, m_scalingPercent, 0.0, 100.0);
    DDX_Text(dx, IDC_CUTOFF, m_cutoff);
    if (dx->m_bSaveAndValidate && !dx->failed)
        if (auto* list = GetDlgItemAs<CListBox>(IDC_SETS); list && list->GetCurSel() >= 0)
            list->GetText(list->GetCurSel(), m_potentialName);
}

BOOL CMcOptionDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_TWIST_14 && code == BN_CLICKED) {
        EnableScaling();
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

void CMcOptionDlg::EnableScaling()
{
    const BOOL on = IsDlgButtonChecked(IDC_TWIST_14) ? TRUE : FALSE;
    for (UINT id : {IDC_SCALING, IDC_SCALING_LABEL, IDC_SCALING_UNIT})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
}

} // namespace velt::mainwin
