#include "VeltDB/CLocale.h"
#include "platform/Registry.h"

#include <cstdlib>
#include <cstring>

namespace velt::db {

namespace {

struct LocaleId {
    const char* prefix; // language, or language_TERRITORY
    unsigned id;
};

// Most specific names first: a territory entry wins over its language.
const LocaleId kLocaleIds[] = {
    {"en_US", 0x0409}, {"en_GB", 0x0809}, {"en_AU", 0x0c09}, {"en_CA", 0x1009}, {"en_NZ", 0x1409}, {"en_IE", 0x1809},
    {"en_ZA", 0x1c09}, {"pt_PT", 0x0816}, {"pt_BR", 0x0416}, {"zh_TW", 0x0404}, {"zh_HK", 0x0c04}, {"zh_CN", 0x0804},
    {"fr_CA", 0x0c0c}, {"de_AT", 0x0c07}, {"de_CH", 0x0807}, {"nl_BE", 0x0813}, {"ja", 0x0411},    {"en", 0x0409},
    {"de", 0x0407},    {"fr", 0x040c},    {"it", 0x0410},    {"nl", 0x0413},    {"pt", 0x0816},    {"es", 0x0c0a},
    {"ko", 0x0412},    {"zh", 0x0804},    {"ru", 0x0419},    {"sv", 0x041d},    {"da", 0x0406},    {"fi", 0x040b},
    {"nb", 0x0414},    {"pl", 0x0415},    {"cs", 0x0405},
};

const char* const kLanguageKey = "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Nls\\Language";

} // namespace

CString CLocale::RegistryValueFromLocaleName(const char* name)
{
    unsigned id = 0x0409;
    if (name) {
        for (const LocaleId& l : kLocaleIds) {
            size_t n = std::strlen(l.prefix);
            if (std::strncmp(name, l.prefix, n) != 0)
                continue;
            char next = name[n]; // in bounds: the first n characters matched
            if (next == '\0' || next == '_' || next == '.' || next == '@') {
                id = l.id;
                break;
            }
        }
    }
    CString s;
    s.Format("%08X", id);
    return s;
}

CLocale::CLocale()
{
    platform::RegValue v;
    if (platform::RegistryStore().QueryValue(kLanguageKey, "Default", v) && v.type == platform::RegType::String) {
        Derive(v.text.c_str());
        return;
    }
    const char* name = nullptr;
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* env = std::getenv(var); env && *env) {
            name = env;
            break;
        }
    Derive(RegistryValueFromLocaleName(name));
}

CLocale::CLocale(const char* registryValue)
{
    Derive(registryValue);
}

void CLocale::Derive(const char* value)
{
    m_status = 0;
    std::strncpy(m_regValue, value ? value : "", sizeof m_regValue - 1);
    m_regValue[sizeof m_regValue - 1] = '\0';
    CString reg(m_regValue);
    if (reg.GetLength() < 4)
        return;
    m_longValue = reg.Right(4);
    m_shortValue = m_longValue.Right(2);
    m_longCode = static_cast<int>(std::strtoul(m_longValue, nullptr, 16));
    m_shortCode = static_cast<int>(std::strtoul(m_shortValue, nullptr, 16));
    switch (m_longCode) {
    case 1031:
    case 1036:
    case 1040:
    case 1043:
    case 2070: m_district = "Standard"; break;
    case 1033: m_district = "U.S."; break;
    case 2057: m_district = "U.K."; break;
    case 3081: m_district = "Australia"; break;
    case 4105: m_district = "Canada"; break;
    case 5129: m_district = "New Zealand"; break;
    case 6153: m_district = "Ireland"; break;
    case 7177: m_district = "South Africa"; break;
    default: break;
    }
    m_appName = m_longCode == 1041 ? "Kestrion" : "Quillon";
    m_status = 1;
}

} // namespace velt::db
