#include "CZepView.h"

#include "CommandIds.h"
#include "CommandRegistry.h"
#include "CZepApp.h"
#include "VeltDB/KesEnv.h"
#include "VeltDB/UDataTransEx.h"
#include "VeltBS/FileStream.h"
#include "VeltConditions/CCondTemplateDlg.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/SpeciesTuples.h"
#include "VeltGC/GcAtomV.h"
#include "VeltGC/GcCell.h"
#include "VeltGC/GcMolecule.h"
#include "VeltGC/Renderer.h"
#include "VeltWD/EditLightingDlg.h"
#include "VeltWD/EditSymmetryDlg.h"
#include "VeltWD/PropertyCellDlg.h"
#include "VeltWD/PropertyCompAttrPg.h"
#include "VeltWD/PropertyCompGenPg.h"
#include "VeltWD/MeasureDlg.h"
#include "VeltWD/ViewAttrDlg.h"
#include "VeltWD/ViewCompDlg.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/ui/CommonDialogs.h"
#include "CFileDialog4Tmpl.h"
#include "CMainFrame.h"
#include "TurnSelectionDlg.h"

#include <QCursor>
#include <QWidget>

#include <iterator>
#include <sstream>
#include <QMenu>

using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;
using namespace velt::wd;
using namespace velt::doc;

