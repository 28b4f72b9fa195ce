#pragma once
// A list box whose lines live in one array behind the view: filling it
// with many lines and their selection is one pass, with no item objects
// per line. Declared in templates as Ctl::Custom of kind kKind; the style
// LBS_MULTIPLESEL gives multiple selection. The user's selection changes
// and double clicks reach the owner as LBN_SELCHANGE and LBN_DBLCLK; the
// calls below notify nobody.
#include "platform/ui/Wnd.h"

#include <string>
#include <vector>

#pragma GCC visibility push(default)

class CLineListBox : public CWnd {
public:
    static constexpr const char* kKind = "LineList";

    // Every line and its selection (missing entries: not selected).
    void SetLines(std::vector<std::string> lines, const std::vector<char>& selected);
    void SetSelection(const std::vector<char>& selected);
    // One entry per line, 1 where the line is selected.
    std::vector<char> GetSelection() const;

    int GetCount() const;
    CString GetText(int index) const;
    int GetSel(int index) const;
    int SetSel(int index, BOOL select = TRUE);
    int GetSelCount() const;
};

#pragma GCC visibility pop
