#include "platform/NumericLocale.h"

#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace platform {

static locale_t CLocaleHandle()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

ScopedCLocale::ScopedCLocale() : m_previous(uselocale(CLocaleHandle()))
{
}
ScopedCLocale::~ScopedCLocale()
{
    uselocale(m_previous);
}

int VFormatC(char* buf, size_t size, const char* fmt, va_list args)
{
    ScopedCLocale c;
    return std::vsnprintf(buf, size, fmt, args);
}

int FormatCInto(char* buf, size_t size, const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    int n = VFormatC(buf, size, fmt, args);
    va_end(args);
    return n;
}

std::string VFormatC(const char* fmt, va_list args)
{
    ScopedCLocale c;
    va_list copy;
    va_copy(copy, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0)
        return std::string();
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, args);
    out.resize(static_cast<size_t>(n));
    return out;
}

std::string FormatC(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string s = VFormatC(fmt, args);
    va_end(args);
    return s;
}

double StrToDoubleC(const char* s, char** end)
{
    return strtod_l(s, end, CLocaleHandle());
}

int ScanC(const char* s, const char* fmt, ...)
{
    ScopedCLocale c;
    va_list args;
    va_start(args, fmt);
    int n = std::vsscanf(s, fmt, args);
    va_end(args);
    return n;
}

void UseCNumericLocale()
{
    setlocale(LC_NUMERIC, "C");
}

} // namespace platform
