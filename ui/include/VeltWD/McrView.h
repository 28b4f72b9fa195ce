#pragma once
// The view of a molecular crystal: selection by click, Ctrl+click and band,
// display styles of the selection, the cell toggles and a refresh of
// colours and sizes from the element and bond tables.
#include "VeltWD/KesView.h"

#include <memory>

#pragma GCC visibility push(default)

namespace velt::gc {
class GcMolCrystal;
}
namespace velt::gc {
class KesGcEtc;
}
namespace velt::db {
class KesDbMolecule;
}

namespace velt::wd {

class CMeasureDlg;
class CSearchAtomDlg;
class CViewAttrDlg;
class SystemView;

class CMcrView : public CKesView {
public:
    explicit CMcrView(BUFFERTYPE type = DOUBLE_BUFFER);
    ~CMcrView() override;

    // Shows the crystal in the preferred style and material, without
    // labels or selection; does not redraw.
    void SetGcMcr(velt::gc::GcMolCrystal* crystal);
    velt::gc::GcMolCrystal* GetGcMcr() const { return m_crystal; }
    // The measuring line and plane glyphs (not owned).
    void SetGcEtc(velt::gc::KesGcEtc* etc) { m_etc = etc; }
    velt::gc::KesGcEtc* GetGcEtc() const { return m_etc; }
    // The system interface of the editing view that derives from this one;
    // null here (the commands that need it do nothing).
    virtual velt::wd::SystemView* GetSystemView() { return nullptr; }
    // The document changed: the tool windows exist (hidden) and the
    // measurement and search list are cleared.
    void OnUpdate() override;
    // Fits the projection to the crystal; an empty crystal (no area) keeps
    // the last projection.
    void FitProjection();

    virtual void CellOnOff();
    virtual void AbcAxisOnOff();
    void ChargeOnOff();
    void SpotSymbolStyle() { SpotStyle(0); }
    void SpotSkeletonStyle() { SpotStyle(1); }
    void SpotWireframeStyle() { SpotStyle(2); }
    void SpotSolidStyle() { SpotStyle(3); }
    void SpotSpacefillStyle() { SpotStyle(4); }
    void SpotLineStyle() { SpotStyle(6); }
    // The grid-line dialog on the renderer's settings; redraws on OK.
    void Gridlines();
    // Colours and sizes again from the element and bond tables (or by
    // atom attribute while the legend is shown).
    virtual void ViewRefresh();

    // The tool windows: each command shows its window or hides it.
    void Measure();
    void Search();
    void ViewAttributes();
    // The image-cell dialog, modally (through the system interface).
    void ImageCell();
    // The colour preferences, modally; applied to the view on OK.
    void Preference();
    // The preferences sheet opened on a page (CParmPropertySheet::PAGETYPE).
    virtual void ViewPreferences(int page);
    virtual void ViewPrefAtom() { ViewPreferences(0); }
    virtual void ViewPrefBond() { ViewPreferences(1); }
    virtual void ViewPrefLight() { ViewPreferences(2); }
    virtual void ViewPrefDir() { ViewPreferences(3); }
    virtual void ViewPrefOther() { ViewPreferences(4); }
    // The selection to the clipboard as a molecular crystal.
    BOOL CopyMcrToCb();
    // The selection, merged into one molecule in Cartesian coordinates, to
    // a molecule file chosen by the user.
    void SaveMcrToFile();
    // The same without the dialog: filterIndex 1 .mol, 2 MDL, 3 CSF. Returns
    // 1 written, 0 nothing to write or refused (message shown), -1 failed
    // (message shown); an existing file is replaced only after a good write.
    int SaveSelectionTo(const char* path, int filterIndex);
    // The selection merged into one molecule in Cartesian Å about its centre
    // of mass; false when nothing is selected.
    bool MergeSelection(velt::db::KesDbMolecule& merged) const;

    int IsAttrColoring() const { return m_attrColoring; }
    velt::wd::CMeasureDlg* GetMeasureDlg() const { return m_measure.get(); }
    velt::wd::CSearchAtomDlg* GetSearchDlg() const { return m_search.get(); }
    velt::wd::CViewAttrDlg* GetViewAttrDlg() const { return m_attrLegend.get(); }

    virtual int LButtonDownProc(UINT flags, CPoint point);
    virtual int LButtonUpProc(UINT flags, CPoint point);
    virtual int MouseMoveProc(UINT flags, CPoint point);
    // A double click; the editing view overrides it.
    virtual int LButtonDblClkProc(UINT flags, CPoint point);

    // Init, then Draw.
    void Redraw();

    // The selection band while it is dragged (client device pixels).
    bool IsBandShown() const { return m_bandDrawn && !m_pressHit; }

protected:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    void OnLButtonDblClk(UINT flags, CPoint point) override;
    bool GetBand(CRect& device) const override;

    void SpotStyle(int style);
    CPoint Device(CPoint p) const;

    velt::gc::GcMolCrystal* m_crystal = nullptr;
    velt::gc::KesGcEtc* m_etc = nullptr;
    std::unique_ptr<velt::wd::CMeasureDlg> m_measure;
    std::unique_ptr<velt::wd::CSearchAtomDlg> m_search;
    std::unique_ptr<velt::wd::CViewAttrDlg> m_attrLegend;
    int m_attrColoring = 0;
    int m_pressHit = 0;
    int m_buttonHeld = 0;
    CPoint m_pressPoint {0, 0};
    CPoint m_bandEnd {0, 0};
    int m_bandDrawn = 0;
};

} // namespace velt::wd

#pragma GCC visibility pop
