#pragma once
// What every page of the MD option family shares: the document it edits,
// its modified flag, and the change notifications that set it.
#include "platform/ui/PropertySheet.h"

#pragma GCC visibility push(default)

namespace velt::doc {
class CZepDoc;
}
namespace velt::wd {
class CChkEdit;
}

namespace velt::cond {

class CMdOptionPage : public CPropertyPage {
public:
    CMdOptionPage(UINT templateId, velt::doc::CZepDoc* doc);
    // Document values into the page's fields; no window needed.
    virtual void LoadFromDocument() = 0;
    BOOL OnInitDialog() override;
    // Edit changes, radio and check clicks without a handler of their own
    // mark the page modified.
    BOOL OnCommand(UINT id, UINT code) override;
    void OnHelp();
    // Fills the controls from the fields without counting as a change, and
    // enables them by what they now show.
    void ShowFields();

    BOOL m_bModified = FALSE;
    velt::doc::CZepDoc* GetDocument() const { return m_doc; }

protected:
    // Enables the controls that depend on others by the values those show:
    // when the page opens and whenever its fields are filled anew (a
    // template loaded), not only on the user's clicks.
    virtual void ShowDependencies() { }
    void MarkModified();
    // The edit checker on control id (see CChkEdit).
    velt::wd::CChkEdit Check(UINT id) const;
    void Enable(UINT id, bool enable);
    void EnableAll(std::initializer_list<UINT> ids, bool enable);
    bool IsChecked(UINT id) const { return IsDlgButtonChecked(id) == BST_CHECKED; }

    velt::doc::CZepDoc* m_doc;
    bool m_quiet = false; // set while the page itself fills its controls
};

} // namespace velt::cond

#pragma GCC visibility pop
