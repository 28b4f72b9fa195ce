#include "VeltWD/ChkEdit.h"
#include "VeltWD/VeltWD.h"
#include "platform/NumericLocale.h"
#include "platform/MessageBox.h"

#include <cstdlib>

namespace velt::wd {

int CChkEdit::Int() const
{
    if (!m_edit)
        return 0;
    return std::atoi(m_edit->GetWindowText().GetString());
}

double CChkEdit::Double() const
{
    if (!m_edit)
        return 0.0;
    return platform::StrToDoubleC(m_edit->GetWindowText().GetString());
}

BOOL CChkEdit::operator>(int b) const
{
    return Int() > b ? TRUE : Fail(40018, b);
}
BOOL CChkEdit::operator>(double b) const
{
    return Double() > b ? TRUE : Fail(40019, b);
}
BOOL CChkEdit::operator>=(int b) const
{
    return Int() >= b ? TRUE : Fail(40020, b);
}
BOOL CChkEdit::operator>=(double b) const
{
    return Double() >= b ? TRUE : Fail(40021, b);
}
BOOL CChkEdit::operator<(int b) const
{
    return Int() < b ? TRUE : Fail(40022, b);
}
BOOL CChkEdit::operator<(double b) const
{
    return Double() < b ? TRUE : Fail(40023, b);
}
BOOL CChkEdit::operator<=(int b) const
{
    return Int() <= b ? TRUE : Fail(40024, b);
}
BOOL CChkEdit::operator<=(double b) const
{
    return Double() <= b ? TRUE : Fail(40025, b);
}

namespace {

// The message text takes one placeholder; a text with another kind of
// placeholder (or more than one) is shown as it stands, never formatted.
bool HasOnePlaceholder(const CString& fmt, char conversion)
{
    int count = 0;
    const std::string& s = fmt.str();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%')
            continue;
        if (i + 1 < s.size() && s[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < s.size() && std::string_view("0123456789.-+ #").find(s[j]) != std::string_view::npos)
            ++j;
        char c = j < s.size() ? s[j] : '\0';
        bool intConv = c == 'd' || c == 'i';
        bool dblConv = c == 'f' || c == 'g' || c == 'e' || c == 'G' || c == 'E';
        if ((conversion == 'd' && !intConv) || (conversion == 'f' && !dblConv))
            return false;
        ++count;
        i = j;
    }
    return count == 1;
}

} // namespace

BOOL CChkEdit::Fail(UINT id, int bound) const
{
    CString fmt = VwdLoadString(id);
    CString text = fmt;
    if (HasOnePlaceholder(fmt, 'd'))
        text = platform::FormatC(fmt.GetString(), bound);
    ErrorMessage(text, id);
    return FALSE;
}

BOOL CChkEdit::Fail(UINT id, double bound) const
{
    CString fmt = VwdLoadString(id);
    CString text = fmt;
    if (HasOnePlaceholder(fmt, 'f'))
        text = platform::FormatC(fmt.GetString(), bound);
    ErrorMessage(text, id);
    return FALSE;
}

void CChkEdit::ErrorMessage(const char* text, UINT stringId) const
{
    platform::MessageBoxRequest r;
    r.text = text;
    if (!m_field.IsEmpty())
        r.text = m_field + ": " + r.text;
    r.type = MB_OK;
    r.stringId = stringId;
    platform::ShowMessageBox(r);
    if (m_edit) {
        m_edit->SetFocus();
        m_edit->SetSel(0, -1);
        m_edit->ScrollCaret();
    }
}

} // namespace velt::wd
