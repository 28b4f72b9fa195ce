/*
 * Turns mouse input and view commands into changes of the displayed crystal, and hands its
 * selection to the clipboard or a file. The display toggles change the scene and end in Redraw,
 * while picking runs between Init and Draw because it uses the renderer. The press, move and
 * release handlers share the held, hit and band members, which tell a click from a drag. While the
 * measuring tool is shown, it takes the presses in select mode instead. The view may have no
 * crystal, so commands that need one return early.
 */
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
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDB/UDataTransEx.h"
#include "VeltBS/FileStream.h"
#include "VeltBS/FsException.h"
#include "VeltWD/EditImageCellDlg.h"
#include "VeltWD/MeasureDlg.h"
#include "Messages.h"
#include "VeltWD/ParmPropertySheet.h"
#include "VeltWD/PreferenceDlg.h"
#include "VeltWD/SearchAtomDlg.h"
#include "VeltWD/ViewAttrDlg.h"
#include "VeltWD/ViewGridDlg.h"
#include "platform/File.h"
#include "platform/ui/CommonDialogs.h"

#include <QPainter>

#include <algorithm>
#include <sstream>

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;

namespace velt::wd {

using velt::wd::CPreferenceDlg;

namespace {

// Message ids of the view's commands.
enum : UINT { IDS_MDL_LIMIT = 40043, IDS_SAVE_FAILED = 40111 };

// The MDL connection table counts atoms and bonds in three columns.
constexpr int kMdlLimit = 1000;

} // namespace

// The preference dialog is built without being shown, just to read the colours. The cell and spot
// colours are set through static functions, so a new view sets them for the other views too.
CMcrView::CMcrView(BUFFERTYPE type)
    : CKesView(type), m_measure(std::make_unique<velt::wd::CMeasureDlg>(this)),
      m_search(std::make_unique<velt::wd::CSearchAtomDlg>(this)),
      m_attrLegend(std::make_unique<velt::wd::CViewAttrDlg>())
{
    CPreferenceDlg pref;
    m_renderer->SetBackgroundColor(Color4V(static_cast<unsigned long>(pref.m_colBg)));
    m_renderer->SetForegroundColor(Color4V(static_cast<unsigned long>(pref.m_colFg)));
    GcMolCrystal::SetConstCellColor(Color4V(static_cast<unsigned long>(pref.m_colMd)));
    GcPick::SetSpotColor(Color4V(static_cast<unsigned long>(pref.m_colHl)));
}

// Defined here because std::unique_ptr needs the complete dialog types to delete them, and their
// headers are included above.
CMcrView::~CMcrView() = default;

void CMcrView::OnUpdate()
{
    CKesView::OnUpdate();
    m_measure->Update();
    m_search->Update();
}

// Null clears the display. The pointer is kept for later commands, so the crystal must stay alive
// until another one or null is set. A new crystal starts with the preferred style and material,
// and with names, numbers and spots off.
void CMcrView::SetGcMcr(GcMolCrystal* crystal)
{
    m_crystal = crystal;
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
    if (!m_crystal)
        return;
    double size = 0;
    Vertex3D centre;
    m_crystal->GetArea(size, centre);
    // Written as a negation so that a NaN size returns too; the test size <= 0 would let it
    // through. The projection then stays as it was.
    if (!(size > 0))
        return;
    m_renderer->ProjectionArea(size, size, centre);
}

void CMcrView::Redraw()
{
    Init();
    Draw();
}

void CMcrView::CellOnOff()
{
    if (!m_crystal || !m_crystal->GetCell())
        return;
    GcCell* cell = m_crystal->GetCell();
    // Any visible shape turns to SHAPE_NONE, and the next call brings back SHAPE_0, whichever
    // shape was there before.
    cell->SetShape(cell->GetShape() == GcComp::SHAPE_NONE ? GcComp::SHAPE_0 : GcComp::SHAPE_NONE);
    Redraw();
}

void CMcrView::AbcAxisOnOff()
{
    if (!m_crystal || !m_crystal->GetCell())
        return;
    m_crystal->GetCell()->EnableAxis(!m_crystal->GetCell()->IsAxisEnabled());
    Redraw();
}

void CMcrView::ChargeOnOff()
{
    if (!m_crystal)
        return;
    m_crystal->EnableCharge(!m_crystal->IsChargeEnabled());
    Redraw();
}

void CMcrView::SpotStyle(int style)
{
    if (!m_crystal)
        return;
    m_crystal->SetSpotStyle(static_cast<GcComp::STYLE>(style));
    Redraw();
}

void CMcrView::Gridlines()
{
    if (velt::wd::CViewGridDlg::Run(*m_renderer->GetRendererObj(), this))
        Redraw();
}

// Sets atom colours and radii and bond colours and widths again from the tables, looked up by
// name. A colour given to a single atom by other means is overwritten, except for an unlisted flag
// while attribute colouring is on.
void CMcrView::ViewRefresh()
{
    if (!m_crystal)
        return;
    InitKesEnv();
    for (GcMolecule* mol : m_crystal->GetMolList()) {
        for (GcAtomV* atom : mol->GetAtomList()) {
            const DbAtomV* db = atom->GetDb();
            const int i = TblAtom::FindRegIndex(db->GetName());
            if (!m_attrColoring) {
                atom->SetColor(TblAtom::GetColor(i));
            } else {
                // Flag 0 gives green, 1 yellow and 3 magenta. Any other value outside 0 to 3
                // leaves the atom in the colour it already has.
                switch (db->flag) {
                case 0: atom->SetColor(Color4V(0, 255, 0, 255)); break;
                case 1: atom->SetColor(Color4V(255, 255, 0, 255)); break;
                case 2: {
                    const Vertex3D& v = db->vectorA;
                    // One component other than zero is enough: (0, 0, 0.5) gives cyan, while (0,
                    // 0, 0) gives blue.
                    const bool given = v.x != 0 || v.y != 0 || v.z != 0;
                    atom->SetColor(given ? Color4V(0, 255, 255, 255) : Color4V(0, 0, 255, 255));
                    break;
                }
                case 3: atom->SetColor(Color4V(255, 0, 255, 255)); break;
                default: break;
                }
            }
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

// ----------------------------------------------------------- tools

void CMcrView::Measure()
{
    if (m_measure->IsShown()) {
        m_measure->Hide();
        return;
    }
    // OnLButtonDown passes clicks to the tool only in VIEW_SELECT, so the select command comes
    // before the tool is shown.
    GetViewing()->OnSelect();
    m_measure->Show();
}

void CMcrView::Search()
{
    if (m_search->IsShown())
        m_search->Hide();
    else
        m_search->Show();
}

void CMcrView::ViewAttributes()
{
    // The colouring decides: the user may have closed the legend while the
    // colours stayed, and the legend must explain what is drawn.
    m_attrColoring = !m_attrColoring;
    if (m_attrColoring)
        m_attrLegend->Show();
    else
        m_attrLegend->Hide();
    // Recolours the atoms for the new flag; switching it off brings back the table colours.
    // Without a crystal this returns at once, and the flag waits for a later refresh.
    ViewRefresh();
}

void CMcrView::ImageCell()
{
    if (velt::wd::SystemView* system = GetSystemView()) {
        velt::wd::CEditImageCellDlg dlg(system, this);
        dlg.DoModal();
    }
}

// Applies the colours after OK. Style and material are not touched here, since SetGcMcr reads them
// when a crystal is set.
void CMcrView::Preference()
{
    CPreferenceDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return;
    Init();
    m_renderer->SetBackgroundColor(Color4V(static_cast<unsigned long>(dlg.m_colBg)));
    m_renderer->SetForegroundColor(Color4V(static_cast<unsigned long>(dlg.m_colFg)));
    const Color4V cell(static_cast<unsigned long>(dlg.m_colMd));
    GcMolCrystal::SetConstCellColor(cell);
    // The existing cell is given the colour directly, besides the static setting above.
    if (m_crystal && m_crystal->GetCell())
        m_crystal->GetCell()->SetColor(cell);
    GcPick::SetSpotColor(Color4V(static_cast<unsigned long>(dlg.m_colHl)));
    Draw();
}

void CMcrView::ViewPreferences(int page)
{
    velt::wd::SystemView* system = GetSystemView();
    velt::wd::CParmPropertySheet sheet(velt::wd::CParmPropertySheet::IDS_CAPTION, system, this, 0);
    sheet.SetFirstPage(page);
    // The result is not examined, so without a system the refresh follows a cancelled sheet as
    // well.
    sheet.DoModal();
    // Without the system interface the sheet cannot refresh this view.
    if (!system)
        ViewRefresh();
}

// ----------------------------------------------------------- selection out

namespace {

// The selection of the crystal as the clipboard's molecular crystal.
std::unique_ptr<KesDbMolCrystal> SelectionOf(const GcMolCrystal& crystal)
{
    // CopySpot hands over a new object, which the unique_ptr owns from here on; null means there
    // is nothing to pass on.
    std::unique_ptr<DbMolCrystal> copy(crystal.CopySpot());
    if (!copy)
        return nullptr;
    // If the copy already has the wanted type, ownership moves over without copying. The release
    // comes before the new unique_ptr, or both would delete the same object.
    if (auto* kes = dynamic_cast<KesDbMolCrystal*>(copy.get())) {
        copy.release();
        return std::unique_ptr<KesDbMolCrystal>(kes);
    }
    auto kes = std::make_unique<KesDbMolCrystal>();
    // Assigns the base part alone; whatever KesDbMolCrystal adds keeps its default state.
    static_cast<DbMolCrystal&>(*kes) = *copy;
    return kes;
}

} // namespace

BOOL CMcrView::CopyMcrToCb()
{
    if (!m_crystal)
        return FALSE;
    std::unique_ptr<KesDbMolCrystal> selection = SelectionOf(*m_crystal);
    if (!selection)
        return FALSE;
    UDataTransEx trans;
    // The selection remains owned here and is destroyed on return.
    return trans.CbSetData(selection.get());
}

// Joins the selected parts into one molecule and applies the crystal's H matrix to its atoms. Pass
// an empty molecule: if the copy holds no parts, merged is left as it came. After false, merged
// may be partly filled and must not be used.
bool CMcrView::MergeSelection(KesDbMolecule& merged) const
{
    if (!m_crystal)
        return false;
    std::unique_ptr<DbMolCrystal> copy(m_crystal->CopySpot());
    if (!copy)
        return false;
    for (int m = 0; m < copy->GetMolCount(); ++m) {
        // The first part replaces the content of merged, and later parts are appended.
        const KesDbMolecule part(*copy->GetMolAt(m), 0);
        if (m == 0)
            merged = part;
        else
            merged += part;
    }
    if (merged.GetAtomCount() == 0)
        return false;
    double h[3][3];
    if (!copy->GetHmatrix(h))
        return false;
    merged.AtZero();
    for (int a = 0; a < merged.GetAtomCount(); ++a)
        merged.GetAtomAt(a)->Transform(h);
    return true;
}

// Returns 1 when the file is written, 0 when there is no path, no usable selection or too many
// atoms or bonds for MDL, and -1 when writing fails. A filterIndex of 2 selects MDL, 3 selects
// CSF, and other values select the moldb format.
int CMcrView::SaveSelectionTo(const char* path, int filterIndex)
{
    KesDbMolecule merged;
    if (!path || !MergeSelection(merged))
        return 0;
    // The limits are checked before anything touches the chosen file.
    if (filterIndex == 2 && (merged.GetAtomCount() >= kMdlLimit || merged.GetBondCount() >= kMdlLimit)) {
        velt::wd::VwdMessage(IDS_MDL_LIMIT);
        return 0;
    }
    // The molecule is first written to memory, so an exception from a writer leaves an existing
    // file as it was.
    std::stringstream text;
    try {
        // The stream ends with the try block, before text is read, so output it may hold until
        // destruction is not missed.
        FileStream fs(&text, 512);
        if (filterIndex == 2)
            merged.WriteMdl(fs);
        else if (filterIndex == 3)
            merged.WriteCsf(fs);
        else
            merged.WriteMoldb(fs);
    } catch (const FsException&) {
        velt::wd::VwdMessage(IDS_SAVE_FAILED, {path, "the molecule could not be written"});
        return -1;
    }
    std::string error;
    if (!platform::WriteFileAtomically(path, text.str(), &error)) {
        velt::wd::VwdMessage(IDS_SAVE_FAILED, {path, error});
        return -1;
    }
    return 1;
}

void CMcrView::SaveMcrToFile()
{
    // The order of the filters sets nFilterIndex, counted from 1, and SaveSelectionTo relies on
    // it. A filter put in before the last one would shift the formats.
    CFileDialog dlg(FALSE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                    "Molecule Files (*.mol)|*.mol|MDL Molfiles (*.*)|*.*|Vesca Chemical Sample (*.csf)|*.csf||", this);
    if (dlg.DoModal() != IDOK)
        return;
    SaveSelectionTo(dlg.GetPathName().GetString(), static_cast<int>(dlg.m_ofn.nFilterIndex));
}

// ----------------------------------------------------------- selection

CPoint CMcrView::Device(CPoint p) const
{
    // Mouse points are scaled to device pixels for picking, and fractions are cut off: at a ratio
    // of 1.5, (101, 40) becomes (151, 60). Without a host the ratio is 1.
    const double r = GetHost() ? GetHost()->devicePixelRatioF() : 1.0;
    return CPoint(static_cast<int>(p.x * r), static_cast<int>(p.y * r));
}

int CMcrView::LButtonDownProc(UINT flags, CPoint point)
{
    // Recorded before the crystal is tested, so the held state is right without one. The band
    // starts with both corners on the press point.
    m_buttonHeld = 1;
    m_pressPoint = point;
    m_bandEnd = point;
    if (!m_crystal)
        return 1;
    Init();
    const CPoint d = Device(point);
    // Ctrl waits for the release to toggle; a plain press keeps a selected
    // item selected, ready for a drag.
    m_pressHit = m_crystal->Pick(m_renderer.get(), m_renderer->GetView(0, 0), d.x, d.y, (flags & MK_CONTROL) ? 2 : 0);
    Draw();
    return 1;
}

int CMcrView::MouseMoveProc(UINT flags, CPoint point)
{
    // Both tests count: the flag says the button is down now, and m_buttonHeld says that
    // LButtonDownProc saw the press. A press taken by the measuring tool starts no band.
    if (!(flags & MK_LBUTTON) || !m_buttonHeld)
        return 1;
    // Set even if the press hit an item, so the release treats the movement as a drag and leaves
    // out its pick.
    m_bandDrawn = 1;
    if (m_pressHit || !m_crystal)
        return 1;
    Init();
    const CPoint a = Device(m_pressPoint);
    const CPoint b = Device(point);
    // The whole rectangle from the press point is passed on every move, not just the strip added
    // since the last one.
    m_crystal->PickMulti(m_renderer.get(), m_renderer->GetView(0, 0), a.x, a.y, b.x, b.y, (flags & MK_CONTROL) ? 1 : 0);
    // Stored before Draw, so a band drawn from GetBand ends at the present point.
    m_bandEnd = point;
    Draw();
    return 1;
}

int CMcrView::LButtonUpProc(UINT flags, CPoint point)
{
    m_buttonHeld = 0;
    if (m_bandDrawn) {
        // Cleared before the redraw, so that the drag counts as over by then. If the press hit an
        // item there was no band, and nothing needs drawing again.
        m_bandDrawn = 0;
        if (!m_pressHit)
            Redraw();
        return 1;
    }
    if (!m_crystal)
        return 1;
    Init();
    const CPoint d = Device(point);
    // Second half of the click: modes 1 and 3 answer modes 0 and 2 of the press. Ctrl is read
    // afresh, so its state at the release decides.
    m_crystal->Pick(m_renderer.get(), m_renderer->GetView(0, 0), d.x, d.y, (flags & MK_CONTROL) ? 3 : 1);
    Draw();
    return 1;
}

int CMcrView::LButtonDblClkProc(UINT, CPoint)
{
    return 1;
}

void CMcrView::OnLButtonDown(UINT flags, CPoint point)
{
    if (GetViewing()->GetViewMode() == VIEW_SELECT) {
        // While the measuring tool is shown, clicks only measure.
        if (m_measure->IsShown())
            m_measure->Pick(flags, point);
        else
            LButtonDownProc(flags, point);
    }
    // The base class gets the press in every mode, after the selection or measuring has used it.
    CKesView::OnLButtonDown(flags, point);
}

void CMcrView::OnLButtonUp(UINT flags, CPoint point)
{
    // Also cleared here because the mode may have changed, or the measuring tool opened, since the
    // press; LButtonUpProc is then not called, and the button would still count as held.
    m_buttonHeld = 0;
    if (GetViewing()->GetViewMode() == VIEW_SELECT && !m_measure->IsShown())
        LButtonUpProc(flags, point);
    CKesView::OnLButtonUp(flags, point);
}

void CMcrView::OnMouseMove(UINT flags, CPoint point)
{
    if (GetViewing()->GetViewMode() == VIEW_SELECT && !m_measure->IsShown())
        MouseMoveProc(flags, point);
    CKesView::OnMouseMove(flags, point);
}

void CMcrView::OnLButtonDblClk(UINT flags, CPoint point)
{
    if (!IsWaiting())
        LButtonDblClkProc(flags, point);
    Default();
}

// Orders the corners whichever way the drag went: a press at (120, 80) and an end at (40, 200)
// give left 40, top 80, right 120, bottom 200. The points are as the mouse handlers received them,
// not scaled by Device. On false the rectangle is left unchanged.
bool CMcrView::GetBand(CRect& device) const
{
    if (!IsBandShown())
        return false;
    device = CRect(std::min(m_pressPoint.x, m_bandEnd.x), std::min(m_pressPoint.y, m_bandEnd.y),
                   std::max(m_pressPoint.x, m_bandEnd.x), std::max(m_pressPoint.y, m_bandEnd.y));
    return true;
}

} // namespace velt::wd