namespace velt::mainwin {

namespace {

// Whether the path ends with tail, compared without case.
bool HasTailNoCase(const CString& path, const CString& tail)
{
    return path.GetLength() >= tail.GetLength() && path.Right(tail.GetLength()).CompareNoCase(tail) == 0;
}

// The condition items a condition template holds (7107-7110 and 7113-7116
// are left out).
constexpr int kTemplateItemIds[] = {7100, 7101, 7102, 7103, 7104, 7105, 7106, 7111, 7112, 7117, 7118, 7119, 7120,
                                    7121, 7122, 7150, 7151, 7152, 7153, 7154, 7155, 7156, 7157, 7158, 7159, 7160,
                                    7161, 7162, 7163, 7164, 7165, 7166, 7167, 7168, 7200, 7201, 7202, 7250, 7251,
                                    7252, 7253, 7254, 7255, 7256, 7257, 7258, 7259, 7260, 7261, 7262, 7263, 7264};
static_assert(std::size(kTemplateItemIds) == 52);

bool ClipboardHasOwnFormat()
{
    return UDataTransEx::IsCbFormAvailable(UDataTransEx::UD_MOLCRYSTAL) ||
        UDataTransEx::IsCbFormAvailable(UDataTransEx::UD_MOLECULE) ||
        UDataTransEx::IsCbFormAvailable(UDataTransEx::UD_ATOM);
}

} // namespace

CZepView::CZepView(CZepDoc* doc) : m_doc(doc)
{
    m_compDlg->EnableReplace(1);
    m_attrPage->m_bEnabled = 1;
    EnableLocalViewing(1);
    if (m_doc)
        m_doc->AddView(this);
}

CZepView::~CZepView()
{
    if (m_doc)
        m_doc->RemoveView(this);
}

BOOL CZepView::IsFreshInput() const
{
    return m_doc && m_doc->m_freshStart == 1;
}

BOOL CZepView::HasMolTypes() const
{
    return m_doc && m_doc->m_molTypeCount > 0;
}

BOOL CZepView::HasSavedRun() const
{
    CZepApp* app = CZepApp::Instance();
    if (app && app->m_bHiddenMode)
        return TRUE;
    if (!m_doc)
        return FALSE;
    CString path = m_doc->GetPathName();
    path.MakeLower();
    return path.GetLength() > 4 && path.Right(4) == ".zep" && m_doc->HasRunOutput() && !m_doc->IsModified();
}

void CZepView::CommitSystemChange(BOOL resetPotentials)
{
    if (!m_doc)
        return;
    m_doc->SetModifiedFlag(TRUE);
    m_doc->RebuildMolTypes(resetPotentials);
}

void CZepView::RecreateModel()
{
    m_lastUndoCount = -1;
    GetUndo()->ClearList();
    const bool cellHidden = m_model.GetCell() && m_model.GetCell()->GetShape() == GcComp::SHAPE_NONE;
    if (m_doc)
        m_model.Create(&m_doc->GetSystem(), GcMolCrystal::GetConstCellColor(), 1.0f, GcComp::SHAPE_0);
    if (cellHidden && m_model.GetCell())
        m_model.GetCell()->SetShape(GcComp::SHAPE_NONE);
    m_model.EnableSpot(0);
    Init();
    Draw();
}

void CZepView::UpdateRunStatus()
{
    SetPane(1, platform::LoadResourceString(IsFreshInput() ? IDS_FRESH_INPUT : IDS_CONTINUATION_INPUT));
}

void CZepView::OnUpdate(CDocumentView*, std::intptr_t, void*)
{
    CMainView::OnUpdate();
    // The legend explains the colours of the system that goes now.
    if (m_attrColoring) {
        m_attrLegend->Hide();
        m_attrColoring = 0;
    }
    UpdateRunStatus();
    if (m_doc)
        m_doc->RebuildSystemFromMolTypes();
    RecreateModel();
}

void CZepView::OnTitleChanged()
{
    if (CZepApp* app = CZepApp::Instance())
        app->OnDocumentTitleChanged();
}

void CZepView::SetPane(int pane, const char* text)
{
    if (m_paneSink)
        m_paneSink(pane, text);
    else if (CZepApp* app = CZepApp::Instance())
        app->SetStatusText(pane, text);
}

void CZepView::Draw()
{
    CMainView::Draw();
    const int count = GetUndo()->GetCount();
    if (count == m_lastUndoCount || !m_doc)
        return;
    m_lastUndoCount = count;
    const KesDbZep& system = m_doc->GetSystem();
    CString text;
    text.Format(platform::LoadResourceString(IDS_PANE_ATOMS), system.GetAtomCount());
    SetPane(2, text);
    // g/Å³ shown as g/cm³.
    text.Format(platform::LoadResourceString(IDS_PANE_DENSITY), system.GetDensity() * 1e24);
    SetPane(3, text);
}

ViewState CZepView::GetState() const
{
    ViewState s;
    s.freshInput = IsFreshInput();
    s.hasMolTypes = HasMolTypes();
    s.hasAtoms = m_doc && m_doc->GetSystem().GetAtomCount() > 0;
    auto* self = const_cast<CZepView*>(this);
    s.undoNotEmpty = self->GetUndo()->GetCount() > 0;
    s.clipboardOwnFormat = ClipboardHasOwnFormat();
    s.someSelected = m_model.IsOneOfSpotsEnabled() != 0;
    s.hasSavedRun = HasSavedRun();
    s.viewMode = GetViewing()->GetViewMode();
    s.fourView = m_renderer->IsFourView();
    GlView* main = m_renderer->GetView(0, 0);
    s.parallel = main->IsOrtho3D();
    s.perspective = main->IsPerspective();
    s.cellShown = m_model.GetCell() && m_model.GetCell()->GetShape() != GcComp::SHAPE_NONE;
    s.namesShown = m_model.IsNameEnabled();
    s.numbersShown = m_model.IsNumberEnabled();
    s.chargesShown = m_model.IsChargeEnabled();
    s.xyzAxis = m_renderer->IsAxisEnabled();
    s.abcAxis = m_model.GetCell() && m_model.GetCell()->IsAxisEnabled();
    s.depthCue = m_renderer->GetOption(0, 0)->IsDepthCued();
    s.style = m_model.GetStyle();
    const Color4V bg = m_renderer->GetBackgroundColor();
    s.backBlack = bg.r == 0 && bg.g == 0 && bg.b == 0;
    s.backWhite = bg.r == 1 && bg.g == 1 && bg.b == 1;
    s.material = m_model.IsMaterialEnabled();
    s.attributesShown = IsAttrColoring() != 0;
    s.lightSources = m_renderer->GetRendererObj()->IsLightSrcEnabled();
    s.attributesShown = m_attrColoring != 0;
    s.measuring = m_measure->IsShown() != 0;
    return s;
}

// ----------------------------------------------------------- overrides

int CZepView::InsertAtomMol()
{
    return CMainView::InsertAtomMol();
}

int CZepView::EditRotateSelection()
{
    if (!m_turnDlg)
        m_turnDlg = std::make_unique<TurnSelectionDlg>(this);
    m_turnDlg->Show();
    return 1;
}

int CZepView::ViewProperty()
{
    m_cellDlg->SetReadOnly(!IsFreshInput());
    m_genPage->m_bReadOnly = !IsFreshInput();
    m_attrPage->m_bSurface = m_doc && m_doc->m_spSupplyCount > 0;
    return CMainView::ViewProperty();
}

int CZepView::ViewCellProperty()
{
    m_cellDlg->SetReadOnly(!IsFreshInput());
    return CMainView::ViewCellProperty();
}

int CZepView::ViewCompProperty()
{
    m_genPage->m_bReadOnly = !IsFreshInput();
    m_attrPage->m_bSurface = m_doc && m_doc->m_spSupplyCount > 0;
    return CMainView::ViewCompProperty();
}

DROPEFFECT CZepView::OnDragOver(const platform::DataPackage& data, DWORD keyState, CPoint point)
{
    // A continuation input keeps the composition of its previous run.
    if (!IsFreshInput())
        return DROPEFFECT_NONE;
    return CMainView::OnDragOver(data, keyState, point);
}

BOOL CZepView::OnDrop(const platform::DataPackage& data, DROPEFFECT effect, CPoint point)
{
    const BOOL result = CMainView::OnDrop(data, effect, point);
    if (result)
        CommitSystemChange(TRUE);
    return result;
}

void CZepView::OnLButtonDown(UINT flags, CPoint point)
{
    m_undoAtPress = GetUndo()->GetCount();
    CMainView::OnLButtonDown(flags, point);
}

void CZepView::OnLButtonUp(UINT flags, CPoint point)
{
    const bool local = IsLocalDrag();
    CMainView::OnLButtonUp(flags, point);
    m_localDrag = false;
    // A turn of the selection changed the system: without the commit the
    // document would not know and the next update would lose it. A drag
    // that turned nothing (a move mode, no selection) changed nothing.
    if (local && GetUndo()->GetCount() != m_undoAtPress)
        CommitSystemChange(FALSE);
    if (CZepApp* app = CZepApp::Instance())
        if (CMainFrame* frame = app->GetMainFrame())
            frame->UpdateCommands();
}

void CZepView::OnLButtonDblClk(UINT, CPoint)
{
    if (ViewProperty())
        CommitSystemChange(FALSE);
}

void CZepView::OnRButtonUp(UINT flags, CPoint point)
{
    CMainView::OnRButtonUp(flags, point);
    CZepApp* app = CZepApp::Instance();
    CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
    if (!frame)
        return;
    if (QMenu* menu = frame->BuildContextMenu()) {
        menu->exec(QCursor::pos());
        delete menu;
    }
}

void CZepView::SelectAll()
{
    m_model.EnableSpot(1);
    Redraw();
}

void CZepView::SelectNone()
{
    m_model.EnableSpot(0);
    Redraw();
}

void CZepView::InvertSelection()
{
    m_model.InvertSpot();
    Redraw();
}

// ------------------------------------------------------------- commands

void CZepView::RegisterCommands(CommandRegistry& c)
{
    // F: the base operation alone; C(x): the operation, then the commit
    // with x when it reports a change.
    auto F = [&](UINT id, auto op) { c.Add(id, [this, op] { op(); }); };
    auto C = [&](UINT id, bool reset, auto op) {
        c.Add(id, [this, reset, op] {
            if (op())
                CommitSystemChange(reset ? TRUE : FALSE);
        });
    };

    F(ID_VIEW_SELECT, [this] { Selection(); });
    F(ID_VIEW_ROTATE_F, [this] { RotateF(); });
    F(ID_VIEW_ROTATE_H, [this] { RotateH(); });
    F(ID_VIEW_ROTATE_V, [this] { RotateV(); });
    F(ID_VIEW_ROTATE_D, [this] { RotateD(); });
    F(ID_VIEW_MOVE_F, [this] { MoveF(); });
    F(ID_VIEW_MOVE_H, [this] { MoveH(); });
    F(ID_VIEW_MOVE_V, [this] { MoveV(); });
    F(ID_VIEW_MOVE_D, [this] { MoveD(); });
    F(ID_VIEW_SCALE, [this] { Scale(); });
    F(ID_VIEW_RESET, [this] { ResetView(); });
    F(ID_VIEW_TOP, [this] { Top(); });
    F(ID_VIEW_BOTTOM, [this] { Bottom(); });
    F(ID_VIEW_LEFT, [this] { Left(); });
    F(ID_VIEW_RIGHT, [this] { Right(); });
    F(ID_VIEW_XY, [this] { Xyplane(); });
    F(ID_VIEW_YZ, [this] { Yzplane(); });
    F(ID_VIEW_ZX, [this] { Zxplane(); });
    F(ID_VIEW_FOUR, [this] { FourView(); });
    F(ID_VIEW_PARALLEL, [this] { Parallel(); });
    F(ID_VIEW_PERSPECTIVE, [this] { Perspective(); });
    F(ID_VIEW_CELL, [this] { CellOnOff(); });
    F(ID_VIEW_NAME, [this] { NameOnOff(); });
    F(ID_VIEW_NUMBER, [this] { NumberOnOff(); });
    F(ID_VIEW_CHARGE, [this] { ChargeOnOff(); });
    F(ID_VIEW_XYZ_AXIS, [this] { XyzAxisOnOff(); });
    F(ID_VIEW_ABC_AXIS, [this] { AbcAxisOnOff(); });
    F(ID_VIEW_DEPTH_CUE, [this] { DepthCueOnOff(); });
    F(ID_STYLE_SYMBOL, [this] { SymbolStyle(); });
    F(ID_STYLE_SKELETON, [this] { SkeletonStyle(); });
    F(ID_STYLE_WIREFRAME, [this] { WireframeStyle(); });
    F(ID_STYLE_SOLID, [this] { SolidStyle(); });
    F(ID_STYLE_SPACEFILL, [this] { SpacefillStyle(); });
    F(ID_STYLE_LINE, [this] { LineStyle(); });
    F(ID_SPOT_SYMBOL, [this] { SpotSymbolStyle(); });
    F(ID_SPOT_SKELETON, [this] { SpotSkeletonStyle(); });
    F(ID_SPOT_WIREFRAME, [this] { SpotWireframeStyle(); });
    F(ID_SPOT_SOLID, [this] { SpotSolidStyle(); });
    F(ID_SPOT_SPACEFILL, [this] { SpotSpacefillStyle(); });
    F(ID_SPOT_LINE, [this] { SpotLineStyle(); });
    F(ID_BACK_BLACK, [this] { BackBlack(); });
    F(ID_BACK_WHITE, [this] { BackWhite(); });
    F(ID_VIEW_MATERIAL, [this] { MaterialOnOff(); });
    F(ID_VIEW_LIGHT_SOURCE, [this] { LightSrcOnOff(); });
    F(ID_VIEW_REFRESH, [this] { ViewRefresh(); });
    F(ID_GRIDLINES, [this] { Gridlines(); });

    // Undo commits whatever it took back.
    c.Add(ID_EDIT_UNDO, [this] {
        EditUndo();
        CommitSystemChange(TRUE);
    });
    C(ID_EDIT_CUT, true, [this] { return EditCut(); });
    F(ID_EDIT_COPY, [this] { EditCopy(); });
    C(ID_EDIT_PASTE, true, [this] { return EditPaste(); });
    C(ID_EDIT_PASTE_SPECIAL, true, [this] { return EditPasteSpecial(); });
    C(ID_EDIT_DELETE, true, [this] { return EditDelete(); });
    C(ID_EDIT_INSERT, true, [this] { return InsertAtomMol(); });
    C(ID_EDIT_DELETE_AROUND, true, [this] { return EditDeleteAround(); });
    C(ID_EDIT_EXTEND_CELL, false, [this] { return EditExtendCell(); });
    F(ID_EDIT_ROTATE_SELECTION, [this] { EditRotateSelection(); });
    C(ID_VIEW_COMP, true, [this] { return ViewComp(); });
    C(ID_VIEW_PROPERTY, false, [this] { return ViewProperty(); });
    C(ID_VIEW_CELL_PROPERTY, false, [this] { return ViewCellProperty(); });
    C(ID_VIEW_COMP_PROPERTY, false, [this] { return ViewCompProperty(); });
    F(ID_EDIT_SELECT_ALL, [this] { SelectAll(); });
    F(ID_SELECT_NONE, [this] { SelectNone(); });
    F(ID_SELECT_INVERT, [this] { InvertSelection(); });
    c.Add(ID_EDIT_LIGHTING, [this] {
        velt::wd::CEditLightingDlg dlg(this);
        dlg.DoModal();
    });
    // Present and never enabled.
    c.Add(ID_ALWAYS_DISABLED, [] {});

    c.Add(ID_FILE_SAVE, [this] { OnFileSave(); });
    c.Add(ID_FILE_SAVE_AS, [this] { OnFileSaveAs(); });
}

// ----------------------------------------------------------------- saving

void CZepView::OnFileSave()
{
    if (!m_doc || !m_doc->IsModified())
        return;
    const CString path = m_doc->GetPathName();
    if (HasTailNoCase(path, KesEnv::GetTail(KesEnv::TAIL_BDL))) {
        m_doc->DoSave(path, TRUE);
        return;
    }
    if (!m_doc->HasNoPath())
        m_doc->SaveAsInput(path, m_doc->GetZeputName());
    else
        m_doc->SaveAsWithDialog();
}

void CZepView::OnFileSaveAs()
{
    if (!m_doc)
        return;
    const UINT filter = m_doc->GetPreviousName().IsEmpty() ? IDS_SAVE_FILTER_FRESH : IDS_SAVE_FILTER_CONTINUATION;
    CFileDialog dlg(FALSE, "zep", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, platform::LoadResourceString(filter),
                    this);
    dlg.SetFolderPath(m_doc->GetZeputFolder());
    if (dlg.DoModal() != IDOK)
        return;
    const CString path = dlg.GetPathName();
    CString ext = dlg.GetFileExt();
    ext.MakeLower();
    if (ext == "zep") {
        const CString name = StripSuffixNoCase(dlg.GetFileTitle(), KesEnv::GetTail(KesEnv::TAIL_ZEP));
        m_doc->SaveAsInput(path, name);
    } else if (ext == "bdl") {
        if (HasTailNoCase(m_doc->GetPathName(), "zep")) {
            CString question;
            question.Format("%s\n%s", platform::LoadResourceString(IDS_SAVE_AS_STRUCTURE_WARNING).GetString(),
                            platform::LoadResourceString(IDS_GO_ON).GetString());
            if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return;
        }
        const bool continuation = m_doc->m_freshStart == 0;
        // A structure file that was not written leaves the document as it was.
        if (!m_doc->DoSave(path, TRUE) || !continuation)
            return;
        m_doc->m_freshStart = 1;
        if (m_statusReload)
            m_statusReload();
        UpdateRunStatus();
    } else if (ext == "bmp") {
        if (QWidget* host = GetHost())
            host->repaint();
        savetoBitmap(path);
    }
}

// ------------------------------------------------------------- structure

void CZepView::CycleAxes(bool forward)
{
    GcMolCrystal* crystal = GetGcMcr();
    if (!crystal || !crystal->GetCell() || !crystal->GetCell()->GetDb())
        return;
    UndoGcList* undo = GetUndo();
    undo->MarkEnd();
    for (GcMolecule* mol : crystal->GetMolList())
        for (GcAtomV* atom : mol->GetAtomList()) {
            const Vertex3D p = atom->GetDb()->position;
            atom->SetVertex(forward ? Vertex3D(p.y, p.z, p.x) : Vertex3D(p.z, p.x, p.y), undo);
        }
    const DbCell cell = *crystal->GetCell()->GetDb();
    if (forward)
        crystal->GetCell()->SetCell(cell.b, cell.c, cell.a, cell.beta, cell.gamma, cell.alpha, undo);
    else
        crystal->GetCell()->SetCell(cell.c, cell.a, cell.b, cell.gamma, cell.alpha, cell.beta, undo);
    Init();
    Draw();
    CommitSystemChange(FALSE);
}

void CZepView::OnEditSymmetry()
{
    if (!m_doc)
        return;
    velt::wd::CEditSymmetryDlg dlg(this, this);
    if (dlg.DoModal() != IDOK || (dlg.m_na == 1 && dlg.m_nb == 1 && dlg.m_nc == 1))
        return;
    CString question;
    question.Format("%s\n%s", platform::LoadResourceString(IDS_SYSTEM_REPLACED).GetString(),
                    platform::LoadResourceString(IDS_GO_ON).GetString());
    if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_doc->SetCellRepeat(dlg.m_na, dlg.m_nb, dlg.m_nc);
    // The document rebuilds its system from the unit cell: it reads a copy.
    const KesDbZep unit = m_doc->GetSystem();
    m_doc->SetSystemFromCrystal(unit);
    m_doc->RebuildSystemFromMolTypes();
    // A repeated system is unsaved work.
    m_doc->SetModifiedFlag(TRUE);
    RecreateModel();
}

void CZepView::OnSaveTemplate()
{
    if (!m_doc)
        return;
    CFileDialog4Tmpl dlg(platform::LoadResourceString(IDS_TEMPLATE_FILTER), this);
    if (dlg.DoModal() != IDOK)
        return;
    const CString path = dlg.GetPathName();
    const CString ext = dlg.GetFileExt();
    if (ext == "bdl") {
        std::stringstream text;
        try {
            FileStream fs(&text, 512);
            m_doc->GetSystem().WriteBdl(fs, 2);
        } catch (const FsException&) {
            // Nothing is written: an older template of the name stays whole.
            AfxMessageBox(platform::LoadResourceString(IDS_STRUCTURE_NOT_WRITTEN), MB_OK | MB_ICONEXCLAMATION);
            return;
        }
        platform::WriteFileAtomically(path.str(), text.str());
    } else if (ext == "ini") {
        // The template dialog's items, never shown, carry the values into
        // the file; keys the file holds already stay.
        CCondTemplateDlg items;
        for (int id : kTemplateItemIds)
            if (DbItem* item = items.FindItem(id)) {
                m_doc->GetItem(*item);
                item->WriteProfile(path);
            }
    }
}

void CZepView::OnPrepareRestart()
{
    if (m_doc && m_doc->PrepareRestart(m_doc->GetPathName(), m_doc->GetZeputName()) == 1)
        UpdateRunStatus();
}

} // namespace velt::mainwin
