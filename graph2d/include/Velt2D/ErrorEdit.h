#pragma once
// Reads a number from an edit control and checks it against a bound. A
// failed check says what is wanted in a message box, puts the focus on the
// field and selects its text. Text that is no number reads as 0.
#include "platform/ui/Controls.h"

#pragma GCC visibility push(default)

namespace velt::g2d {

class CErrorEdit {
public:
    explicit CErrorEdit(CEdit* edit = nullptr) : m_edit(edit) { }

    void SetCEdit(CEdit* edit) { m_edit = edit; }
    CEdit* GetCEdit() const { return m_edit; }

    int Int() const;
    double Double() const;
    // Shows text, then focuses and selects the field.
    void Message(const CString& text) const;

    // 1 when the value passes, else 0 after the message
    // "Input a value more than ..." (more than or equal to, less than,
    // less than or equal to), with the bound as "%d" or "%.6e".
    int MoreThan(int bound) const;
    int MoreThan(double bound) const;
    int MoreEqual(int bound) const;
    int MoreEqual(double bound) const;
    int LessThan(int bound) const;
    int LessThan(double bound) const;
    int LessEqual(int bound) const;
    int LessEqual(double bound) const;

private:
    CEdit* m_edit;
};

} // namespace velt::g2d

#pragma GCC visibility pop
