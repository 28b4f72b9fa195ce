#pragma once
// The view of a molecular crystal: selection by click, Ctrl+click and band,
// display styles of the selection, the cell toggles and a refresh of
// colours and sizes from the element and bond tables.
#include "VeltWD/KesView.h"

class GcMolCrystal;

class CMcrView : public CKesView {
public:
    explicit CMcrView(BUFFERTYPE type = DOUBLE_BUFFER);
    ~CMcrView() override;

    // Shows the crystal in the preferred style and material, without
    // labels or selection; does not redraw.
    void SetGcMcr(GcMolCrystal* crystal);
    GcMolCrystal* GetGcMcr() const { return crystal_; }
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
    // Colours and sizes again from the element and bond tables.
    virtual void ViewRefresh();

    virtual int LButtonDownProc(UINT flags, CPoint point);
    virtual int LButtonUpProc(UINT flags, CPoint point);
    virtual int MouseMoveProc(UINT flags, CPoint point);

    // The selection band while it is dragged (client device pixels).
    bool IsBandShown() const { return bandDrawn_ && !pressHit_; }

protected:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    void OnMouseMove(UINT flags, CPoint point) override;
    bool HasOverlay() const override;
    void PaintOverlay(QPainter& painter) override;

    void Redraw();
    void SpotStyle(int style);
    CPoint Device(CPoint p) const;

    GcMolCrystal* crystal_ = nullptr;
    int pressHit_ = 0;
    int buttonHeld_ = 0;
    CPoint pressPoint_ {0, 0};
    CPoint bandEnd_ {0, 0};
    int bandDrawn_ = 0;
};
