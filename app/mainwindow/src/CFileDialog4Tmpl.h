#pragma once
// The save dialog of templates: its folder follows the chosen file type,
// the user's system-template folder for structure files and the user's
// condition-template folder for condition templates; a line under the
// file-type box says which keeps what (string 2004).
#include "platform/ui/CommonDialogs.h"

namespace velt::mainwin {

class CFileDialog4Tmpl : public CFileDialogEx {
public:
    static constexpr UINT kDescription = 2004;
    // Creates both folders when missing and opens in the system-template one.
    CFileDialog4Tmpl(const char* filter, CWnd* parent = nullptr);

    // The folder of a filter pattern; empty for other patterns.
    static CString FolderOf(const CString& pattern);

protected:
    void OnTypeChange() override;

private:
    std::vector<CString> m_patterns;
};

} // namespace velt::mainwin
