#pragma once
// Comments over a view: CDrawCommentDlg takes a text, a font and a colour and
// places the comment where the user clicks; CEraseCommentDlg lists the
// placed comments and removes the chosen ones.
#include "platform/Painter2D.h"
#include "platform/ui/Dialog.h"

#pragma GCC visibility push(default)

namespace velt::gc {
class GcCommentList;
}

namespace velt::wd {

class CKesView;

class CEraseCommentDlg : public CDialog {
public:
    enum { IDD = 513 };
    enum : UINT { IDC_LIST = 3049, IDC_APPLY = 1143, IDC_CLOSE = 8000 };

    // The view and its comment list (the view draws the list).
    CEraseCommentDlg(CKesView* view, velt::gc::GcCommentList* comments);

    void Update();
    void Show();
    // Adds a placed comment's numbered text at the end of the list.
    void AddComment(const CString& numberedText);
    // Empties the list (with the view's comment list).
    void ClearAll();
    // Removes the chosen comments and redraws the view.
    void OnApply();
    BOOL OnCommand(UINT id, UINT code) override;
    void OnOK() override { }
    void OnCancel() override;

private:
    CKesView* m_view;
    velt::gc::GcCommentList* m_comments;
};

class CDrawCommentDlg : public CDialog {
public:
    enum { IDD = 512 };
    enum : UINT { IDC_TEXT = 3047, IDC_FONT = 3048, IDC_APPLY = 1143, IDC_CLOSE = 8000 };
    static constexpr int kMaxChars = 60;

    CDrawCommentDlg(CKesView* view, velt::gc::GcCommentList* comments, CEraseCommentDlg* eraseDlg);

    void Update();
    void Show();
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(UINT id, UINT code) override;
    // The font dialog on the current font and colour.
    void OnFont();
    // Reads the text, then places the comment at the next left click in
    // the view (a right click places nothing). 1 when a comment was placed.
    int OnApply();
    void OnOK() override { }
    void OnCancel() override;

    platform::FontDesc m_font;
    platform::ColorRef m_colour = 0x00FF00;
    CString m_strText;

private:
    CKesView* m_view;
    velt::gc::GcCommentList* m_comments;
    CEraseCommentDlg* m_erase;
};

} // namespace velt::wd

#pragma GCC visibility pop
