// The image list: icons loaded from files, by index.
#include "platform/ui/Controls.h"
#include "ControlSupport.h"
#include "platform/ui/Text.h"

#include <QIcon>

#include <vector>
#include <memory>

using platform::ui::ToQString;

struct CImageList::Impl {
    std::vector<QIcon> icons;
};

CImageList::CImageList() : m_impl(std::make_unique<Impl>())
{
}
CImageList::~CImageList() = default;

int CImageList::AddFile(const char* path)
{
    QIcon icon(ToQString(path));
    if (icon.isNull())
        return -1;
    m_impl->icons.push_back(icon);
    return static_cast<int>(m_impl->icons.size()) - 1;
}

int CImageList::GetImageCount() const
{
    return static_cast<int>(m_impl->icons.size());
}

const void* CImageList::GetIcon(int index) const
{
    if (index < 0 || index >= GetImageCount())
        return nullptr;
    return &m_impl->icons[static_cast<size_t>(index)];
}
