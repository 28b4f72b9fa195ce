/*
 * Draws the document's current step and carries out the viewer's display commands. Data goes one
 * way: the document reads a step into its simulation, RebuildFrame makes m_snapshot from it, the
 * dialogs of the parts switched on put their choices on the snapshot, and Draw paints it. The
 * m_show switches decide which dialogs are applied, so a command has to set its switch before it
 * reloads. Init fits the projection to the cell, and the slider of the step frame says which step
 * is read.
 */
#include "atomscope/CAtomscopeView.h"
#include "platform/ui/Application.h"

#include "atomscope/AtomscopeIds.h"
#include "atomscope/CAtomscopeDoc.h"
#include "atomscope/CDrawAtomDlg.h"
#include "atomscope/CDrawCenterDlg.h"
#include "atomscope/CDrawTrajectoryDlg.h"
#include "atomscope/CDrawVectorDlg.h"
#include "atomscope/CEditAreacutDlg.h"
#include "atomscope/CEditArrowDlg.h"
#include "atomscope/CEditBoundaryDlg.h"
#include "atomscope/TimeStep.h"
#include "VeltDB/KesDbSim.h"
#include "VeltDB/DbCell.h"
#include "VeltGC/GcCell.h"
#include "VeltGC/Renderer.h"
#include "VeltGC/KesGcSim.h"
#include "VeltWD/GcDlg.h"
#include "VeltWD/MeasureDlg.h"
#include "VeltWD/PreferenceDlg.h"
#include "VeltWD/ViewAttrDlg.h"
#include "platform/Resources.h"
#include "platform/ui/Text.h"

#include <QCursor>
#include <QMenu>

#include <cstdio>
#include <string>

using velt::gc::GcComp;

namespace velt::atomscope {

namespace {

constexpr UINT kContextMenu = 132;

// The first printf conversion of text, its flags, width and precision.
bool FindConversion(const std::string& text, std::size_t& begin, std::size_t& end, char& type)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '%')
            continue;
        // A doubled percent sign is literal text, so both characters are passed over.
        if (text[i + 1] == '%') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < text.size() && std::string("-+ #0123456789.").find(text[j]) != std::string::npos)
            ++j;
        // In "Density %8.3f" the sign is at 8 and the f at 12, so begin is 8, end is 13 and type
        // is f. Any other letter, a length modifier included, ends the search with false, and the
        // caller then shows the text as it stands.
        if (j < text.size() && std::string("dieEfFgG").find(text[j]) != std::string::npos) {
            begin = i;
            end = j + 1;
            type = text[j];
            return true;
        }
        return false;
    }
    return false;
}

CString FormatValue(UINT id, double value, bool integral)
{
    const std::string text = platform::LoadResourceString(id).GetString();
    std::size_t begin = 0, end = 0;
    char type = 0;
    if (!FindConversion(text, begin, end, type))
        return text.c_str();
    // Only the conversion itself goes through snprintf; the text around it is joined on
    // afterwards, so its length does not count against the buffer.
    std::string spec = text.substr(begin, end - begin);
    char buffer[64];
    // The conversion in the resource text picks the argument type, since printf needs an int for d
    // and i and a double for the others. A double shown with d loses its fraction: 2.9 gives 2.
    if (type == 'd' || type == 'i')
        std::snprintf(buffer, sizeof buffer, spec.c_str(), integral ? int(value) : int(value));
    else
        std::snprintf(buffer, sizeof buffer, spec.c_str(), value);
    return (text.substr(0, begin) + buffer + text.substr(end)).c_str();
}

} // namespace

