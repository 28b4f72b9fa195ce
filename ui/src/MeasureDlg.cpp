#include "VeltWD/MeasureDlg.h"

#include "VeltDB/DbAtomV.h"
#include "VeltDB/DbMolCrystal.h"
#include "VeltGC/GcAtomV.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/GcMolecule.h"
#include "VeltGC/KesGcEtc.h"
#include "VeltGC/Renderer.h"
#include "VeltWD/McrView.h"
#include "platform/ui/Text.h"

#include <QWidget>

#include <cmath>
#include <cstdlib>

using namespace velt::base;
using namespace velt::gc;

namespace velt::wd {

namespace {

using platform::ui::Ctl;

const bool registeredMeasureDlg = platform::ui::RegisterDialogTemplate(
    "VeltWD",
    {CMeasureDlg::IDD,
     "Measure",
     false,
     {{{0, Ctl::Static, "Atom 1"},
       {CMeasureDlg::IDC_ATOM1, Ctl::Edit, "", 0, {}, 70},
       {CMeasureDlg::IDC_FIX1, Ctl::Check, "Fix"}},
      {{0, Ctl::Static, "Atom 2"},
       {CMeasureDlg::IDC_ATOM2, Ctl::Edit, "", 0, {}, 70},
       {CMeasureDlg::IDC_FIX2, Ctl::Check, "Fix"}},
      {{0, Ctl::Separator, "Distance (Å)"}},
      {{0, Ctl::Static, "|dx|"}, {CMeasureDlg::IDC_DX, Ctl::Edit, "", ES_READONLY, {}, 110}},
      {{0, Ctl::Static, "|dy|"}, {CMeasureDlg::IDC_DY, Ctl::Edit, "", ES_READONLY, {}, 110}},
      {{0, Ctl::Static, "|dz|"}, {CMeasureDlg::IDC_DZ, Ctl::Edit, "", ES_READONLY, {}, 110}},
      {{0, Ctl::Static, "Length"}, {CMeasureDlg::IDC_DIST, Ctl::Edit, "", ES_READONLY, {}, 110}},
      {{0, Ctl::Stretch},
       {CMeasureDlg::IDC_APPLY, Ctl::DefButton, "Apply"},
       {CMeasureDlg::IDC_CLOSE, Ctl::Button, "Close"}}}});

// The atom drawables of the crystal in numbering order, numbered as the
// views number them before each frame.
GcAtomV* FindNumbered(GcMolCrystal* crystal, int number)
{
    if (!crystal || number <= 0)
        return nullptr;
    int counter = 1;
    crystal->NumberSubComp(counter);
    for (GcMolecule* mol : crystal->GetMolList())
        for (GcAtomV* atom : mol->GetAtomList())
            if (atom->GetNumber() == number)
                return atom;
    return nullptr;
}

int EditNumber(CEdit* edit)
{
    if (!edit)
        return 0;
    const CString text = edit->GetWindowText();
    return text.IsEmpty() ? 0 : std::atoi(text.GetString());
}

} // namespace

CMeasureDlg::CMeasureDlg(CMcrView* view, CWnd* parent) : CDialog(IDD, parent), m_view(view)
{
}

GcAtomV* CMeasureDlg::FindGcAtomV(GcMolCrystal* crystal, int number)
{
    return FindNumbered(crystal, number);
}

GcAtomV* CMeasureDlg::FindGcAtomV(GcMolCrystal* crystal, CEdit* edit)
{
    return FindNumbered(crystal, EditNumber(edit));
}

BOOL CMeasureDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    Clear();
    return TRUE;
}

BOOL CMeasureDlg::OnCommand(UINT id, UINT code)
{
    switch (id) {
    case IDC_APPLY:
        SetGc();
        m_view->Init();
        m_view->Draw();
        return TRUE;
    case IDC_CLOSE: Hide(); return TRUE;
    case IDC_FIX1:
        if (CEdit* e = Edit(IDC_ATOM1))
            e->SetReadOnly(IsDlgButtonChecked(IDC_FIX1) ? TRUE : FALSE);
        return TRUE;
    case IDC_FIX2:
        if (CEdit* e = Edit(IDC_ATOM2))
            e->SetReadOnly(IsDlgButtonChecked(IDC_FIX2) ? TRUE : FALSE);
        return TRUE;
    default: return CDialog::OnCommand(id, code);
    }
}

void CMeasureDlg::Show()
{
    if (!GetWidget())
        Create(IDD, nullptr);
    if (GetWidget())
        ShowWindow(SW_SHOW);
    if (GcMolCrystal* crystal = m_view->GetGcMcr()) {
        crystal->EnableWholeMol(0);
        if (crystal->IsOneOfSpotsEnabled()) {
            crystal->EnableSpot(0);
            m_view->Redraw();
        }
    }
    m_shown = 1;
}

void CMeasureDlg::Hide()
{
    m_shown = 0;
    if (GetWidget())
        ShowWindow(SW_HIDE);
    GcMolCrystal* crystal = m_view->GetGcMcr();
    if (!crystal)
        return;
    crystal->EnableWholeMol(1);
    KesGcEtc* etc = m_view->GetGcEtc();
    if (etc && etc->lineShown) {
        etc->lineShown = 0;
        crystal->EnableSpot(0);
        m_view->Redraw();
    }
}

