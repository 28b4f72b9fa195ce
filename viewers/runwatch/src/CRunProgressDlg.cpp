#include "CRunProgressDlg.h"

#include "RunwatchTexts.h"
#include "VeltDB/CancelOutlook.h"
#include "VeltDB/LiveBlock.h"

#include "platform/MessageBox.h"
#include "platform/ui/Application.h"
#include "platform/ui/TopLevel.h"

#include <QCoreApplication>
#include <QFont>
#include <QProgressBar>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>
#include <unistd.h>

namespace velt::runwatch {

namespace {

using platform::ui::Ctl;
using platform::ui::DlgItem;

// The dialog in the language of its texts: template 101 in Japanese, 103 in
// English, the same controls.
platform::ui::DialogTemplate ProgressTemplate(const RunwatchTexts& t)
{
    return {t.dialogId,
            t.caption,
            false,
            {
                {{IDC_STATIC, Ctl::Static, t.fileLabel}, {CRunProgressDlg::IDC_NAME, Ctl::Static, "", 0, {}, 240}},
                {{IDC_STATIC, Ctl::Static, t.startLabel}, {CRunProgressDlg::IDC_START, Ctl::Static, ""}},
                {{IDC_STATIC, Ctl::Static, t.endLabel}, {CRunProgressDlg::IDC_END, Ctl::Static, ""}},
                {{CRunProgressDlg::IDC_PROGRESS, Ctl::Progress, ""}},
                {{IDC_STATIC, Ctl::Static, t.elapsedLabel},
                 {CRunProgressDlg::IDC_ELAPSED, Ctl::Static, t.timePlaceholder},
                 {CRunProgressDlg::IDC_PERCENT, Ctl::Static, t.percentPlaceholder},
                 {IDC_STATIC, Ctl::Static, t.percentLabel}},
                {{IDC_STATIC, Ctl::Static, t.remainingLabel},
                 {CRunProgressDlg::IDC_REMAINING, Ctl::Static, t.timePlaceholder}},
                {{CRunProgressDlg::IDC_DISPLAY3D, Ctl::Check, t.display3d}},
                {{CRunProgressDlg::IDC_DISPLAYGRAPH, Ctl::Check, t.displayGraph}},
                {{CRunProgressDlg::IDC_STATUS, Ctl::Static, ""}},
                {{0, Ctl::Stretch}, {IDCANCEL, Ctl::Button, t.cancel, 0, {}, 100}, {0, Ctl::Stretch}},
            }};
}

const bool registered = platform::ui::RegisterDialogTemplate("RunwatchCore", ProgressTemplate(kJapaneseTexts)) &&
    platform::ui::RegisterDialogTemplate("RunwatchCore", ProgressTemplate(kEnglishTexts));

int Ask(const char* text, UINT type, std::function<bool()> withdrawn = {})
{
    platform::MessageBoxRequest r;
    r.text = text;
    r.type = type;
    r.withdrawn = std::move(withdrawn);
    return platform::ShowMessageBox(r);
}

} // namespace

CRunProgressDlg::CRunProgressDlg(EngineEntry engine)
    : CDialog(Texts().dialogId), m_engine(engine),
      m_viewers {{&CurrentRun().display3d, std::make_unique<LiveSender>(k3dViewerClass)},
                 {&CurrentRun().displayGraph, std::make_unique<LiveSender>(kGraphViewerClass)}}
{
    (void)registered;
    // Runwatch's boxes carry its window's title, the run's name once known.
    platform::SetMessageBoxCaption(Texts().caption);
    Create(Texts().dialogId, nullptr);
    if (QWidget* w = GetWidget()) {
        // The Japanese texts need a Japanese proportional Gothic face.
        if (*Texts().fontFace) {
            QFont font(QString::fromUtf8(Texts().fontFace), Texts().fontPoints);
            font.setStyleHint(QFont::SansSerif);
            w->setFont(font);
        }
        w->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
        // Above the main program's window, whose banner points to Cancel
        // here, yet not above every other window.
        platform::ui::KeepAboveOwner(w);
        // The live windows open in the other corners and leave its controls
        // free; the place among other runs' is taken with the request.
        platform::ui::PlaceOnScreen(w, platform::ui::ScreenPlace::TopLeft);
    }
    // The percentage has its own field; the bar shows none.
    if (CWnd* bar = GetDlgItem(IDC_PROGRESS))
        if (auto* q = qobject_cast<QProgressBar*>(bar->GetWidget()))
            q->setTextVisible(false);
    CurrentRun().dataChange = [this](HGLOBAL block) { return ForwardBlock(block); };
    CurrentRun().dataRemain = [this] { ReleaseViewers(); };
}

CRunProgressDlg::~CRunProgressDlg()
{
    CurrentRun().dataChange = nullptr;
    CurrentRun().dataRemain = nullptr;
    CurrentRun().display3d = 0;
    CurrentRun().displayGraph = 0;
}

BOOL CRunProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_runEnded = false;
    if (auto* p = GetDlgItemAs<CProgressCtrl>(IDC_PROGRESS))
        p->SetRange(0, 100);
    for (UINT id : {IDC_PERCENT, IDC_NAME, IDC_START, IDC_ELAPSED, IDC_REMAINING, IDC_STATUS, IDC_END})
        SetDlgItemText(id, "");
    SetDlgItemText(IDCANCEL, Texts().cancel);
    CheckDlgButton(IDC_DISPLAY3D, BST_UNCHECKED);
    CheckDlgButton(IDC_DISPLAYGRAPH, BST_UNCHECKED);
    return TRUE;
}

