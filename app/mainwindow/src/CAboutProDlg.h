#pragma once
// The about box: product title, version and private folder. A fixed
// sequence of double-clicks and a right-button release on it opens the code
// dialog of the hidden functions; the installation's code unlocks them for
// good.
#include "platform/CString.h"
#include "platform/ui/Dialog.h"

#include <memory>

class QObject;

namespace velt::mainwin {

// "%d.%02d.%03d" of the major version (3 less under the alternative title),
// the code / 10 and the code % 10: 5 and 10 show "5.01.000".
CString AboutVersionText(int major, int versionCode, BOOL altTitle);

// The mouse sequence over the box's two regions (client coordinates,
// bounds inclusive): right double-click in A, left double-click in B, left
// double-click in A, then a right-button release. Steps are never reset.
class HiddenFunctionsKey {
public:
    static bool InA(CPoint p) { return p.x >= 202 && p.x <= 315 && p.y >= 149 && p.y <= 173; }
    static bool InB(CPoint p) { return p.x >= 224 && p.x <= 291 && p.y >= 33 && p.y <= 143; }
    void RightDoubleClick(CPoint p);
    // The cursor the step shows (176, 177), 0 when no step was taken.
    UINT LeftDoubleClick(CPoint p);
    // Whether the release opens the code dialog.
    bool RightButtonUp() const { return m_step1 && m_step2 && m_step3; }
    // The typed code unlocks only when it is the code exactly.
    static bool Unlocks(const CString& typed, const CString& code) { return typed == code; }

private:
    bool m_step1 = false;
    bool m_step2 = false;
    bool m_step3 = false;
};

class CAboutEeDlg : public CDialog {
public:
    enum { IDD = 172, IDC_CODE = 1129 };
    explicit CAboutEeDlg(CWnd* parent = nullptr) : CDialog(IDD, parent) {}
    CString m_code;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};

class CAboutProDlg : public CDialog {
public:
    enum { IDD = 180, IDC_TITLE = 1091, IDC_PICTURE = 1203, IDC_VERSION = 1345, IDC_FOLDER = 1307 };
    CAboutProDlg(const CString& displayName, int major, int versionCode, BOOL altTitle, CWnd* parent = nullptr);
    ~CAboutProDlg() override;

    BOOL OnInitDialog() override;
    // The mouse messages of the sequence (client coordinates).
    void OnRButtonDblClk(CPoint p);
    void OnLButtonDblClk(UINT flags, CPoint p) override;
    void OnRButtonUp(UINT flags, CPoint p) override;

    BOOL IsUnlocked() const { return m_unlocked; }

private:
    HiddenFunctionsKey m_key;
    BOOL m_unlocked = FALSE;
    CString m_title;
    CString m_caption;
    // The product's picture in the bitmap folder.
    CString m_bitmap;
    int m_major;
    int m_versionCode;
    std::unique_ptr<QObject> m_mouse;
};

} // namespace velt::mainwin