void CMeasureDlg::Clear()
{
    if (KesGcEtc* etc = m_view->GetGcEtc())
        etc->lineShown = 0;
    if (!GetWidget())
        return;
    CheckDlgButton(IDC_FIX1, BST_UNCHECKED);
    CheckDlgButton(IDC_FIX2, BST_UNCHECKED);
    for (UINT id : {IDC_ATOM1, IDC_ATOM2}) {
        SetDlgItemText(id, "");
        if (CEdit* e = Edit(id))
            e->SetReadOnly(FALSE);
    }
    for (UINT id : {IDC_DIST, IDC_DX, IDC_DY, IDC_DZ})
        SetDlgItemText(id, "");
}

void CMeasureDlg::Update()
{
    if (!GetWidget())
        Create(IDD, nullptr);
    Clear();
}

int CMeasureDlg::WhichToGet()
{
    const bool fix1 = IsDlgButtonChecked(IDC_FIX1) != 0;
    const bool fix2 = IsDlgButtonChecked(IDC_FIX2) != 0;
    if (fix1)
        return fix2 ? GET_NONE : GET_ATOM2;
    if (fix2)
        return GET_ATOM1;
    if (GetDlgItemText(IDC_ATOM1).IsEmpty())
        return GET_ATOM1;
    if (GetDlgItemText(IDC_ATOM2).IsEmpty())
        return GET_ATOM2;
    Update();
    return GET_ATOM1;
}

void CMeasureDlg::Pick(UINT, CPoint point)
{
    GcMolCrystal* crystal = m_view->GetGcMcr();
    KesGcEtc* etc = m_view->GetGcEtc();
    if (!crystal || !etc || !GetWidget())
        return;
    const int which = WhichToGet();
    if (which == GET_NONE)
        return;
    crystal->EnableSpot(0);
    m_view->Init();
    // Picks go in device pixels, as the viewport.
    const double r = m_view->GetHost() ? m_view->GetHost()->devicePixelRatioF() : 1.0;
    Renderer* renderer = m_view->GetRenderer();
    if (!crystal->Pick(renderer, renderer->GetView(0, 0), static_cast<int>(point.x * r), static_cast<int>(point.y * r),
                       0))
        return;
    GcAtomV* picked = nullptr;
    int counter = 1;
    crystal->NumberSubComp(counter);
    for (GcMolecule* mol : crystal->GetMolList()) {
        for (GcAtomV* atom : mol->GetAtomList())
            if (atom->IsSpotEnabled()) {
                picked = atom;
                break;
            }
        if (picked)
            break;
    }
    if (!picked)
        return;
    SetDlgItemText(which == GET_ATOM1 ? IDC_ATOM1 : IDC_ATOM2, FormatString("%d", picked->GetNumber()));
    GcAtomV* other = FindGcAtomV(crystal, Edit(which == GET_ATOM1 ? IDC_ATOM2 : IDC_ATOM1));
    if (other) {
        other->EnableSpot(1);
        if (which == GET_ATOM1)
            SetDist(crystal, etc, picked, other);
        else
            SetDist(crystal, etc, other, picked);
    }
    m_view->Init();
    m_view->Draw();
}

void CMeasureDlg::SetGc()
{
    GcMolCrystal* crystal = m_view->GetGcMcr();
    if (!crystal)
        return;
    crystal->EnableSpot(0);
    KesGcEtc* etc = m_view->GetGcEtc();
    if (!etc || !GetWidget())
        return;
    GcAtomV* atom1 = FindGcAtomV(crystal, Edit(IDC_ATOM1));
    if (!atom1)
        return;
    atom1->EnableSpot(1);
    if (GcAtomV* atom2 = FindGcAtomV(crystal, Edit(IDC_ATOM2))) {
        atom2->EnableSpot(1);
        SetDist(crystal, etc, atom1, atom2);
    }
}

void CMeasureDlg::SetDist(GcMolCrystal* crystal, KesGcEtc* etc, GcAtomV* atom1, GcAtomV* atom2)
{
    double h[3][3];
    if (!crystal->GetDb() || !crystal->GetDb()->GetHmatrix(h)) {
        etc->lineShown = 0;
        return;
    }
    etc->lineShown = 1;
    etc->lineStart = atom1->GetDb()->position.Transform(h);
    etc->lineEnd = atom2->GetDb()->position.Transform(h);
    const Vertex3D d = etc->lineEnd - etc->lineStart;
    SetDlgItemText(IDC_DX, FormatString("%g", std::fabs(d.x)));
    SetDlgItemText(IDC_DY, FormatString("%g", std::fabs(d.y)));
    SetDlgItemText(IDC_DZ, FormatString("%g", std::fabs(d.z)));
    m_number1 = atom1->GetNumber();
    m_number2 = atom2->GetNumber();
    m_dist = d.GetAbsolute();
    SetDlgItemText(IDC_DIST, FormatString("%g", m_dist));
}

} // namespace velt::wd
