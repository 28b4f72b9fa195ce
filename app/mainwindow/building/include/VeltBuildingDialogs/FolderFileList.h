#pragma once
// The folder combo and file list that the component pickers and the crystal
// file pages share: fixed folder entries, a browse entry, folders the user
// typed or opened appended as entries, a sorted list of the files of one
// kind with rows that open the parent folder and the subfolders, and the
// last folder kept under a Settings key.
#include "platform/ui/Controls.h"

#include <functional>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::builddlg {

class FolderFileList {
public:
    // The folder text and the combo index belong to the host.
    FolderFileList(CComboBox* combo, CListBox* list, CString* folderText, int* comboIndex);

    // The fixed entries (texts as shown) and which of them opens the folder
    // browser (-1: none).
    void SetEntries(std::vector<CString> texts, int browseEntry);
    // The folder a combo text stands for (a fixed entry's folder, or the
    // text itself as a path).
    std::function<CString(const CString& text)> resolve;
    // Called after the list was filled and its row 0 selected.
    std::function<void()> onFilled;
    // What the list shows: files ending in tail (case ignored), the
    // subfolder rows, and a first row (keepRow) that keeps something.
    std::string tail = ".mol";
    // When set, the tail of the files of a folder text (in place of tail).
    std::function<std::string(const CString& folderText)> tailOf;
    bool subfolderRows = true;
    CString keepRow;
    // The Settings key the folder is written to; empty: nothing is kept.
    CString settingsKey;

    // Fills the combo with the fixed entries.
    void InitEntries();
    // Selects the entry of text, appending it when it is new.
    void SelectFolderEntry(const CString& text);
    CString GetFolder() const;
    void FillList();

    // Handlers of the combo and the list. OnDblClk answers true when the
    // row opened a folder.
    void OnSelChange();
    void OnKillFocus();
    bool OnDblClk();

    // The selected row ("" when none).
    CString SelectedRow() const;
    bool IsFolderRowSelected() const;

private:
    bool IsFixedEntry(const CString& text) const;
    void KeepFolder();

    CComboBox* m_combo;
    CListBox* m_list;
    CString* m_folderText;
    int* m_comboIndex;
    std::vector<CString> m_entries;
    int m_browseEntry = -1;
};

} // namespace velt::builddlg

#pragma GCC visibility pop
