#include "atomscope/CMainFrame.h"

#include "atomscope/AtomscopeCommands.h"
#include "atomscope/AtomscopeIds.h"
#include "atomscope/CAtomscopeDoc.h"
#include "atomscope/TimeStep.h"
#include "VeltDB/KesEnv.h"
#include "VeltWD/ViewCommands.h"
#include "VeltWD/ViewAttrDlg.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Text.h"
#include "platform/ui/TopLevel.h"

#include <QAbstractButton>
#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <cstdio>
#include <fstream>
#include <string>

using platform::ui::Ctl;
using velt::db::KesEnv;
using velt::wd::ViewOp;

namespace velt::atomscope {

namespace {

constexpr UINT kPlayButtons[] = {IDC_FAST_BACKWARD, IDC_BACKWARD, 0, IDC_FORWARD, IDC_FAST_FORWARD}; // by state
constexpr UINT kStateTexts[] = {204, 203, 200, 201, 202}; // by state
constexpr int kPaneWidths[] = {0, 100, 130};

const bool registeredAnimBar = platform::ui::RegisterDialogTemplate(
    "AtomscopeUi",
    {CAnimDlgBar::IDD,
     "",
     true,
     {{{0, Ctl::Static, "Step"},
       {IDC_STEP_TEXT, Ctl::Static, "0", 0, {}, 50},
       {0, Ctl::Static, "Time"},
       {IDC_TIME_TEXT, Ctl::Static, "0.000000e+00 ps", 0, {}, 130},
       {IDC_STEP_SLIDER, Ctl::Slider, "", 0, {}, 200}},
      {{IDC_FAST_BACKWARD, Ctl::Button, "<<", 0, {}, 36},
       {IDC_BACKWARD, Ctl::Button, "<", 0, {}, 36},
       {IDC_STOP, Ctl::Button, "Stop", 0, {}, 44},
       {IDC_FORWARD, Ctl::Button, ">", 0, {}, 36},
       {IDC_FAST_FORWARD, Ctl::Button, ">>", 0, {}, 36},
       {IDC_STATE_TEXT, Ctl::Static, "", 0, {}, 90},
       {IDC_OPTIONS, Ctl::Button, "Options..."},
       {IDC_RECORD, Ctl::Button, "Record..."}},
      {{IDC_END_MODE_0, Ctl::Radio, "Stop", WS_GROUP},
       {IDC_END_MODE_0 + 1, Ctl::Radio, "Wrap"},
       {IDC_END_MODE_0 + 2, Ctl::Radio, "Reverse once"},
       {IDC_END_MODE_0 + 3, Ctl::Radio, "Reverse"},
       {IDC_END_MODE_TEXT, Ctl::Static, "", 0, {}, 120}}}});

const bool registeredAnimMore = platform::ui::RegisterDialogTemplate(
    "AtomscopeUi",
    {CAnimMoreDlg::IDD,
     "Playback Options",
     false,
     {{{0, Ctl::Static, "Steps skipped in fast play:"},
       {CAnimMoreDlg::IDC_SKIP_SLIDER, Ctl::Slider, "", 0, {}, 140},
       {CAnimMoreDlg::IDC_SKIP, Ctl::Edit, "", 0, {}, 50}},
      {{0, Ctl::Static, "Delay between steps (10 ms):"},
       {CAnimMoreDlg::IDC_DELAY_SLIDER, Ctl::Slider, "", 0, {}, 140},
       {CAnimMoreDlg::IDC_DELAY, Ctl::Edit, "", 0, {}, 50}},
      {{0, Ctl::Stretch}, {IDOK, Ctl::DefButton, "OK"}, {IDCANCEL, Ctl::Button, "Cancel"}}}});

// The recording dialog: which recording, its folder, start and stop.
class CRecordDlg : public CDialog {
public:
    enum : UINT { IDD = 160, IDC_BITMAPS = 1101, IDC_AVI = 1102, IDC_DISTANCE = 1103, IDC_FOLDER = 1104,
                  IDC_START = 1105, IDC_STOPREC = 1106, IDC_STATUS = 1107 };
    CRecordDlg(CMainFrame& frame) : CDialog(IDD, &frame), m_frame(frame) { }
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetDlgItemText(IDC_FOLDER, m_frame.m_bitmapFolder);
        CheckDlgButton(IDC_BITMAPS, 1);
        ShowStatus();
        return TRUE;
    }
    BOOL OnCommand(UINT id, UINT code) override
    {
        if (id == IDC_START) {
            m_frame.m_bitmapFolder = GetDlgItemText(IDC_FOLDER);
            if (IsDlgButtonChecked(IDC_AVI))
                m_frame.StartAvi();
            else if (IsDlgButtonChecked(IDC_DISTANCE))
                m_frame.StartDistances();
            else
                m_frame.StartBitmaps();
            ShowStatus();
            return TRUE;
        }
        if (id == IDC_STOPREC) {
            m_frame.StopRecording();
            ShowStatus();
            return TRUE;
        }
        return CDialog::OnCommand(id, code);
    }

private:
    void ShowStatus()
    {
        SetDlgItemText(IDC_STATUS, m_frame.IsRecording() ? "Recording: each step shown is written." : "Not recording.");
    }
    CMainFrame& m_frame;
};

const bool registeredRecord = platform::ui::RegisterDialogTemplate(
    "AtomscopeUi",
    {CRecordDlg::IDD,
     "Recording",
     false,
     {{{CRecordDlg::IDC_BITMAPS, Ctl::Radio, "Bitmap series", WS_GROUP}},
      {{CRecordDlg::IDC_AVI, Ctl::Radio, "AVI film (one pass over the stored steps)"}},
      {{CRecordDlg::IDC_DISTANCE, Ctl::Radio, "Distance of the measured pair"}},
      {{0, Ctl::Static, "Folder:"}, {CRecordDlg::IDC_FOLDER, Ctl::Edit, "", 0, {}, 260}},
      {{CRecordDlg::IDC_STATUS, Ctl::Static, ""}},
      {{CRecordDlg::IDC_START, Ctl::Button, "Start"},
       {CRecordDlg::IDC_STOPREC, Ctl::Button, "Stop"},
       {0, Ctl::Stretch},
       {IDCANCEL, Ctl::Button, "Close"}}}});

bool RegisterBars()
{
    auto add = [](UINT id, std::vector<UINT> commands) {
        platform::ui::RegisterToolBarTemplate({std::to_string(id), std::move(commands), {}});
    };
    add(CMainFrame::IDR_MAINFRAME, {ID_FILE_OPEN, 0, ID_EDIT_COPY, ID_FILE_PRINT, 0, ID_ATOM_DIALOG, ID_TRAJ_DIALOG,
                                    ID_CENTRE_DIALOG, ID_VECTOR_DIALOG, 0, ID_APP_ABOUT});
    add(CMainFrame::IDR_VIEW_BAR, {ID_VIEW_SELECT, ID_VIEW_ROTATE_F, ID_VIEW_MOVE_F, ID_VIEW_SCALE, ID_VIEW_RESET, 0,
                                   ID_STYLE_SKELETON, ID_STYLE_SOLID, ID_STYLE_SPACEFILL, ID_STYLE_LINE});
    add(CMainFrame::IDR_EXTRA_BAR, {ID_VIEW_ROTATE_H, ID_VIEW_ROTATE_V, ID_VIEW_ROTATE_D, ID_VIEW_MOVE_H,
                                    ID_VIEW_MOVE_V, ID_VIEW_MOVE_D, 0, ID_CELL, ID_XYZ_AXIS, ID_ABC_AXIS});
    return true;
}
const bool registeredBars = RegisterBars();

CString ResourceText(UINT id)
{
    return platform::LoadResourceString(id);
}

} // namespace

