#include "analysis/ScatteringTables.h"

#include "platform/NumericLocale.h"
#include "platform/File.h"

#include <cctype>
#include <cmath>

namespace velt::analysis {

namespace {

// Whitespace-separated tokens, with where each begins for the messages.
bool NextToken(const std::string& text, std::size_t& at, std::string& token)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (at >= text.size())
        return false;
    const std::size_t start = at;
    while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    token = text.substr(start, at - start);
    return true;
}

bool ParseNumber(const std::string& token, double& value)
{
    char* end = nullptr;
    value = platform::StrToDoubleC(token.c_str(), &end);
    return end && *end == '\0' && end != token.c_str() && std::isfinite(value);
}

} // namespace

double CromerMannFactor::Value(double s) const
{
    const double s2 = s * s;
    return a[0] * std::exp(-b[0] * s2) + a[1] * std::exp(-b[1] * s2) + a[2] * std::exp(-b[2] * s2) +
        a[3] * std::exp(-b[3] * s2) + c;
}

std::string TableSymbol(const std::string& symbol)
{
    std::string s = symbol.substr(0, 4);
    s.resize(4, ' ');
    return s;
}

bool ScatteringTable::Load()
{
    std::string text;
    if (CFileException e; !platform::ReadWholeFile(m_path, text, platform::kSettingsFileLimit, &e)) {
        m_error = e.Describe().str() + ".";
        return false;
    }
    return Parse(text);
}

bool ScatteringTable::Parse(const std::string& text)
{
    m_symbols.clear();
    m_numbers.clear();
    m_error.clear();
    std::size_t at = 0;
    std::string token;
    while (NextToken(text, at, token)) {
        const std::string symbol = token;
        for (int i = 0; i < m_values; ++i) {
            double v = 0.0;
            if (!NextToken(text, at, token)) {
                m_error =
                    m_path + ": the entry of " + symbol + " ends before its " + std::to_string(m_values) + " numbers.";
                return false;
            }
            if (!ParseNumber(token, v)) {
                m_error = m_path + ": the entry of " + symbol + " holds \"" + token + "\" where a number belongs.";
                return false;
            }
            m_numbers.push_back(v);
        }
        m_symbols.push_back(TableSymbol(symbol));
    }
    return true;
}

const double* ScatteringTable::Find(const std::string& symbol) const
{
    const std::string wanted = TableSymbol(symbol);
    // The first entry of a symbol holds, as a scan from the start finds it.
    for (std::size_t i = 0; i < m_symbols.size(); ++i)
        if (m_symbols[i] == wanted)
            return m_numbers.data() + i * static_cast<std::size_t>(m_values);
    return nullptr;
}

bool XrayFactorTable::Lookup(const std::string& symbol, CromerMannFactor& out) const
{
    const double* v = Find(symbol);
    if (!v)
        return false;
    // The file's order: a1 b1 a2 b2 a3 b3 a4 b4 c.
    for (int i = 0; i < 4; ++i) {
        out.a[i] = v[2 * i];
        out.b[i] = v[2 * i + 1];
    }
    out.c = v[8];
    return true;
}

bool NeutronLengthTable::Lookup(const std::string& symbol, double& out) const
{
    const double* v = Find(symbol);
    if (!v)
        return false;
    out = v[0] * 0.0001;
    return true;
}

} // namespace velt::analysis
