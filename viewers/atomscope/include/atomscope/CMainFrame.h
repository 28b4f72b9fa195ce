#pragma once
// The trajectory viewer's main window: menus, tool bars, the status panes,
// the view, and the animation bar that plays the trajectory. Playback runs
// on a timer, one shown step per tick every delay × 10 ms, so the window
// stays live while it plays.
#include "atomscope/CAtomscopeView.h"
#include "atomscope/Playback.h"
#include "platform/ui/CommandRegistry.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Frame.h"

#include <memory>
#include <vector>

class QLabel;
class QToolBar;

namespace velt::atomscope {

class CAtomscopeDoc;
class CMainFrame;

// The animation bar: step slider, step and time, play buttons, end modes.
class CAnimDlgBar : public CDialog {
public:
    enum : UINT { IDD = 102 };
    CAnimDlgBar() : CDialog(IDD) { }
    void SetOwningFrame(CMainFrame* frame) { m_frame = frame; }
    // Buttons go to the frame; a slider move asks it to show that step.
    BOOL OnCommand(UINT id, UINT code) override;

private:
    CMainFrame* m_frame = nullptr;
};

// Skip and delay of playback.
class CAnimMoreDlg : public CDialog {
public:
    enum : UINT { IDD = 142, IDC_SKIP = 1021, IDC_DELAY = 1022, IDC_SKIP_SLIDER = 1059, IDC_DELAY_SLIDER = 1060 };
    CAnimMoreDlg(CWnd* parent, int skip, int delay) : CDialog(IDD, parent), m_skip(skip), m_delay(delay) { }
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    int m_skip, m_delay;
};

class CMainFrame : public CFrameWnd, public IStepFrame {
public:
    enum : UINT { IDR_MAINFRAME = 128, IDR_VIEW_BAR = 130, IDR_EXTRA_BAR = 131, IDR_CONTEXT = 132 };
    static constexpr char kTitle[] = "3D-Atomic Configuration";

    CMainFrame(CAtomscopeDoc& doc, platform::ui::CommandRegistry& commands);
    ~CMainFrame() override;

    // Window, bars, view and animation bar; false when one cannot be made.
    BOOL LoadFrame();
    CAtomscopeView* GetView() const { return m_view.get(); }
    CAnimDlgBar& GetAnimBar() { return m_animBar; }
    Playback& GetPlayback() { return m_playback; }

    // IStepFrame.
    void SetStepDisplay(const TimeStep& step) override;
    int GetSliderStep() const override;
    void OnNewTrajectory() override;
    void SetPaneText(int pane, const char* text) override;
    void PostCommand(UINT id) override;
    CString GetPaneText(int pane) const;

    // Shows a step in the view: read, rebuild, draw, then what is recorded.
    // False when the step could not be read (a box has said why).
    bool ShowStep(int step);
    // One tick of the playback timer (tests call it in place of the timer).
    // A step that cannot be read stops the play: its box is shown once.
    void OnPlayTick();
    void OnTimer(UINT_PTR id) override;
    // Looks at the trajectory's file once a second from now (FollowFile):
    // a new run that rewrites it closes it here, and its end shows it anew.
    void StartFollowingFile();
    void FollowFile();
    void Play(Playback::State state);
    void StopPlay();
    void SetEndMode(int mode);
    void OnOptions();
    bool IsPlayButtonActive(UINT id) const;

    // Recordings of shown steps: a bitmap series, an AVI film, distances.
    bool StartBitmaps();
    bool StartAvi();
    bool StartDistances();
    void StopRecording();
    void OnRecordingDialog();
    bool IsRecording() const { return m_bmpOn || m_aviOn || m_distanceOn; }
    CString m_bitmapFolder;
    CString m_aviName = "AviTest";
    CString m_bitmapName = "BmpTest";
    CString m_distanceName = "Dist";

    void OnClose() override;
    void OnUpdateCommand(CCmdUI* ui) override;
    BOOL OnCommand(UINT id, UINT code) override;
    void ToggleBar(int bar);
    bool IsBarShown(int bar) const;

private:
    void SetStateButtons(Playback::State old, Playback::State now);
    void ShowStateText();
    void RecordStep(int step);
    void StopWithMessage(const char* what);
    void BindCommands();
    QToolBar* MakeBar(UINT id);

    CAtomscopeDoc& m_doc;
    platform::ui::CommandRegistry& m_commands;
    std::unique_ptr<CAtomscopeView> m_view;
    CAnimDlgBar m_animBar;
    QToolBar* m_animToolBar = nullptr;
    std::vector<std::unique_ptr<CToolBar>> m_toolBars;
    QToolBar* m_bars[4] = {}; // 128, 130, the animation bar, 131
    QLabel* m_panes[3] = {};
    static constexpr UINT_PTR kPlayTimer = 1;
    static constexpr UINT_PTR kFollowTimer = 2;
    bool m_playTimerOn = false;
    bool m_inPlayTick = false; // a tick's box is up: later ticks wait
    Playback m_playback;
    int m_bmpOn = 0, m_aviOn = 0, m_distanceOn = 0;
};

} // namespace velt::atomscope
