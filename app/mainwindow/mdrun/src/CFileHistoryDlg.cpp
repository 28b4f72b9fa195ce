#include "VeltMdRun/CFileHistoryDlg.h"

#include "platform/File.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/ui/CommonDialogs.h"
#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/ZepText.h"

#include <algorithm>
#include <filesystem>

using namespace velt::db;
using namespace velt::doc;

namespace velt::mainwin {

namespace {

using platform::ui::Ctl;

const bool registeredFileHistoryDlg =
    platform::ui::RegisterDialogTemplate("VeltMdRun",
                                         {CFileHistoryDlg::IDD,
                                          "Run History",
                                          false,
                                          {{{0, Ctl::Static, "Folder"},
                                            {CFileHistoryDlg::IDC_FOLDER, Ctl::Edit, "", ES_READONLY, {}, 360},
                                            {CFileHistoryDlg::IDC_CHOOSE_FOLDER, Ctl::Button, "Folder..."}},
                                           {{CFileHistoryDlg::IDC_TREE, Ctl::Tree, "", 0, {}, 420, 300}},
                                           {{CFileHistoryDlg::IDC_STATUS, Ctl::Static, ""}},
                                           {{CFileHistoryDlg::IDC_REMOVE_OUTPUTS, Ctl::Button, "Remove Outputs"},
                                            {0, Ctl::Stretch},
                                            {IDOK, Ctl::DefButton, "Open"},
                                            {IDCANCEL, Ctl::Button, "Cancel"}}}});

// The first item, depth first (children before the next sibling), whose
// text equals text.
HTREEITEM FindItem(const CTreeCtrl& tree, HTREEITEM item, const CString& text)
{
    for (; item; item = tree.GetNextSiblingItem(item)) {
        if (tree.GetItemText(item) == text)
            return item;
        if (HTREEITEM found = FindItem(tree, tree.GetChildItem(item), text))
            return found;
    }
    return nullptr;
}

void ExpandAll(CTreeCtrl& tree, HTREEITEM item)
{
    for (; item; item = tree.GetNextSiblingItem(item)) {
        tree.Expand(item, TVE_EXPAND);
        ExpandAll(tree, tree.GetChildItem(item));
    }
}

void CollectLines(const CTreeCtrl& tree, HTREEITEM item, int depth, std::vector<CString>& lines)
{
    for (; item; item = tree.GetNextSiblingItem(item)) {
        lines.push_back(CString(std::string(2 * static_cast<std::size_t>(depth), ' ').c_str()) +
                        tree.GetItemText(item));
        CollectLines(tree, tree.GetChildItem(item), depth + 1, lines);
    }
}

} // namespace

CFileHistoryDlg::CFileHistoryDlg(CZepDoc* doc, CWnd* parent)
    : CDialog(IDD, parent), m_doc(doc), m_otherFolderTitle(platform::LoadResourceString(kStrOtherFolder)),
      m_unreadableTitle(platform::LoadResourceString(kStrUnreadable))
{
}

BOOL CFileHistoryDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* tree = GetDlgItemAs<CTreeCtrl>(IDC_TREE)) {
        m_icons.CreateIcons();
        tree->SetImageList(&m_icons);
    }
    BuildTree();
    return TRUE;
}

void CFileHistoryDlg::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_FOLDER, m_folder);
}

void CFileHistoryDlg::BuildTree()
{
    auto* tree = GetDlgItemAs<CTreeCtrl>(IDC_TREE);
    if (!tree)
        return;
    const CString tail = KesEnv::GetTail(KesEnv::TAIL_ZEP);
    // The inputs of the folder, sorted: a listing comes in no order.
    std::vector<CString> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(platform::ToNativePath(m_folder.str()), ec)) {
        const std::string file = entry.path().filename().string();
        if (file.size() > std::size_t(tail.GetLength()) && CString(file.c_str()).Right(tail.GetLength()) == tail &&
            !entry.is_directory(ec))
            names.emplace_back(file.substr(0, file.size() - std::size_t(tail.GetLength())).c_str());
    }
    std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) { return a.str() < b.str(); });

    tree->DeleteAllItems();
    // Each input's previous run, read once; unreadable inputs form a group
    // of their own.
    std::vector<std::pair<CString, CString>> pending;
    std::vector<CString> unreadable;
    for (const auto& name : names) {
        CString previous;
        if (CZepDoc::ReadPreviousRunName(m_folder + "/" + name + tail, previous) != 0 ||
            (!previous.IsEmpty() && !CZepDoc::IsPlainRunName(previous)))
            unreadable.push_back(name);
        else
            pending.emplace_back(name, previous);
    }
    for (bool placed = true; placed && !pending.empty();) {
        placed = false;
        for (auto it = pending.begin(); it != pending.end();) {
            HTREEITEM parent = TVI_ROOT;
            if (!it->second.IsEmpty())
                parent = FindItem(*tree, tree->GetRootItem(), it->second);
            if (parent) {
                tree->InsertItem(it->first, parent);
                it = pending.erase(it);
                placed = true;
            } else {
                ++it;
            }
        }
    }
    const std::pair<const CString*, std::vector<CString>> groups[] = {{&m_otherFolderTitle,
                                                                       [&] {
                                                                           std::vector<CString> rest;
                                                                           for (const auto& p : pending)
                                                                               rest.push_back(p.first);
                                                                           return rest;
                                                                       }()},
                                                                      {&m_unreadableTitle, unreadable}};
    for (const auto& [title, members] : groups) {
        if (members.empty())
            continue;
        HTREEITEM group = tree->InsertItem(*title, 1, 1);
        tree->SetItemData(group, 1);
        for (const auto& name : members)
            tree->InsertItem(name, group);
    }
    ExpandAll(*tree, tree->GetRootItem());
    if (CWnd* button = GetDlgItem(IDC_REMOVE_OUTPUTS))
        button->EnableWindow(FALSE);
    SetDlgItemText(IDC_STATUS, "");
}

