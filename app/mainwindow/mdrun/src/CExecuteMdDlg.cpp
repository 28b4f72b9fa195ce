#include "VeltMdRun/CExecuteMdDlg.h"

#include "VeltMdRun/EngineInputCheck.h"
#include "VeltMdRun/HeldRunRecord.h"
#include "VeltMdRun/MdRunRequest.h"
#include "VeltMdRun/MdRunRoad.h"
#include "VeltMdRun/UiThreadCall.h"

#include "platform/EndingSteps.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/ui/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/CnvExp.h"
#include "VeltDocument/MrgSim.h"
#include "VeltDocument/ZepText.h"

#include <filesystem>
#include <mutex>
#include <thread>

using namespace velt::db;
using namespace velt::doc;

namespace velt::mainwin {

namespace {

using platform::ui::Ctl;

const bool registeredExecuteMdDlg =
    platform::ui::RegisterDialogTemplate("VeltMdRun",
                                         {CExecuteMdDlg::IDD,
                                          "Batch MD Runs",
                                          false,
                                          {{{CExecuteMdDlg::IDC_QUEUE, Ctl::ListCtrl, "", 0, {}, 640, 260}},
                                           {{CExecuteMdDlg::IDC_STATUS, Ctl::Static, ""}},
                                           {{CExecuteMdDlg::IDC_ADD, Ctl::Button, "Add..."},
                                            {CExecuteMdDlg::IDC_REMOVE, Ctl::Button, "Remove"},
                                            {CExecuteMdDlg::IDC_MOVE_UP, Ctl::Button, "Up"},
                                            {CExecuteMdDlg::IDC_MOVE_DOWN, Ctl::Button, "Down"},
                                            {CExecuteMdDlg::IDC_CLEAR, Ctl::Button, "Clear"},
                                            {0, Ctl::Stretch},
                                            {CExecuteMdDlg::IDC_EXECUTE, Ctl::DefButton, "Execute"},
                                            {IDCANCEL, Ctl::Button, "Close"}}}});

// One queued input.
struct Node {
    CString folder, name;
    Node* next = nullptr;
};

// The queue shared by the dialog and the worker: one batch at a time for
// the whole program. The lock covers the running flag, the current index
// and every link; neither side holds it during a conversion, run or merge.
struct QueueState {
    std::mutex lock;
    int running = 0;
    int current = -1;
    Node* head = nullptr;
    std::thread worker;
    ~QueueState()
    {
        if (worker.joinable())
            worker.detach();
    }
};

QueueState& Queue()
{
    static QueueState q;
    return q;
}

// Under the lock.
Node* NodeAt(int index)
{
    Node* n = Queue().head;
    while (n && index-- > 0)
        n = n->next;
    return n;
}

int ShowBox(UINT id, const CString& text, UINT type)
{
    return CallOnUiThread([&] { return platform::ShowMessageBox(id, text, type); });
}

// The engine looks at the queued input as its run would convert it before
// the outputs of its last run go: one it refuses keeps them.
bool RefusedByEngine(const CString& folder, const CString& name)
{
    EngineInputCheck::Input input;
    input.name = name;
    input.restartFolder = folder;
    CFileException e;
    const std::string path = platform::ToNativePath((folder + "/" + name + KesEnv::GetTail(KesEnv::TAIL_ZEP)).str());
    if (!platform::ReadWholeFile(path, input.zepBytes, CZepDoc::kFileLimit, &e)) {
        ShowBox(EngineInputCheck::kMsgNoEngine, doc::ZepText(EngineInputCheck::kMsgNoEngine, {name, e.DescribeCause()}),
                MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    return EngineInputCheck::Refuses(input, ShowBox);
}

void BatchThreadProc(Node* node)
{
    QueueState& q = Queue();
    Node* head = nullptr;
    while (node) {
        // A failed input has shown its message; the batch goes on.
        CExecuteMdDlg::RunOneInput(node->folder, node->name);
        std::lock_guard<std::mutex> guard(q.lock);
        ++q.current;
        node = node->next;
        // Ending in the same step as the last advance: an input added
        // after it would otherwise join a queue nobody reads any more.
        if (!node) {
            q.current = -1;
            q.running = 0;
            head = q.head;
            q.head = nullptr;
        }
    }
    while (head) {
        Node* next = head->next;
        delete head;
        head = next;
    }
}

std::string Canonical(const CString& path)
{
    std::error_code ec;
    const auto p = std::filesystem::weakly_canonical(platform::ToNativePath(path.str()), ec);
    return ec ? path.str() : p.string();
}

} // namespace

CExecuteMdDlg::CExecuteMdDlg(CWnd* parent) : CDialog(IDD, parent)
{
}

CExecuteMdDlg::~CExecuteMdDlg()
{
    // The list wrapper is a member: it goes before the base detaches it.
    DestroyWindow();
    QueueState& q = Queue();
    std::unique_lock<std::mutex> guard(q.lock);
    const bool running = q.running != 0;
    guard.unlock();
    if (!running && q.worker.joinable())
        q.worker.join();
}

BOOL CExecuteMdDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_queue.InsertColumn(0, platform::LoadResourceString(5332), LVCFMT_LEFT, 150);
    m_queue.InsertColumn(1, platform::LoadResourceString(5333), LVCFMT_LEFT, 700);
    m_queue.DeleteAllItems();
    UpdateButtons();
    return TRUE;
}

void CExecuteMdDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_QUEUE, m_queue);
}

