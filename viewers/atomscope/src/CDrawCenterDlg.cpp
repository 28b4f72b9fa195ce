#include "atomscope/CDrawCenterDlg.h"

#include "atomscope/CAtomscopeDoc.h"
#include "atomscope/CAtomscopeView.h"
#include "atomscope/KindColourList.h"
#include "VeltGC/KesGcSim.h"

using platform::ui::Ctl;

namespace velt::atomscope {

namespace {

constexpr UINT kCloseId = 8;

const bool registeredCentre = platform::ui::RegisterDialogTemplate(
    "AtomscopeUi",
    {CDrawCenterDlg::IDD,
     "Molecule Centres",
     false,
     {{{0, Ctl::Static, "Molecule kinds (right-click for a colour):"}},
      {{KindColourList::IDC_LIST, Ctl::ListCtrl, "", LVS_SINGLESEL, {}, 240, 160}},
      {{0, Ctl::Stretch}, {CDrawCenterDlg::IDC_DRAW, Ctl::DefButton, "Draw"}, {kCloseId, Ctl::Button, "Close"}}}});

} // namespace

CDrawCenterDlg::CDrawCenterDlg(CAtomscopeView* view) : CDialog(IDD, view), m_view(view)
{
}

BOOL CDrawCenterDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    KindColourList::Attach(*this);
    return TRUE;
}

BOOL CDrawCenterDlg::OnCommand(UINT id, UINT code)
{
    if (id >= KindColourList::ID_COLOUR_FIRST && id <= KindColourList::ID_COLOUR_LAST) {
        KindColourList::SetColour(*this, int(id - KindColourList::ID_COLOUR_FIRST));
        return TRUE;
    }
    switch (id) {
    case IDC_DRAW:
        m_view->Init();
        m_view->m_showCenters = 1;
        m_view->ReloadStep(TRUE);
        m_view->Draw();
        return TRUE;
    case kCloseId: ShowWindow(SW_HIDE); return TRUE;
    default: return CDialog::OnCommand(id, code);
    }
}

void CDrawCenterDlg::Refill()
{
    if (!GetWidget())
        Create(IDD, m_view);
    KindColourList::Fill(*this, m_view->GetDocument()->GetSim().kindName);
}

void CDrawCenterDlg::Apply()
{
    velt::gc::KesGcSim& frame = *m_view->GetSnapshot();
    for (int i = 0; i < KindColourList::Count(*this); ++i) {
        const bool checked = KindColourList::IsChecked(*this, i);
        frame.EnableCenter(i, checked ? 1 : 0);
        if (checked)
            frame.SetCenterColor(i, KindColourList::PaletteColour(KindColourList::ColourIndex(*this, i)));
    }
}

} // namespace velt::atomscope
