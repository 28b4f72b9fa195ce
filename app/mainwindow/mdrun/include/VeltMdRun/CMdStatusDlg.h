#pragma once
// The result of a normal run: the status file, then the warning, error and
// message files in sections, and whether the run ended normally.
#include "platform/ui/Dialog.h"

#include <vector>

namespace velt::doc {
class CZepDoc;
}
namespace velt::mainwin {

class CMdStatusDlg : public CDialog {
public:
    enum { IDD = 149 };
    enum : UINT { IDC_LIST = 1267 };
    // Texts shown for a status file that cannot be read or does not exist,
    // and for a message file that does not exist.
    static constexpr UINT kMsgStatusUnreadable = 294;
    static constexpr UINT kMsgNoStatus = 295;
    static constexpr UINT kMsgNoMessages = 296;
    // The heading of the error file's lines when the engine's checks
    // refused the input (else "[SYSTEM ERROR]").
    static constexpr char kInputRefusedHeading[] = "[INPUT REFUSED: change these values of the MD input]";

    CMdStatusDlg(velt::doc::CZepDoc* doc, CWnd* parent);

    void LoadStatus();
    // The end of its title, before which it names its run.
    static constexpr char kTitleTail[] = " - MD Run Status";

    // Creates the window on first use, loads the status and shows it,
    // titled with the run's name, where it covers no other run's status.
    // withoutKeys: in front, the keyboard left where the user has it.
    void ShowDialog(bool withoutKeys = false);
    void HideDialog();
    BOOL IsNormalEnd() const { return m_normalEnd; }
    BOOL IsVisible() const { return m_visible; }
    // The entries of the list.
    std::vector<CString> Entries() const;

    void OnOK() override { HideDialog(); }
    void OnCancel() override { HideDialog(); }

    // The lines of a text file (LF or CR LF): 0, 1 when it does not exist,
    // 2 when it cannot be read.
    static int ReadLines(const CString& path, std::vector<CString>& lines);
    // {folder}/{name}{tail} of the document's run; with a folder given, of
    // the run of the document's name in that folder (a trial's).
    static CString RunFile(const velt::doc::CZepDoc& doc, const char* tail, const CString& folder = CString());

private:
    velt::doc::CZepDoc* m_doc;
    int m_visible = 0;
    int m_normalEnd = 0;
};

// The engine's messages of a check run.
class CMdCheckDlg : public CDialog {
public:
    enum { IDD = 259 };
    enum : UINT { IDC_LIST = 1267 };

    // folder: where the check ran (empty: beside the input).
    CMdCheckDlg(velt::doc::CZepDoc* doc, CWnd* parent, CString folder = CString());
    BOOL OnInitDialog() override;
    std::vector<CString> Entries() const;

private:
    velt::doc::CZepDoc* m_doc;
    CString m_folder;
};

} // namespace velt::mainwin
