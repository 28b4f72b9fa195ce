#include "VeltForcefield/PotPriorEnv.h"

#include "VeltBS/DirManager.h"
#include "VeltDB/KesEnv.h"
#include "platform/File.h"
#include "platform/Profile.h"

#include <filesystem>
#include <string>

using namespace velt::base;
using namespace velt::db;

namespace velt::ff {

namespace {

constexpr int kCommonRootDir = 5;
constexpr int kPersonalRootDir = 17;

// A root that the settings do not give comes back as "."; a rule file there
// would be the current folder's, which is nobody's.
CString RootFolder(int kind)
{
    CString dir = KesEnv::GetDir(kind);
    return dir == "." ? CString() : dir;
}

bool FileExists(const CString& path)
{
    std::error_code ec;
    return !path.IsEmpty() && std::filesystem::is_regular_file(platform::ToNativePath(path.str()), ec);
}

std::vector<CString> Split(const CString& text, char sep)
{
    std::vector<CString> out;
    const std::string& s = text.str();
    size_t p = 0;
    while (p < s.size()) {
        while (p < s.size() && s[p] == sep)
            ++p;
        if (p >= s.size())
            break;
        size_t q = s.find(sep, p);
        if (q == std::string::npos)
            q = s.size();
        out.emplace_back(s.substr(p, q - p));
        p = q;
    }
    return out;
}

CString ReadValue(const CString& file, const CString& key)
{
    CString v = platform::GetProfileStringFrom(file, PotPriorEnv::kSection, key, "");
    return v.GetLength() > PotPriorEnv::kValueLength ? v.Left(PotPriorEnv::kValueLength) : v;
}

bool IsRuleKey(const std::string& line)
{
    CString key(line.substr(0, line.find('=')));
    key.Trim();
    key.MakeUpper();
    return key == "ORDER" || key.Left(8) == "PRIORITY";
}

} // namespace

PotPriorEnv::PotPriorEnv()
{
    CString personal = RootFolder(kPersonalRootDir);
    CString common = RootFolder(kCommonRootDir);
    if (!personal.IsEmpty())
        m_savePath = personal + "/" + kFileName;
    if (FileExists(m_savePath))
        m_loadPath = m_savePath;
    else if (!common.IsEmpty() && FileExists(common + "/" + kFileName))
        m_loadPath = common + "/" + kFileName;
}

BOOL PotPriorEnv::Load()
{
    if (m_loadPath.IsEmpty())
        return FALSE;
    const std::string path = platform::ToNativePath(m_loadPath.str());
    CString order = ReadValue(CString(path), "ORDER");
    if (order.IsEmpty())
        return FALSE;
    m_rules.clear();
    for (const CString& key : Split(order, ' ')) {
        auto rule = std::make_unique<PotPriorRule>();
        rule->SetKey(key);
        CString value = ReadValue(CString(path), CString("PRIORITY") + key);
        if (!value.IsEmpty()) {
            std::vector<CString> items = Split(value, ':');
            items.resize(5);
            rule->SetStoredValues(items[0], items[1], items[2], items[3], items[4]);
        }
        m_rules.push_back(std::move(rule));
    }
    return TRUE;
}

BOOL PotPriorEnv::Save()
{
    if (m_savePath.IsEmpty())
        return FALSE;
    const std::string path = platform::ToNativePath(m_savePath.str());
    DirManager::WriteDir(std::filesystem::path(path).parent_path().string().c_str());

    // The whole section is written at once (one temporary file and a
    // rename). Keys of an earlier, longer list stay unread; an empty list
    // drops them with the order, so that deleted rules do not come back.
    std::vector<std::string> lines;
    CString order;
    for (size_t i = 0; i < m_rules.size(); ++i) {
        CString key;
        key.Format("%03x", static_cast<unsigned>(i + 1));
        m_rules[i]->SetKey(key);
        // Blanks at either end of the value are part of the first or last
        // text; the quotes keep them from being trimmed on reading.
        lines.push_back("PRIORITY" + key.str() + "=" + platform::QuotedProfileValue(m_rules[i]->FormatStoredValue().str()));
        order += key + " ";
    }
    std::vector<std::string> kept;
    for (const std::string& old : platform::GetPrivateProfileSection(kSection, path.c_str())) {
        bool replaced = false;
        if (m_rules.empty()) {
            replaced = IsRuleKey(old);
        } else {
            CString oldKey(old.substr(0, old.find('=')));
            oldKey.Trim();
            if (oldKey.CompareNoCase("ORDER") == 0)
                replaced = true;
            for (const std::string& line : lines)
                if (oldKey.CompareNoCase(line.substr(0, line.find('=')).c_str()) == 0)
                    replaced = true;
        }
        if (!replaced)
            kept.push_back(old);
    }
    std::vector<std::string> section;
    if (!order.IsEmpty())
        section.push_back("ORDER=" + order.str());
    section.insert(section.end(), lines.begin(), lines.end());
    section.insert(section.end(), kept.begin(), kept.end());
    if (!platform::WritePrivateProfileSection(kSection, section, path.c_str()))
        return FALSE;
    m_loadPath = m_savePath;
    return TRUE;
}

PotPriorRule* PotPriorEnv::GetAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_rules[static_cast<size_t>(index)].get();
}

void PotPriorEnv::Add(PotPriorRule* rule)
{
    if (rule)
        m_rules.emplace_back(rule);
}

void PotPriorEnv::RemoveAt(int index)
{
    if (index >= 0 && index < GetCount())
        m_rules.erase(m_rules.begin() + index);
}

void PotPriorEnv::MoveUp(int index)
{
    if (index > 0 && index < GetCount())
        std::swap(m_rules[static_cast<size_t>(index)], m_rules[static_cast<size_t>(index - 1)]);
}

void PotPriorEnv::MoveDown(int index)
{
    if (index >= 0 && index + 1 < GetCount())
        std::swap(m_rules[static_cast<size_t>(index)], m_rules[static_cast<size_t>(index + 1)]);
}

} // namespace velt::ff
