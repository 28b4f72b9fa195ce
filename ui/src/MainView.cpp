/*
 * Ties one crystal model, m_model, to the commands of the main view: selection, styles, undo,
 * clipboard, drag and drop, and the property dialogs. Edits mark a new step in the undo list,
 * change the model through calls that take that list, and then call Init and Draw to refit and
 * repaint. Clipboard and drag data both travel as a DataPackage, so a drop uses the same paste
 * code as the clipboard. The pastes share m_pasteOffset, a position in cell fractions, which a
 * drop and a replacing paste borrow for their own target.
 */
#include "VeltWD/MainView.h"

#include "VeltBS/Calc.h"
#include "VeltDB/DbMolecule.h"
#include "VeltDB/KesDbAtomV.h"
#include "VeltDB/KesDbMolCrystal.h"
#include "VeltDB/KesDbMolecule.h"
#include "VeltDB/TblAtom.h"
#include "VeltDB/UDataTransEx.h"
#include "VeltGC/GcAtomV.h"
#include "VeltGC/GcMolecule.h"
#include "VeltGC/Renderer.h"
#include "VeltWD/EditDelAroundDlg.h"
#include "VeltWD/EditExtendCellDlg.h"
#include "VeltWD/GcDlg.h"
#include "VeltWD/InsertAtomMolDlg.h"
#include "VeltWD/PasteSpecialDlg.h"
#include "VeltWD/PreferenceDlg.h"
#include "VeltWD/PreviewWnd.h"
#include "VeltWD/PropertyCellDlg.h"
#include "VeltWD/PropertyCompAttrPg.h"
#include "VeltWD/PropertyCompGenPg.h"
#include "VeltWD/VeltWD.h"
#include "VeltWD/ViewingLocalDlg.h"
#include "VeltWD/ViewCompDlg.h"
#include "platform/ui/PropertySheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace velt::wd;
using namespace velt::base;
using namespace velt::db;
using namespace velt::gc;

