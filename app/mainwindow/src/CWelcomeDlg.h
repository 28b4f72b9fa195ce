#pragma once
// The welcome dialog: Standard mode (the navigator leads) or Expert mode
// (the full menus), with a preview of each and a box that hides the dialog
// at start.
#include "platform/CString.h"
#include "platform/ui/Dialog.h"

namespace velt::mainwin {

class CWelcomeDlg : public CDialog {
public:
    enum { IDD = 221 };
    enum : UINT {
        IDC_PREVIEW = 1054,
        IDC_SEPARATOR = 1197,
        IDC_SUBTITLE = 1179,
        IDC_TITLE = 1272,
        IDC_HIDE_AT_START = 1174,
        IDC_STANDARD = 1175,
        IDC_EXPERT = 1176,
    };
    enum : UINT { IDS_TITLE = 10008, IDS_SUBTITLE = 10009 };

    explicit CWelcomeDlg(const CString& productTitle, CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* dx) override;
    // Shows the image of the mode button the mouse is on.
    void ShowPreview(UINT buttonId);
    const CString& GetPreviewPath() const { return m_preview; }

    int m_nRunMode = 1;
    BOOL m_bDoNotShow = FALSE;

private:
    CString ImagePath(const char* name) const;
    CString m_productTitle;
    CString m_preview;
};

// "&Welcome to %s..." as a caption: the product put in, without the menu's
// accelerator mark and trailing dots.
CString WelcomeCaption(const CString& format, const CString& productTitle);

} // namespace velt::mainwin
