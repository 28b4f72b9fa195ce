/*
 * A file dialog that changes to the matching settings folder when the user picks another file
 * type. The constructor looks up all folders through a replaceable function and splits the filter
 * into patterns; a type change maps the chosen pattern to one of those folders.
 */
#include "VeltWD/FileExDialog.h"
#include "VeltDB/KesEnv.h"
#include "platform/Paths.h"

using namespace velt::db;

namespace velt::wd {

namespace {

// The folders of the settings: the private folder for kind -1.
CString SettingsFolder(int kind)
{
    if (kind >= 0)
        return KesEnv::GetDir(kind);
    CString folder, file;
    KesEnv::GetPrivateEnv(folder, file);
    // Strips trailing slashes but keeps a lone one: "/data//" becomes "/data", while "/" stays the
    // root.
    while (folder.GetLength() > 1 && folder.Right(1) == "/")
        folder = folder.Left(folder.GetLength() - 1);
    return folder.IsEmpty() ? CString(platform::HomeDir()) : folder;
}

CFileExDialog::FolderOfKind& Folders()
{
    // Being local, the function object is built at first use, so it is ready however early it is
    // asked for.
    static CFileExDialog::FolderOfKind f = SettingsFolder;
    return f;
}

} // namespace

CFileExDialog::FolderOfKind CFileExDialog::SetFolderOfKind(FolderOfKind folders)
{
    FolderOfKind old = std::move(Folders());
    // An empty function restores the default, so the constructor always has something to call. The
    // previous one is returned for the caller to put back.
    Folders() = folders ? std::move(folders) : FolderOfKind(SettingsFolder);
    return old;
}

CFileExDialog::CFileExDialog(BOOL open, const char* defaultExtension, const char* fileName, DWORD flags,
                             const char* filter, CWnd* parent)
    : CFileDialog(open, defaultExtension, fileName, flags, filter, parent)
{
    // The order follows m_dirs, whose indices GetDir uses.
    const int kinds[6] = {13, 13, 16, 13, 14, 21};
    for (int i = 0; i < 6; ++i)
        m_dirs[i] = Folders()(kinds[i]);
    m_private = Folders()(-1);
    std::vector<CString> descriptions;
    SplitFilter(filter, descriptions, m_patterns);
}

CString CFileExDialog::GetDir(const CString& pattern) const
{
    // The whole pattern is compared, so a combination not named here gets the private folder.
    if (pattern == "*.zep;*.bdl")
        return m_dirs[0];
    if (pattern == "*.zep")
        return m_dirs[1];
    if (pattern == "*.bdl")
        return m_dirs[2];
    if (pattern == "*.sim")
        return m_dirs[3];
    if (pattern == "*.mol")
        return m_dirs[4];
    if (pattern == "*.ini")
        return m_dirs[5];
    return m_private;
}

void CFileExDialog::OnTypeChange()
{
    CFileDialog::OnTypeChange();
    int index = GetFilterIndex();
    if (index >= 0 && index < static_cast<int>(m_patterns.size()))
        SetFolderPath(GetDir(m_patterns[static_cast<size_t>(index)]));
}

} // namespace velt::wd
