#include "VeltWD/McrView.h"

#include "VeltDB/DbAtomV.h"
#include "VeltDB/DbBondV.h"
#include "VeltDB/TblAtom.h"
#include "VeltDB/TblBond.h"
#include "VeltGC/GcAtomV.h"
#include "VeltGC/GcBondV.h"
#include "VeltGC/GcCell.h"
#include "VeltGC/GcMolCrystal.h"
#include "VeltGC/GcMolecule.h"
#include "VeltGC/Renderer.h"
#include "VeltWD/PreferenceDlg.h"
#include "VeltWD/ViewGridDlg.h"

#include <QPainter>

using velt::wd::CPreferenceDlg;

CMcrView::CMcrView(BUFFERTYPE type) : CKesView(type)
{
    CPreferenceDlg pref;
    renderer_->SetBackgroundColor(Color4V(static_cast<unsigned long>(pref.m_colBg)));
    renderer_->SetForegroundColor(Color4V(static_cast<unsigned long>(pref.m_colFg)));
    GcMolCrystal::SetConstCellColor(Color4V(static_cast<unsigned long>(pref.m_colMd)));
    GcPick::SetSpotColor(Color4V(static_cast<unsigned long>(pref.m_colHl)));
}

CMcrView::~CMcrView() = default;

void CMcrView::SetGcMcr(GcMolCrystal* crystal)
{
    crystal_ = crystal;
    if (crystal) {
        CPreferenceDlg pref;
        crystal->SetStyle(static_cast<GcComp::STYLE>(pref.m_nStyle));
        crystal->EnableMaterial(pref.m_nMaterial);
        crystal->EnableName(0);
        crystal->EnableNumber(0);
        crystal->EnableSpot(0);
    }
    SetDisplayed(crystal);
}

void CMcrView::FitProjection()
{
    if (!crystal_)
        return;
    double size = 0;
    Vertex3D centre;
    crystal_->GetArea(size, centre);
    if (!(size > 0))
        return;
    renderer_->ProjectionArea(size, size, centre);
}

void CMcrView::Redraw()
{
    Init();
    Draw();
}

void CMcrView::CellOnOff()
{
    if (!crystal_ || !crystal_->GetCell())
        return;
    GcCell* cell = crystal_->GetCell();
    cell->SetShape(cell->GetShape() == GcComp::SHAPE_NONE ? GcComp::SHAPE_0 : GcComp::SHAPE_NONE);
    Redraw();
}

void CMcrView::AbcAxisOnOff()
{
    if (!crystal_ || !crystal_->GetCell())
        return;
    crystal_->GetCell()->EnableAxis(!crystal_->GetCell()->IsAxisEnabled());
    Redraw();
}

void CMcrView::ChargeOnOff()
{
    if (!crystal_)
        return;
    crystal_->EnableCharge(!crystal_->IsChargeEnabled());
    Redraw();
}

void CMcrView::SpotStyle(int style)
{
    if (!crystal_)
        return;
    crystal_->SetSpotStyle(static_cast<GcComp::STYLE>(style));
    Redraw();
}

void CMcrView::Gridlines()
{
    if (velt::wd::CViewGridDlg::Run(*renderer_->GetRendererObj(), this))
        Redraw();
}

void CMcrView::ViewRefresh()
{
    if (!crystal_)
        return;
    InitKesEnv();
    for (GcMolecule* mol : crystal_->GetMolList()) {
        for (GcAtomV* atom : mol->GetAtomList()) {
            const int i = TblAtom::FindRegIndex(atom->GetDb()->GetName());
            atom->SetColor(TblAtom::GetColor(i));
            atom->SetRadius(TblAtom::GetRadius(i));
        }
        for (GcBondV* bond : mol->GetBondList()) {
            const int i = TblBond::FindIndex(bond->GetDb()->GetName());
            bond->SetColor(TblBond::GetColor(i));
            bond->SetWidth(static_cast<float>(TblBond::GetWidth(i)));
        }
    }
    Redraw();
}

// ----------------------------------------------------------- selection

CPoint CMcrView::Device(CPoint p) const
{
    const double r = GetHost() ? GetHost()->devicePixelRatioF() : 1.0;
    return CPoint(static_cast<int>(p.x * r), static_cast<int>(p.y * r));
}

int CMcrView::LButtonDownProc(UINT flags, CPoint point)
{
    buttonHeld_ = 1;
    pressPoint_ = point;
    bandEnd_ = point;
    if (!crystal_)
        return 1;
    Init();
    const CPoint d = Device(point);
    // Ctrl waits for the release to toggle; a plain press keeps a selected
    // item selected, ready for a drag.
    pressHit_ = crystal_->Pick(renderer_.get(), renderer_->GetView(0, 0), d.x, d.y, (flags & MK_CONTROL) ? 2 : 0);
    Draw();
    return 1;
}

int CMcrView::MouseMoveProc(UINT flags, CPoint point)
{
    if (!(flags & MK_LBUTTON) || !buttonHeld_)
        return 1;
    bandDrawn_ = 1;
    if (pressHit_ || !crystal_)
        return 1;
    Init();
    const CPoint a = Device(pressPoint_);
    const CPoint b = Device(point);
    crystal_->PickMulti(renderer_.get(), renderer_->GetView(0, 0), a.x, a.y, b.x, b.y, (flags & MK_CONTROL) ? 1 : 0);
    bandEnd_ = point;
    Draw();
    return 1;
}

int CMcrView::LButtonUpProc(UINT flags, CPoint point)
{
    buttonHeld_ = 0;
    if (bandDrawn_) {
        bandDrawn_ = 0;
        if (!pressHit_)
            Redraw();
        return 1;
    }
    if (!crystal_)
        return 1;
    Init();
    const CPoint d = Device(point);
    crystal_->Pick(renderer_.get(), renderer_->GetView(0, 0), d.x, d.y, (flags & MK_CONTROL) ? 3 : 1);
    Draw();
    return 1;
}

void CMcrView::OnLButtonDown(UINT flags, CPoint point)
{
    if (GetViewing()->GetViewMode() == VIEW_SELECT)
        LButtonDownProc(flags, point);
    CKesView::OnLButtonDown(flags, point);
}

void CMcrView::OnLButtonUp(UINT flags, CPoint point)
{
    buttonHeld_ = 0;
    if (GetViewing()->GetViewMode() == VIEW_SELECT)
        LButtonUpProc(flags, point);
    CKesView::OnLButtonUp(flags, point);
}

void CMcrView::OnMouseMove(UINT flags, CPoint point)
{
    if (GetViewing()->GetViewMode() == VIEW_SELECT)
        MouseMoveProc(flags, point);
    CKesView::OnMouseMove(flags, point);
}

bool CMcrView::HasOverlay() const
{
    return IsBandShown();
}

void CMcrView::PaintOverlay(QPainter& painter)
{
    if (!IsBandShown())
        return;
    // The band inverts what it crosses, as the rubber band always did.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(QPen(Qt::white, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(QPoint(pressPoint_.x, pressPoint_.y), QPoint(bandEnd_.x, bandEnd_.y)).normalized());
}
