#include "VeltForcefield/PotPriorRule.h"

#include "VeltDB/KesEnv.h"
#include "platform/Resources.h"

using namespace velt::db;

namespace velt::ff {

namespace {

constexpr int kRuleCommonRootDir = 5;
constexpr int kRulePersonalRootDir = 17;

bool HasColon(const char* text)
{
    return text && CString(text).Find(':') >= 0;
}

} // namespace

void PotPriorRule::SetKind(int index)
{
    m_kind = index == 0 ? "INTRA" : (index == 1 ? "INTER" : "*");
}

int PotPriorRule::GetKindIndex() const
{
    if (m_kind == "INTRA")
        return 0;
    if (m_kind == "INTER")
        return 1;
    return 2;
}

void PotPriorRule::SetRoot(int index)
{
    m_root = index == 0 ? "Common" : (index == 1 ? "Personal" : "-");
}

int PotPriorRule::GetRootIndex() const
{
    if (m_root == "Common")
        return 0;
    if (m_root == "Personal")
        return 1;
    return 2;
}

CString PotPriorRule::GetRootLabel() const
{
    switch (GetRootIndex()) {
    case 0: return platform::LoadResourceString(kStrCommon);
    case 1: return platform::LoadResourceString(kStrPersonal);
    default: return CString();
    }
}

BOOL PotPriorRule::SetAtomList(const char* list)
{
    if (!list || !*list || HasColon(list))
        return FALSE;
    m_atomList = list;
    return TRUE;
}

BOOL PotPriorRule::SetFolder(const char* text)
{
    if (HasColon(text))
        return FALSE;
    m_folder = (text && *text) ? text : "-";
    return TRUE;
}

BOOL PotPriorRule::SetLibrary(const char* text)
{
    if (HasColon(text))
        return FALSE;
    m_library = (text && *text) ? text : "-";
    return TRUE;
}

CString PotPriorRule::GetFolder() const
{
    return m_folder == "-" ? CString() : m_folder;
}

CString PotPriorRule::GetLibrary() const
{
    return m_library == "-" ? CString() : m_library;
}

CString PotPriorRule::GetRootFolder() const
{
    switch (GetRootIndex()) {
    case 0: return KesEnv::GetDir(kRuleCommonRootDir);
    case 1: return KesEnv::GetDir(kRulePersonalRootDir);
    default: return CString();
    }
}

CString PotPriorRule::GetLibraryFolder() const
{
    return GetRootFolder() + "/" + GetFolder();
}

BOOL PotPriorRule::MatchesAtom(const char* name) const
{
    if (m_atomList.IsEmpty())
        return FALSE;
    if (m_atomList == "*")
        return TRUE;
    CString wanted(name ? name : "");
    wanted.Trim();
    int start = 0;
    const std::string& list = m_atomList.str();
    while (start <= static_cast<int>(list.size())) {
        size_t comma = list.find(',', static_cast<size_t>(start));
        size_t stop = comma == std::string::npos ? list.size() : comma;
        CString item(list.substr(static_cast<size_t>(start), stop - static_cast<size_t>(start)));
        item.Trim();
        if (item == wanted)
            return TRUE;
        if (comma == std::string::npos)
            break;
        start = static_cast<int>(comma) + 1;
    }
    return FALSE;
}

void PotPriorRule::SetStoredValues(const CString& kind, const CString& atomList, const CString& root,
                                   const CString& folder, const CString& library)
{
    m_kind = kind;
    m_atomList = atomList;
    m_root = root;
    m_folder = folder;
    m_library = library;
}

CString PotPriorRule::FormatStoredValue() const
{
    // "*" and "-" read back with the same meaning as an empty kind, root,
    // folder or library; an empty atom list accepts nothing, and so does
    // "-", which no trimmed atom name equals.
    auto orDash = [](const CString& v) { return v.IsEmpty() ? CString("-") : v; };
    CString out;
    out.Format("%s:%s:%s:%s:%s", (m_kind.IsEmpty() ? CString("*") : m_kind).GetString(), orDash(m_atomList).GetString(),
               orDash(m_root).GetString(), orDash(m_folder).GetString(), orDash(m_library).GetString());
    return out;
}

} // namespace velt::ff
