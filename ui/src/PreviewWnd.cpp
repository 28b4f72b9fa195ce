#include "VeltWD/PreviewWnd.h"

#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltGC/GcAtomV.h"
#include "VeltGC/GcCell.h"
#include "VeltWD/ContextMenu.h"

using namespace velt::db;
using namespace velt::gc;

namespace velt::wd {

CPreviewWnd::CPreviewWnd()
{
    viewing_->OnRotatef();
    // The preview's selection colour holds only while it draws.
    scene_.beforePaint = [this]() {
        savedSpot_ = GcPick::GetSpotColor();
        GcPick::SetSpotColor(previewSpot_);
    };
    scene_.afterPaint = [this]() { GcPick::SetSpotColor(savedSpot_); };
}

CPreviewWnd::~CPreviewWnd()
{
    scene_.beforePaint = nullptr;
    scene_.afterPaint = nullptr;
}

void CPreviewWnd::CreateGc(KesDbMolecule* molecule)
{
    molecule_ = molecule;
    molGc_.Create(molecule);
    SetDisplayed(&molGc_);
}

void CPreviewWnd::CreateGc(DbMolCrystal* crystal, int colorType)
{
    crystal_ = crystal;
    if (colorType == COLOR_OWN) {
        crystalGc_.Create(crystal, GcMolCrystal::GetConstCellColor(), 1.0f, GcComp::SHAPE_0);
    } else {
        crystalGc_.Create(crystal, greyCell_, 1.0f, GcComp::SHAPE_0);
        for (GcMolecule* mol : crystalGc_.GetMolList())
            for (GcAtomV* atom : mol->GetAtomList())
                atom->SetColor(greyAtom_);
    }
    if (crystalGc_.GetCell())
        crystalGc_.GetCell()->EnableAxis(1);
    SetDisplayed(&crystalGc_);
}

void CPreviewWnd::Init()
{
    CKesWnd::Init();
    scene_.FitProjection();
}

void CPreviewWnd::Draw()
{
    if (GcComp* comp = GetDisplayed()) {
        int counter = 1;
        comp->NumberSubComp(counter);
        comp->DescendAll();
    }
    CKesWnd::Draw();
}

BOOL CPreviewWnd::OnCommand(UINT id, UINT code)
{
    if (id == ID_RESET_VIEW) {
        ResetView();
        return TRUE;
    }
    return CKesWnd::OnCommand(id, code);
}

void CPreviewWnd::OnRButtonUp(UINT flags, CPoint point)
{
    CKesWnd::OnRButtonUp(flags, point);
    velt::wd::PopupContextMenu(this, IDR_CONTEXT, 1, point);
}

} // namespace velt::wd
