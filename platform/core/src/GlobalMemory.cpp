#include "platform/GlobalMemory.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

struct BlockHeader {
    std::size_t size;
    int locks;
    unsigned magic;
};

constexpr unsigned kMagic = 0x474d454du;
std::atomic<std::size_t> blocksInUse {0};
// Data starts after the header, aligned for any object.
constexpr std::size_t kHeaderBytes =
    (sizeof(BlockHeader) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

BlockHeader* HeaderOf(HGLOBAL block)
{
    auto* h = static_cast<BlockHeader*>(block);
    return (h && h->magic == kMagic) ? h : nullptr;
}

} // namespace

HGLOBAL GlobalAlloc(unsigned flags, std::size_t bytes)
{
    if (bytes > std::numeric_limits<std::size_t>::max() - kHeaderBytes)
        return nullptr;
    void* raw = (flags & GMEM_ZEROINIT) ? std::calloc(1, kHeaderBytes + bytes) : std::malloc(kHeaderBytes + bytes);
    if (!raw)
        return nullptr;
    auto* h = new (raw) BlockHeader {bytes, 0, kMagic};
    ++blocksInUse;
    return h;
}

std::size_t GlobalSize(HGLOBAL block)
{
    const BlockHeader* h = HeaderOf(block);
    return h ? h->size : 0;
}

void* GlobalLock(HGLOBAL block)
{
    BlockHeader* h = HeaderOf(block);
    if (!h)
        return nullptr;
    ++h->locks;
    return reinterpret_cast<unsigned char*>(h) + kHeaderBytes;
}

int GlobalUnlock(HGLOBAL block)
{
    BlockHeader* h = HeaderOf(block);
    if (!h || h->locks == 0)
        return 0;
    return --h->locks;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    if (!block)
        return nullptr;
    BlockHeader* h = HeaderOf(block);
    if (!h || h->locks > 0)
        return block;
    h->magic = 0;
    std::free(h);
    --blocksInUse;
    return nullptr;
}

std::size_t GlobalBlocksInUse()
{
    return blocksInUse.load();
}
