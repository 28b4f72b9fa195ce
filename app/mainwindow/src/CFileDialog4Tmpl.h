#pragma once
// The save dialog of templates: its folder follows the chosen file type,
// the user's system-template folder for structure files and the user's
// condition-template folder for condition templates.
#include "platform/ui/CommonDialogs.h"

namespace velt::mainwin {

class CFileDialog4Tmpl : public CFileDialog {
public:
    static constexpr UINT kDescription = 2004;
    // Creates both folders when missing and opens in the system-template one.
    CFileDialog4Tmpl(const char* filter, CWnd* parent = nullptr);

    // The folder of a filter pattern; empty for other patterns.
    static CString FolderOf(const CString& pattern);

    // Shows the dialog with its description line (string 2004) under the
    // file-type box.
    INT_PTR DoModal() override;

protected:
    void OnTypeChange() override;

private:
    std::vector<CString> m_patterns;
};

} // namespace velt::mainwin
