#include "gauge/GaugeDoc.h"

#include "VeltDB/RunLock.h"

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
    for (auto& s : m_slots) {
        s->Clear();
        s->waiting = false;
    }
    m_loadedCount = 0;
}

bool CGaugeDoc::Load(const std::string& path, std::string& error)
{
    CGaugeSubDoc* s = GetSubDoc(m_current);
    // Taken before the read: a file rewritten while it is read is read again.
    const platform::FileStamp stamp = platform::FileStamp::Of(path);
    if (!s || !s->Load(path, error))
        return false;
    s->stamp = stamp;
    s->waiting = false;
    m_loadedCount = m_current;
    return true;
}

std::vector<int> CGaugeDoc::FollowRewrittenFiles()
{
    std::vector<int> changed;
    for (int slot = 1; slot <= SlotCount(); ++slot) {
        CGaugeSubDoc* s = GetSubDoc(slot);
        if (!s->loaded && !s->waiting)
            continue;
        const platform::FileStamp now = platform::FileStamp::Of(s->path);
        if (now != s->stamp) {
            // Another file in its place (a new run of the name), or gone:
            // what the slot shows is not the file's. Written on, it is read
            // again once the writing is over.
            const bool replaced = now.Replaces(s->stamp);
            s->stamp = now;
            s->waiting = true;
            if (replaced && s->loaded) {
                const std::string path = s->path;
                s->Clear();
                s->path = path;
                changed.push_back(slot);
            }
            continue;
        }
        if (!s->waiting || !now.exists || velt::db::RunLock::IsHeldOver(s->path))
            continue;
        const std::string path = s->path;
        std::string ignored;
        if (s->Load(path, ignored) && s->loaded) {
            s->waiting = false;
            changed.push_back(slot);
        } else {
            // What does not read yet waits for the file's next change.
            if (s->loaded)
                changed.push_back(slot);
            s->Clear();
            s->path = path;
        }
    }
    return changed;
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
