#include "platform/FolderBrowser.h"

#include <mutex>

namespace platform {

namespace {
std::mutex handlerLock;
FolderBrowserHandler& Handler()
{
    static FolderBrowserHandler h;
    return h;
}
} // namespace

FolderBrowserHandler SetFolderBrowserHandler(FolderBrowserHandler handler)
{
    std::lock_guard<std::mutex> g(handlerLock);
    FolderBrowserHandler old = std::move(Handler());
    Handler() = std::move(handler);
    return old;
}

bool BrowseForFolder(const FolderBrowseRequest& request, std::string& chosen)
{
    FolderBrowserHandler h;
    {
        std::lock_guard<std::mutex> g(handlerLock);
        h = Handler();
    }
    chosen.clear();
    if (!h)
        return false;
    return h(request, chosen);
}

} // namespace platform
