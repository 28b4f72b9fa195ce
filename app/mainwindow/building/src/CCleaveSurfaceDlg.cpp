#include "VeltBuildingDialogs/CCleaveSurfaceDlg.h"

#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/KesGcEtc.h"
#include "VeltWD/ColorBox.h"
#include "VeltWD/GcDlg.h"
#include "VeltWD/MainView.h"
#include "platform/MessageBox.h"
#include "platform/NumericLocale.h"
#include "platform/Resources.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/DataValidation.h"
#include "platform/ui/Gdi.h"

using velt::base::Color4V;
using velt::base::Vertex3D;

namespace velt::builddlg {

namespace {

using platform::ui::Ctl;

constexpr DWORD kReadOnly = ES_READONLY;

const bool registeredCleave = platform::ui::RegisterDialogTemplate(
    "VeltBuildingDialogs",
    {CCleaveSurfaceDlg::IDD,
     "Cleave Surface",
     false,
     {{{0, Ctl::Static, "Miller indices (h k l):"}, {CCleaveSurfaceDlg::IDC_MILLER, Ctl::Edit, "", 0, {}, 120}},
      {{0, Ctl::Static, "Multiplier along a:"}, {CCleaveSurfaceDlg::IDC_A_MULT, Ctl::Edit, "", 0, {}, 120}},
      {{0, Ctl::Static, "Multiplier along b:"}, {CCleaveSurfaceDlg::IDC_B_MULT, Ctl::Edit, "", 0, {}, 120}},
      {{0, Ctl::Static, "Layers:"}, {CCleaveSurfaceDlg::IDC_LAYERS, Ctl::Edit, "", 0, {}, 120}},
      {{0,
        Ctl::Group,
        "Origin",
        0,
        {{{CCleaveSurfaceDlg::IDC_AUTO_ORIGIN, Ctl::Radio, "Automatic", WS_GROUP},
          {CCleaveSurfaceDlg::IDC_GIVEN_ORIGIN, Ctl::Radio, "Given below"}},
         {{0, Ctl::Static, "Layer shift:"}, {CCleaveSurfaceDlg::IDC_SHIFT, Ctl::Edit, "", 0, {}, 80}},
         {{0, Ctl::Static, "Origin x, y, z (fractions):"},
          {CCleaveSurfaceDlg::IDC_ORIGIN_X, Ctl::Edit, "", 0, {}, 80},
          {CCleaveSurfaceDlg::IDC_ORIGIN_Y, Ctl::Edit, "", 0, {}, 80},
          {CCleaveSurfaceDlg::IDC_ORIGIN_Z, Ctl::Edit, "", 0, {}, 80}}}}},
      {{0,
        Ctl::Group,
        "New cell",
        0,
        {{{0, Ctl::Static, "a, b, c (Å):"},
          {CCleaveSurfaceDlg::IDC_NEW_A, Ctl::Edit, "", kReadOnly, {}, 80},
          {CCleaveSurfaceDlg::IDC_NEW_B, Ctl::Edit, "", kReadOnly, {}, 80},
          {CCleaveSurfaceDlg::IDC_NEW_C, Ctl::Edit, "", kReadOnly, {}, 80}},
         {{0, Ctl::Static, "alpha, beta, gamma (degrees):"},
          {CCleaveSurfaceDlg::IDC_NEW_ALPHA, Ctl::Edit, "", kReadOnly, {}, 80},
          {CCleaveSurfaceDlg::IDC_NEW_BETA, Ctl::Edit, "", kReadOnly, {}, 80},
          {CCleaveSurfaceDlg::IDC_NEW_GAMMA, Ctl::Edit, "", kReadOnly, {}, 80}}}}},
      {{CCleaveSurfaceDlg::IDC_PLANE_LABEL, Ctl::Static, "Slab colour:"},
       {0, Ctl::Picture, "", 0, {}, 48},
       {CCleaveSurfaceDlg::IDC_PLANE_COLOR, Ctl::Button, "Colour..."}},
      {{0, Ctl::Static, "Slab opacity (0 to 1):"}, {CCleaveSurfaceDlg::IDC_OPACITY, Ctl::Edit, "", 0, {}, 80}},
      {{CCleaveSurfaceDlg::IDC_AXIS_MARKS, Ctl::Check, "Axis marks"},
       {0, Ctl::Picture, "", 0, {}, 48},
       {CCleaveSurfaceDlg::IDC_AXIS_COLOR, Ctl::Button, "Colour..."}},
      {{CCleaveSurfaceDlg::IDC_OPTIONS, Ctl::Button, "Boundary..."},
       {CCleaveSurfaceDlg::IDC_PREVIEW, Ctl::Button, "Preview..."},
       {0, Ctl::Stretch},
       {IDOK, Ctl::DefButton, "Build"}}}});

const bool registeredOptions = platform::ui::RegisterDialogTemplate(
    "VeltBuildingDialogs",
    {CCleaveSurfaceOptionDlg::IDD,
     "Cleaving Boundary",
     false,
     {{{CCleaveSurfaceOptionDlg::IDC_LOWER, Ctl::Radio, "Keep atoms on the lower face (0 <= z < 1)", WS_GROUP}},
      {{CCleaveSurfaceOptionDlg::IDC_UPPER, Ctl::Radio, "Keep atoms on the upper face (0 < z <= 1)"}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

constexpr UINT kOriginEdits[] = {CCleaveSurfaceDlg::IDC_SHIFT, CCleaveSurfaceDlg::IDC_ORIGIN_X,
                                 CCleaveSurfaceDlg::IDC_ORIGIN_Y, CCleaveSurfaceDlg::IDC_ORIGIN_Z};

} // namespace

// ------------------------------------------------------------- options

CCleaveSurfaceOptionDlg::CCleaveSurfaceOptionDlg(CWnd* parent) : CDialog(IDD, parent)
{
    SetBoundary(0);
}

void CCleaveSurfaceOptionDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Radio(dx, IDC_LOWER, m_index);
}

void CCleaveSurfaceOptionDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    SetBoundary(m_index);
    EndDialog(IDOK);
}

void CCleaveSurfaceOptionDlg::SetBoundary(int index)
{
    m_index = index;
    m_lower = index ? 1.0 : 0.0;
    m_upper = index ? 0.0 : 1.0;
}

// ------------------------------------------------------------- dialog

CCleaveSurfaceDlg::CCleaveSurfaceDlg(CleaveSurfaceHost* host, CWnd* parent) : CDialog(IDD, parent), m_host(host)
{
}

BOOL CCleaveSurfaceDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    EnableOriginEdits(m_cleaver.m_originMode != 0);
    return TRUE;
}

void CCleaveSurfaceDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    velt::building::SurfaceCleaver& c = m_cleaver;
    DDX_Text(dx, IDC_MILLER, c.m_miller);
    DDX_Text(dx, IDC_A_MULT, c.m_aMult);
    DDX_Text(dx, IDC_B_MULT, c.m_bMult);
    DDX_Text(dx, IDC_LAYERS, c.m_layers);
    DDX_Radio(dx, IDC_AUTO_ORIGIN, c.m_originMode);
    DDX_Text(dx, IDC_SHIFT, c.m_layerShift);
    DDX_Text(dx, IDC_ORIGIN_X, c.m_origin.x);
    DDX_Text(dx, IDC_ORIGIN_Y, c.m_origin.y);
    DDX_Text(dx, IDC_ORIGIN_Z, c.m_origin.z);
    DDX_Text(dx, IDC_OPACITY, m_opacity);
    DDV_MinMaxFloat(dx, IDC_OPACITY, m_opacity, 0.0f, 1.0f);
    DDX_Check(dx, IDC_AXIS_MARKS, m_axisMarks);
}

void CCleaveSurfaceDlg::ShowDialog()
{
    if (!GetWidget()) {
        Create(IDD, nullptr);
        UpdateData(FALSE);
    }
    ShowWindow(SW_SHOW);
    UpdateWindow();
    m_shown = 1;
    Refresh();
}

void CCleaveSurfaceDlg::HideDialog()
{
    m_shown = 0;
    Refresh();
    ShowWindow(SW_HIDE);
}

void CCleaveSurfaceDlg::Refresh()
{
    if (!m_host)
        return;
    m_host->m_cleavePreview = m_shown != 0;
    velt::wd::CMainView& view = m_host->GetCleaveView();
    view.Init();
    view.Draw();
}

void CCleaveSurfaceDlg::EnableOriginEdits(BOOL enable)
{
    for (UINT id : kOriginEdits)
        if (CWnd* edit = GetDlgItem(id))
            edit->EnableWindow(enable);
}

bool CCleaveSurfaceDlg::ReadFields()
{
    if (!GetWidget() || !UpdateData(TRUE))
        return false;
    m_cleaver.m_boundary = m_options.m_index;
    return true;
}

CString CCleaveSurfaceDlg::FieldTexts() const
{
    CString texts;
    for (UINT id : {IDC_MILLER, IDC_A_MULT, IDC_B_MULT, IDC_LAYERS, IDC_SHIFT, IDC_ORIGIN_X, IDC_ORIGIN_Y, IDC_ORIGIN_Z,
                    IDC_OPACITY})
        texts += GetDlgItemText(id) + "\n";
    return texts;
}

bool CCleaveSurfaceDlg::ReadFieldsForPreview()
{
    // Every focus change redraws: a refused text is said once, not again
    // until the fields change.
    const CString texts = FieldTexts();
    if (!m_refusedTexts.IsEmpty() && texts == m_refusedTexts)
        return false;
    if (ReadFields()) {
        m_refusedTexts.Empty();
        return true;
    }
    m_refusedTexts = texts;
    return false;
}

void CCleaveSurfaceDlg::DrawPreview()
{
    if (!m_host)
        return;
    velt::gc::KesGcEtc* etc = m_host->GetCleaveView().GetModel()->GetEtc();
    // The slab of an earlier drawing goes unless this one makes a new one.
    etc->planeShown = 0;
    velt::doc::CZepDoc* doc = m_host->GetCleaveDocument();
    double H[3][3], Hinv[3][3];
    if (!m_host->m_cleavePreview || !doc || !doc->GetSystem().GetHmatrix(H) ||
        !doc->GetSystem().GetInverseHmatrix(Hinv))
        return;
    Vertex3D Q[4], P[4], T;
    if (!ReadFieldsForPreview() || !m_cleaver.CalcSlab(H, Hinv, Q, P, T))
        return;

    etc->planeColor = Color4V(m_planeColor);
    etc->planeColor.a = m_opacity;
    etc->axesShown = m_axisMarks;
    etc->axesColor = Color4V(m_axisColor);
    for (int i = 0; i < 4; ++i)
        etc->planeCorner[i] = Q[i];
    etc->planeShift = T;
    etc->planeShown = 1;

    if (m_cleaver.m_originMode == 0) {
        const double origin[3] = {m_cleaver.m_origin.x, m_cleaver.m_origin.y, m_cleaver.m_origin.z};
        const UINT ids[3] = {IDC_ORIGIN_X, IDC_ORIGIN_Y, IDC_ORIGIN_Z};
        for (int i = 0; i < 3; ++i)
            SetDlgItemText(ids[i], platform::FormatC("%g", origin[i]).c_str());
        SetDlgItemText(IDC_SHIFT, "0");
    }
    velt::db::DbCell cell;
    double M[3][3];
    if (!m_cleaver.CalcNewCell(Q, T, H, cell, M))
        return;
    const std::pair<UINT, double> shown[] = {{IDC_NEW_A, cell.a},         {IDC_NEW_B, cell.b},
                                             {IDC_NEW_C, cell.c},         {IDC_NEW_ALPHA, cell.alpha},
                                             {IDC_NEW_BETA, cell.beta},   {IDC_NEW_GAMMA, cell.gamma}};
    for (const auto& [id, value] : shown)
        SetDlgItemText(id, platform::FormatC("%f", value).c_str());
}

void CCleaveSurfaceDlg::BuildSlab(BOOL preview)
{
    velt::doc::CZepDoc* doc = m_host ? m_host->GetCleaveDocument() : nullptr;
    if (!doc || !ReadFields())
        return;
    if (!preview) {
        m_host->ReplaceSystem([&] {
            if (!m_cleaver.Execute(*doc))
                return FALSE;
            m_shown = 0;
            m_host->m_cleavePreview = 0;
            return TRUE;
        });
        m_shown = 1;
        return;
    }
    std::unique_ptr<velt::db::KesDbMolCrystal> slab = m_cleaver.BuildSlab(doc->GetSystem());
    if (!slab)
        return;
    velt::gc::GcMolCrystal drawable;
    drawable.Create(slab.get(), velt::gc::GcMolCrystal::GetConstCellColor(), 1.0f, velt::gc::GcComp::SHAPE_0);
    drawable.SetStyle(velt::gc::GcComp::STYLE_SKELETON);
    drawable.EnableName(0);
    drawable.EnableNumber(0);
    velt::wd::CGcDlg viewer(nullptr);
    viewer.SetGc(&drawable);
    viewer.Edittable(0);
    CString atoms;
    atoms.Format(platform::LoadResourceString(IDS_ATOMS), slab->GetAtomCount());
    viewer.m_strCaption = platform::LoadResourceString(IDS_SLAB_CAPTION) + " (" + atoms + ")";
    viewer.DoModal();
}

BOOL CCleaveSurfaceDlg::OnCommand(UINT id, UINT code)
{
    if (code == EN_KILLFOCUS) {
        switch (id) {
        case IDC_MILLER:
        case IDC_A_MULT:
        case IDC_B_MULT:
        case IDC_LAYERS:
        case IDC_ORIGIN_X:
        case IDC_ORIGIN_Y:
        case IDC_ORIGIN_Z:
        case IDC_SHIFT:
        case IDC_OPACITY: Refresh(); return TRUE;
        default: return CDialog::OnCommand(id, code);
        }
    }
    if (code != BN_CLICKED)
        return CDialog::OnCommand(id, code);
    switch (id) {
    case IDC_AXIS_MARKS: Refresh(); return TRUE;
    case IDC_AUTO_ORIGIN:
        EnableOriginEdits(FALSE);
        Refresh();
        return TRUE;
    case IDC_GIVEN_ORIGIN:
        EnableOriginEdits(TRUE);
        Refresh();
        return TRUE;
    case IDC_PLANE_COLOR: PickColor(m_planeColor); return TRUE;
    case IDC_AXIS_COLOR: PickColor(m_axisColor); return TRUE;
    case IDC_PREVIEW: BuildSlab(TRUE); return TRUE;
    case IDC_OPTIONS: m_options.DoModal(); return TRUE;
    default: return CDialog::OnCommand(id, code);
    }
}

void CCleaveSurfaceDlg::OnOK()
{
    CString text;
    text.Format("%s\n%s", platform::LoadResourceString(IDS_REPLACE_SYSTEM).GetString(),
                platform::LoadResourceString(IDS_GO_ON).GetString());
    if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES)
        BuildSlab(FALSE);
}

void CCleaveSurfaceDlg::PickColor(COLORREF& color)
{
    CColorDialog dialog(color);
    if (dialog.DoModal() != IDOK)
        return;
    color = dialog.GetColor();
    Invalidate(TRUE);
    Refresh();
}

void CCleaveSurfaceDlg::DrawColorSwatch(CDC& dc, UINT left, UINT right, COLORREF color)
{
    // Between the two controls, as high as the right one.
    const CRect l = velt::wd::ItemRect(*this, left), r = velt::wd::ItemRect(*this, right);
    velt::wd::PaintColorBox(dc, CRect(l.right + 2, r.top, r.left - 2, r.bottom), color);
}

void CCleaveSurfaceDlg::OnPaint()
{
    CPaintDC dc(this);
    DrawColorSwatch(dc, IDC_PLANE_LABEL, IDC_PLANE_COLOR, m_planeColor);
    DrawColorSwatch(dc, IDC_AXIS_MARKS, IDC_AXIS_COLOR, m_axisColor);
}

} // namespace velt::builddlg