BOOL CExecuteMdDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_QUEUE) {
        if (code == NM_CLICK || code == LVN_ITEMCHANGED)
            UpdateButtons();
        return TRUE;
    }
    if (code == BN_CLICKED) {
        switch (id) {
        case IDC_ADD: OnAdd(); return TRUE;
        case IDC_REMOVE: OnRemove(); return TRUE;
        case IDC_MOVE_UP: OnMoveUp(); return TRUE;
        case IDC_MOVE_DOWN: OnMoveDown(); return TRUE;
        case IDC_CLEAR: OnClear(); return TRUE;
        case IDC_EXECUTE: OnExecute(); return TRUE;
        default: break;
        }
    }
    return CDialog::OnCommand(id, code);
}

void CExecuteMdDlg::OnCancel()
{
    if (IsRunning()) {
        AfxMessageBox(kMsgBatchRunning, MB_OK);
        return;
    }
    CDialog::OnCancel();
}

BOOL CExecuteMdDlg::SplitInputPath(const CString& path, CString& folder, CString& name)
{
    const int slash = path.ReverseFind('/');
    if (slash < 0)
        return FALSE;
    folder = path.Left(slash);
    const CString rest = path.Mid(slash + 1);
    name = rest.Left(std::max(0, rest.GetLength() - 4));
    return TRUE;
}

BOOL CExecuteMdDlg::GetItemPath(int row, CString& folder, CString& name) const
{
    folder.Empty();
    name.Empty();
    if (row < 0)
        return FALSE;
    return SplitInputPath(m_queue.GetItemText(row, 1), folder, name);
}

void CExecuteMdDlg::OnAdd()
{
    CFileDialog dialog(TRUE, "zep", nullptr, OFN_HIDEREADONLY | OFN_ALLOWMULTISELECT, "MD Input Files (*.zep)|*.zep||",
                       this);
    dialog.m_ofn.lpstrInitialDir = m_initialFolder;
    if (dialog.DoModal() != IDOK)
        return;
    AddPaths(dialog.GetPathNames());
}

void CExecuteMdDlg::AddPaths(const std::vector<CString>& paths)
{
    QueueState& q = Queue();
    for (const CString& path : paths) {
        CString folder, name;
        if (SplitInputPath(path, folder, name) && CZepDoc::HasRunOutput(folder, name)) {
            // Removing the outputs of an input that runs or waits in the
            // batch would take a running run's files away.
            std::vector<CString> queued;
            {
                std::lock_guard<std::mutex> guard(q.lock);
                if (q.running)
                    for (Node* n = NodeAt(q.current); n; n = n->next)
                        queued.push_back(n->folder + "/" + n->name + KesEnv::GetTail(KesEnv::TAIL_ZEP));
            }
            const std::string canonical = Canonical(path);
            bool inBatch = false;
            for (const auto& other : queued)
                inBatch = inBatch || Canonical(other) == canonical;
            if (inBatch) {
                ShowBox(kMsgInputInBatch, doc::ZepText(kMsgInputInBatch, {name}), MB_OK);
                continue;
            }
            // Nor may they go while a run of the name goes on elsewhere, or
            // for an input the engine would refuse.
            if (MdRunRequest::RefuseLiveRun(folder, name, ShowBox) || RefusedByEngine(folder, name))
                continue;
            if (ShowBox(kMsgRemoveOutputs, doc::ZepText(kMsgRemoveOutputs, {name}), MB_YESNO) == IDNO)
                continue;
            CZepDoc::RemoveRunOutput(folder, name);
        }
        const int row = m_queue.InsertItem(m_queue.GetItemCount(), name);
        m_queue.SetItemText(row, 1, path);
        SelectRow(row);
        UpdateButtons();
        std::lock_guard<std::mutex> guard(q.lock);
        if (q.running) {
            Node* last = q.head;
            while (last && last->next)
                last = last->next;
            auto* node = new Node {folder, name};
            if (last)
                last->next = node;
            else
                q.head = node;
        }
    }
}

