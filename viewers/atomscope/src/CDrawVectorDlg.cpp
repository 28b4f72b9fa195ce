#include "atomscope/CDrawVectorDlg.h"

#include "atomscope/CAtomscopeDoc.h"
#include "atomscope/CAtomscopeView.h"
#include "atomscope/GroupAtoms.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/TblAtom.h"
#include "VeltGC/KesGcSim.h"
#include "VeltGC/SimGcAtomV.h"

#include <algorithm>
#include <cstdlib>

using platform::ui::Ctl;
using velt::base::Color4V;

namespace velt::atomscope {

namespace {

constexpr UINT kCloseVectorId = ColourScaleDlg::kCloseId;

const bool registeredVector = platform::ui::RegisterDialogTemplate(
    "AtomscopeUi",
    {CDrawVectorDlg::IDD,
     "Velocity Arrows",
     false,
     {{{0, Ctl::Static, "Kinds with arrows:"}},
      {{CDrawVectorDlg::IDC_LIST, Ctl::List, "", LBS_MULTIPLESEL, {}, 200, 160}},
      {{CDrawVectorDlg::IDC_COLOURING, Ctl::Button, "Colours..."}},
      {{0, Ctl::Stretch}, {CDrawVectorDlg::IDC_DRAW, Ctl::DefButton, "Draw"}, {kCloseVectorId, Ctl::Button, "Close"}}}});

const bool registeredVectorColouring = platform::ui::RegisterDialogTemplate(
    "AtomscopeUi",
    {CDVColoringDlg::IDD,
     "Arrow Colours",
     false,
     {{{CDVColoringDlg::IDC_PLAIN, Ctl::Radio, "Drawing colour", WS_GROUP}},
      {{CDVColoringDlg::IDC_ELEMENT, Ctl::Radio, "Element colours"}},
      {{CDVColoringDlg::IDC_SPEED, Ctl::Radio, "Speed"}},
      {{CDVColoringDlg::IDC_STEP_RANGE, Ctl::Radio, "Range of the step", WS_GROUP},
       {CDVColoringDlg::IDC_USER_RANGE, Ctl::Radio, "Range as typed"}},
      {{0, Ctl::Static, "Upper:"}, {CDVColoringDlg::IDC_UPPER, Ctl::Edit, ""}},
      {{0, Ctl::Static, "Lower:"}, {CDVColoringDlg::IDC_LOWER, Ctl::Edit, ""}},
      {{0, Ctl::Static, "Divisions (1 to 40):"}, {CDVColoringDlg::IDC_DIVISIONS, Ctl::Edit, ""}},
      {{0, Ctl::Stretch}, {kCloseVectorId, Ctl::Button, "Close"}}}});

} // namespace

BOOL CDVColoringDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    EnableValueControls(m_mode == Speed);
    return TRUE;
}

CDrawVectorDlg::CDrawVectorDlg(CAtomscopeView* view)
    : CDialog(IDD, view), m_view(view), m_coloring(std::make_unique<CDVColoringDlg>(view))
{
}

CDrawVectorDlg::~CDrawVectorDlg() = default;

BOOL CDrawVectorDlg::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_DRAW:
        m_view->Init();
        m_view->m_showVectors = 1;
        m_view->ReloadStep(TRUE);
        m_view->Draw();
        return TRUE;
    case IDC_COLOURING:
        if (!m_coloring->GetWidget()) {
            m_coloring->Create(CDVColoringDlg::IDD, m_view);
            m_coloring->UpdateData(FALSE);
        }
        m_coloring->ShowWindow(SW_SHOW);
        return TRUE;
    case kCloseVectorId: ShowWindow(SW_HIDE); return TRUE;
    default: return CDialog::OnCommand(id, code);
    }
}

void CDrawVectorDlg::Refill()
{
    if (!GetWidget())
        Create(IDD, m_view);
    if (auto* list = GetDlgItemAs<CListBox>(IDC_LIST)) {
        list->ResetContent();
        const auto& sim = m_view->GetDocument()->GetSim();
        for (int g = 0; g < sim.groupCount && std::size_t(g) < sim.groupName.size(); ++g) {
            list->AddString(sim.groupName[std::size_t(g)]);
            list->SetSel(g, TRUE);
        }
    }
    if (!m_coloring->GetWidget()) {
        m_coloring->Create(CDVColoringDlg::IDD, m_view);
        m_coloring->UpdateData(FALSE);
    }
}

void CDrawVectorDlg::Apply()
{
    if (m_coloring->GetWidget())
        m_coloring->UpdateData(TRUE);
    m_coloring->ReadRange();
    if (m_coloring->m_mode == CDVColoringDlg::Speed) {
        velt::gc::GcColorBar* bar = m_view->GetSecondBar();
        bar->setTitle("Velocity");
        const auto& sim = m_view->GetDocument()->GetSim();
        const double lower = m_coloring->m_rangeMode == 1 ? m_coloring->m_lower : sim.speedMin;
        const double upper = m_coloring->m_rangeMode == 1 ? m_coloring->m_upper : sim.speedMax;
        int err = 0;
        bar->set(lower, upper, m_coloring->m_divisions, &err);
        m_view->ShowSecondBar(1);
    } else {
        m_view->ShowSecondBar(0);
    }
    velt::gc::KesGcSim& frame = *m_view->GetSnapshot();
    if (auto* list = GetDlgItemAs<CListBox>(IDC_LIST))
        for (int i = 0; i < list->GetCount(); ++i) {
            const int selected = list->GetSel(i) > 0 ? 1 : 0;
            frame.EnableVector(i, selected);
            if (selected)
                ForGroupAtoms(frame, i, [this](velt::gc::SimGcAtomV& atom) { ColourVector(atom); });
        }
}

void CDrawVectorDlg::ColourVector(velt::gc::SimGcAtomV& atom)
{
    switch (m_coloring->m_mode) {
    case CDVColoringDlg::Plain: atom.SetVectorColor(Color4V(-1.0f, -1.0f, -1.0f, 1.0f)); break;
    case CDVColoringDlg::Element:
        if (atom.GetDb())
            atom.SetVectorColor(velt::db::TblAtom::GetColor(velt::db::TblAtom::FindRegIndex(atom.GetDb()->GetName())));
        break;
    case CDVColoringDlg::Speed: {
        if (!atom.GetDb())
            break;
        float r = 0, g = 0, b = 0;
        m_view->GetSecondBar()->getColord(atom.GetDb()->velocity.GetAbsolute(), &r, &g, &b);
        atom.SetVectorColor(Color4V(r, g, b, 1.0f));
        break;
    }
    default: break;
    }
}

} // namespace velt::atomscope
