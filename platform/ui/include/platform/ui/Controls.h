#pragma once
// Wrappers of the standard controls. A dialog built from a template makes
// one for each control (see DialogTemplate.h); a class of the suite that
// extends a control derives from one of these and is bound to the control
// with CDialog::BindControl (or DDX_Control).
#include "platform/ui/Wnd.h"

#include <vector>

#pragma GCC visibility push(default)

class CImageList;

// Styles a template may give a control.
enum : DWORD {
    SS_LEFT = 0x0,
    SS_CENTER = 0x1,
    SS_RIGHT = 0x2,
    SS_NOPREFIX = 0x80,
    SS_SUNKEN = 0x1000,
    ES_READONLY = 0x800,
    ES_NUMBER = 0x2000,
    ES_PASSWORD = 0x20,
    LVS_SINGLESEL = 0x4,
    LVS_SHOWSELALWAYS = 0x8,
    LVS_EDITLABELS = 0x200,
    LVS_NOCOLUMNHEADER = 0x4000,
    LBS_MULTIPLESEL = 0x8,
    LBS_SORT = 0x2,
    // Ours: a line longer than the box is wrapped onto further rows, so the
    // whole of it is read without a sideways scroll.
    LBS_WRAPLINES = 0x10,
    CBS_SORT = 0x100,
    WS_GROUP = 0x20000,
    WS_DISABLED = 0x08000000,
    // Ours: the control starts hidden.
    CTL_HIDDEN = 0x40000000
};

enum : int { CB_ERR = -1, LB_ERR = -1 };

class CStatic : public CWnd {
public:
    DWORD GetStyle() const { return m_style; }
    void SetStyle(DWORD style) { m_style = style; }

private:
    DWORD m_style = 0;
};

class CEdit : public CWnd {
public:
    // Selects characters first .. last - 1; (0, -1) selects everything.
    void SetSel(int first, int last, BOOL noScroll = FALSE);
    void GetSel(int& first, int& last) const;
    void ReplaceSel(const char* text);
    void SetReadOnly(BOOL readOnly = TRUE);
    void LimitText(int chars);
    // Brings the caret into view.
    void ScrollCaret();
};

class CButton : public CWnd {
public:
    int GetCheck() const;
    void SetCheck(int check);
    // Presses the button as a click would.
    void Click();
};

class CComboBox : public CWnd {
public:
    int AddString(const char* text);
    int InsertString(int index, const char* text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetLBText(int index, CString& text) const;
    int FindStringExact(int start, const char* text) const;
    int SetItemData(int index, LPARAM data);
    LPARAM GetItemData(int index) const;
};

class CListBox : public CWnd {
public:
    int AddString(const char* text);
    int InsertString(int index, const char* text);
    int DeleteString(int index);
    void ResetContent();
    int GetCount() const;
    int GetCurSel() const;
    int SetCurSel(int index);
    int GetText(int index, CString& text) const;
    int GetSel(int index) const;
    int SetSel(int index, BOOL select = TRUE);
    int GetSelCount() const;
    int SetItemData(int index, LPARAM data);
    LPARAM GetItemData(int index) const;
    int FindStringExact(int start, const char* text) const;
};

// Item states and look-ups of the list control.
enum : UINT { LVIS_FOCUSED = 0x1, LVIS_SELECTED = 0x2 };
enum : UINT { LVNI_ALL = 0, LVNI_FOCUSED = 1, LVNI_SELECTED = 2 };
enum : UINT { LVFI_PARAM = 1, LVFI_STRING = 2 };
enum : DWORD { LVS_EX_FULLROWSELECT = 0x20, LVS_EX_CHECKBOXES = 0x4 };
enum : int { LVCFMT_LEFT = 0, LVCFMT_RIGHT = 1, LVCFMT_CENTER = 2 };

struct LVFINDINFO {
    UINT flags = 0;
    const char* psz = nullptr;
    LPARAM lParam = 0;
};

using PFNLVCOMPARE = int (*)(LPARAM item1, LPARAM item2, LPARAM sortParam);

// A list of rows with columns (report view).
class CListCtrl : public CWnd {
public:
    int InsertColumn(int column, const char* heading, int format = LVCFMT_LEFT, int width = -1);
    BOOL DeleteColumn(int column);
    int GetColumnCount() const;
    BOOL SetColumnWidth(int column, int width);
    int InsertItem(int index, const char* text);
    BOOL SetItemText(int index, int subItem, const char* text);
    CString GetItemText(int index, int subItem) const;
    // Copies at most max - 1 bytes and a terminator; returns the length.
    int GetItemText(int index, int subItem, char* buffer, int max) const;
    BOOL SetItemData(int index, LPARAM data);
    LPARAM GetItemData(int index) const;
    UINT GetItemState(int index, UINT mask) const;
    BOOL SetItemState(int index, UINT state, UINT mask);
    int GetItemCount() const;
    BOOL DeleteItem(int index);
    BOOL DeleteAllItems();
    int GetNextItem(int start, UINT flags) const;
    int GetSelectedCount() const;
    int FindItem(const LVFINDINFO* info, int start = -1) const;
    BOOL EnsureVisible(int index, BOOL partialOk);
    // Reorders the rows by a comparison of their item data.
    BOOL SortItems(PFNLVCOMPARE compare, LPARAM sortParam);
    // LVS_EX_CHECKBOXES gives every row, present and later, a check box.
    DWORD SetExtendedStyle(DWORD style);
    DWORD GetExtendedStyle() const;
    BOOL GetCheck(int index) const;
    BOOL SetCheck(int index, BOOL check = TRUE);