void CExecuteMdDlg::OnRemove()
{
    const int s = m_queue.GetCurSel();
    if (s < 0)
        return;
    {
        QueueState& q = Queue();
        std::lock_guard<std::mutex> guard(q.lock);
        if (q.running) {
            if (s <= q.current) {
                AfxMessageBox(kMsgCannotRemove, MB_OK);
                return;
            }
            Node* prev = NodeAt(s - 1);
            Node* node = prev ? prev->next : nullptr;
            if (node) {
                prev->next = node->next;
                delete node;
            }
        }
    }
    m_queue.DeleteItem(s);
    if (s < m_queue.GetItemCount())
        SelectRow(s);
    UpdateButtons();
}

namespace {

void SwapRows(CListCtrl& list, int a, int b)
{
    for (int column = 0; column < 2; ++column) {
        const CString ta = list.GetItemText(a, column);
        list.SetItemText(a, column, list.GetItemText(b, column));
        list.SetItemText(b, column, ta);
    }
}

// Under the lock; both nodes come after the running one.
void SwapNodes(int a, int b)
{
    Node* na = NodeAt(a);
    Node* nb = NodeAt(b);
    if (na && nb) {
        std::swap(na->folder, nb->folder);
        std::swap(na->name, nb->name);
    }
}

} // namespace

void CExecuteMdDlg::OnMoveUp()
{
    const int s = m_queue.GetCurSel();
    const int t = s - 1;
    if (s < 0 || t < 0)
        return;
    {
        QueueState& q = Queue();
        std::lock_guard<std::mutex> guard(q.lock);
        if (q.running && t <= q.current)
            return;
        if (q.running)
            SwapNodes(t, s);
    }
    SwapRows(m_queue, t, s);
    SelectRow(t);
    UpdateButtons();
}

void CExecuteMdDlg::OnMoveDown()
{
    const int s = m_queue.GetCurSel();
    const int t = s + 1;
    if (s < 0 || t >= m_queue.GetItemCount())
        return;
    {
        QueueState& q = Queue();
        std::lock_guard<std::mutex> guard(q.lock);
        if (q.running && s <= q.current)
            return;
        if (q.running)
            SwapNodes(s, t);
    }
    SwapRows(m_queue, s, t);
    SelectRow(t);
    UpdateButtons();
}

void CExecuteMdDlg::OnClear()
{
    if (IsRunning())
        return;
    m_queue.DeleteAllItems();
    UpdateButtons();
}

void CExecuteMdDlg::OnExecute()
{
    QueueState& q = Queue();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        if (q.running)
            return;
    }
    const int rows = m_queue.GetItemCount();
    if (rows == 0)
        return;
    for (int row = 0; row < rows; ++row) {
        CString folder, name;
        if (GetItemPath(row, folder, name) && MdRunRequest::RefuseLiveRun(folder, name, ShowBox))
            return;
        if (GetItemPath(row, folder, name) && CZepDoc::HasRunOutput(folder, name)) {
            if (RefusedByEngine(folder, name) ||
                ShowBox(kMsgRemoveOutputs, doc::ZepText(kMsgRemoveOutputs, {name}), MB_YESNO) == IDNO)
                return;
            CZepDoc::RemoveRunOutput(folder, name);
        }
    }
    Node* head = nullptr;
    Node** tail = &head;
    for (int row = 0; row < rows; ++row) {
        auto* node = new Node;
        GetItemPath(row, node->folder, node->name);
        *tail = node;
        tail = &node->next;
    }
    if (q.worker.joinable())
        q.worker.join();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        q.running = 1;
        q.current = 0;
        q.head = head;
    }
    q.worker = std::thread(BatchThreadProc, head);
    UpdateButtons();
}