// ------------------------------------------------------------ bar and options

BOOL CAnimDlgBar::OnCommand(UINT id, UINT code)
{
    if (!m_frame)
        return CDialog::OnCommand(id, code);
    if (id == IDC_STEP_SLIDER) {
        // Only the user's moves notify; the frame's own SetPos does not.
        m_frame->PostCommand(ID_SHOW_SLIDER_STEP);
        return TRUE;
    }
    return m_frame->OnCommand(id, code);
}

BOOL CAnimMoreDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* s = GetDlgItemAs<CSliderCtrl>(IDC_SKIP_SLIDER)) {
        s->SetRange(2, 10);
        s->SetPos(m_skip);
    }
    if (auto* s = GetDlgItemAs<CSliderCtrl>(IDC_DELAY_SLIDER)) {
        s->SetRange(0, 100);
        s->SetPos(m_delay);
    }
    UpdateData(FALSE);
    // Typed values move the sliders, as the sliders write the boxes.
    for (auto [slider, edit] : {std::pair {IDC_SKIP_SLIDER, IDC_SKIP}, std::pair {IDC_DELAY_SLIDER, IDC_DELAY}})
        if (auto* s = GetDlgItemAs<CSliderCtrl>(slider))
            s->SetBuddy(GetDlgItemAs<CEdit>(edit));
    return TRUE;
}

