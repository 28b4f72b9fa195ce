/*
 * Checks the number in an edit field against a bound. Each test reads the field afresh, and Check
 * either answers 1 or shows the limit, puts the user back into the field and answers 0, so a
 * caller can stop at the first failure.
 */
#include "Velt2D/ErrorEdit.h"

#include "platform/MessageBox.h"
#include "platform/NumericLocale.h"

#include <cstdlib>

namespace velt::g2d {

namespace {

CString TextOf(const CEdit* edit)
{
    return edit ? edit->GetWindowText() : CString();
}

} // namespace

int CErrorEdit::Int() const
{
    // Text without a leading number reads as 0, as does a missing edit; "12abc" reads as 12.
    return std::atoi(TextOf(m_edit));
}

double CErrorEdit::Double() const
{
    return platform::StrToDoubleC(TextOf(m_edit));
}

void CErrorEdit::Message(const CString& text) const
{
    AfxMessageBox(text, MB_OK);
    if (m_edit) {
        m_edit->SetFocus();
        // Selects the whole text, so that typing replaces it.
        m_edit->SetSel(0, -1);
        m_edit->ScrollCaret();
    }
}

namespace {

// The comparison comes from the caller, which decides whether the bound itself passes. A NaN fails
// every one of them and brings up the message.
template <class T, class Compare>
int Check(const CErrorEdit& edit, T value, T bound, Compare passes, const char* format)
{
    if (passes(value, bound))
        return 1;
    CString text;
    // The format has to fit T: %d for int, %.6e for double, where 0.5 shows as 5.000000e-01.
    text.Format(format, bound);
    edit.Message(text);
    return 0;
}

} // namespace

int CErrorEdit::MoreThan(int bound) const
{
    return Check(
        *this, Int(), bound, [](int v, int b) { return v > b; }, "Input a value more than %d");
}

int CErrorEdit::MoreThan(double bound) const
{
    return Check(
        *this, Double(), bound, [](double v, double b) { return v > b; }, "Input a value more than %.6e");
}

int CErrorEdit::MoreEqual(int bound) const
{
    return Check(
        *this, Int(), bound, [](int v, int b) { return v >= b; }, "Input a value more than or equal to %d");
}

int CErrorEdit::MoreEqual(double bound) const
{
    return Check(
        *this, Double(), bound, [](double v, double b) { return v >= b; }, "Input a value more than or equal to %.6e");
}

int CErrorEdit::LessThan(int bound) const
{
    return Check(
        *this, Int(), bound, [](int v, int b) { return v < b; }, "Input a value less than %d");
}

int CErrorEdit::LessThan(double bound) const
{
    return Check(
        *this, Double(), bound, [](double v, double b) { return v < b; }, "Input a value less than %.6e");
}

int CErrorEdit::LessEqual(int bound) const
{
    return Check(
        *this, Int(), bound, [](int v, int b) { return v <= b; }, "Input a value less than or equal to %d");
}

int CErrorEdit::LessEqual(double bound) const
{
    return Check(
        *this, Double(), bound, [](double v, double b) { return v <= b; }, "Input a value less than or equal to %.6e");
}

} // namespace velt::g2d