bool CRunProgressDlg::Prepare(const std::string& text)
{
    const auto request = ParseRunRequest(text);
    if (!request) {
        m_failure = Texts().invalidName;
        Ask(Texts().invalidName, MB_OK);
        Close();
        return false;
    }
    m_request = *request;
    SetDlgItemText(IDC_NAME, m_request.name.c_str());
    // The window names its run, and opens where it hides no other run's.
    const std::string tail = std::string(" - ") + Texts().caption;
    SetWindowText((m_request.name + tail).c_str());
    platform::SetMessageBoxCaption((m_request.name + tail).c_str());
    platform::ui::PlaceBesideOwnKind(GetWidget(), platform::ui::ScreenPlace::TopLeft, tail.c_str());
    for (Viewer& v : m_viewers)
        v.sender->SetRunName(m_request.name);
    SetDlgItemText(IDC_STATUS, Texts().status[static_cast<int>(m_request.mode)]);
    const BOOL live = m_request.mode == RunMode::Normal;
    for (UINT id : {IDC_DISPLAY3D, IDC_DISPLAYGRAPH})
        if (CWnd* box = GetDlgItem(id))
            box->EnableWindow(live);
    return true;
}

int CRunProgressDlg::StartRun()
{
    m_start = CurrentRun().clock();
    SetDlgItemText(IDC_START, AscTime(m_start).c_str());
    SetTimer(kTimerId, 1000);
    if (::chdir(m_request.folder.c_str()) != 0) {
        m_failure = "The run folder " + m_request.folder + " cannot be entered: " + std::strerror(errno) + ".";
        Ask(Texts().invalidName, MB_OK);
        Close();
        return -1;
    }
    CurrentRun().canceled = 0;
    CurrentRun().failure.clear();
    // The engine runs on a worker, and its callbacks run there too (the
    // live blocks go to the viewers from there), so that this thread is
    // always free to paint, tick and ask.
    platform::ui::NestedLoop loop;
    int result = 1;
    m_engineRunning = true;
    CurrentRun().engineRunning = true;
    std::thread worker([this, &loop, &result] {
        result = m_engine(m_request.name.c_str(), static_cast<int>(m_request.name.size()));
        CurrentRun().engineRunning = false;
        m_engineEnded = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&loop] { loop.Exit(); }, Qt::QueuedConnection);
    });
    loop.Exec(false);
    worker.join();
    m_engineRunning = false;
    if (result == kEngineFailed)
        m_failure = CurrentRun().failure.empty() ? "The MD engine stopped without a normal end; its files say why."
                                                 : CurrentRun().failure;
    Close();
    return result;
}

