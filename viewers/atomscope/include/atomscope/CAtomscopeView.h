#pragma once
// The trajectory viewer's view: one step of the open trajectory in 3D, with
// what of it is drawn (atoms, centres, velocity arrows, trajectory lines,
// connections, a display box, periodic folding) decided by its display
// dialogs and four switches. Every change of step, document or setting
// rebuilds the frame drawable from the document's snapshot.
#include "VeltWD/SimView.h"
#include "platform/Document.h"

#include <memory>
#include <string>
#include <vector>

namespace velt::db {
class KesDbSim;
}

namespace velt::atomscope {

class CAtomscopeDoc;
class TimeStep;
class CEditAreacutDlg;
class CEditBoundaryDlg;
class CEditArrowDlg;
class CDrawAtomDlg;
class CDrawTrajectoryDlg;
class CDrawCenterDlg;
class CDrawVectorDlg;

// What the view asks of the frame window it lies in.
class IStepFrame {
public:
    virtual ~IStepFrame() = default;
    virtual void SetStepDisplay(const TimeStep& step) = 0;
    virtual int GetSliderStep() const = 0;
    virtual void OnNewTrajectory() = 0;
    virtual void SetPaneText(int pane, const char* text) = 0;
    // Sends a frame command after the current one has finished.
    virtual void PostCommand(UINT id) = 0;
    virtual BOOL OnCommand(UINT id, UINT code) = 0;
};

class CAtomscopeView : public velt::wd::CSimView, public CDocumentView {
public:
    explicit CAtomscopeView(CAtomscopeDoc* doc, IStepFrame* frame = nullptr);
    ~CAtomscopeView() override;

    CAtomscopeDoc* GetDocument() const { return m_doc; }
    IStepFrame* GetFrame() const { return m_frame; }
    void SetFrame(IStepFrame* frame) { m_frame = frame; }

    // The document changed (a trajectory was opened).
    void OnUpdate(CDocumentView* sender, std::intptr_t hint, void* object) override;
    using velt::wd::CSimView::OnUpdate;

    // The projection: twice the run's initial cell about the frame's centre.
    void Init() override;
    // The frame, then the atom count and density in the status panes.
    void Draw() override;
    void SymbolStyle() override;
    void SkeletonStyle() override;
    void WireframeStyle() override;
    void SolidStyle() override;
    void SpacefillStyle() override;
    void LineStyle() override;
    void BackBlack() override;
    void BackWhite() override;
    void MaterialOnOff() override;
    void ViewRefresh() override;

    // readStep: read the frame's slider step first. FALSE when that step
    // could not be read (a box has said why).
    BOOL ReloadStep(BOOL readStep);
    // As ReloadStep, building the trajectory lines first while they are on.
    void ReloadWithTrajectory(BOOL readStep);
    void RebuildFrame();
    void ApplyDisplayDialogs();
    void ShowStepTime(const TimeStep* step);

    // Distance recording: one record per step of the slider (0 and every
    // stored step), filled while the measuring dialog shows a pair.
    struct DistanceRecord {
        int recorded = 0;
        double distance = 0; // Å
    };
    void StartDistanceRecording();
    void StopDistanceRecording();
    BOOL RecordDistance();
    const std::vector<DistanceRecord>& GetDistanceTable() const { return m_distanceTable; }
    const CString& GetDistanceTitle() const { return m_distanceTitle; }
    // The recorded steps as text: the title, then time (ps) and distance (Å).
    std::string DistanceText() const;

    // The display commands of the view.
    void OnToggleTimeText();
    void OnToggleAttrColouring();
    void OnToggleAtoms();
    void OnToggleTraj();
    void OnToggleCentres();
    void OnToggleVectors();
    void OnClearDisplay();
    void OnAreaCut();
    void OnBoundary();
    void OnArrow();
    void OnAtomDialog();
    void OnTrajDialog();
    void OnCentreDialog();
    void OnVectorDialog();
    void OnSelectAll();
    void OnInvertSelection();
    void OnMoleculeViewer();

    int m_showAtoms = 1;
    int m_showTraj = 0;
    int m_showCenters = 0;
    int m_showVectors = 0;
    int m_recordDistance = 0;

    CEditAreacutDlg* GetAreacutDlg() const { return m_areaCut.get(); }
    CEditBoundaryDlg* GetBoundaryDlg() const { return m_boundary.get(); }
    CEditArrowDlg* GetArrowDlg() const { return m_arrow.get(); }
    CDrawAtomDlg* GetAtomDlg() const { return m_atomDlg.get(); }
    CDrawTrajectoryDlg* GetTrajDlg() const { return m_trajDlg.get(); }
    CDrawCenterDlg* GetCentreDlg() const { return m_centreDlg.get(); }
    CDrawVectorDlg* GetVectorDlg() const { return m_vectorDlg.get(); }

protected:
    // After a right click that no drag waited for: the view's context menu
    // (first submenu of menu 132) at the cursor; its commands go to the frame.
    void OnRButtonUp(UINT flags, CPoint point) override;

private:
    std::unique_ptr<CEditAreacutDlg> m_areaCut;
    std::unique_ptr<CEditBoundaryDlg> m_boundary;
    std::unique_ptr<CEditArrowDlg> m_arrow;
    std::unique_ptr<CDrawAtomDlg> m_atomDlg;
    std::unique_ptr<CDrawTrajectoryDlg> m_trajDlg;
    std::unique_ptr<CDrawCenterDlg> m_centreDlg;
    std::unique_ptr<CDrawVectorDlg> m_vectorDlg;
    std::vector<DistanceRecord> m_distanceTable;
    CString m_distanceTitle;

    CAtomscopeDoc* m_doc;
    IStepFrame* m_frame;
};

// The area a trajectory frame is shown in: the size of the run's initial
// cell, the centre the frame drawable reports.
void FrameArea(const velt::db::KesDbSim& sim, const velt::gc::KesGcSim& frame, double& size,
               velt::base::Vertex3D& centre);

// A text of the resources with its first conversion ("%d", "%.4f" …)
// replaced by value formatted the same way; the text is never used as a
// format itself.
CString FormatResource(UINT id, double value);
CString FormatResource(UINT id, int value);

} // namespace velt::atomscope
