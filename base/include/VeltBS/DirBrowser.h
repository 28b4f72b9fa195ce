#pragma once
// A folder picker that starts at a given folder, through the platform's
// folder-browser service.
#include "platform/CString.h"

#pragma GCC visibility push(default)

namespace velt::base {

class DirBrowser {
public:
    DirBrowser(int includeFiles = 0, int newDialogStyle = 0, int editBox = 0);
    DirBrowser(const DirBrowser&) = default;
    DirBrowser& operator=(const DirBrowser&) = default;
    virtual ~DirBrowser();

    // 1 with folder set to the confirmed folder. 0 when cancelled (folder
    // empty) or when the choice is not a folder (folder keeps start).
    int GetFolder(const char* title, void* owner, const char* root, const char* start);

    CString folder;

protected:
    int m_includeFiles;
    int m_newDialogStyle;
    int m_editBox;
    int m_hasStartFolder = 0;
};

} // namespace velt::base

#pragma GCC visibility pop