namespace velt::wd {

namespace {

// Each further paste lands this far (cell fractions) from the last.
const Vertex3D kPasteStep(0.05, 0.05, -0.05);
// Caption of the component property sheet.
constexpr UINT kCompSheetCaption = 40005;

UINT FormatId(UDataTransEx::UDFORMAT f)
{
    return UDataTransEx::GetCbFormId(f);
}

// The clipboard's own formats as a data package, as a paste sees them.
platform::DataPackage ClipboardPackage()
{
    // Formats without an id or without data are left out, so that IsFormatAvailable on the package
    // tells the pastes what can really be read.
    platform::DataPackage package;
    const UDataTransEx::UDFORMAT formats[] = {UDataTransEx::UD_ATOM, UDataTransEx::UD_MOLECULE,
                                              UDataTransEx::UD_MOLCRYSTAL, UDataTransEx::UD_TIME};
    for (UDataTransEx::UDFORMAT f : formats) {
        platform::ByteBuffer bytes;
        const UINT id = FormatId(f);
        if (id && platform::Clipboard().GetData(id, bytes))
            package.SetData(id, std::move(bytes));
    }
    return package;
}

// Works on its own copy, so the caller's string keeps its trailing blanks.
CString TrimRight(CString s)
{
    s.TrimRight();
    return s;
}

// The colour comes from the TblAtom entry found by the atom's name.
GcAtomV* NewAtomDrawable(DbAtomV* atom)
{
    return new GcAtomV(atom, TblAtom::GetColor(TblAtom::FindRegIndex(atom->GetName())), GcComp::SHAPE_CIRCLE);
}

// Appends a name to the joined list of names, ending it with "....." once
// it grew beyond 29 characters.
void AppendName(CString& names, const CString& name, bool& ended)
{
    if (ended)
        return;
    // The length is tested before adding, so the list may pass 29: 28 characters and ", Cl" make
    // 32, and only the next call adds the dots. After that ended holds back further names.
    if (names.GetLength() > 29) {
        names += ".....";
        ended = true;
        return;
    }
    names += ", ";
    names += name;
}

// The attribute rule of the component property dialog.
void ApplyAttribute(GcAtomV* atom, int attribute, const Vertex3D& d, const Vertex3D& f, UndoGcList* undo)
{
    // Attribute 2 also stores the displacement d and 3 the force f. Values outside 0 to 3 change
    // nothing.
    switch (attribute) {
    case 0:
    case 1: atom->SetAttr(attribute, undo); break;
    case 2:
        atom->SetAttr(2, undo);
        atom->SetDisplace(d, undo);
        break;
    case 3:
        atom->SetAttr(3, undo);
        atom->SetForce(f, undo);
        break;
    default: break;
    }
}

} // namespace

// Passes drag messages on to the view. Entering is answered by the same rule as moving over, so
// the effect shown does not depend on which message came first.
class CMainView::DropTarget : public COleDropTarget {
public:
    explicit DropTarget(CMainView* view) : m_view(view) { }
    DROPEFFECT OnDragEnter(CWnd*, const platform::DataPackage& data, DWORD keyState, CPoint point) override
    {
        return m_view->OnDragOver(data, keyState, point);
    }
    DROPEFFECT OnDragOver(CWnd*, const platform::DataPackage& data, DWORD keyState, CPoint point) override
    {
        return m_view->OnDragOver(data, keyState, point);
    }
    BOOL OnDrop(CWnd*, const platform::DataPackage& data, DROPEFFECT effect, CPoint point) override
    {
        return m_view->OnDrop(data, effect, point);
    }

private:
    CMainView* m_view;
};

CMainView::CMainView(BUFFERTYPE type)
    : CMcrView(type), m_insertDlg(std::make_unique<CInsertAtomMolDlg>(this)),
      m_compDlg(std::make_unique<CViewCompDlg>(this)), m_cellDlg(std::make_unique<CPropertyCellDlg>(this)),
      m_genPage(std::make_unique<CPropertyCompGenPg>()), m_attrPage(std::make_unique<CPropertyCompAttrPg>()),
      m_molViewer(std::make_unique<CGcDlg>(nullptr)), m_localDlg(std::make_unique<CViewingLocalDlg>(this))
{
    SetGcMcr(&m_model);
    // The measuring line is drawn with the system.
    SetGcEtc(m_model.GetEtc());
}

CMainView::~CMainView()
{
    // The target holds a pointer to this view, so it is revoked before the view goes. It is null
    // if Create never succeeded.
    if (m_dropTarget)
        m_dropTarget->Revoke();
    // The undo records point into the model: they go first.
    GetUndo()->ClearList();
}

BOOL CMainView::Create(QWidget* parent, int width, int height)
{
    if (!CKesView::Create(parent, width, height))
        return FALSE;
    // Registered only after the base class has made the widget. A second Create fails above and
    // leaves the first target in place.
    m_dropTarget = std::make_unique<DropTarget>(this);
    m_dropTarget->Register(this);
    return TRUE;
}

GcMolCrystal* CMainView::GetGcMolCrystal() const
{
    return const_cast<KesGcZep*>(&m_model);
}

UndoGcList* CMainView::GetUndoList() const
{
    return const_cast<CMainView*>(this)->GetUndo();
}

// Makes the view ready to draw and fits the projection to the model: an extent of 10 gives an area
// of 20 by 20 around its centre. Edits call this after changing the model, so the picture is
// fitted anew.
void CMainView::Init()
{
    CKesView::Init();
    double size = 0;
    Vertex3D centre;
    m_model.GetArea(size, centre);
    // An empty system has no extent: the last projection stays.
    if (size > 0)
        m_renderer->ProjectionArea(2 * size, 2 * size, centre);
}

void CMainView::Draw()
{
    // The count starts at 1 for each Draw, so the numbering follows the model as it is after an
    // edit.
    int counter = 1;
    m_model.NumberSubComp(counter);
    CKesView::Draw();
}

// ------------------------------------------------ styles stored as preferences

void CMainView::SelectAll()
{
    m_model.EnableSpot(1);
    Redraw();
}

void CMainView::SelectNone()
{
    m_model.EnableSpot(0);
    Redraw();
}

void CMainView::InvertSelection()
{
    m_model.InvertSpot();
    Redraw();
}

void CMainView::SymbolStyle()
{
    // The display is switched first, then the style is stored as a preference; the other style
    // commands do the same.
    CKesView::SymbolStyle();
    CPreferenceDlg().WriteStyle(GcComp::STYLE_SYMBOL);
}

void CMainView::SkeletonStyle()
{
    CKesView::SkeletonStyle();
    CPreferenceDlg().WriteStyle(GcComp::STYLE_SKELETON);
}

void CMainView::WireframeStyle()
{
    CKesView::WireframeStyle();
    CPreferenceDlg().WriteStyle(GcComp::STYLE_WIREFRAME);
}

void CMainView::SolidStyle()
{
    CKesView::SolidStyle();
    CPreferenceDlg().WriteStyle(GcComp::STYLE_SOLID);
}

void CMainView::SpacefillStyle()
{
    CKesView::SpacefillStyle();
    CPreferenceDlg().WriteStyle(GcComp::STYLE_SPACEFILL);
}

void CMainView::LineStyle()
{
    CKesView::LineStyle();
    CPreferenceDlg().WriteStyle(GcComp::STYLE_LINE);
}

void CMainView::BackBlack()
{
    CKesView::BackBlack();
    CPreferenceDlg pref;
    // The foreground is stored as the opposite colour, so that it stands out from the background;
    // BackWhite swaps the two.
    pref.WriteBackgroundColor(0x000000);
    pref.WriteForegroundColor(0xFFFFFF);
}

void CMainView::BackWhite()
{
    CKesView::BackWhite();
    CPreferenceDlg pref;
    pref.WriteBackgroundColor(0xFFFFFF);
    pref.WriteForegroundColor(0x000000);
}

void CMainView::MaterialOnOff()
{
    CKesView::MaterialOnOff();
    // The base command toggles, so the new state has to be read back from the model after it, not
    // before.
    CPreferenceDlg().WriteMaterial(m_model.IsMaterialEnabled());
}

// ------------------------------------------------------------------ editing

int CMainView::EditUndo()
{
    GetUndo()->Undo();
    // Undoing may bring back or take away molecules, so the system's type list is updated before
    // anything is drawn.
    if (DbMolCrystal* system = m_model.GetDb())
        system->UpdateMolTypeList();
    m_model.EnableSpot(0);
    Init();
    Draw();
    return 1;
}

int CMainView::EditDelete()
{
    // Nothing selected, nothing deleted: the system and what the document
    // built on it stay as they are.
    if (!m_model.IsOneOfSpotsEnabled())
        return 0;
    // The result comes from comparing the undo count before and after the deletion.
    const int before = GetUndo()->GetCount();
    GetUndo()->MarkEnd();
    m_model.DeleteSpot(GetUndo());
    m_model.EnableSpot(0);
    Init();
    Draw();
    return GetUndo()->GetCount() != before ? 1 : 0;
}

int CMainView::CopySelectionToClipboard()
{
    if (!m_model.GetDb())
        return 0;
    // CopySpot hands over a new system holding the selection, freed on return. An empty one ends
    // here, before the clipboard is written.
    std::unique_ptr<DbMolCrystal> copy(m_model.CopySpot());
    if (!copy || copy->GetMolCount() == 0)
        return 0;
    auto* crystal = dynamic_cast<KesDbMolCrystal*>(copy.get());
    UDataTransEx trans;
    return crystal && trans.CbSetData(crystal) ? 1 : 0;
}

int CMainView::EditCopy()
{
    CopySelectionToClipboard();
    // The first paste after a copy is already one step off, so that it does not cover the
    // original.
    m_pasteOffset = kPasteStep;
    // Remembering the time of this copy lets CorrectPastePos recognise it and keep the offset set
    // above.
    m_copyStamp = UDataTransEx::GetSetTime();
    return 1;
}

int CMainView::EditCut()
{
    // With nothing selected the clipboard keeps what it holds.
    if (!m_model.IsOneOfSpotsEnabled())
        return 0;
    // The copy has to come first, since EditDelete removes the selection it is made from.
    CopySelectionToClipboard();
    const int result = EditDelete();
    // The original is gone after a cut, so the first paste needs no step aside.
    m_pasteOffset = Vertex3D(0, 0, 0);
    m_copyStamp = UDataTransEx::GetSetTime();
    return result;
}

void CMainView::CorrectPastePos(const platform::DataPackage& data)
{
    std::int64_t stamp = 0;
    UDataTransEx trans;
    // Data without a time stamp leaves the offset as it was.
    if (!trans.GetTime(&data, stamp))
        return;
    // Another stamp means that the data comes from a different copy, so the steps counted for the
    // last one no longer apply and the offset starts again at zero.
    if (stamp != m_copyStamp) {
        m_copyStamp = stamp;
        m_pasteOffset = Vertex3D(0, 0, 0);
    }
}

void CMainView::ShiftPastePos()
{
    m_pasteOffset += kPasteStep;
    // Keeps the offset within one cell: x at 0.98 becomes 1.03 and wraps to 0.03. The z step is
    // negative, so z wraps at the other end, from -1.03 to -0.03.
    if (m_pasteOffset.x > 1)
        m_pasteOffset.x -= 1;
    if (m_pasteOffset.y > 1)
        m_pasteOffset.y -= 1;
    if (m_pasteOffset.z < -1)
        m_pasteOffset.z += 1;
}

int CMainView::EditPaste()
{
    // The clipboard is read once, so the stamp check and the paste see the same data. The crystal
    // format is preferred, then the molecule, then the atom. Only the first available one is
    // tried: if it fails, the others are not used instead.
    const platform::DataPackage data = ClipboardPackage();
    CorrectPastePos(data);
    int done = 0;
    if (data.IsFormatAvailable(FormatId(UDataTransEx::UD_MOLCRYSTAL)))
        done = EditPasteMcr(data);
    else if (data.IsFormatAvailable(FormatId(UDataTransEx::UD_MOLECULE)))
        done = EditPasteMol(data);
    else if (data.IsFormatAvailable(FormatId(UDataTransEx::UD_ATOM)))
        done = EditPasteAtom(data);
    if (!done)
        return 0;
    Init();
    Draw();
    // The offset moves on only after a successful paste, ready for the next one.
    ShiftPastePos();
    return 1;
}

int CMainView::EditPasteMcr(const platform::DataPackage& data)
{
    KesDbMolCrystal source;
    Vertex3D centre;
    UDataTransEx trans;
    if (!trans.GetData(&data, &source, &centre, UDataTransEx::UD_MOLCRYSTAL))
        return 0;
    return PasteMcr(source, centre);
}

// Moves the molecules of source into the model, leaving source empty, and selects what it added.
// Fractions of the source cell become Cartesian through hs, then fractions of this cell through
// inverse. In cubic cells with edges 10 and 20, a fraction of 0.5 becomes 5 and then 0.25, so real
// distances are kept.
int CMainView::PasteMcr(KesDbMolCrystal& source, const Vertex3D& centre)
{
    DbMolCrystal* system = m_model.GetDb();
    if (!system)
        return 0;
    // Added to each converted position, this moves the point centre of the source onto the paste
    // offset.
    const Vertex3D d = m_pasteOffset - centre;
    double h[3][3], inverse[3][3], hs[3][3];
    // The matrices are checked before the selection or the undo list is touched, so a failure
    // leaves both as they were.
    if (!system->GetHmatrix(h) || Calc::InverseMatrix(h, inverse) == -1 || !source.GetHmatrix(hs))
        return 0;
    if (source.GetMolCount() == 0)
        return 0;
    // The old selection is dropped so that only the pasted parts end up selected.
    m_model.EnableSpot(0);
    GetUndo()->MarkEnd();
    while (source.GetMolCount() > 0) {
        // RemoveMol takes the molecule out of source, so index 0 is the next one each time and the
        // molecule now belongs to this loop.
        DbMolecule* mol = source.RemoveMol(0);
        if (mol->GetBondCount() == 0) {
            // Loose atoms each join the loose-atom molecule of their element.
            while (mol->GetAtomCount() > 0) {
                DbAtomV* atom = mol->RemoveAtom(0);
                atom->position = atom->position.Transform(hs).Transform(inverse) + d;
                GcAtomV* drawable = NewAtomDrawable(atom);
                drawable->EnableSpot(1);
                m_model.AppendAtom(drawable, GetUndo());
            }
            // Its atoms have gone to their drawables, and the empty molecule has no owner left.
            delete mol;
            continue;
        }
        // The centre is taken before AtZero, because it is added back to each atom below.
        const Vertex3D m = mol->GetCenterOfMass().Transform(hs).Transform(inverse);
        mol->AtZero();
        for (int i = 0; i < mol->GetAtomCount(); ++i) {
            DbAtomV* atom = mol->GetAtomAt(i);
            atom->position = atom->position.Transform(hs).Transform(inverse) + m + d;
        }
        auto* drawable = new GcMolecule(mol, GcComp::STYLE_SKELETON, 0, 0);
        drawable->EnableSpot(1);
        m_model.AppendMol(drawable, GetUndo());
    }
    return 1;
}

int CMainView::EditPasteMol(const platform::DataPackage& data)
{
    DbMolCrystal* system = m_model.GetDb();
    auto mol = std::make_unique<KesDbMolecule>();
    Vertex3D centre;
    UDataTransEx trans;
    double h[3][3], inverse[3][3];
    // The molecule stays in its unique_ptr until these checks have passed, so an early return
    // frees it.
    if (!system || !trans.GetData(&data, mol.get(), &centre, UDataTransEx::UD_MOLECULE) || !system->GetHmatrix(h) ||
        Calc::InverseMatrix(h, inverse) == -1)
        return 0;
    for (int i = 0; i < mol->GetAtomCount(); ++i) {
        DbAtomV* atom = mol->GetAtomAt(i);
        // Unlike in PasteMcr, the positions are converted only from Cartesian to fractions, and
        // centre is added as a fraction without conversion.
        atom->position = atom->position.Transform(inverse) + centre + m_pasteOffset;
    }
    auto* drawable = new GcMolecule(mol.release(), GcComp::STYLE_SKELETON, 0, 0);
    m_model.EnableSpot(0);
    drawable->EnableSpot(1);
    GetUndo()->MarkEnd();
    m_model.AppendMol(drawable, GetUndo());
    return 1;
}

int CMainView::EditPasteAtom(const platform::DataPackage& data)
{
    auto atom = std::make_unique<KesDbAtomV>();
    UDataTransEx trans;
    if (!m_model.GetDb() || !trans.GetData(&data, atom.get(), UDataTransEx::UD_ATOM))
        return 0;
    // The copied position is not used: the atom lands at the paste offset.
    atom->position = m_pasteOffset;
    // The name is read while atom still owns the object; release on the next line empties the
    // pointer.
    const CString name = TrimRight(atom->GetName());
    GcAtomV* drawable = NewAtomDrawable(atom.release());
    m_model.EnableSpot(0);
    drawable->EnableSpot(1);
    // Looks for a molecule without bonds that has the atom's name, trailing blanks aside. The
    // first match takes the atom; without one a new molecule of that name is made.
    GcMolecule* host = nullptr;
    for (GcMolecule* mol : m_model.GetMolList()) {
        if (mol->GetDb() && TrimRight(mol->GetDb()->GetName()) == name && mol->GetBondList().empty()) {
            host = mol;
            break;
        }
    }
    GetUndo()->MarkEnd();
    if (host) {
        host->AppendAtom(drawable, GetUndo());
        return 1;
    }
    auto* mol = new KesDbMolecule(name);
    auto* molDrawable = new GcMolecule(mol, GcComp::STYLE_SKELETON, 0, 0);
    // No undo list is passed here: the atom is part of the new molecule, whose own append is
    // recorded next.
    molDrawable->AppendAtom(drawable);
    m_model.AppendMol(molDrawable, GetUndo());
    return 1;
}

int CMainView::EditPasteSpecial()
{
    CPasteSpecialDlg dlg(this);
    if (dlg.DoModal() != IDOK)
        return 0;
    const platform::DataPackage data = ClipboardPackage();
    CorrectPastePos(data);
    int done = 0;
    if (dlg.m_nKind == CPasteSpecialDlg::KIND_MOLCRYSTAL) {
        done = EditPasteMcr(data);
    } else if (!dlg.m_bReplace) {
        done = dlg.m_nKind == CPasteSpecialDlg::KIND_MOLECULE ? EditPasteMol(data) : EditPasteAtom(data);
        if (done)
            ShiftPastePos();
    } else {
        // Replacing puts one pasted piece at the place of each selected one. The offset serves as
        // the target for each paste, so its value is kept and put back at the end.
        const Vertex3D kept = m_pasteOffset;
        // The copy remembers where the selected parts were, since the deletion below takes them
        // out of the model.
        std::unique_ptr<DbMolCrystal> removed(m_model.CopySpot());
        GetUndo()->MarkEnd();
        m_model.DeleteSpot(GetUndo());
        done = 1;
        auto paste = [&](const Vertex3D& at) {
            m_pasteOffset = at;
            done = dlg.m_nKind == CPasteSpecialDlg::KIND_MOLECULE ? EditPasteMol(data) : EditPasteAtom(data);
            return done;
        };
        // The first failed paste ends the loops. With nothing in the copy no paste runs, and done
        // keeps its 1.
        for (int m = 0; removed && done && m < removed->GetMolCount(); ++m) {
            DbMolecule* mol = removed->GetMolAt(m);
            // A bonded molecule is replaced once, at its centre of mass; in a molecule without
            // bonds each atom is replaced on its own.
            if (mol->GetBondCount() > 0) {
                paste(mol->GetCenterOfMass());
                continue;
            }
            for (int a = 0; done && a < mol->GetAtomCount(); ++a)
                paste(mol->GetAtomAt(a)->position);
        }
        m_pasteOffset = kept;
    }
    if (!done)
        return 0;
    Init();
    Draw();
    return 1;
}

int CMainView::EditDeleteAround()
{
    return CEditDelAroundDlg::Run(*this);
}

int CMainView::InsertAtomMol()
{
    return m_insertDlg->Run();
}

int CMainView::ViewComp()
{
    // Cleared before the dialog runs, so that the result speaks only of this run.
    m_compDlg->m_bChanged = 0;
    m_compDlg->DoModal();
    return m_compDlg->m_bChanged;
}

int CMainView::EditRotateSelection()
{
    m_localDlg->Show();
    return 1;
}

void CMainView::OnUpdate()
{
    CMcrView::OnUpdate();
    m_localDlg->Update();
}

int CMainView::EditExtendCell()
{
    CEditExtendCellDlg dlg(this, this);
    if (dlg.DoModal() != IDOK)
        return 0;
    Init();
    Draw();
    return 1;
}

// ---------------------------------------------------------------- properties

int CMainView::GetCompProperty(int& atoms, int& molecules, double& x, double& y, double& z, double& angle1,
                               double& angle2, double& angle3, double& charge, double& mass, CString& names,
                               int withAttributes, int& attribute, double& dx, double& dy, double& dz, double& fx,
                               double& fy, double& fz)
{
    // Outputs are cleared first, so a return of 0 leaves zeros and an empty name list rather than
    // old values.
    atoms = molecules = attribute = 0;
    x = y = z = angle1 = angle2 = angle3 = charge = mass = dx = dy = dz = fx = fy = fz = 0;
    names.Empty();
    // Nothing picked, the usual case on every redraw: no copy of the system.
    // What the copy keeps: picked bonded molecules, and molecules without
    // bonds that are picked or have a picked atom.
    if (!m_model.GetDb())
        return 0;
    const auto& mols = m_model.GetMolList();
    if (std::none_of(mols.begin(), mols.end(), [](const GcMolecule* mol) {
            return mol->IsSpotEnabled() || (!mol->IsBonding() && mol->IsOneOfSpotsEnabled());
        }))
        return 0;
    std::unique_ptr<DbMolCrystal> copy(m_model.CopySpot());
    if (!copy || copy->GetMolCount() == 0)
        return 0;
    double h[3][3] = {};
    copy->GetHmatrix(h);
    bool ended = false;
    // Called for the first item only. vectorA gives the displacement and vectorB the force that
    // the attribute page shows.
    auto takeAttributes = [&](const DbAtomV* atom) {
        if (!withAttributes || !atom)
            return;
        attribute = atom->flag;
        dx = atom->vectorA.x, dy = atom->vectorA.y, dz = atom->vectorA.z;
        fx = atom->vectorB.x, fy = atom->vectorB.y, fz = atom->vectorB.z;
    };
    // Position, name and attributes come from the first item of either kind, charge and mass from
    // the first loose atom, and angles from the first bonded molecule. Two loose atoms followed by
    // a bonded molecule give atoms 2 and molecules 1, with the position of the first atom and the
    // angles of the molecule.
    for (int m = 0; m < copy->GetMolCount(); ++m) {
        DbMolecule* mol = copy->GetMolAt(m);
        if (mol->GetBondCount() == 0) {
            for (int a = 0; a < mol->GetAtomCount(); ++a) {
                DbAtomV* atom = mol->GetAtomAt(a);
                if (atoms == 0 && molecules == 0) {
                    x = atom->position.x, y = atom->position.y, z = atom->position.z;
                    names = atom->GetName();
                    takeAttributes(atom);
                } else {
                    AppendName(names, atom->GetName(), ended);
                }
                if (atoms == 0) {
                    charge = atom->charge;
                    mass = atom->mass;
                }
                ++atoms;
            }
            continue;
        }
        if (atoms == 0 && molecules == 0) {
            const Vertex3D c = mol->GetCenterOfMass();
            x = c.x, y = c.y, z = c.z;
            names = mol->GetName();
            takeAttributes(mol->GetAtomCount() > 0 ? mol->GetAtomAt(0) : nullptr);
        } else {
            AppendName(names, mol->GetName(), ended);
        }
        if (molecules == 0) {
            // The angles are measured in Cartesian space, because fractions distort shapes in a
            // cell that is not cubic. The transformation works on a separate copy, so the other
            // values stay in fractions.
            std::unique_ptr<DbMolecule> cartesian(static_cast<DbMolecule*>(mol->Copy()));
            cartesian->DbAtomVSet::Transform(h);
            cartesian->GetEulerAngle(angle1, angle2, angle3);
        }
        ++molecules;
    }
    return 1;
}

// Writes the values whose set flags are on to the selection, with undo, and returns 1 if anything
// was written. Charge and mass reach only loose atoms, and angles only bonded molecules. A
// molecule without bonds is handled atom by atom, so each selected atom gets the same position.
int CMainView::SetCompProperty(int setPosition, int setAngles, int setCharge, int setMass, double x, double y, double z,
                               double angle1, double angle2, double angle3, double charge, double mass,
                               int setAttribute, int attribute, double dx, double dy, double dz, double fx, double fy,
                               double fz)
{
    DbMolCrystal* system = m_model.GetDb();
    if (!system)
        return 0;
    double h[3][3] = {};
    system->GetHmatrix(h);
    const Vertex3D d(dx, dy, dz), f(fx, fy, fz), at(x, y, z);
    UndoGcList* undo = GetUndo();
    undo->MarkEnd();
    int changed = 0;
    for (GcMolecule* mol : m_model.GetMolList()) {
        if (!mol->IsBonding()) {
            for (GcAtomV* atom : mol->GetAtomList()) {
                if (!atom->IsSpotEnabled())
                    continue;
                if (setPosition)
                    atom->SetVertex(at, undo), changed = 1;
                if (setCharge)
                    atom->SetCharge(charge, undo), changed = 1;
                if (setMass)
                    atom->SetMass(mass, undo), changed = 1;
                if (setAttribute)
                    ApplyAttribute(atom, attribute, d, f, undo), changed = 1;
            }
            continue;
        }
        // A bonded molecule counts only when it is selected itself; a selected atom inside it is
        // not enough.
        if (!mol->IsSpotEnabled())
            continue;
        // The molecule moves by the difference, which keeps its shape: a centre at 0.2 that should
        // be at 0.5 moves by 0.3.
        if (setPosition)
            mol->Transform(at - mol->GetDb()->GetCenterOfMass(), undo), changed = 1;
        if (setAngles)
            mol->SetEulerAngle(h, angle1, angle2, angle3, undo), changed = 1;
        if (setAttribute) {
            // The attribute goes to all atoms of the molecule, selected or not.
            for (GcAtomV* atom : mol->GetAtomList())
                ApplyAttribute(atom, attribute, d, f, undo);
            changed = 1;
        }
    }
    return changed;
}

int CMainView::ViewCompProperty()
{
    CPropertyCompGenPg& gen = *m_genPage;
    CPropertyCompAttrPg& attr = *m_attrPage;
    int attribute = 0;
    double dx, dy, dz, fx, fy, fz;
    // The general page receives its values directly; those for the attribute page are copied over
    // afterwards.
    if (!GetCompProperty(gen.m_nAtoms, gen.m_nMolecules, gen.m_x, gen.m_y, gen.m_z, gen.m_angle1, gen.m_angle2,
                         gen.m_angle3, gen.m_charge, gen.m_mass, gen.m_strNames, 1, attribute, dx, dy, dz, fx, fy, fz))
        return 0;
    // The pages open on the selection's values just loaded: clearing them
    // now would show every selection as an empty, free one.
    attr.m_nAtoms = gen.m_nAtoms;
    attr.m_nMolecules = gen.m_nMolecules;
    attr.m_nAttr = attribute;
    attr.m_dx = dx, attr.m_dy = dy, attr.m_dz = dz;
    attr.m_fx = fx, attr.m_fy = fy, attr.m_fz = fz;
    CPropertySheet sheet(VwdLoadString(kCompSheetCaption), this);
    sheet.AddPage(&gen);
    if (attr.m_bEnabled)
        sheet.AddPage(&attr);
    const INT_PTR result = sheet.DoModal();
    if (result != IDOK)
        return 0;
    // A status of 0 on a page means that its value is to be written. Other values in the selection
    // stay as they are, and the attribute counts only if its page was shown.
    const int changed =
        SetCompProperty(gen.GetCoordStatus() == 0, gen.GetOrientStatus() == 0, gen.GetChargeStatus() == 0,
                        gen.GetMassStatus() == 0, gen.m_x, gen.m_y, gen.m_z, gen.m_angle1, gen.m_angle2, gen.m_angle3,
                        gen.m_charge, gen.m_mass, attr.m_bEnabled && attr.GetAttrStatus() == 0, attr.m_nAttr, attr.m_dx,
                        attr.m_dy, attr.m_dz, attr.m_fx, attr.m_fy, attr.m_fz);
    if (changed)
        ViewRefresh();
    return changed;
}

int CMainView::ViewProperty()
{
    // With nothing selected the properties are those of the cell.
    if (!m_model.GetDb() || !m_model.IsOneOfSpotsEnabled())
        return ViewCellProperty();
    return ViewCompProperty();
}

int CMainView::ViewCellProperty()
{
    DbMolCrystal* system = m_model.GetDb();
    GcCell* cell = m_model.GetCell();
    double hOld[3][3];
    // The old matrix has to be read now, since SetCell replaces the values it comes from and the
    // molecules below still need it.
    if (!system || !cell || !system->GetHmatrix(hOld))
        return 0;
    m_cellDlg->InitValue();
    // The dialog opens on the cell as it is, so one edge can change alone.
    const DbCell* now = cell->GetDb();
    if (now) {
        m_cellDlg->m_a = now->a;
        m_cellDlg->m_b = now->b;
        m_cellDlg->m_c = now->c;
        m_cellDlg->m_alpha = now->alpha;
        m_cellDlg->m_beta = now->beta;
        m_cellDlg->m_gamma = now->gamma;
    }
    if (m_cellDlg->DoModal() != IDOK)
        return 0;
    // OK on the cell as it was (as far as its 15 digits show it) changes
    // nothing, and leaves the undo list as it was.
    const auto same = [](double shown, double stored) {
        // The tolerance grows with the stored value but not below that of 1: for 90 it is 9e-12,
        // for 0.5 it is 1e-13.
        return std::fabs(shown - stored) <= 1e-13 * std::max(1.0, std::fabs(stored));
    };
    if (now && same(m_cellDlg->m_a, now->a) && same(m_cellDlg->m_b, now->b) && same(m_cellDlg->m_c, now->c) &&
        same(m_cellDlg->m_alpha, now->alpha) && same(m_cellDlg->m_beta, now->beta) &&
        same(m_cellDlg->m_gamma, now->gamma))
        return 0;
    UndoGcList* undo = GetUndo();
    undo->MarkEnd();
    cell->SetCell(m_cellDlg->m_a, m_cellDlg->m_b, m_cellDlg->m_c, m_cellDlg->m_alpha, m_cellDlg->m_beta,
                  m_cellDlg->m_gamma, undo);
    double hNew[3][3], inverse[3][3];
    if (system->GetHmatrix(hNew) && Calc::InverseMatrix(hNew, inverse) != -1) {
        // Bonded molecules keep their Cartesian shape around a centre that
        // keeps its fractions; loose atoms keep their fractions.
        for (GcMolecule* mol : m_model.GetMolList()) {
            if (!mol->IsBonding())
                continue;
            // The centre moves to the origin, the offsets become Cartesian by the old cell and
            // fractions by the new one, and the centre returns. In a cubic cell going from edge 10
            // to 20, an atom 0.1 from the centre is 1 away, which becomes 0.05: still 1 in the new
            // cell.
            const Vertex3D c = mol->GetDb()->GetCenterOfMass();
            mol->Transform(Vertex3D(-c.x, -c.y, -c.z), undo);
            mol->Transform(hOld, undo);
            mol->Transform(inverse, undo);
            mol->Transform(c, undo);
        }
    }
    Init();
    Draw();
    return 1;
}

// ------------------------------------------------------------- mouse, drag

void CMainView::OnLButtonDown(UINT flags, CPoint point)
{
    // Local viewing needs the option, the shift key and a viewing mode. It is set before the base
    // handler runs, because the drag begins there.
    m_localDrag = m_localViewing && (flags & MK_SHIFT) && GetViewing()->GetViewMode() != VIEW_SELECT;
    GetViewing()->EnableLocalViewing(m_localDrag ? 1 : 0);
    CMcrView::OnLButtonDown(flags, point);
}

void CMainView::OnLButtonUp(UINT flags, CPoint point)
{
    // The base handler ends the drag first, while local viewing is still as it was during the
    // drag.
    CMcrView::OnLButtonUp(flags, point);
    GetViewing()->EnableLocalViewing(0);
}

// Turns a mouse position into cell fractions at device depth 0. Without a system or a usable cell
// matrix it returns false and leaves fraction alone.
bool CMainView::DeviceToFraction(CPoint point, Vertex3D& fraction)
{
    DbMolCrystal* system = m_model.GetDb();
    double h[3][3], inverse[3][3];
    if (!system || !system->GetHmatrix(h) || Calc::InverseMatrix(h, inverse) == -1)
        return false;
    const CPoint d = Device(point);
    int vx, vy, vw, vh;
    m_renderer->GetViewport(vx, vy, vw, vh);
    Vertex3D real;
    // Mouse y counts from the top and the renderer's from the bottom: in a viewport 600 high, y
    // 100 becomes 500.
    m_renderer->GetView(0, 0)->TransDev2Real(d.x, vh - d.y, 0, real.x, real.y, real.z);
    fraction = real.Transform(inverse);
    return true;
}

int CMainView::MouseMoveProc(UINT flags, CPoint point)
{
    if (!(flags & MK_LBUTTON) || !m_buttonHeld)
        return 1;
    // Only a press that hit something starts a drag of the selection. Other moves, and moves while
    // a drag is running, go to the base class.
    if (!m_pressHit || m_dragging)
        return CMcrView::MouseMoveProc(flags, point);
    m_bandDrawn = 1;
    std::unique_ptr<DbMolCrystal> copy(m_model.CopySpot());
    auto* crystal = dynamic_cast<KesDbMolCrystal*>(copy.get());
    Vertex3D centre;
    // The press point becomes the centre of the package, the point by which the selection is held.
    if (!crystal || crystal->GetMolCount() == 0 || !DeviceToFraction(m_pressPoint, centre))
        return 1;
    platform::DataPackage package;
    UDataTransEx trans;
    if (!trans.SetData(&package, crystal, centre))
        return 1;
    // OnDragOver and OnDrop test this flag to tell a drag started by this view from one that comes
    // from elsewhere.
    m_dragging = 1;
    platform::ui::DoDragDrop(this, package, DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
    m_dragging = 0;
    // Cleared so that later moves do not start another drag from the old press.
    m_buttonHeld = 0;
    m_bandDrawn = 0;
    return 1;
}

DROPEFFECT CMainView::OnDragOver(const platform::DataPackage& data, DWORD keyState, CPoint)
{
    // Accepts only this view's own drag, in a view for which IsOrtho3D holds, and only with
    // crystal data. The control key then chooses between copying and moving.
    if (!m_dragging || !m_renderer->GetView(0, 0)->IsOrtho3D() ||
        !data.IsFormatAvailable(FormatId(UDataTransEx::UD_MOLCRYSTAL)))
        return DROPEFFECT_NONE;
    return (keyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
}

BOOL CMainView::OnDrop(const platform::DataPackage& data, DROPEFFECT effect, CPoint point)
{
    m_bandDrawn = 0;
    const Vertex3D kept = m_pasteOffset;
    Vertex3D at;
    if (!DeviceToFraction(point, at))
        return FALSE;
    // PasteMcr subtracts the package's centre, here the press point, from this offset. A press at
    // 0.2 and a drop at 0.5 thus move the selection by 0.3.
    m_pasteOffset = at;
    // A move deletes the originals before the paste, while they are still the selected parts;
    // PasteMcr selects the new ones instead.
    if (m_dragging && effect != DROPEFFECT_COPY) {
        GetUndo()->MarkEnd();
        m_model.DeleteSpot(GetUndo());
    }
    if (!EditPasteMcr(data))
        return FALSE;
    m_pasteOffset = kept;
    Init();
    Draw();
    return TRUE;
}

// ------------------------------------------------------- molecule viewer

void CMainView::PreviewMolecule(const KesDbMolecule& molecule, const char* caption)
{
    CGcDlg& viewer = *m_molViewer;
    // The drawable lets go of the old atoms before they are replaced.
    viewer.m_gcMol.Create(nullptr);
    viewer.m_dbMol = molecule;
    viewer.CreateGcMol();
    viewer.SetGcMol();
    // ImportMolecule runs the same viewer, so the caption and the edit mode are set again for each
    // use.
    viewer.m_strCaption = caption;
    viewer.Edittable(0);
    viewer.DoModal();
}

CString CMainView::ImportMolecule(const char* caption, const char* folder, const char* tail)
{
    CGcDlg& viewer = *m_molViewer;
    // The import starts empty, so that closing without a save names nothing.
    viewer.m_gcMol.Create(nullptr);
    viewer.m_dbMol = KesDbMolecule();
    viewer.CreateGcMol();
    viewer.SetGcMol();
    viewer.m_strCaption = caption;
    viewer.m_strFolder = folder;
    viewer.m_strExtension = tail;
    // Emptied because the viewer may still hold the name from an earlier import.
    viewer.m_strFileName.Empty();
    viewer.Edittable(1);
    // Without OK the caller gets an empty string, otherwise the file name left in the viewer.
    if (viewer.DoModal() != IDOK)
        return CString();
    return viewer.m_strFileName;
}

namespace {

// The repetition preview: a preview window in its parent's client area.
class PreviewWindow : public CrystalPreview {
public:
    PreviewWindow(CWnd* parent, int x, int y, int size)
    {
        // The preview is a square of the given size, and is shown only if the window could be
        // created.
        if (m_window.Create(parent, CRect(x, y, x + size, y + size)))
            m_window.ShowWindow(SW_SHOW);
    }
    void Show(DbMolCrystal* crystal) override
    {
        m_window.CreateGc(crystal, CPreviewWnd::COLOR_OWN);
        // Init comes after CreateGc, so that the window is set up with the new crystal before it
        // is drawn.
        m_window.Init();
        m_window.Draw();
    }

private:
    CPreviewWnd m_window;
};

} // namespace

std::unique_ptr<CrystalPreview> CMainView::CreatePreview(CWnd* parent, int x, int y, int size)
{
    return std::make_unique<PreviewWindow>(parent, x, y, size);
}

} // namespace velt::wd
