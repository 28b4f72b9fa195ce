#pragma once
// Checks the number typed into an edit control against a bound; a failed
// check shows the bound's message, selects the text and answers 0.
#include "platform/ui/Controls.h"

#pragma GCC visibility push(default)

namespace velt::wd {

class CChkEdit {
public:
    explicit CChkEdit(CEdit* edit = nullptr) : m_edit(edit) { }
    // A checker whose messages begin with the field's name ("Total steps: ...").
    CChkEdit(CEdit* edit, const char* field) : m_edit(edit), m_field(field ? field : "") { }
    CChkEdit(const CChkEdit& other) = default;
    CChkEdit& operator=(const CChkEdit& other) = default;
    virtual ~CChkEdit() = default;

    void SetCEdit(CEdit* edit) { m_edit = edit; }
    // The leading number of the text (atoi/atof, C locale); 0 when none.
    int Int() const;
    double Double() const;

    BOOL operator>(int bound) const;
    BOOL operator>(double bound) const;
    BOOL operator>=(int bound) const;
    BOOL operator>=(double bound) const;
    BOOL operator<(int bound) const;
    BOOL operator<(double bound) const;
    BOOL operator<=(int bound) const;
    BOOL operator<=(double bound) const;

    // Shows the text (after the field's name, when the checker has one),
    // puts the focus into the edit and selects all of it.
    void ErrorMessage(const char* text, UINT stringId = 0) const;

private:
    BOOL Fail(UINT stringId, int bound) const;
    BOOL Fail(UINT stringId, double bound) const;
    CEdit* m_edit;
    CString m_field;
};

} // namespace velt::wd

#pragma GCC visibility pop
