#pragma once
// The MD inputs of a folder as a tree of continuation runs: each input under
// the run it continues. Marks which inputs have run outputs, removes them
// on request, and gives back the input the user picks.
#include "VeltWD/ImageLists.h"
#include "platform/ui/Dialog.h"

#include <functional>

namespace velt::doc {
class CZepDoc;
}
namespace velt::mainwin {

class CFileHistoryDlg : public CDialog {
public:
    enum { IDD = 246 };
    enum : UINT {
        IDC_TREE = 1237,
        IDC_REMOVE_OUTPUTS = 1259,
        IDC_STATUS = 1258,
        IDC_FOLDER = 1003,
        IDC_CHOOSE_FOLDER = 1140
    };
    static constexpr UINT kStrOtherFolder = 5331;
    static constexpr UINT kStrUnreadable = 5398;
    static constexpr UINT kStrHasOutputs = 5402;
    static constexpr UINT kStrNoOutputs = 5403;
    static constexpr UINT kMsgRemoveOutputs = 1510;

    CFileHistoryDlg(velt::doc::CZepDoc* doc, CWnd* parent);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnOK() override;

    void BuildTree();
    void OnSelChanged();
    void OnRemoveOutputs();
    // The tree as text, one line per item, indented two blanks per level.
    std::vector<CString> TreeLines() const;
    // Selects the first item with this text (depth first); FALSE when none.
    BOOL SelectByText(const CString& text);

    CString m_folder; // set by the caller before DoModal
    CString m_name; // the chosen input name after OK

    // The document's file-history command: runs the dialog on the
    // document's folder and input name and, on OK, hands the chosen
    // {folder}/{name}.zep to open.
    static void Run(velt::doc::CZepDoc& doc, CWnd* parent, const std::function<void(const CString& path)>& open);

private:
    velt::doc::CZepDoc* m_doc;
    CString m_otherFolderTitle, m_unreadableTitle;
    velt::wd::CImageListZep m_icons; // inputs show icon 0, group titles icon 1
};

} // namespace velt::mainwin
