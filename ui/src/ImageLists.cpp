#include "VeltWD/ImageLists.h"

#include "platform/Resources.h"

#include <filesystem>
#include <span>

namespace velt::wd {

namespace {

BOOL AddIcons(CImageList& list, std::span<const UINT> ids)
{
    auto resources = platform::CurrentResources();
    if (!resources)
        return FALSE;
    for (UINT id : ids) {
        const platform::ImageEntry* e = resources->GetImage(id);
        std::error_code ec;
        const std::string path = e ? resources->GetImagePath(id) : std::string();
        if (e && e->kind == platform::ImageEntry::Icon && std::filesystem::is_regular_file(path, ec))
            list.AddFile(path.c_str());
    }
    return TRUE;
}

} // namespace

BOOL CImageListZep::CreateIcons()
{
    return AddIcons(*this, kIcons);
}

BOOL CImageListPot::CreateIcons()
{
    return AddIcons(*this, kIcons);
}

} // namespace velt::wd
