#include "gauge/GaugeDoc.h"

#include <cctype>

namespace velt::gauge {

CGaugeDoc::CGaugeDoc(int slots)
{
    m_slots.resize(std::size_t(slots > 0 ? slots : 1));
}

CGaugeDoc::~CGaugeDoc()
{
    for (auto& s : m_slots)
        if (s)
            s->Clear();
}

void CGaugeDoc::SetSubDocs(std::vector<std::unique_ptr<CGaugeSubDoc>> slots)
{
    m_slots = std::move(slots);
    for (auto& s : m_slots)
        s->owner = this;
}

CGaugeSubDoc* CGaugeDoc::GetSubDoc(int slot) const
{
    return slot >= 1 && slot <= SlotCount() ? m_slots[std::size_t(slot - 1)].get() : nullptr;
}

int CGaugeDoc::IsLoaded(int slot) const
{
    const CGaugeSubDoc* s = GetSubDoc(slot);
    return s ? s->loaded : 0;
}

void CGaugeDoc::SetCurrent(int slot)
{
    m_current = slot >= 1 && slot <= SlotCount() ? slot : 1;
}

void CGaugeDoc::UnloadAll()
{
    for (auto& s : m_slots)
        s->Clear();
    m_loadedCount = 0;
}

bool CGaugeDoc::Load(const std::string& path, std::string& error)
{
    CGaugeSubDoc* s = GetSubDoc(m_current);
    if (!s || !s->Load(path, error))
        return false;
    m_loadedCount = m_current;
    return true;
}

std::string FileTitle(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string PathKind(const std::string& path)
{
    if (path.size() < 3)
        return {};
    std::string k = path.substr(path.size() - 3);
    for (char& c : k)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return k;
}

} // namespace velt::gauge
