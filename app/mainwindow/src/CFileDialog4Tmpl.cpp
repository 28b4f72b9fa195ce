#include "CFileDialog4Tmpl.h"

#include "VeltDB/KesEnv.h"

#include <filesystem>

using namespace velt::db;

namespace velt::mainwin {

CFileDialog4Tmpl::CFileDialog4Tmpl(const char* filter, CWnd* parent)
    : CFileDialogEx(FALSE, "zep", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, filter, parent, CFileDialog4Tmpl::kDescription)
{
    std::vector<CString> descriptions;
    SplitFilter(filter, descriptions, m_patterns);
    for (int kind : {KesEnv::DIR_PRV_TEMPLATE, KesEnv::DIR_PRV_CONDTMPL}) {
        std::error_code ec;
        std::filesystem::create_directories(KesEnv::GetDir(kind).GetString(), ec);
    }
    SetFolderPath(KesEnv::GetDir(KesEnv::DIR_PRV_TEMPLATE));
}

CString CFileDialog4Tmpl::FolderOf(const CString& pattern)
{
    if (pattern == "*.bdl")
        return KesEnv::GetDir(KesEnv::DIR_PRV_TEMPLATE);
    if (pattern == "*.ini")
        return KesEnv::GetDir(KesEnv::DIR_PRV_CONDTMPL);
    return CString();
}

void CFileDialog4Tmpl::OnTypeChange()
{
    CFileDialogEx::OnTypeChange();
    const int index = GetFilterIndex();
    if (index < 0 || index >= static_cast<int>(m_patterns.size()))
        return;
    const CString folder = FolderOf(m_patterns[static_cast<size_t>(index)]);
    if (!folder.IsEmpty())
        SetFolderPath(folder);
}

} // namespace velt::mainwin