// The size comes from a box built on the simulation's cell matrix and the centre from the drawn
// frame: the second GetArea call writes over centre, and its size goes unused into frameSize.
void FrameArea(const velt::db::KesDbSim& sim, const velt::gc::KesGcSim& frame, double& size,
               velt::base::Vertex3D& centre)
{
    double h[3][3];
    sim.GetOrgHmatrix(h);
    velt::db::DbCell cell(h);
    velt::gc::GcCell box(&cell, velt::base::Color4V(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, GcComp::SHAPE_0);
    box.GetArea(size, centre);
    // The frame draws its cell about the origin, not from it: its own
    // centre, not the cell's, keeps the system in the middle.
    double frameSize = 0;
    frame.GetArea(frameSize, centre);
}

CString FormatResource(UINT id, double value)
{
    return FormatValue(id, value, false);
}

CString FormatResource(UINT id, int value)
{
    return FormatValue(id, value, true);
}

CAtomscopeView::CAtomscopeView(CAtomscopeDoc* doc, IStepFrame* frame)
    : CSimView(DOUBLE_BUFFER), m_areaCut(std::make_unique<CEditAreacutDlg>(this)),
      m_boundary(std::make_unique<CEditBoundaryDlg>(this)), m_arrow(std::make_unique<CEditArrowDlg>(this)),
      m_atomDlg(std::make_unique<CDrawAtomDlg>(this)), m_trajDlg(std::make_unique<CDrawTrajectoryDlg>(this)),
      m_centreDlg(std::make_unique<CDrawCenterDlg>(this)), m_vectorDlg(std::make_unique<CDrawVectorDlg>(this)),
      m_doc(doc), m_frame(frame)
{
    // Registration lets the document's UpdateAllViews reach OnUpdate; the destructor has to undo
    // it, or the document would keep a dangling pointer.
    if (m_doc)
        m_doc->AddView(this);
}

CAtomscopeView::~CAtomscopeView()
{
    if (m_doc)
        m_doc->RemoveView(this);
    // The dialogs hold a pointer to this view, so they go while it is still whole, in the reverse
    // of the order in which the constructor makes them.
    m_vectorDlg.reset();
    m_centreDlg.reset();
    m_trajDlg.reset();
    m_atomDlg.reset();
    m_arrow.reset();
    m_boundary.reset();
    m_areaCut.reset();
}

// Runs when the document has new contents. The dialogs are refilled before the reload, because the
// reload applies their lists, line by line, to the groups of the new frame.
void CAtomscopeView::OnUpdate(CDocumentView*, std::intptr_t, void*)
{
    CSimView::OnUpdate();
    if (m_frame)
        m_frame->OnNewTrajectory();
    m_atomDlg->Refill();
    m_trajDlg->Refill();
    m_centreDlg->Refill();
    m_vectorDlg->Refill();

    velt::db::KesDbSim& sim = m_doc->GetSim();
    m_boundary->m_foldA = 1;
    m_boundary->m_foldB = 1;
    // The third direction is left unfolded when spFlag is 1.
    m_boundary->m_foldC = sim.spFlag == 1 ? 0 : 1;

    // Trajectory lines do not count here, as they are switched off just below; without this a new
    // file could open on an empty scene.
    if (!m_showAtoms && !m_showCenters && !m_showVectors)
        m_showAtoms = 1;
    m_showTraj = 0;
    m_snapshot.EnableTraj(0);
    sim.DbTrajSet::Clear();
    // The scene is built anew from the contents before anything paints:
    // the step's time below repaints the window at once, and the scene
    // still holds the molecules of the contents read before.
    ReloadWithTrajectory(FALSE);
    TimeStep first(m_doc);
    first.SetStep(0);
    ShowStepTime(&first);
    Init();
    Draw();
}

void CAtomscopeView::Init()
{
    CKesView::Init();
    if (!m_doc || !m_doc->IsHeaderLoaded())
        return;
    double size = 0;
    velt::base::Vertex3D centre;
    FrameArea(m_doc->GetSim(), m_snapshot, size, centre);
    // The projection spans twice the size in both directions: a size of 20 gives an area of 40 by
    // 40 about the centre.
    m_renderer->ProjectionArea(2 * size, 2 * size, centre);
}

void CAtomscopeView::Draw()
{
    CSimView::Draw();
    if (!m_frame || !m_doc)
        return;
    const velt::db::KesDbSim& sim = m_doc->GetSim();
    m_frame->SetPaneText(1, FormatResource(IDS_ATOM_COUNT, sim.GetAtomCount()));
    // amu per Å³ times 1.66e-24 g, times 1e24 Å³ per cm³: g/cm³.
    m_frame->SetPaneText(2, FormatResource(IDS_DENSITY, sim.GetDensity() * 1e24));
}

// Each style command lets the base class change the scene and then writes the style's number to
// the preferences: 0 to 4 in the order below, and 6 for lines.
void CAtomscopeView::SymbolStyle()
{
    CSimView::SymbolStyle();
    velt::wd::CPreferenceDlg().WriteStyle(0);
}
void CAtomscopeView::SkeletonStyle()
{
    CSimView::SkeletonStyle();
    velt::wd::CPreferenceDlg().WriteStyle(1);
}
void CAtomscopeView::WireframeStyle()
{
    CSimView::WireframeStyle();
    velt::wd::CPreferenceDlg().WriteStyle(2);
}
void CAtomscopeView::SolidStyle()
{
    CSimView::SolidStyle();
    velt::wd::CPreferenceDlg().WriteStyle(3);
}
void CAtomscopeView::SpacefillStyle()
{
    CSimView::SpacefillStyle();
    velt::wd::CPreferenceDlg().WriteStyle(4);
}
void CAtomscopeView::LineStyle()
{
    CSimView::LineStyle();
    velt::wd::CPreferenceDlg().WriteStyle(6);
}

void CAtomscopeView::BackBlack()
{
    CSimView::BackBlack();
    velt::wd::CPreferenceDlg prefs;
    prefs.WriteBackgroundColor(0x000000);
    prefs.WriteForegroundColor(0xFFFFFF);
}

void CAtomscopeView::BackWhite()
{
    CSimView::BackWhite();
    velt::wd::CPreferenceDlg prefs;
    prefs.WriteBackgroundColor(0xFFFFFF);
    prefs.WriteForegroundColor(0x000000);
}

void CAtomscopeView::MaterialOnOff()
{
    CSimView::MaterialOnOff();
    // Read after the base class has handled the command, so the stored value is the state now in
    // force.
    velt::wd::CPreferenceDlg().WriteMaterial(m_snapshot.IsMaterialEnabled());
}

void CAtomscopeView::ViewRefresh()
{
    InitKesEnv();
    RebuildFrame();
    Init();
    Draw();
}

// With readStep false, or without a frame, the step already in memory is drawn again and the
// answer is TRUE. The snapshot is rebuilt even after a failed read, and the result of ReadZepInfo
// is ignored, since that second file is optional.
BOOL CAtomscopeView::ReloadStep(BOOL readStep)
{
    if (!m_doc)
        return FALSE;
    const BOOL read = readStep && m_frame ? m_doc->ReadStep(m_frame->GetSliderStep()) != 0 : TRUE;
    m_doc->ReadZepInfo();
    RebuildFrame();
    return read;
}

// The lines are computed before ReloadStep, whose rebuild applies the trajectory dialog to them.
// With readStep false neither lines nor step are read, which suits OnUpdate, where the document
// has just read step 0.
void CAtomscopeView::ReloadWithTrajectory(BOOL readStep)
{
    if (readStep && m_showTraj && m_doc)
        m_doc->CreateTraj(m_trajDlg->GetStart(), m_trajDlg->GetEnd(), m_trajDlg->GetPoints(), m_boundary->m_foldA,
                          m_boundary->m_foldB, m_boundary->m_foldC);
    ReloadStep(readStep);
}

void CAtomscopeView::RebuildFrame()
{
    if (!m_doc)
        return;
    // Create builds the frame's cell anew, so a cell the user has hidden is remembered here and
    // hidden again afterwards.
    const bool cellHidden = m_snapshot.GetCell() && m_snapshot.GetCell()->GetShape() == GcComp::SHAPE_NONE;
    velt::db::KesDbSim& sim = m_doc->GetSim();
    // The folding has to be set in the simulation before Create, which takes the molecules from
    // there.
    sim.UpdateMcr(m_boundary->m_foldA, m_boundary->m_foldB, m_boundary->m_foldC);
    m_snapshot.Create(&sim);
    if (cellHidden && m_snapshot.GetCell())
        m_snapshot.GetCell()->SetShape(GcComp::SHAPE_NONE);
    // Comes last, as the colours and choices of the dialogs are set on the objects Create has just
    // made.
    ApplyDisplayDialogs();
}

void CAtomscopeView::ApplyDisplayDialogs()
{
    if (m_showAtoms)
        m_atomDlg->Apply();
    if (m_showCenters)
        m_centreDlg->Apply();
    if (m_showVectors)
        m_vectorDlg->Apply();
    if (m_showTraj)
        m_trajDlg->Apply();
}

void CAtomscopeView::ShowStepTime(const TimeStep* step)
{
    if (!step)
        return;
    if (m_frame)
        m_frame->SetStepDisplay(*step);
    // Dialogs whose window does not exist yet are passed over; the others repaint at once instead
    // of waiting for the event loop.
    for (CWnd* dlg : {static_cast<CWnd*>(m_atomDlg.get()), static_cast<CWnd*>(m_centreDlg.get()),
                      static_cast<CWnd*>(m_vectorDlg.get())})
        if (dlg->GetWidget())
            dlg->UpdateWindow();
    m_textInfo.m_time = step->GetTime();
}

void CAtomscopeView::OnRButtonUp(UINT flags, CPoint point)
{
    // Asked before the base handler runs, as that may end the drag; the release that ends a drag
    // must not open the menu.
    const int dragging = IsWaiting();
    CSimView::OnRButtonUp(flags, point);
    const auto resources = platform::FindLanguageResources("atomscope");
    const auto* menu = resources ? resources->GetMenu(kContextMenu) : nullptr;
    if (dragging || !m_frame || !menu || menu->empty() || menu->front().kind != platform::MenuEntry::Popup)
        return;
    QMenu popup;
    IStepFrame* frame = m_frame;
    for (const platform::MenuEntry& e : menu->front().children) {
        if (e.kind == platform::MenuEntry::Separator)
            popup.addSeparator();
        if (e.kind != platform::MenuEntry::Item)
            continue;
        const UINT id = e.id;
        // The guard keeps exceptions of a command from passing through Qt's signal delivery, which
        // does not support them.
        QObject::connect(popup.addAction(platform::ui::ToQString(e.text)), &QAction::triggered, &popup,
                         [frame, id] { platform::ui::GuardCommand([&] { return frame->OnCommand(id, 0); }); });
    }
    popup.exec(QCursor::pos());
}

// ---------------------------------------------------------- distances

void CAtomscopeView::StartDistanceRecording()
{
    // One record for each step the slider shows: the initial configuration
    // (0) and the stored steps 1 .. n.
    m_distanceTable.assign(std::size_t(m_doc ? std::max(m_doc->GetStoredSteps(), 0) + 1 : 0), DistanceRecord {});
    m_distanceTitle.Empty();
    m_recordDistance = 1;
}

void CAtomscopeView::StopDistanceRecording()
{
    m_recordDistance = 0;
}

// Stores the measured distance under the slider's step, so a step shown twice keeps the later
// value. The table has the size set by StartDistanceRecording, and a step beyond it is refused.
BOOL CAtomscopeView::RecordDistance()
{
    if (!m_recordDistance || !m_measure->IsShown() || !m_frame)
        return FALSE;
    const int i = m_frame->GetSliderStep();
    if (i < 0 || i >= static_cast<int>(m_distanceTable.size()))
        return FALSE;
    m_distanceTable[std::size_t(i)] = {1, m_measure->GetDist()};
    m_distanceTitle.Format("Distance %d - %d", m_measure->GetNumber1(), m_measure->GetNumber2());
    return TRUE;
}

// Gives the title line and then one line of time, tab and distance for each recorded step: time
// 0.5 and distance 3.2 give 5.000000e-01 and 3.200000. Steps that were never recorded leave no
// line.
std::string CAtomscopeView::DistanceText() const
{
    std::string text = std::string(m_distanceTitle.GetString()) + "\n";
    for (std::size_t i = 0; i < m_distanceTable.size(); ++i) {
        if (!m_distanceTable[i].recorded)
            continue;
        TimeStep t(m_doc);
        t.SetStep(int(i));
        char line[64];
        std::snprintf(line, sizeof line, "%e\t%f\n", t.GetTime(), m_distanceTable[i].distance);
        text += line;
    }
    return text;
}

// ----------------------------------------------------------- commands

void CAtomscopeView::OnToggleTimeText()
{
    m_textInfo.m_timeOn = !m_textInfo.m_timeOn;
    Init();
    Draw();
}

void CAtomscopeView::OnToggleAttrColouring()
{
    Init();
    // Apply reads this mode during the reload, if atoms are shown, and shows or hides the
    // attribute dialog to match.
    m_atomDlg->SetColouringMode(GetViewAttrDlg()->IsShown() ? 0 : 4);
    ReloadStep(TRUE);
    Draw();
}

// Hiding works on the snapshot at hand, while showing needs a reload, because a rebuild applies
// the atom dialog only when the switch is on. The centre and vector commands work the same way.
void CAtomscopeView::OnToggleAtoms()
{
    Init();
    if (m_showAtoms) {
        m_showAtoms = 0;
        ShowFirstBar(0);
        m_snapshot.EnableMol(0);
    } else {
        m_showAtoms = 1;
        ReloadStep(TRUE);
    }
    Draw();
}

void CAtomscopeView::OnToggleTraj()
{
    Init();
    if (m_showTraj) {
        m_showTraj = 0;
        m_snapshot.EnableTraj(0);
        // The computed lines are dropped too, so switching them on again computes them afresh from
        // the dialog's range.
        if (m_doc)
            m_doc->GetSim().DbTrajSet::Clear();
    } else {
        // Set before the call, since both the computing of the lines and the applying of their
        // dialog test it.
        m_showTraj = 1;
        ReloadWithTrajectory(TRUE);
    }
    Draw();
}

void CAtomscopeView::OnToggleCentres()
{
    Init();
    if (m_showCenters) {
        m_showCenters = 0;
        m_snapshot.EnableCenter(0);
    } else {
        m_showCenters = 1;
        ReloadStep(TRUE);
    }
    Draw();
}

void CAtomscopeView::OnToggleVectors()
{
    Init();
    if (m_showVectors) {
        m_showVectors = 0;
        ShowSecondBar(0);
        m_snapshot.EnableVector(0);
    } else {
        m_showVectors = 1;
        ReloadStep(TRUE);
    }
    Draw();
}

void CAtomscopeView::OnClearDisplay()
{
    // With the switches cleared as well as the snapshot parts, the next rebuild does not apply the
    // dialogs of these parts.
    m_showAtoms = m_showTraj = m_showCenters = m_showVectors = 0;
    m_snapshot.EnableMol(0);
    m_snapshot.EnableCenter(0);
    m_snapshot.EnableVector(0);
    m_snapshot.EnableTraj(0);
    Init();
    ClearComments();
    Draw();
}

void CAtomscopeView::OnAreaCut()
{
    m_areaCut->DoModal();
}

void CAtomscopeView::OnBoundary()
{
    m_boundary->DoModal();
}

void CAtomscopeView::OnArrow()
{
    m_arrow->DoModal();
}

namespace {

void ShowModeless(CDialog& dlg)
{
    // Puts the members into the controls first, so the window opens with the current values.
    dlg.UpdateData(FALSE);
    dlg.ShowWindow(SW_SHOW);
}

} // namespace

void CAtomscopeView::OnAtomDialog()
{
    // Refill also creates the window and selects every line, so it runs only when there is none;
    // opening the dialog again keeps the user's selection.
    if (!m_atomDlg->GetWidget())
        m_atomDlg->Refill();
    ShowModeless(*m_atomDlg);
}

void CAtomscopeView::OnTrajDialog()
{
    if (!m_trajDlg->GetWidget())
        m_trajDlg->Refill();
    ShowModeless(*m_trajDlg);
}

void CAtomscopeView::OnCentreDialog()
{
    if (!m_centreDlg->GetWidget())
        m_centreDlg->Refill();
    ShowModeless(*m_centreDlg);
}

void CAtomscopeView::OnVectorDialog()
{
    if (!m_vectorDlg->GetWidget())
        m_vectorDlg->Refill();
    ShowModeless(*m_vectorDlg);
}

void CAtomscopeView::OnSelectAll()
{
    m_snapshot.EnableSpot(1);
    Init();
    Draw();
}

void CAtomscopeView::OnInvertSelection()
{
    m_snapshot.InvertSpot();
    Init();
    Draw();
}

void CAtomscopeView::OnMoleculeViewer()
{
    velt::wd::CGcDlg dlg(this);
    dlg.DoModal();
}

} // namespace velt::atomscope