void CRunProgressDlg::Close()
{
    if (m_closed)
        return;
    m_closed = true;
    KillTimer(kTimerId);
    CurrentRun().display3d = 0;
    CurrentRun().displayGraph = 0;
    // While the engine runs, its thread lets the viewers go with its next
    // block and at the run's end.
    if (!m_engineRunning)
        ReleaseViewers();
    DestroyWindow();
}

void CRunProgressDlg::Tick()
{
    if (m_runEnded || m_closed)
        return;
    const Progress p = ComputeProgress(CurrentRun().maxStep, CurrentRun().currentStep, m_start, CurrentRun().clock());
    if (p.reached)
        m_runEnded = true;
    if (auto* bar = GetDlgItemAs<CProgressCtrl>(IDC_PROGRESS))
        bar->SetPos(p.percent < 0 ? 0 : (p.percent > 100 ? 100 : p.percent));
    SetDlgItemInt(IDC_PERCENT, p.percent);
    SetDlgItemText(IDC_ELAPSED, p.elapsed.c_str());
    SetDlgItemText(IDC_REMAINING, p.remaining.c_str());
    SetDlgItemText(IDC_END, p.endTime.c_str());
    const bool behind = LiveDisplayBehind();
    if (behind != m_showingBehind) {
        m_showingBehind = behind;
        SetDlgItemText(IDC_STATUS, behind ? Texts().liveBehind : Texts().status[static_cast<int>(m_request.mode)]);
    }
}

void CRunProgressDlg::OnTimer(UINT_PTR id)
{
    if (id == kTimerId)
        Tick();
}

BOOL CRunProgressDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_DISPLAY3D || id == IDC_DISPLAYGRAPH) {
        std::atomic<int>& sw = id == IDC_DISPLAY3D ? CurrentRun().display3d : CurrentRun().displayGraph;
        sw = IsDlgButtonChecked(id) == BST_CHECKED ? 1 : 0;
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

void CRunProgressDlg::OnCancel()
{
    if (m_closed)
        return;
    if (m_runEnded) {
        Close();
        return;
    }
    // One question at a time: the close box asks as Cancel does.
    if (m_asking)
        return;
    m_asking = true;
    const velt::db::CancelOutlook outlook = m_request.mode == RunMode::Normal
        ? velt::db::CancelOutlook::Of(m_request.folder, m_request.name, m_start)
        : velt::db::CancelOutlook {};
    // A question the engine's end overtakes goes unanswered: the end is
    // taken as it comes, whatever the user answered before.
    const int cancel = outlook.Ask(
        [this](const std::string& text, unsigned type) {
            return Ask(text.c_str(), type, [this] { return m_engineEnded.load(); });
        },
        *Texts().cancelQuestions);
    m_asking = false;
    if (cancel != velt::db::kRunGoesOn && !m_engineEnded && !m_closed) {
        m_runEnded = true;
        CurrentRun().canceled = cancel;
    }
}

platform::HRESULT CRunProgressDlg::ForwardBlock(HGLOBAL block)
{
    const std::lock_guard<std::mutex> guard(m_viewerLock);
    // Freed once no viewer holds it any more.
    const SharedBlock shared = std::make_shared<const LiveBytes>(block);
    for (Viewer& v : m_viewers) {
        if (!v.displayed->load()) {
            v.sender->Release();
            continue;
        }
        const platform::HRESULT hr = v.sender->Post(shared);
        if (!platform::Succeeded(hr))
            return hr; // tried again with the next block
    }
    return platform::S_OK;
}

void CRunProgressDlg::ReleaseViewers()
{
    const std::lock_guard<std::mutex> guard(m_viewerLock);
    for (Viewer& v : m_viewers)
        v.sender->Release();
}

bool CRunProgressDlg::LiveDisplayBehind() const
{
    for (const Viewer& v : m_viewers)
        if (v.sender->Behind())
            return true;
    return false;
}

} // namespace velt::runwatch
