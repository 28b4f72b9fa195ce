#pragma once
// The navigator's first choice: create a new MD input or open one. Its
// twin asks the same before the hand-off to the sibling package Vesca.
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::cond {

// Shows the picture file in a picture control, centred; a missing picture
// leaves it empty.
void ShowPictureFile(CWnd* picture, const CString& path);

class CNaviFileDlg : public CDialog {
public:
    enum { IDD = 217 };
    enum : UINT {
        IDC_PREVIEW = 1054,
        IDC_SEPARATOR = 1197,
        IDC_SUBTITLE = 1179,
        IDC_TITLE = 1272,
        IDC_OPEN_EXISTING = 1144,
        IDC_CREATE_NEW = 1143
    };
    enum Choice { kNone = -1, kCreateNew = 0, kOpenExisting = 1 };

    explicit CNaviFileDlg(CWnd* parent = nullptr);
    BOOL OnInitDialog() override;
    BOOL OnCommand(UINT id, UINT code) override;
    // Shows the image of the button the mouse is on.
    void ShowPreview(UINT buttonId);
    // The image file the preview shows.
    const CString& GetPreviewPath() const { return m_preview; }

    int m_nChoice = kNone;

protected:
    CNaviFileDlg(UINT templateId, const char* createImage, const char* openImage, CWnd* parent);

private:
    CString ImagePath(const char* name) const;
    CString m_createImage, m_openImage, m_preview;
};

class CNaviFileVescaDlg : public CNaviFileDlg {
public:
    enum { IDD = 279 };
    explicit CNaviFileVescaDlg(CWnd* parent = nullptr);
};

} // namespace velt::cond

#pragma GCC visibility pop
