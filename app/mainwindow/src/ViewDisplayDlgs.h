#pragma once
// The display options of the main view: the sphere of the intermolecular
// cut-off, and the glyphs of the MD input's external fields. Before every
// drawing the view hands their switches and colours, with the document's
// current values, to its system drawable.
#include "platform/ui/Dialog.h"

namespace velt::gc {
class KesGcMolCrystal;
}

namespace velt::mainwin {

class CZepView;

// The cut-off sphere: the switch; when on, the radius and the colour.
void ApplyCutoffDisplay(velt::gc::KesGcMolCrystal& model, BOOL show, COLORREF color, double cutoff);

// The external-field glyphs, by switch; only a glyph that is on takes the
// document's values (values[k - 1] is field value k) and its colours.
struct FieldDisplay {
    enum Glyph { Sphere, Electric, Tensor, Gravity, Magnetic, GlyphCount };
    // Colours: sphere R0, R1, electric, tensor 00, 11, 22, 10, 21, 02,
    // gravity, magnetic.
    enum { ColorCount = 11 };
    BOOL show[GlyphCount] = {TRUE, TRUE, TRUE, TRUE, TRUE};
    COLORREF color[ColorCount] = {};
    void ReadColors(const velt::gc::KesGcMolCrystal& model);
};
void ApplyFieldDisplay(velt::gc::KesGcMolCrystal& model, const FieldDisplay& display, const double tensor[3][3],
                       const double values[13]);

class CViewCutoffDlg : public CDialog {
public:
    enum { IDD = 278, IDC_SHOW = 1339, IDC_COLOR = 8092 };
    CViewCutoffDlg(CZepView* view, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void ApplyToView();

    BOOL m_show = FALSE;
    COLORREF m_color = 0;

private:
    void ShowColor();
    CZepView* m_view;
};

class CViewExtFieldDlg : public CDialog {
public:
    enum { IDD = 274 };
    // Check boxes by glyph, colour buttons by colour (FieldDisplay's orders).
    static constexpr UINT kChecks[FieldDisplay::GlyphCount] = {1264, 1339, 1334, 1340, 1338};
    static constexpr UINT kButtons[FieldDisplay::ColorCount] = {8102, 8103, 8092, 8096, 8097, 8098,
                                                                8099, 8100, 8101, 8094, 8093};
    CViewExtFieldDlg(CZepView* view, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void ApplyToView();

    FieldDisplay m_display;

private:
    void ShowColors();
    CZepView* m_view;
};

} // namespace velt::mainwin
