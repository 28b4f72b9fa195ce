#include "ViewDisplayDlgs.h"
#include "CZepView.h"

#include "VeltDocument/CZepDoc.h"
#include "VeltGC/KesGcZep.h"
#include "platform/ui/CommonDialogs.h"

#include <QString>
#include <QWidget>

using namespace velt::base;
using namespace velt::gc;

namespace velt::mainwin {

namespace {

using platform::ui::Ctl;

platform::ui::DlgItem ColorButton(UINT id)
{
    return {id, Ctl::Button, "Colour...", 0, {}, 90};
}

const bool registeredViewDisplayDlgs = [] {
    platform::ui::RegisterDialogTemplate(
        "VeltMainWindow",
        {CViewCutoffDlg::IDD,
         "Cut-off Sphere",
         false,
         {{{CViewCutoffDlg::IDC_SHOW, Ctl::Check, "Show the intermolecular cut-off sphere"},
           ColorButton(CViewCutoffDlg::IDC_COLOR)},
          {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});
    return platform::ui::RegisterDialogTemplate(
        "VeltMainWindow",
        {CViewExtFieldDlg::IDD,
         "External Fields",
         false,
         {{{0, Ctl::Static, "The external fields of the MD conditions (MD > MD Conditions, External Fields page):"}},
          {{CViewExtFieldDlg::kChecks[FieldDisplay::Tensor], Ctl::Check, "Field tensor"}},
          {{1350, Ctl::Static, "xx:"},
           ColorButton(CViewExtFieldDlg::kButtons[3]),
           {1351, Ctl::Static, "yy:"},
           ColorButton(CViewExtFieldDlg::kButtons[4]),
           {1352, Ctl::Static, "zz:"},
           ColorButton(CViewExtFieldDlg::kButtons[5])},
          {{1353, Ctl::Static, "xy:"},
           ColorButton(CViewExtFieldDlg::kButtons[6]),
           {1354, Ctl::Static, "yz:"},
           ColorButton(CViewExtFieldDlg::kButtons[7]),
           {1355, Ctl::Static, "xz:"},
           ColorButton(CViewExtFieldDlg::kButtons[8])},
          {{CViewExtFieldDlg::kChecks[FieldDisplay::Electric], Ctl::Check, "Electric field"},
           {0, Ctl::Stretch},
           ColorButton(CViewExtFieldDlg::kButtons[2])},
          {{CViewExtFieldDlg::kChecks[FieldDisplay::Magnetic], Ctl::Check, "Magnetic field"},
           {0, Ctl::Stretch},
           ColorButton(CViewExtFieldDlg::kButtons[10])},
          {{CViewExtFieldDlg::kChecks[FieldDisplay::Gravity], Ctl::Check, "Gravity"},
           {0, Ctl::Stretch},
           ColorButton(CViewExtFieldDlg::kButtons[9])},
          {{CViewExtFieldDlg::kChecks[FieldDisplay::Sphere], Ctl::Check,
            "Confinement spheres about the cell's centre"}},
          {{1356, Ctl::Static, "Sphere with confinement entry 2 as its radius (Å)"},
           {0, Ctl::Stretch},
           ColorButton(CViewExtFieldDlg::kButtons[0])},
          {{1357, Ctl::Static, "Sphere with confinement entry 1 as its radius (Å)"},
           {0, Ctl::Stretch},
           ColorButton(CViewExtFieldDlg::kButtons[1])},
          {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});
}();

// The button shows its colour as its face.
void PaintSwatch(CWnd* button, COLORREF color)
{
    QWidget* w = button ? button->GetWidget() : nullptr;
    if (!w)
        return;
    const int r = static_cast<int>(color & 0xFF), g = static_cast<int>((color >> 8) & 0xFF),
              b = static_cast<int>((color >> 16) & 0xFF);
    const bool dark = r * 299 + g * 587 + b * 114 < 128000;
    w->setStyleSheet(QString("background-color: rgb(%1,%2,%3); color: %4; border: 1px solid black; padding: 3px;")
                         .arg(r)
                         .arg(g)
                         .arg(b)
                         .arg(dark ? "white" : "black"));
}

// The standard colour dialog on color; true when a colour was taken.
bool PickColor(CWnd* owner, COLORREF& color)
{
    CColorDialog dlg(color, 0, owner);
    if (dlg.DoModal() != IDOK)
        return false;
    color = dlg.GetColor();
    return true;
}

// OK of both dialogs: the switches taken, the view drawn with them.
void CloseRedrawing(CDialog& dlg, CZepView* view)
{
    if (!dlg.UpdateData(TRUE))
        return;
    if (view) {
        view->Init();
        view->Draw();
    }
    dlg.EndDialog(IDOK);
}

} // namespace

void ApplyCutoffDisplay(KesGcMolCrystal& model, BOOL show, COLORREF color, double cutoff)
{
    model.EnableCutoffSphere(show);
    if (!show)
        return;
    model.SetCutoffSphere(cutoff);
    model.SetCutoffSphereColor(Color4V(static_cast<unsigned long>(color)));
}

void FieldDisplay::ReadColors(const KesGcMolCrystal& model)
{
    const Color4V colors[ColorCount] = {model.GetContainSphereR0Color(), model.GetContainSphereR1Color(),
                                        model.GetElectroStaticColor(),   model.GetElasticGam00Color(),
                                        model.GetElasticGam11Color(),    model.GetElasticGam22Color(),
                                        model.GetElasticGam10Color(),    model.GetElasticGam21Color(),
                                        model.GetElasticGam02Color(),    model.GetGravitationColor(),
                                        model.GetMagneticColor()};
    for (int i = 0; i < ColorCount; ++i)
        color[i] = static_cast<COLORREF>(colors[i].GetRgb());
}

void ApplyFieldDisplay(KesGcMolCrystal& model, const FieldDisplay& d, const double tensor[3][3],
                       const double values[13])
{
    const auto c = [&d](int i) { return Color4V(static_cast<unsigned long>(d.color[i])); };
    model.EnableElastic(d.show[FieldDisplay::Tensor]);
    if (d.show[FieldDisplay::Tensor]) {
        model.SetElasticGam00(tensor[0][0]);
        model.SetElasticGam11(tensor[1][1]);
        model.SetElasticGam22(tensor[2][2]);
        model.SetElasticGam10(tensor[1][0]);
        model.SetElasticGam21(tensor[2][1]);
        model.SetElasticGam02(tensor[0][2]);
        model.SetElasticGam00Color(c(3));
        model.SetElasticGam11Color(c(4));
        model.SetElasticGam22Color(c(5));
        model.SetElasticGam10Color(c(6));
        model.SetElasticGam21Color(c(7));
        model.SetElasticGam02Color(c(8));
    }
    model.EnableElectroStatic(d.show[FieldDisplay::Electric]);
    if (d.show[FieldDisplay::Electric]) {
        model.SetElectroStatic(Vertex3D(values[0], values[1], values[2]));
        model.SetElectroStaticColor(c(2));
    }
    model.EnableMagnetic(d.show[FieldDisplay::Magnetic]);
    if (d.show[FieldDisplay::Magnetic]) {
        model.SetMagnetic(Vertex3D(values[6], values[7], values[8]));
        model.SetMagneticColor(c(10));
    }
    model.EnableGravitation(d.show[FieldDisplay::Gravity]);
    if (d.show[FieldDisplay::Gravity]) {
        model.SetGravitation(Vertex3D(values[3], values[4], values[5]));
        model.SetGravitationColor(c(9));
    }
    model.EnableContainSphere(d.show[FieldDisplay::Sphere]);
    if (d.show[FieldDisplay::Sphere]) {
        model.SetContainSphereR0(values[10]);
        model.SetContainSphereR1(values[9]);
        model.SetContainSphereR0Color(c(0));
        model.SetContainSphereR1Color(c(1));
    }
}

// --------------------------------------------------------------- cut-off

CViewCutoffDlg::CViewCutoffDlg(CZepView* view, CWnd* parent) : CDialog(IDD, parent), m_view(view)
{
    (void)registeredViewDisplayDlgs;
    if (m_view)
        m_color = static_cast<COLORREF>(m_view->GetModel()->GetCutoffSphereColor().GetRgb());
}

BOOL CViewCutoffDlg::OnInitDialog()
{
    if (m_view) {
        m_show = m_view->GetModel()->IsCutoffSphereEnabled();
        m_color = static_cast<COLORREF>(m_view->GetModel()->GetCutoffSphereColor().GetRgb());
    }
    CDialog::OnInitDialog();
    ShowColor();
    return TRUE;
}

void CViewCutoffDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Check(dx, IDC_SHOW, m_show);
}

BOOL CViewCutoffDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_COLOR && code == BN_CLICKED) {
        if (PickColor(this, m_color))
            ShowColor();
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

void CViewCutoffDlg::ShowColor()
{
    PaintSwatch(GetDlgItem(IDC_COLOR), m_color);
}

void CViewCutoffDlg::OnOK()
{
    CloseRedrawing(*this, m_view);
}

void CViewCutoffDlg::ApplyToView()
{
    if (m_view && m_view->GetDocument())
        ApplyCutoffDisplay(*m_view->GetModel(), m_show, m_color, m_view->GetDocument()->m_interCutoff);
}

// -------------------------------------------------------- external fields

CViewExtFieldDlg::CViewExtFieldDlg(CZepView* view, CWnd* parent) : CDialog(IDD, parent), m_view(view)
{
    if (m_view)
        m_display.ReadColors(*m_view->GetModel());
}

BOOL CViewExtFieldDlg::OnInitDialog()
{
    if (m_view) {
        const KesGcMolCrystal& model = *m_view->GetModel();
        m_display.show[FieldDisplay::Sphere] = model.IsContainSphereEnabled();
        m_display.show[FieldDisplay::Electric] = model.IsElectroStaticEnabled();
        m_display.show[FieldDisplay::Tensor] = model.IsElasticEnabled();
        m_display.show[FieldDisplay::Gravity] = model.IsGravitationEnabled();
        m_display.show[FieldDisplay::Magnetic] = model.IsMagneticEnabled();
        m_display.ReadColors(model);
    }
    CDialog::OnInitDialog();
    ShowColors();
    return TRUE;
}

void CViewExtFieldDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    for (int g = 0; g < FieldDisplay::GlyphCount; ++g)
        DDX_Check(dx, kChecks[g], m_display.show[g]);
}

BOOL CViewExtFieldDlg::OnCommand(UINT id, UINT code)
{
    if (code == BN_CLICKED)
        for (int i = 0; i < FieldDisplay::ColorCount; ++i)
            if (id == kButtons[i]) {
                if (PickColor(this, m_display.color[i]))
                    ShowColors();
                return TRUE;
            }
    return CDialog::OnCommand(id, code);
}

void CViewExtFieldDlg::ShowColors()
{
    for (int i = 0; i < FieldDisplay::ColorCount; ++i)
        PaintSwatch(GetDlgItem(kButtons[i]), m_display.color[i]);
}

void CViewExtFieldDlg::OnOK()
{
    CloseRedrawing(*this, m_view);
}

void CViewExtFieldDlg::ApplyToView()
{
    if (!m_view || !m_view->GetDocument())
        return;
    double tensor[3][3] = {};
    double values[13] = {};
    m_view->GetDocument()->GetExternalFields(tensor, values);
    ApplyFieldDisplay(*m_view->GetModel(), m_display, tensor, values);
}

} // namespace velt::mainwin
