#include "VeltWD/SearchAtomDlg.h"

#include "VeltDB/DbMolCrystal.h"
#include "VeltGC/GcAtomV.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/GcMolecule.h"
#include "VeltWD/MeasureDlg.h"
#include "VeltWD/McrView.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace velt::gc;

namespace velt::wd {

namespace {

using platform::ui::Ctl;

const bool registeredSearchAtomDlg =
    platform::ui::RegisterDialogTemplate("VeltWD",
                                         {CSearchAtomDlg::IDD,
                                          "Search Atoms",
                                          false,
                                          {{{0, Ctl::Static, "Atom numbers (for example 1,3,5-8)"}},
                                           {{CSearchAtomDlg::IDC_LIST, Ctl::Edit, "", 0, {}, 260}},
                                           {{0, Ctl::Stretch},
                                            {CSearchAtomDlg::IDC_APPLY, Ctl::DefButton, "Apply"},
                                            {CSearchAtomDlg::IDC_CLOSE, Ctl::Button, "Close"}}}});

int Clamp(int v, int count)
{
    return std::clamp(v, 1, count);
}

} // namespace

CSearchAtomDlg::CSearchAtomDlg(CMcrView* view, CWnd* parent) : CDialog(IDD, parent), m_view(view)
{
}

GcAtomV* CSearchAtomDlg::FindGcAtomV(GcMolCrystal* crystal, int number)
{
    return CMeasureDlg::FindGcAtomV(crystal, number);
}

GcAtomV* CSearchAtomDlg::FindGcAtomV(GcMolCrystal* crystal, CEdit* edit)
{
    return CMeasureDlg::FindGcAtomV(crystal, edit);
}

BOOL CSearchAtomDlg::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_APPLY: OnApply(); return TRUE;
    case IDC_CLOSE: Hide(); return TRUE;
    default: return CDialog::OnCommand(id, code);
    }
}

void CSearchAtomDlg::Show()
{
    if (!GetWidget())
        Create(IDD, nullptr);
    if (GetWidget())
        ShowWindow(SW_SHOW);
    if (GcMolCrystal* crystal = m_view->GetGcMcr())
        if (crystal->IsOneOfSpotsEnabled()) {
            crystal->EnableSpot(0);
            m_view->Redraw();
        }
    m_shown = 1;
}

void CSearchAtomDlg::Hide()
{
    m_shown = 0;
    if (GetWidget())
        ShowWindow(SW_HIDE);
}

void CSearchAtomDlg::Update()
{
    if (!GetWidget())
        Create(IDD, nullptr);
    if (GetWidget())
        SetDlgItemText(IDC_LIST, "");
}

int CSearchAtomDlg::GetPageFlag(const char* list, int count, char* flags)
{
    if (!list || count <= 0 || !flags || !*list)
        return 0;
    std::memset(flags, 0, static_cast<size_t>(count));
    const std::string text = std::string(list) + ",";
    size_t start = 0;
    for (size_t comma = text.find(','); comma != std::string::npos; start = comma + 1, comma = text.find(',', start)) {
        const std::string piece = text.substr(start, comma - start);
        if (piece.empty())
            continue;
        const size_t dash = piece.find('-');
        if (dash == std::string::npos) {
            const int v = std::atoi(piece.c_str());
            if (v >= 1 && v <= count)
                flags[v - 1] = '1';
            continue;
        }
        const std::string first = piece.substr(0, dash);
        const std::string last = piece.substr(dash + 1);
        const int a = first.empty() ? 1 : Clamp(std::atoi(first.c_str()), count);
        const int b = last.empty() ? count : Clamp(std::atoi(last.c_str()), count);
        for (int i = std::min(a, b); i <= std::max(a, b); ++i)
            flags[i - 1] = '1';
    }
    return 1;
}

void CSearchAtomDlg::OnApply()
{
    GcMolCrystal* crystal = m_view->GetGcMcr();
    if (!crystal || !crystal->GetDb())
        return;
    const int n = crystal->GetDb()->GetAtomCount();
    if (n <= 0)
        return;
    std::string flags(static_cast<size_t>(n), '\0');
    const CString list = GetWidget() ? GetDlgItemText(IDC_LIST) : CString();
    if (GetPageFlag(list.GetString(), n, flags.data())) {
        int counter = 1;
        crystal->NumberSubComp(counter);
        for (GcMolecule* mol : crystal->GetMolList()) {
            int selected = 0;
            for (GcAtomV* atom : mol->GetAtomList()) {
                const int number = atom->GetNumber();
                const int on = number >= 1 && number <= n && flags[static_cast<size_t>(number - 1)] == '1';
                atom->EnableSpot(on);
                selected += on;
            }
            // A molecule counts as picked only when every atom of it is.
            if (mol->IsSpotEnabled() && selected != static_cast<int>(mol->GetAtomList().size()))
                mol->GcPick::EnableSpot(0);
        }
    }
    m_view->Redraw();
}

} // namespace velt::wd
