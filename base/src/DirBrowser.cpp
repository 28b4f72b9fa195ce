/*
 * Shows the platform's folder dialog with the options set at construction and keeps the path in
 * folder, returning 1 only for an existing directory.
 */
#include "VeltBS/DirBrowser.h"

#include "platform/FolderBrowser.h"

#include <filesystem>
#include <system_error>

namespace velt::base {

DirBrowser::DirBrowser(int includeFiles, int newDialogStyle, int editBox)
    : m_includeFiles(includeFiles), m_newDialogStyle(newDialogStyle), m_editBox(editBox)
{
}

DirBrowser::~DirBrowser() = default;

int DirBrowser::GetFolder(const char* title, void* owner, const char* root, const char* start)
{
    platform::FolderBrowseRequest request;
    request.title = title ? title : "";
    request.owner = owner;
    request.root = root ? root : "";
    request.includeFiles = m_includeFiles != 0;
    request.newDialogStyle = m_newDialogStyle != 0;
    request.editBox = m_editBox != 0;
    if (start != nullptr) {
        // The start path is stored before the dialog opens, so folder changes even if nothing is
        // then chosen.
        folder = start;
        m_hasStartFolder = 1;
        request.start = start;
    } else {
        m_hasStartFolder = 0;
    }
    std::string chosen;
    if (!platform::BrowseForFolder(request, chosen)) {
        folder.Empty();
        return 0;
    }
    // The error code overload reports a failed lookup as false instead of throwing. On this return
    // folder is not emptied, unlike after a cancelled dialog.
    std::error_code ec;
    if (chosen.empty() || !std::filesystem::is_directory(chosen, ec))
        return 0;
    folder = chosen.c_str();
    return 1;
}

} // namespace velt::base
