#pragma once
// Picks a condition template (a settings file of condition items) from the
// shipped template folders or the user's own, shows the items it holds and
// lets the user tick those to take over. The dialog changes nothing: after
// OK its callers read the ticks and the items' values. OK refuses ticked
// values the condition dialogs would not take.
#include "VeltDB/DbItem.h"
#include "platform/ui/Dialog.h"

#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::cond {

class CCondTemplateDlg : public CDialog {
public:
    enum { IDD = 266 };
    enum : UINT { IDC_ITEMS = 1083, IDC_FILES = 1004, IDC_FOLDERS = 1307, IDC_TICK_ALL = 1234, IDC_UNTICK_ALL = 1044 };
    static constexpr UINT kSpecialEntry = 5105;

    explicit CCondTemplateDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(UINT id, UINT code) override;

    // The last entry of the folder list, which stands for the user's folder.
    static CString GetSpecialEntryName();
    // The ids of the four item groups in id order: 7100-7122, 7150-7168,
    // 7200-7202, 7250-7264.
    static const std::vector<int>& ItemIds();
    // The dialog's item of that id; null for an id outside the groups.
    velt::db::DbItem* FindItem(int id);
    const velt::db::DbItem* FindItem(int id) const;
    BOOL IsTicked(int id) const;

private:
    int IndexOf(int id) const;
    void FillFolders();
    void FillFiles();
    void FillItems();
    // The folder of the selected folder entry, empty when none.
    CString SelectedFolder() const;
    // Why the ticked values cannot be taken (naming the item), empty when
    // the condition dialogs would take them all.
    CString TickedFault(const std::vector<int>& ticks) const;

    std::vector<velt::db::DbItem> m_items;
    std::vector<int> m_ticks;
    std::vector<CString> m_folders; // entries of the folder list
    std::vector<std::string> m_files; // file names of the file list, tails included
    int m_folderShown = -1;
    int m_fileShown = -1;
    bool m_filling = false;
};

} // namespace velt::cond

#pragma GCC visibility pop
