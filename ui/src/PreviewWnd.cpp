/*
 * Shows one molecule or one crystal in a preview view of its own. Each CreateGc overload builds
 * its graphics object in a member and makes it the displayed one, so the latest call decides what
 * is seen. Draw prepares that object before the base class paints it.
 */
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
    m_viewing->OnRotatef();
    // The preview's selection colour holds only while it draws.
    m_scene.beforePaint = [this]() {
        // The spot colour is static state of GcPick, so the value to restore is fetched anew
        // before every paint and not just once.
        m_savedSpot = GcPick::GetSpotColor();
        GcPick::SetSpotColor(m_previewSpot);
    };
    m_scene.afterPaint = [this]() { GcPick::SetSpotColor(m_savedSpot); };
}

CPreviewWnd::~CPreviewWnd()
{
    // Both hooks capture this, so they are cleared before the object's members go away.
    m_scene.beforePaint = nullptr;
    m_scene.afterPaint = nullptr;
}

void CPreviewWnd::CreateGc(KesDbMolecule* molecule)
{
    m_molecule = molecule;
    m_molGc.Create(molecule);
    SetDisplayed(&m_molGc);
}

void CPreviewWnd::CreateGc(DbMolCrystal* crystal, int colorType)
{
    m_crystal = crystal;
    // Any other colour type gives the grey look: the cell takes its grey at creation, while the
    // atoms exist only afterwards and are recoloured one by one.
    if (colorType == COLOR_OWN) {
        m_crystalGc.Create(crystal, GcMolCrystal::GetConstCellColor(), 1.0f, GcComp::SHAPE_0);
    } else {
        m_crystalGc.Create(crystal, m_greyCell, 1.0f, GcComp::SHAPE_0);
        for (GcMolecule* mol : m_crystalGc.GetMolList())
            for (GcAtomV* atom : mol->GetAtomList())
                atom->SetColor(m_greyAtom);
    }
    if (m_crystalGc.GetCell())
        m_crystalGc.GetCell()->EnableAxis(1);
    SetDisplayed(&m_crystalGc);
}

void CPreviewWnd::Init()
{
    CKesWnd::Init();
    m_scene.FitProjection();
}

void CPreviewWnd::Draw()
{
    if (GcComp* comp = GetDisplayed()) {
        // Numbering starts again from 1 on every draw.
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
