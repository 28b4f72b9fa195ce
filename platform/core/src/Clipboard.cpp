#include "platform/Clipboard.h"

#include <cstring>
#include <mutex>

namespace platform {

namespace {

std::mutex lock;

std::map<std::string, UINT>& FormatIds()
{
    static std::map<std::string, UINT> ids;
    return ids;
}

std::shared_ptr<ClipboardService>& Service()
{
    static std::shared_ptr<ClipboardService> service = std::make_shared<MemoryClipboard>();
    return service;
}

} // namespace

UINT RegisterClipboardFormat(const char* name)
{
    if (!name || !*name)
        return 0;
    std::lock_guard<std::mutex> g(lock);
    auto& ids = FormatIds();
    auto it = ids.find(name);
    if (it != ids.end())
        return it->second;
    UINT id = 0xC000 + static_cast<UINT>(ids.size());
    ids.emplace(name, id);
    return id;
}

CString GetClipboardFormatName(UINT format)
{
    std::lock_guard<std::mutex> g(lock);
    for (const auto& [name, id] : FormatIds())
        if (id == format)
            return CString(name);
    return CString();
}

void DataPackage::SetData(UINT format, const char* bytes, size_t size)
{
    m_data[format] = ByteBuffer(reinterpret_cast<const BYTE*>(bytes), reinterpret_cast<const BYTE*>(bytes) + size);
}

const ByteBuffer* DataPackage::GetData(UINT format) const
{
    auto it = m_data.find(format);
    return it == m_data.end() ? nullptr : &it->second;
}

std::vector<UINT> DataPackage::Formats() const
{
    std::vector<UINT> out;
    for (const auto& entry : m_data)
        out.push_back(entry.first);
    return out;
}

BOOL ClipboardService::SetData(UINT format, const ByteBuffer& bytes)
{
    DataPackage p;
    p.SetData(format, bytes);
    return SetPackage(p);
}

BOOL MemoryClipboard::SetPackage(const DataPackage& package)
{
    m_contents = package;
    return TRUE;
}

BOOL MemoryClipboard::GetData(UINT format, ByteBuffer& bytes)
{
    const ByteBuffer* b = m_contents.GetData(format);
    if (!b)
        return FALSE;
    bytes = *b;
    return TRUE;
}

BOOL MemoryClipboard::Empty()
{
    m_contents.Clear();
    return TRUE;
}

ClipboardService& Clipboard()
{
    std::lock_guard<std::mutex> g(lock);
    return *Service();
}

std::shared_ptr<ClipboardService> SetClipboardService(std::shared_ptr<ClipboardService> service)
{
    std::lock_guard<std::mutex> g(lock);
    auto old = Service();
    Service() = service ? std::move(service) : std::make_shared<MemoryClipboard>();
    return old;
}

CString TextFromClipboardBytes(const ByteBuffer& bytes)
{
    const char* p = reinterpret_cast<const char*>(bytes.data());
    size_t n = bytes.empty() ? 0 : ::strnlen(p, bytes.size());
    return CString(std::string(p ? p : "", n));
}

BOOL GetClipboardText(UINT format, CString& text)
{
    ByteBuffer bytes;
    if (!Clipboard().GetData(format, bytes))
        return FALSE;
    text = TextFromClipboardBytes(bytes);
    return TRUE;
}

ByteBuffer ClipboardBytesFromText(const char* text)
{
    size_t n = text ? std::strlen(text) : 0;
    ByteBuffer b(n + 1, 0);
    if (n)
        std::memcpy(b.data(), text, n);
    return b;
}

} // namespace platform