void CExecuteMdDlg::UpdateButtons()
{
    const int n = m_queue.GetItemCount();
    const int s = m_queue.GetCurSel();
    auto enable = [this](UINT id, bool on) {
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(on);
    };
    enable(IDC_REMOVE, s >= 0);
    enable(IDC_MOVE_UP, s > 0);
    enable(IDC_MOVE_DOWN, s >= 0 && s < n - 1);
    enable(IDC_EXECUTE, n >= 1);
    enable(IDC_CLEAR, n >= 1);
    CString folder, name;
    if (GetItemPath(s, folder, name)) {
        UINT text = CZepDoc::HasRunOutput(folder, name) ? 5402 : 5403;
        {
            QueueState& q = Queue();
            std::lock_guard<std::mutex> guard(q.lock);
            if (q.running && s == q.current)
                text = 5404;
        }
        SetDlgItemText(IDC_STATUS, platform::LoadResourceString(text));
    }
}

void CExecuteMdDlg::SelectRow(int row)
{
    for (int i = 0; i < m_queue.GetItemCount(); ++i)
        m_queue.SetItemState(i, i == row ? LVIS_SELECTED | LVIS_FOCUSED : 0, LVIS_SELECTED | LVIS_FOCUSED);
}

bool CExecuteMdDlg::IsRunning()
{
    QueueState& q = Queue();
    std::lock_guard<std::mutex> guard(q.lock);
    return q.running != 0;
}

int CExecuteMdDlg::CurrentIndex()
{
    QueueState& q = Queue();
    std::lock_guard<std::mutex> guard(q.lock);
    return q.current;
}

void CExecuteMdDlg::WaitForBatch()
{
    while (IsRunning()) {
        platform::ui::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QueueState& q = Queue();
    if (q.worker.joinable())
        q.worker.join();
}

BOOL CExecuteMdDlg::RunOneInput(const CString& folder, const CString& name)
{
    const CString text = MdRunRequest::MakeText(folder, name, MdRunRequest::kNormal);
    if (text.IsEmpty()) {
        ShowBox(MdRunRequest::kMsgUnsafeName, doc::ZepText(MdRunRequest::kMsgUnsafeName, {folder + "/" + name}), MB_OK);
        return FALSE;
    }
    // The input and the outputs of a live run of the name stay untouched.
    if (MdRunRequest::RefuseLiveRun(folder, name, ShowBox))
        return FALSE;
    // Every queued run is merged: one whose merge could not join the earlier
    // trajectory is refused before it runs.
    if (MdRunRequest::RefuseUnjoinable(folder, name, MdRunRequest::kMsgQueuedCannotJoin, ShowBox))
        return FALSE;
    CnvExp cnv;
    const int code =
        cnv.Convert(name, folder, folder, KesEnv::GetDir(KesEnv::DIR_POTLIB), ".zep", ".exp", ".rst", "functype.dat");
    if (code != 0) {
        ShowBox(kMsgConvertFailed,
                doc::WithDetail(doc::ZepText(kMsgConvertFailed, {name, doc::IntText(code)}), cnv.GetErrorText()),
                MB_OK);
        return FALSE;
    }
    // The run writes its trajectory anew: no viewer stays on the old one.
    CallOnUiThread([&] {
        MdRunRoad::CloseViewersOn(folder, name);
        return 0;
    });
    {
        // Ended unasked during the run, the program's next start says where it stopped.
        const platform::EndingStep held(
            [folder, name](const std::string& program) { HeldRunRecord::Record(program, folder, name); });
        if (!RequestRun(text, name))
            return FALSE;
    }
    // Only a run that ended normally has a trajectory worth joining.
    if (!CZepDoc::RunEndedNormally(folder, name))
        return FALSE;
    doc::MrgSim merger;
    const int merged = merger.Merge(name, folder, folder, ".zep", ".sim", ".tmp");
    if (merged != 0) {
        ShowBox(kMsgMergeFailed,
                doc::WithDetail(doc::ZepText(kMsgMergeFailed, {doc::IntText(merged)}), merger.GetErrorText()), MB_OK);
        return FALSE;
    }
    return TRUE;
}

BOOL CExecuteMdDlg::RequestRun(const CString& path, const CString& name)
{
    std::unique_ptr<platform::LocalObject> object;
    return MdRunRequest::SendAndReport(path, name, false, object, ShowBox) == MdRunRequest::kDone;
}

} // namespace velt::mainwin
