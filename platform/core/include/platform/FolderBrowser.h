#pragma once
// The folder picker behind a replaceable handler, so that libraries without
// a user interface can ask for a folder. The Qt side installs a handler that
// shows a real picker; without one every request is cancelled.
#include <functional>
#include <string>

#pragma GCC visibility push(default)

namespace platform {

struct FolderBrowseRequest {
    std::string title;
    void* owner = nullptr; // the owner window, or null
    std::string root; // the top the user may browse to; empty for the whole file system
    std::string start; // the folder selected at first; empty for none
    bool includeFiles = false; // files are listed too
    bool newDialogStyle = false; // the resizable picker
    bool editBox = false; // a path can be typed
};

// Returns true with the chosen path, false when the user cancels.
using FolderBrowserHandler = std::function<bool(const FolderBrowseRequest&, std::string& chosen)>;

// Installs a handler; returns the previous one. An empty handler restores
// the default, which cancels.
FolderBrowserHandler SetFolderBrowserHandler(FolderBrowserHandler handler);

bool BrowseForFolder(const FolderBrowseRequest& request, std::string& chosen);

} // namespace platform

#pragma GCC visibility pop
