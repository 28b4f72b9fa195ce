#pragma once
// An 8-bit string with the interface the suite's code is written against.
// Bytes are kept as stored; no encoding is assumed.
#include <compare>
#include <cstdarg>
#include <string>
#include <string_view>
#include <list>
#include <vector>

#pragma GCC visibility push(default)

class CString {
public:
    CString() = default;
    CString(const char* s) : m_str(s ? s : "") { }
    CString(const char* s, int n) : m_str(s ? std::string(s, static_cast<size_t>(n < 0 ? 0 : n)) : std::string()) { }
    CString(std::string s) : m_str(std::move(s)) { }
    CString(std::string_view s) : m_str(s) { }
    CString(char c, int repeat = 1) : m_str(static_cast<size_t>(repeat < 0 ? 0 : repeat), c) { }

    int GetLength() const { return static_cast<int>(m_str.size()); }
    bool IsEmpty() const { return m_str.empty(); }
    void Empty() { m_str.clear(); }
    char GetAt(int i) const { return m_str.at(static_cast<size_t>(i)); }
    void SetAt(int i, char c) { m_str.at(static_cast<size_t>(i)) = c; }
    char operator[](int i) const { return GetAt(i); }
    operator const char*() const { return m_str.c_str(); }
    const char* GetString() const { return m_str.c_str(); }
    const std::string& str() const { return m_str; }
    std::string& str() { return m_str; }

    // printf-style formatting, always in the C numeric locale.
    void Format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void AppendFormat(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* fmt, va_list args);
    void Append(const char* s, int n) { m_str.append(s, static_cast<size_t>(n)); }

    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Left(int count) const;
    CString Right(int count) const;
    CString SpanIncluding(const char* set) const;
    CString SpanExcluding(const char* set) const;
    CString Tokenize(const char* delims, int& start) const;

    int Find(char c, int start = 0) const;
    int Find(const char* s, int start = 0) const;
    int ReverseFind(char c) const;
    int FindOneOf(const char* set) const;

    CString& Trim();
    CString& Trim(char c);
    CString& Trim(const char* set);
    CString& TrimLeft();
    CString& TrimLeft(char c);
    CString& TrimLeft(const char* set);
    CString& TrimRight();
    CString& TrimRight(char c);
    CString& TrimRight(const char* set);
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    int Replace(char from, char to);
    int Replace(const char* from, const char* to);
    int Remove(char c);
    int Insert(int index, char c);
    int Insert(int index, const char* s);
    int Delete(int index, int count = 1);

    int Compare(const char* s) const;
    int CompareNoCase(const char* s) const;

    // Raw access for code that fills a buffer in place.
    char* GetBuffer(int minLength);
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

    CString& operator=(const char* s)
    {
        m_str = s ? s : "";
        return *this;
    }
    CString& operator=(char c)
    {
        m_str.assign(1, c);
        return *this;
    }
    CString& operator+=(const CString& s)
    {
        m_str += s.m_str;
        return *this;
    }
    CString& operator+=(const char* s)
    {
        if (s)
            m_str += s;
        return *this;
    }
    CString& operator+=(char c)
    {
        m_str += c;
        return *this;
    }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.m_str + b.m_str); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.m_str + (b ? b : "")); }
    friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.m_str); }
    friend CString operator+(const CString& a, char b) { return CString(a.m_str + b); }
    friend CString operator+(char a, const CString& b) { return CString(a + b.m_str); }

    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const char* b) { return a.m_str == (b ? b : ""); }
    friend std::strong_ordering operator<=>(const CString& a, const CString& b) { return a.m_str <=> b.m_str; }

private:
    std::string m_str;
};

using CStringArray = std::vector<CString>;
using CStringList = std::list<CString>;

// Formats into a new string, in the C numeric locale.
CString FormatString(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

#pragma GCC visibility pop