    // Label editing (style LVS_EDITLABELS): a click on the selected row or
    // F2 opens an editor on the row's first column, EditLabel opens it by
    // program. When the editor closes the owner gets LVN_ENDLABELEDIT and
    // GetLabelEdit tells the row and the text typed, or that the edit was
    // cancelled; the row keeps its text unless the owner sets a new one.
    struct LabelEdit {
        int item = -1;
        BOOL cancelled = TRUE;
        CString text;
    };
    BOOL EditLabel(int index);
    LabelEdit GetLabelEdit() const;
};

// Tree items are opaque handles.
struct TreeItemTag;
using HTREEITEM = TreeItemTag*;
inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(-0x10000);
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(-0x0FFFF);
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(-0x0FFFE);
enum : UINT { TVE_COLLAPSE = 1, TVE_EXPAND = 2, TVE_TOGGLE = 3 };
enum : UINT { TVGN_ROOT = 0, TVGN_NEXT = 1, TVGN_PREVIOUS = 2, TVGN_PARENT = 3, TVGN_CHILD = 4, TVGN_CARET = 9 };

class CTreeCtrl : public CWnd {
public:
    HTREEITEM InsertItem(const char* text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(const char* text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    BOOL DeleteItem(HTREEITEM item);
    BOOL DeleteAllItems();
    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM item) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
    HTREEITEM GetParentItem(HTREEITEM item) const;
    HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
    BOOL ItemHasChildren(HTREEITEM item) const;
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, const char* text);
    BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
    BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
    BOOL SetItemData(HTREEITEM item, LPARAM data);
    LPARAM GetItemData(HTREEITEM item) const;
    BOOL Expand(HTREEITEM item, UINT code);
    BOOL IsExpanded(HTREEITEM item) const;
    HTREEITEM GetSelectedItem() const;
    BOOL SelectItem(HTREEITEM item);
    BOOL EnsureVisible(HTREEITEM item);
    UINT GetCount() const;
    // Icons for the image numbers (see CImageList).
    void SetImageList(CImageList* images);

private:
    CImageList* m_images = nullptr;
};

// Icons by number, for tree and list controls and tool bars.
class CImageList {
public:
    CImageList();
    ~CImageList();
    // Adds an image file (any format Qt reads); its index, or -1.
    int AddFile(const char* path);
    int GetImageCount() const;
    // The Qt icon of an index (null icon when out of range); void* keeps Qt
    // out of this header: it is a const QIcon*.
    const void* GetIcon(int index) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

class CProgressCtrl : public CWnd {
public:
    void SetRange(int lower, int upper);
    int SetPos(int pos);
    int GetPos() const;
};

class CSliderCtrl : public CWnd {
public:
    void SetRange(int lower, int upper, BOOL redraw = FALSE);
    void SetPos(int pos);
    int GetPos() const;
    // The edit that shows the position takes typing too: a typed number in
    // the range moves the slider as a drag would (the owner is notified);
    // leaving the edit brings a number outside it into the range and puts
    // the slider's position back in place of anything else. The edit shows
    // the position plus offset (a slider of 0 … 200 for -100 … 100).
    void SetBuddy(CEdit* edit, int offset = 0);
    // The edit shows the position in another unit, unit per step (a length
    // in Å for a slider of percent), as the owner writes it. A number typed
    // there goes to the nearest position, within the range, when the user
    // leaves the edit or presses Enter, and the owner is told as for a
    // drag; it then writes the position back as it does for a drag.
    void SetScaledBuddy(CEdit* edit, double unit);
};

// A label of the owner-drawn kind: colours, bold and underlined text, a
// hover highlight and a link cursor; a click notifies the owner
// (STN_CLICKED).
class CLabel : public CWnd {
public:
    CLabel& SetTextColor(COLORREF color);
    CLabel& SetBkColor(COLORREF color);
    CLabel& SetFontBold(BOOL bold);
    CLabel& SetFontUnderline(BOOL underline);
    CLabel& SetHover(BOOL hover);
    CLabel& SetLinkCursor(BOOL link);
    CLabel& SetText(const char* text);
    // Single line centred vertically, or wrapped when the text is wider.
    CLabel& SetWordWrap(BOOL wrap);
    COLORREF GetTextColor() const;
    COLORREF GetBkColor() const;
    BOOL IsFontBold() const;
    BOOL IsFontUnderline() const;
    BOOL IsHover() const;
    BOOL IsLinkCursor() const;
    // Whether the text fits on one line in the label's width.
    BOOL TextFitsOneLine() const;
};

#pragma GCC visibility pop