void CAnimMoreDlg::DoDataExchange(CDataExchange* dx)
{
    DDX_Text(dx, IDC_SKIP, m_skip);
    DDX_Text(dx, IDC_DELAY, m_delay);
}

BOOL CAnimMoreDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_SKIP_SLIDER || id == IDC_DELAY_SLIDER) {
        if (const auto* s = GetDlgItemAs<CSliderCtrl>(id))
            SetDlgItemText(id == IDC_SKIP_SLIDER ? IDC_SKIP : IDC_DELAY, std::to_string(s->GetPos()).c_str());
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

// ------------------------------------------------------------------ frame

CMainFrame::CMainFrame(CAtomscopeDoc& doc, platform::ui::CommandRegistry& commands)
    : m_doc(doc), m_commands(commands)
{
    m_bitmapFolder = KesEnv::GetDir(KesEnv::DIR_PRV_DATA);
}

CMainFrame::~CMainFrame()
{
    KillTimer(kPlayTimer);
    if (m_aviOn && m_view)
        m_view->EndAvi();
    m_view.reset();
}

QToolBar* CMainFrame::MakeBar(UINT id)
{
    auto bar = std::make_unique<CToolBar>();
    if (!bar->Create(this) || !bar->LoadToolBar(std::to_string(id).c_str()))
        return nullptr;
    auto* q = qobject_cast<QToolBar*>(bar->GetWidget());
    if (!q)
        return nullptr;
    q->setObjectName(QString("toolbar%1").arg(id));
    q->setIconSize(QSize(16, 16));
    const auto resources = platform::FindLanguageResources("atomscope");
    for (QAction* a : q->actions()) {
        if (a->isSeparator())
            continue;
        // Each button's image sits in the image table under its command id.
        const UINT command = a->data().toUInt();
        if (resources && resources->GetImage(command))
            a->setIcon(QIcon(QString::fromStdString(resources->GetImagePath(command))));
        // "tip\nshort name" in the resources.
        const CString text = ResourceText(command);
        const int nl = text.Find('\n');
        a->setToolTip(platform::ui::ToQString(nl >= 0 ? text.Left(nl) : text));
        if (a->icon().isNull())
            a->setText(platform::ui::ToQString(nl >= 0 ? text.Mid(nl + 1) : text));
    }
    m_toolBars.push_back(std::move(bar));
    return q;
}

BOOL CMainFrame::LoadFrame()
{
    auto resources = platform::FindLanguageResources("atomscope");
    if (!resources || !resources->GetMenu(IDR_MAINFRAME))
        return FALSE;
    if (!Create(kTitle, IDR_MAINFRAME, IDR_MAINFRAME, resources))
        return FALSE;
    QMainWindow* w = GetMainWindow();
    w->setGeometry(50, 50, 532, 579);
    // A viewer of each run: the next one opens beside the last, not over it.
    platform::ui::CascadeFromOwnKind(w);

    m_bars[0] = MakeBar(IDR_MAINFRAME);
    m_bars[1] = MakeBar(IDR_VIEW_BAR);
    m_bars[3] = MakeBar(IDR_EXTRA_BAR);
    if (!m_bars[0] || !m_bars[1] || !m_bars[3])
        return FALSE;
    m_bars[3]->hide();

    QStatusBar* status = w->statusBar();
    for (int i = 0; i < 3; ++i) {
        m_panes[i] = new QLabel(status);
        if (i == 0) {
            status->addWidget(m_panes[i], 1);
        } else {
            m_panes[i]->setMinimumWidth(kPaneWidths[i]);
            m_panes[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            status->addPermanentWidget(m_panes[i]);
        }
    }

    m_view = std::make_unique<CAtomscopeView>(&m_doc, this);
    if (!m_view->Create(w, 532, 420))
        return FALSE;
    SetView(m_view.get());

    // The animation bar, docked at the bottom.
    m_animToolBar = new QToolBar(platform::ui::ToQString("Animation"), w);
    m_animToolBar->setObjectName("animationBar");
    if (!m_animBar.Create(CAnimDlgBar::IDD, this) || !m_animBar.GetWidget())
        return FALSE;
    // The bar's widget is made hidden; the tool bar shows what it holds.
    m_animBar.GetWidget()->setVisible(true);
    m_animToolBar->addWidget(m_animBar.GetWidget())->setVisible(true);
    w->addToolBar(Qt::BottomToolBarArea, m_animToolBar);
    m_bars[2] = m_animToolBar;
    m_animBar.SetOwningFrame(this);
    m_animBar.SetDlgItemText(IDC_STATE_TEXT, ResourceText(IDS_STATE_STOPPED));
    SetEndMode(m_playback.endMode);
    for (UINT id : kPlayButtons)
        if (id)
            if (auto* b = qobject_cast<QAbstractButton*>(m_animBar.GetDlgItem(id)->GetWidget()))
                b->setCheckable(true);

    BindCommands();
    return TRUE;
}

// ------------------------------------------------------------ step display

void CMainFrame::SetStepDisplay(const TimeStep& step)
{
    if (auto* slider = m_animBar.GetDlgItemAs<CSliderCtrl>(IDC_STEP_SLIDER)) {
        slider->SetPos(step.GetStep());
    }
    m_animBar.SetDlgItemText(IDC_STEP_TEXT, std::to_string(step.GetStep()).c_str());
    char time[48];
    std::snprintf(time, sizeof time, "%e ps", step.GetTime());
    m_animBar.SetDlgItemText(IDC_TIME_TEXT, time);
    m_animBar.UpdateWindow();
}

int CMainFrame::GetSliderStep() const
{
    const auto* slider = m_animBar.GetDlgItemAs<CSliderCtrl>(IDC_STEP_SLIDER);
    return slider ? slider->GetPos() : 0;
}

void CMainFrame::OnNewTrajectory()
{
    StopPlay();
    if (auto* slider = m_animBar.GetDlgItemAs<CSliderCtrl>(IDC_STEP_SLIDER)) {
        slider->SetRange(0, m_doc.GetStoredSteps());
    }
}

void CMainFrame::SetPaneText(int pane, const char* text)
{
    if (pane >= 0 && pane < 3 && m_panes[pane])
        m_panes[pane]->setText(platform::ui::ToQString(text));
}

CString CMainFrame::GetPaneText(int pane) const
{
    if (pane < 0 || pane >= 3 || !m_panes[pane])
        return CString();
    return m_panes[pane]->text().toUtf8().constData();
}

void CMainFrame::PostCommand(UINT id)
{
    if (QMainWindow* w = GetMainWindow())
        platform::ui::PostCommand(w, [this, id] { OnCommand(id, 0); });
}

bool CMainFrame::ShowStep(int step)
{
    if (!m_doc.IsHeaderLoaded() || !m_view)
        return true;
    TimeStep t(&m_doc);
    t.SetStep(step);
    m_view->ShowStepTime(&t);
    m_view->Init();
    const BOOL read = m_view->ReloadStep(TRUE);
    m_view->Draw();
    RecordStep(step);
    return read != FALSE;
}

// ---------------------------------------------------------------- playback

void CMainFrame::SetStateButtons(Playback::State old, Playback::State now)
{
    for (Playback::State s : {old, now}) {
        const UINT id = kPlayButtons[s];
        if (!id)
            continue;
        if (CWnd* w = m_animBar.GetDlgItem(id))
            if (auto* b = qobject_cast<QAbstractButton*>(w->GetWidget()))
                b->setChecked(s == now);
    }
}

void CMainFrame::ShowStateText()
{
    m_animBar.SetDlgItemText(IDC_STATE_TEXT, ResourceText(kStateTexts[m_playback.GetState()]));
}

bool CMainFrame::IsPlayButtonActive(UINT id) const
{
    const CWnd* w = m_animBar.GetDlgItem(id);
    const auto* b = w ? qobject_cast<QAbstractButton*>(w->GetWidget()) : nullptr;
    return b && b->isChecked();
}

void CMainFrame::Play(Playback::State state)
{
    const Playback::State old = m_playback.GetState();
    if (!m_playback.Start(state, GetSliderStep()))
        return;
    SetStateButtons(old, state);
    ShowStateText();
    SetTimer(kPlayTimer, UINT(m_playback.delay * 10));
    m_playTimerOn = true;
}

void CMainFrame::StopPlay()
{
    const Playback::State old = m_playback.GetState();
    m_playback.Stop();
    KillTimer(kPlayTimer);
    m_playTimerOn = false;
    SetStateButtons(old, Playback::Stopped);
    ShowStateText();
}

void CMainFrame::OnTimer(UINT_PTR id)
{
    if (id == kPlayTimer)
        OnPlayTick();
    else if (id == kFollowTimer)
        FollowFile();
}

void CMainFrame::StartFollowingFile()
{
    SetTimer(kFollowTimer, 1000);
}

void CMainFrame::FollowFile()
{
    // Not inside a step being shown (its box may be up): the steps it reads
    // and draws stand on the contents a close would delete. The next look
    // comes a second later.
    if (m_inPlayTick)
        return;
    const CAtomscopeDoc::Followed followed = m_doc.FollowRewrittenFile();
    if (followed == CAtomscopeDoc::Followed::same)
        return;
    if (m_playback.IsPlaying())
        StopPlay();
    m_doc.UpdateAllViews(nullptr);
    SetWindowText(followed == CAtomscopeDoc::Followed::readAnew ? (m_doc.GetTitle() + " - " + kTitle).GetString()
                                                                : kTitle);
}

void CMainFrame::OnPlayTick()
{
    // While the box of a step that failed is up the timer keeps ticking;
    // those ticks wait, and the play stops once the box is answered.
    if (m_inPlayTick)
        return;
    m_inPlayTick = true;
    const Playback::State before = m_playback.GetState();
    bool read = true;
    try {
        const int step = m_playback.Tick(m_doc.GetStoredSteps());
        if (step >= 0)
            read = ShowStep(step);
    } catch (...) {
        m_inPlayTick = false;
        StopPlay();
        throw;
    }
    m_inPlayTick = false;
    if (!read) {
        StopPlay();
        return;
    }
    const Playback::State after = m_playback.GetState();
    if (after != before) {
        SetStateButtons(before, after);
        ShowStateText();
    }
    if (after == Playback::Stopped) {
        KillTimer(kPlayTimer);
        m_playTimerOn = false;
    }
}

void CMainFrame::SetEndMode(int mode)
{
    m_playback.endMode = mode;
    m_animBar.CheckDlgButton(IDC_END_MODE_0 + UINT(mode), 1);
    for (int m = 0; m < 4; ++m)
        if (m != mode)
            m_animBar.CheckDlgButton(IDC_END_MODE_0 + UINT(m), 0);
    m_animBar.SetDlgItemText(IDC_END_MODE_TEXT, ResourceText(IDS_END_MODE_0 + UINT(mode)));
}

void CMainFrame::OnOptions()
{
    CAnimMoreDlg dlg(this, m_playback.skip, m_playback.delay);
    if (dlg.DoModal() != IDOK)
        return;
    m_playback.skip = dlg.m_skip;
    m_playback.delay = std::max(dlg.m_delay, 0);
    if (m_playTimerOn)
        SetTimer(kPlayTimer, UINT(m_playback.delay * 10));
}

// -------------------------------------------------------------- recordings

void CMainFrame::StopWithMessage(const char* what)
{
    StopRecording();
    CString text = ResourceText(IDS_RECORDING_FAILED);
    text += "\n";
    text += what;
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
}

bool CMainFrame::StartBitmaps()
{
    m_bmpOn = 1;
    return true;
}

bool CMainFrame::StartAvi()
{
    if (!m_view)
        return false;
    const CString path = m_bitmapFolder + "/" + m_aviName + ".avi";
    // One pass over the trajectory: the stored steps and the initial one.
    if (!m_view->BeginAvi(path, m_doc.GetStoredSteps() + 1, 10)) {
        StopWithMessage(path);
        return false;
    }
    m_aviOn = 1;
    return true;
}

bool CMainFrame::StartDistances()
{
    if (!m_view)
        return false;
    m_view->StartDistanceRecording();
    m_distanceOn = 1;
    return true;
}

void CMainFrame::StopRecording()
{
    m_bmpOn = 0;
    if (m_aviOn && m_view)
        m_view->EndAvi();
    m_aviOn = 0;
    if (m_distanceOn && m_view) {
        m_distanceOn = 0;
        m_view->StopDistanceRecording();
        const CString path = m_bitmapFolder + "/" + m_distanceName + ".txt";
        platform::SafeFileWriter writer(path.GetString());
        CFileException error;
        bool written = writer.Open(&error);
        if (written) {
            const std::string text = m_view->DistanceText();
            try {
                writer.File().Write(text.data(), UINT(text.size()));
                writer.Commit();
            } catch (const CFileException&) {
                written = false;
            }
        }
        if (!written)
            StopWithMessage(path);
    }
    m_distanceOn = 0;
}

void CMainFrame::RecordStep(int step)
{
    if (m_bmpOn) {
        char name[64];
        std::snprintf(name, sizeof name, "_%05d.bmp", step);
        const CString path = m_bitmapFolder + "/" + m_bitmapName + name;
        if (!m_view->savetoBitmap(path)) {
            StopWithMessage(path);
            return;
        }
    }
    if (m_aviOn) {
        if (!m_view->WriteAvi()) {
            StopWithMessage(m_bitmapFolder + "/" + m_aviName + ".avi");
            return;
        }
        // One pass over the trajectory fills the film: that ends it.
        if (m_view->GetAviRec()->GetFramesWritten() >= m_view->GetAviRec()->GetFrameLimit()) {
            m_view->EndAvi();
            m_aviOn = 0;
        }
    }
    if (m_distanceOn)
        m_view->RecordDistance();
}

void CMainFrame::OnRecordingDialog()
{
    CRecordDlg dlg(*this);
    dlg.DoModal();
}

// ------------------------------------------------------------ frame stuff

void CMainFrame::OnClose()
{
    if (m_playback.IsPlaying() || m_aviOn || m_distanceOn) {
        AfxMessageBox(IDS_CLOSE_WHILE_BUSY);
        return;
    }
    // The program ends (its hidden dialogs do not keep it); the windows go
    // with the frame, the view's before the frame's own.
    if (auto* application = platform::ui::Application::Instance()) {
        ShowWindow(SW_HIDE);
        application->Quit(0);
        return;
    }
    CFrameWnd::OnClose();
}

bool CMainFrame::IsBarShown(int bar) const
{
    return bar >= 0 && bar < 4 && m_bars[bar] && !m_bars[bar]->isHidden();
}

void CMainFrame::ToggleBar(int bar)
{
    if (bar >= 0 && bar < 4 && m_bars[bar])
        m_bars[bar]->setVisible(m_bars[bar]->isHidden());
}

void CMainFrame::OnUpdateCommand(CCmdUI* ui)
{
    if (!m_commands.Has(ui->m_nID)) {
        ui->Enable(FALSE);
        return;
    }
    m_commands.Update(ui->m_nID, *ui);
}

BOOL CMainFrame::OnCommand(UINT id, UINT code)
{
    (void)code;
    CCmdUI ui;
    ui.m_nID = id;
    OnUpdateCommand(&ui);
    if (!ui.enabled)
        return FALSE;
    const BOOL done = m_commands.Execute(id) ? TRUE : FALSE;
    UpdateCommands();
    return done;
}

} // namespace velt::atomscope