void CFileHistoryDlg::OnSelChanged()
{
    auto* tree = GetDlgItemAs<CTreeCtrl>(IDC_TREE);
    HTREEITEM item = tree ? tree->GetSelectedItem() : nullptr;
    if (!item)
        return;
    const BOOL outputs = CZepDoc::HasRunOutput(m_folder, tree->GetItemText(item));
    SetDlgItemText(IDC_STATUS, platform::LoadResourceString(outputs ? kStrHasOutputs : kStrNoOutputs));
    GetDlgItem(IDC_REMOVE_OUTPUTS)->EnableWindow(outputs);
}

void CFileHistoryDlg::OnRemoveOutputs()
{
    auto* tree = GetDlgItemAs<CTreeCtrl>(IDC_TREE);
    HTREEITEM item = tree ? tree->GetSelectedItem() : nullptr;
    if (!item)
        return;
    const CString name = tree->GetItemText(item);
    platform::MessageBoxRequest r;
    r.text = doc::ZepText(kMsgRemoveOutputs, {name});
    r.type = MB_YESNO;
    r.stringId = kMsgRemoveOutputs;
    if (platform::ShowMessageBox(r) == IDNO)
        return;
    CZepDoc::RemoveRunOutput(m_folder, name);
    BuildTree();
}

BOOL CFileHistoryDlg::OnCommand(UINT id, UINT code)
{
    if (id == IDC_TREE && code == TVN_SELCHANGED) {
        OnSelChanged();
        return TRUE;
    }
    if (id == IDC_REMOVE_OUTPUTS && code == BN_CLICKED) {
        OnRemoveOutputs();
        return TRUE;
    }
    if (id == IDC_CHOOSE_FOLDER && code == BN_CLICKED) {
        const CString chosen = platform::ui::BrowseForFolder(this, "", m_folder);
        if (!chosen.IsEmpty()) {
            m_folder = chosen;
            UpdateData(FALSE);
            BuildTree();
        }
        return TRUE;
    }
    return CDialog::OnCommand(id, code);
}

void CFileHistoryDlg::OnOK()
{
    auto* tree = GetDlgItemAs<CTreeCtrl>(IDC_TREE);
    HTREEITEM item = tree ? tree->GetSelectedItem() : nullptr;
    // A group title names no input.
    if (item && tree->GetItemData(item) != 1)
        m_name = tree->GetItemText(item);
    EndDialog(IDOK);
}

std::vector<CString> CFileHistoryDlg::TreeLines() const
{
    std::vector<CString> lines;
    if (auto* tree = GetDlgItemAs<CTreeCtrl>(IDC_TREE))
        CollectLines(*tree, tree->GetRootItem(), 0, lines);
    return lines;
}

BOOL CFileHistoryDlg::SelectByText(const CString& text)
{
    auto* tree = GetDlgItemAs<CTreeCtrl>(IDC_TREE);
    HTREEITEM item = tree ? FindItem(*tree, tree->GetRootItem(), text) : nullptr;
    return item && tree->SelectItem(item);
}

void CFileHistoryDlg::Run(CZepDoc& doc, CWnd* parent, const std::function<void(const CString& path)>& open)
{
    CFileHistoryDlg dlg(&doc, parent);
    dlg.m_folder = doc.GetZeputFolder();
    dlg.m_name = doc.GetZeputName();
    if (dlg.DoModal() != IDOK || dlg.m_name.IsEmpty())
        return;
    if (open)
        open(dlg.m_folder + "/" + dlg.m_name + KesEnv::GetTail(KesEnv::TAIL_ZEP));
}

} // namespace velt::mainwin
