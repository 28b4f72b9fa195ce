#include "VeltBuildingDialogs/FolderFileList.h"

#include "VeltBS/DirManager.h"
#include "VeltBuilding/ComponentFolders.h"
#include "VeltBuildingDialogs/BuildingSettings.h"

namespace velt::builddlg {

FolderFileList::FolderFileList(CComboBox* combo, CListBox* list, CString* folderText, int* comboIndex)
    : m_combo(combo), m_list(list), m_folderText(folderText), m_comboIndex(comboIndex)
{
}

void FolderFileList::SetEntries(std::vector<CString> texts, int browseEntry)
{
    m_entries = std::move(texts);
    m_browseEntry = browseEntry;
}

void FolderFileList::InitEntries()
{
    m_combo->ResetContent();
    for (const CString& text : m_entries)
        m_combo->AddString(text);
}

bool FolderFileList::IsFixedEntry(const CString& text) const
{
    for (const CString& e : m_entries)
        if (e == text)
            return true;
    return false;
}

void FolderFileList::SelectFolderEntry(const CString& text)
{
    int index = m_combo->FindStringExact(-1, text);
    if (index < 0)
        index = m_combo->AddString(text);
    m_combo->SetCurSel(index);
    *m_comboIndex = index;
    *m_folderText = text;
}

CString FolderFileList::GetFolder() const
{
    return resolve ? resolve(*m_folderText) : *m_folderText;
}

void FolderFileList::FillList()
{
    m_list->ResetContent();
    if (!keepRow.IsEmpty())
        m_list->AddString(keepRow);
    for (const std::string& row : velt::building::ListFolderRows(GetFolder().str(), tailOf ? tailOf(*m_folderText) : tail, subfolderRows))
        m_list->AddString(row.c_str());
    m_list->SetCurSel(0);
    if (onFilled)
        onFilled();
}

void FolderFileList::KeepFolder()
{
    if (!settingsKey.IsEmpty())
        WriteBuildingSetting(settingsKey, *m_folderText);
}

void FolderFileList::OnSelChange()
{
    const int sel = m_combo->GetCurSel();
    if (sel < 0)
        return;
    CString text;
    m_combo->GetLBText(sel, text);
    if (m_browseEntry >= 0 && sel == m_browseEntry) {
        if (const char* chosen = velt::base::DirManager::SelectFolder()) {
            SelectFolderEntry(chosen);
        } else {
            m_combo->SetCurSel(*m_comboIndex);
            return;
        }
    } else {
        *m_folderText = text;
        *m_comboIndex = sel;
    }
    FillList();
    KeepFolder();
}

void FolderFileList::OnKillFocus()
{
    const CString text = m_combo->GetWindowText();
    if (m_browseEntry >= 0 && text == m_entries[static_cast<size_t>(m_browseEntry)])
        return;
    if (text == *m_folderText)
        return;
    if (IsFixedEntry(text))
        *m_folderText = text;
    else
        SelectFolderEntry(text);
    FillList();
}

bool FolderFileList::OnDblClk()
{
    const CString row = SelectedRow();
    if (!velt::building::IsFolderRow(row.str()))
        return false;
    const std::string opened = velt::building::OpenFolderRow(GetFolder().str(), row.str());
    SelectFolderEntry(opened.c_str());
    FillList();
    KeepFolder();
    return true;
}

CString FolderFileList::SelectedRow() const
{
    const int sel = m_list->GetCurSel();
    CString row;
    if (sel >= 0)
        m_list->GetText(sel, row);
    return row;
}

bool FolderFileList::IsFolderRowSelected() const
{
    return velt::building::IsFolderRow(SelectedRow().str());
}

} // namespace velt::builddlg
