#pragma once
// One setting of an MD condition: where it is stored in a profile file, how
// it is shown and edited, and its value (int, double or a time series).
#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::db {

class DbItem {
public:
    enum ITEMTYPE { ONOFF = 0, SELECT = 1, EDIT = 2 };
    enum VALUETYPE { INT = 0, DOUBLE = 1, TIMESERIES = 2 };

    // One point of a time series. Stored in the MD input document as 16
    // bytes: the step, 4 unused bytes, the value.
    struct TimeSeriesData {
        int step = 0;
        double value = 0.0;
        bool operator==(const TimeSeriesData&) const = default;
    };
    using TimeSeriesArray = std::vector<TimeSeriesData>;

    DbItem() = default;
    DbItem(const DbItem& other);
    DbItem& operator=(const DbItem& other);
    virtual ~DbItem() = default;

    // Fills the item from the description string with that resource id:
    // section|key|title|unit|EDIT|INT, DOUBLE or TIMESERIES, or
    // section|key|title|unit|SELECT or ONOFF|choice|choice...
    void Create(UINT id);
    void Create(UINT id, const char* description); // the same, from a given text
    // Takes over choices (may be null).
    void Create(UINT id, const char* section, const char* key, ITEMTYPE kind, const char* title, const char* unit,
                VALUETYPE type, CStringList* choices);

    UINT GetID() const { return m_id; }
    VALUETYPE GetValueType() const { return m_valueType; }
    ITEMTYPE GetItemType() const { return m_kind; }
    int GetInt() const { return m_int; }
    void SetInt(int v)
    {
        m_int = v;
        m_unread.Empty();
    }
    double GetDouble() const { return m_double; }
    void SetDouble(double v)
    {
        m_double = v;
        m_unread.Empty();
    }
    int Succeeded() const { return m_status; }
    int Failed() const { return !m_status; }
    const CString& GetSection() const { return m_section; }
    const CString& GetKey() const { return m_key; }
    const CStringList* GetChoices() const { return m_choices.get(); }

    void GetTsDataArray(TimeSeriesArray& out) const { out = m_timeSeries; }
    void SetTsDataArray(const TimeSeriesArray& in) { m_timeSeries = in; }
    void GetValue(const DbItem* other);

    // The longest text a number of a condition is written with (a double
    // takes 24 characters at most, given leading zeros and blanks to spare).
    static constexpr int kLongestValueText = 64;
    // How much of a longer text is kept and shown.
    static constexpr int kShownValueText = 40;

    // 1 when the file holds the key. A text that is no value of the item
    // (no number, not finite, not whole or beyond an int for INT) leaves
    // the value, is kept as the unread text and is printed as it stands; a
    // text longer than kLongestValueText is refused by its length alone and
    // kept cut to kShownValueText characters.
    int ReadProfile(const char* file);
    int WriteProfile(const char* file) const;
    // The text the last ReadProfile could not take, and why, as a sentence
    // goes on after it ("is not a finite number"); empty after a good read.
    const CString& GetUnreadText() const { return m_unread; }
    const CString& GetUnreadCause() const { return m_unreadCause; }

    CString PrintTitle() const { return m_title; }
    CString PrintValue() const;
    CString PrintUnit() const;
    CString PrintValueWithUnit() const;
    CString Describe() const;

private:
    UINT m_id = 0;
    CString m_section;
    CString m_key;
    ITEMTYPE m_kind = EDIT;
    CString m_title;
    CString m_unit;
    VALUETYPE m_valueType = INT;
    int m_int = 0;
    double m_double = 0.0;
    std::unique_ptr<CStringList> m_choices;
    int m_status = 0;
    TimeSeriesArray m_timeSeries;
    CString m_unread;
    CString m_unreadCause;
};

} // namespace velt::db

#pragma GCC visibility pop
