#pragma once
// The surface cleaving dialog: a modeless window in which the user chooses
// the lattice plane and extent of a slab, sees the slab drawn into the main
// view while editing, previews the slab crystal in a viewer and replaces the
// document's system by it. Every computation is SurfaceCleaver's; the
// dialog reads its fields into it and shows what it answers.
#include "VeltBuilding/SurfaceCleaver.h"
#include "platform/ui/Dialog.h"

#include <functional>

#pragma GCC visibility push(default)

class CDC;

namespace velt::wd {
class CMainView;
}
namespace velt::doc {
class CZepDoc;
}

namespace velt::builddlg {

// What the cleaving dialog needs of the main view that owns it.
class CleaveSurfaceHost {
public:
    virtual ~CleaveSurfaceHost() = default;
    // The view whose system drawable shows the slab; its Draw calls
    // CCleaveSurfaceDlg::DrawPreview.
    virtual velt::wd::CMainView& GetCleaveView() = 0;
    virtual velt::doc::CZepDoc* GetCleaveDocument() = 0;
    // The document's system into the view's model.
    virtual void RecreateModel() = 0;
    // Runs an operation that replaces the document's system and brings the
    // result into the model; the host may keep the document before it for
    // an undo, or refuse a result. FALSE when nothing was kept.
    virtual BOOL ReplaceSystem(const std::function<BOOL()>& op)
    {
        if (!op())
            return FALSE;
        RecreateModel();
        return TRUE;
    }

    int m_cleavePreview = 0; // the view draws the slab while set
};

// The face of the new cell that stays closed (template 294).
class CCleaveSurfaceOptionDlg : public CDialog {
public:
    enum { IDD = 294 };
    enum : UINT { IDC_LOWER = 1375, IDC_UPPER = 1376 };

    explicit CCleaveSurfaceOptionDlg(CWnd* parent = nullptr);
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    // Index 0: z in [0, 1) (lower 0, upper 1); otherwise z in (0, 1].
    void SetBoundary(int index);

    int m_index = 0;
    double m_lower = 0.0;
    double m_upper = 1.0;
};

class CCleaveSurfaceDlg : public CDialog {
public:
    enum { IDD = 291 };
    enum : UINT {
        IDC_MILLER = 1003,
        IDC_A_MULT = 1222,
        IDC_B_MULT = 1223,
        IDC_LAYERS = 1268,
        IDC_AUTO_ORIGIN = 1349,
        IDC_GIVEN_ORIGIN = 1048,
        IDC_SHIFT = 1067,
        IDC_ORIGIN_X = 1260,
        IDC_ORIGIN_Y = 1261,
        IDC_ORIGIN_Z = 1262,
        IDC_NEW_A = 1265,
        IDC_NEW_B = 1266,
        IDC_NEW_C = 1267,
        IDC_NEW_ALPHA = 1263,
        IDC_NEW_BETA = 1264,
        IDC_NEW_GAMMA = 1334,
        IDC_PLANE_LABEL = 1339,
        IDC_PLANE_COLOR = 8092,
        IDC_OPACITY = 1280,
        IDC_AXIS_MARKS = 1338,
        IDC_AXIS_COLOR = 8093,
        IDC_PREVIEW = 1281,
        IDC_OPTIONS = 4
    };
    // Strings of the main program.
    enum : UINT { IDS_REPLACE_SYSTEM = 1029, IDS_GO_ON = 1520, IDS_SLAB_CAPTION = 5328, IDS_ATOMS = 10101 };

    explicit CCleaveSurfaceDlg(CleaveSurfaceHost* host, CWnd* parent = nullptr);

    // Creates the window on first use, shows it and draws the slab.
    void ShowDialog();
    // Hides the window and takes the slab out of the view; values stay.
    void HideDialog();
    // The view draws again, with the slab while the dialog is shown.
    void Refresh();
    // Called by the view's Draw: the slab box, the origin in automatic mode
    // and the new cell. Nothing is drawn when the fields do not make a slab.
    void DrawPreview();
    void EnableOriginEdits(BOOL enable);
    // Preview: the slab crystal in a viewer; otherwise it replaces the
    // document's system.
    void BuildSlab(BOOL preview);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    // Asks, then builds; the dialog stays open.
    void OnOK() override;
    // The close box and Escape hide the dialog.
    void OnCancel() override { HideDialog(); }
    void OnPaint() override;

    int IsShown() const { return m_shown; }
    CCleaveSurfaceOptionDlg& GetOptions() { return m_options; }

    COLORREF m_planeColor = RGB(255, 0, 128);
    COLORREF m_axisColor = RGB(255, 255, 128);
    float m_opacity = 0.5f;
    int m_axisMarks = 1;
    velt::building::SurfaceCleaver m_cleaver; // the remaining fields

private:
    void PickColor(COLORREF& color);
    void DrawColorSwatch(CDC& dc, UINT left, UINT right, COLORREF color);
    // The fields into the cleaver, the boundary from the options.
    bool ReadFields();
    // ReadFields for the drawing, which says nothing about texts it refused before.
    bool ReadFieldsForPreview();
    CString FieldTexts() const;

    CleaveSurfaceHost* m_host;
    CCleaveSurfaceOptionDlg m_options;
    int m_shown = 0;
    CString m_refusedTexts; // the field texts last refused while drawing
};

} // namespace velt::builddlg

#pragma GCC visibility pop
