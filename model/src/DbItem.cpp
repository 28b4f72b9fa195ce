#include "VeltDB/DbItem.h"
#include "platform/NumericLocale.h"
#include "platform/Profile.h"
#include "platform/Resources.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace velt::db {

DbItem::DbItem(const DbItem& other)
{
    *this = other;
}

DbItem& DbItem::operator=(const DbItem& other)
{
    if (this == &other)
        return *this;
    m_id = other.m_id;
    m_section = other.m_section;
    m_key = other.m_key;
    m_kind = other.m_kind;
    m_title = other.m_title;
    m_unit = other.m_unit;
    m_valueType = other.m_valueType;
    m_int = other.m_int;
    m_double = other.m_double;
    m_choices = other.m_choices ? std::make_unique<CStringList>(*other.m_choices) : nullptr;
    m_status = other.m_status;
    m_timeSeries = other.m_timeSeries;
    m_unread = other.m_unread;
    m_unreadCause = other.m_unreadCause;
    return *this;
}

void DbItem::Create(UINT id)
{
    Create(id, platform::LoadResourceString(id));
}

void DbItem::Create(UINT id, const char* description)
{
    m_id = id;
    // Split at '|' keeping empty fields: an empty unit is a field of its own.
    std::vector<CString> fields;
    CString text(description ? description : "");
    int start = 0;
    for (;;) {
        int bar = text.Find('|', start);
        if (bar < 0) {
            fields.push_back(text.Mid(start));
            break;
        }
        fields.push_back(text.Mid(start, bar - start));
        start = bar + 1;
    }
    auto field = [&](size_t i) { return i < fields.size() ? fields[i] : CString(); };
    m_section = field(0);
    m_key = field(1);
    m_title = field(2);
    m_unit = field(3);
    CString kind = field(4);
    bool choices = false;
    if (kind == "EDIT") {
        m_kind = EDIT;
        CString type = field(5);
        if (type == "INT")
            m_valueType = INT;
        else if (type == "DOUBLE")
            m_valueType = DOUBLE;
        else if (type == "TIMESERIES")
            m_valueType = TIMESERIES;
    } else if (kind == "SELECT" || kind == "ONOFF") {
        m_kind = kind == "SELECT" ? SELECT : ONOFF;
        m_valueType = INT;
        choices = true;
    }
    m_int = 0;
    m_double = 0.0;
    m_choices.reset();
    if (choices && !field(5).IsEmpty()) {
        m_choices = std::make_unique<CStringList>();
        for (size_t i = 5; i < fields.size() && !fields[i].IsEmpty(); ++i)
            m_choices->push_back(fields[i]);
    }
}

void DbItem::Create(UINT id, const char* section, const char* key, ITEMTYPE kind, const char* title, const char* unit,
                    VALUETYPE type, CStringList* choices)
{
    m_id = id;
    m_section = section;
    m_key = key;
    m_kind = kind;
    m_title = title;
    m_unit = unit;
    m_valueType = type;
    m_int = 0;
    m_double = 0.0;
    m_choices.reset(choices);
}

void DbItem::GetValue(const DbItem* other)
{
    if (!other || other->m_valueType != m_valueType)
        return;
    if (m_valueType == INT)
        m_int = other->m_int;
    else if (m_valueType == DOUBLE)
        m_double = other->m_double;
    else
        m_timeSeries = other->m_timeSeries;
}

int DbItem::ReadProfile(const char* file)
{
    m_unread.Empty();
    m_unreadCause.Empty();
    CString text = platform::GetProfileStringFrom(file, m_section, m_key, "");
    if (text.IsEmpty() || (m_valueType != INT && m_valueType != DOUBLE))
        return 0;
    // A text no number of a condition needs is refused by its length, before
    // it is converted, and kept cut: whole, it would freeze the lists and
    // boxes that show it.
    if (text.GetLength() > kLongestValueText) {
        m_unread = text.Left(kShownValueText) + "...";
        m_unreadCause.Format("is %d characters long, more than any value of a condition holds (at most %d)",
                             text.GetLength(), kLongestValueText);
        return 1;
    }
    // The leading number, as the dialogs read numbers (what follows it is
    // left, as strtol leaves it), but never wrapped, cut or made up: a text
    // that holds no value of the item is kept and refused by its users.
    const char* start = text.GetString();
    char* end = nullptr;
    const double v = platform::StrToDoubleC(start, &end);
    const char* cause = nullptr;
    if (end == start)
        cause = "is not a number";
    else if (!std::isfinite(v))
        cause = "is not a finite number";
    else if (m_valueType == INT && v != std::trunc(v))
        cause = "is not a whole number";
    else if (m_valueType == INT && (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()))
        cause = "lies beyond the whole numbers a condition holds (-2147483648 to 2147483647)";
    if (cause) {
        m_unread = text;
        m_unreadCause = cause;
        return 1;
    }
    if (m_valueType == INT)
        m_int = static_cast<int>(v);
    else
        m_double = v;
    return 1;
}

int DbItem::WriteProfile(const char* file) const
{
    CString text;
    if (m_valueType == INT)
        text.Format("%d", m_int);
    else if (m_valueType == DOUBLE)
        text.Format("%g", m_double);
    else
        return 0;
    return platform::WritePrivateProfileString(m_section, m_key, text, file);
}

CString DbItem::PrintValue() const
{
    // What the file holds, when it is no value: never a value it is not.
    if (!m_unread.IsEmpty())
        return m_unread;
    CString s;
    switch (m_kind) {
    case EDIT:
        if (m_valueType == INT)
            s.Format("%d", m_int);
        else if (m_valueType == DOUBLE)
            s.Format("%g", m_double);
        break;
    case SELECT:
        // An index outside the list prints nothing.
        if (m_choices && m_int >= 0 && static_cast<size_t>(m_int) < m_choices->size())
            s = *std::next(m_choices->begin(), m_int);
        break;
    case ONOFF:
        if (m_choices && m_choices->size() >= 2)
            s = m_int ? m_choices->front() : *std::next(m_choices->begin());
        else if (m_choices && !m_choices->empty())
            s = m_int ? m_choices->front() : CString();
        else
            s = m_int ? "ON" : "OFF";
        break;
    }
    return s;
}

CString DbItem::PrintUnit() const
{
    if (m_unit.IsEmpty())
        return CString();
    return FormatString("[%s]", m_unit.GetString());
}

CString DbItem::PrintValueWithUnit() const
{
    CString s = PrintValue();
    if (!m_unit.IsEmpty())
        s.AppendFormat(" [%s]", m_unit.GetString());
    return s;
}

CString DbItem::Describe() const
{
    return m_title + " : " + PrintValueWithUnit();
}

} // namespace velt::db
