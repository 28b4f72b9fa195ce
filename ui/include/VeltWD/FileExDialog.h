#pragma once
// The open/save dialog whose folder follows the chosen file type.
#include "platform/ui/CommonDialogs.h"

#include <functional>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::wd {

class CFileExDialog : public CFileDialog {
public:
    CFileExDialog(BOOL open, const char* defaultExtension = nullptr, const char* fileName = nullptr,
                  DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, const char* filter = nullptr,
                  CWnd* parent = nullptr);

    // Where folders of each kind are: the settings' folders unless replaced.
    // Kinds are the folder kinds of the settings (13 data, 14 molecule
    // database, 16 structures, 21 settings); kind -1 is the private folder.
    using FolderOfKind = std::function<CString(int kind)>;
    static FolderOfKind SetFolderOfKind(FolderOfKind folders);

    const std::vector<CString>& GetPatterns() const { return m_patterns; }
    // The folder of a filter pattern.
    CString GetDir(const CString& pattern) const;

protected:
    void OnTypeChange() override;

private:
    CString m_dirs[6];
    CString m_private;
    std::vector<CString> m_patterns;
};

} // namespace velt::wd

#pragma GCC visibility pop
