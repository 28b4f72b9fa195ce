#pragma once
// The editing view: a molecular-crystal view in which the user builds and
// edits a system of molecules in a cell, with undo, the clipboard (repeated
// pastes spread out by an offset), paste special, drag and drop inside the
// view, delete and delete-around, insertion, cell extension and the
// property dialogs of the cell and of the selected components. Every
// editing step is one undo group.
#include "VeltGC/KesGcZep.h"
#include "VeltWD/GcSystemView.h"
#include "VeltWD/McrView.h"
#include "platform/ui/DragDrop.h"

#include <cstdint>
#include <memory>

#pragma GCC visibility push(default)

namespace velt::db {
class KesDbMolCrystal;
}

namespace velt::wd {

class CGcDlg;
class CInsertAtomMolDlg;
class CViewingLocalDlg;
class CViewCompDlg;
class CPropertyCellDlg;
class CPropertyCompGenPg;
class CPropertyCompAttrPg;

class CMainView : public CMcrView, public velt::wd::GcSystemView {
public:
    explicit CMainView(BUFFERTYPE type = DOUBLE_BUFFER);
    ~CMainView() override;

    // The shown system drawable; RecreateModel-style callers fill it with
    // GcMolCrystal::Create and then call Init and Draw.
    velt::gc::KesGcZep* GetModel() { return &m_model; }

    // Makes the window and registers it as a drop target.
    BOOL Create(QWidget* parent, int width, int height);

    void Init() override;
    void Draw() override;
    // The document changed: the rotation dialog's window exists (hidden).
    void OnUpdate() override;

    void SymbolStyle() override;
    void SkeletonStyle() override;
    void WireframeStyle() override;
    void SolidStyle() override;
    void SpacefillStyle() override;
    void LineStyle() override;
    void BackBlack() override;
    void BackWhite() override;
    void MaterialOnOff() override;

    // Editing commands; each answers 1 when it did its work.
    virtual int EditDelete() override;
    virtual int EditPaste();
    virtual int EditCopy();
    virtual int EditCut();
    virtual int EditUndo();
    virtual int InsertAtomMol() override;
    virtual int ViewComp();
    virtual int ViewProperty() override;
    virtual int ViewCellProperty();
    virtual int ViewCompProperty();
    virtual int EditPasteSpecial();
    virtual int EditDeleteAround();
    virtual int EditRotateSelection();
    virtual int EditExtendCell();
    // Selects every atom, none, or turns the selection over.
    void SelectAll();
    void SelectNone();
    void InvertSelection();

    // The selection as numbers: counts, position (fractions; a bonded
    // molecule's centre of mass), the first molecule's Euler angles in the
    // cell, the first atom's charge and mass, the names joined by ", ".
    int GetCompProperty(int& atoms, int& molecules, double& x, double& y, double& z, double& angle1, double& angle2,
                        double& angle3, double& charge, double& mass, CString& names, int withAttributes,
                        int& attribute, double& dx, double& dy, double& dz, double& fx, double& fy, double& fz);
    int SetCompProperty(int setPosition, int setAngles, int setCharge, int setMass, double x, double y, double z,
                        double angle1, double angle2, double angle3, double charge, double mass, int setAttribute,
                        int attribute, double dx, double dy, double dz, double fx, double fy, double fz);

    // Shift with the left button turns or moves only the selection.
    void EnableLocalViewing(int on) { m_localViewing = on; }
    int IsLocalViewingEnabled() const { return m_localViewing; }
    // True while the current drag turns or moves only the selection.
    bool IsLocalDrag() const { return m_localDrag; }

    // The drop rules: what a drag over the view may do (DROPEFFECT_*).
    virtual DROPEFFECT OnDragOver(const platform::DataPackage& data, DWORD keyState, CPoint point);
    // TRUE when the data was pasted.
    virtual BOOL OnDrop(const platform::DataPackage& data, DROPEFFECT effect, CPoint point);

    const velt::base::Vertex3D& GetPasteOffset() const { return m_pasteOffset; }
    std::int64_t GetCopyStamp() const { return m_copyStamp; }
    int IsDragging() const { return m_dragging; }

    velt::wd::CInsertAtomMolDlg* GetInsertDlg() const { return m_insertDlg.get(); }
    velt::wd::CViewCompDlg* GetViewCompDlg() const { return m_compDlg.get(); }
    velt::wd::CPropertyCellDlg* GetCellDlg() const { return m_cellDlg.get(); }
    velt::wd::CPropertyCompGenPg* GetGenPage() const { return m_genPage.get(); }
    velt::wd::CPropertyCompAttrPg* GetAttrPage() const { return m_attrPage.get(); }
    // The molecule viewer: previews database molecules and imports
    // structure files into the molecule database.
    CGcDlg* GetMolViewer() const { return m_molViewer.get(); }
    // Turns the selection by typed angles (EditRotateSelection shows it).
    CViewingLocalDlg* GetLocalRotationDlg() const { return m_localDlg.get(); }

    // SystemView
    velt::wd::SystemView* GetSystemView() override { return this; }
    velt::gc::GcMolCrystal* GetGcMolCrystal() const override;
    velt::gc::UndoGcList* GetUndoList() const override;
    void ViewRefresh() override { CMcrView::ViewRefresh(); }
    void Redraw() override { CMcrView::Redraw(); }
    void PreviewMolecule(const velt::db::KesDbMolecule& molecule, const char* caption) override;
    CString ImportMolecule(const char* caption, const char* folder, const char* tail) override;
    std::unique_ptr<velt::wd::CrystalPreview> CreatePreview(CWnd* parent, int x, int y, int size) override;

    // The paste steps (also used by drops).
    int EditPasteMcr(const platform::DataPackage& data);
    int EditPasteMol(const platform::DataPackage& data);
    int EditPasteAtom(const platform::DataPackage& data);

protected:
    void OnLButtonDown(UINT flags, CPoint point) override;
    void OnLButtonUp(UINT flags, CPoint point) override;
    int MouseMoveProc(UINT flags, CPoint point) override;

    void CorrectPastePos(const platform::DataPackage& data);
    void ShiftPastePos();
    // The selection to the clipboard as a molecular crystal.
    int CopySelectionToClipboard();
    // A device point of the view as cell fractions (depth 0 of the main view).
    bool DeviceToFraction(CPoint point, velt::base::Vertex3D& fraction);

    velt::gc::KesGcZep m_model;
    velt::base::Vertex3D m_pasteOffset;
    std::int64_t m_copyStamp = 0;
    int m_dragging = 0;
    int m_localViewing = 1;
    bool m_localDrag = false;
    std::unique_ptr<velt::wd::CInsertAtomMolDlg> m_insertDlg;
    std::unique_ptr<velt::wd::CViewCompDlg> m_compDlg;
    std::unique_ptr<velt::wd::CPropertyCellDlg> m_cellDlg;
    std::unique_ptr<velt::wd::CPropertyCompGenPg> m_genPage;
    std::unique_ptr<velt::wd::CPropertyCompAttrPg> m_attrPage;
    std::unique_ptr<CGcDlg> m_molViewer;
    std::unique_ptr<CViewingLocalDlg> m_localDlg;
    std::unique_ptr<COleDropTarget> m_dropTarget;

private:
    class DropTarget;
    int PasteMcr(velt::db::KesDbMolCrystal& source, const velt::base::Vertex3D& centre);
};

} // namespace velt::wd

#pragma GCC visibility pop
