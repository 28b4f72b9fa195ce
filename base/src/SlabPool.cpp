#include "VeltBS/SlabPool.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <sys/mman.h>

namespace velt::base {

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kLargestBlock = std::size_t(32) << 20;

std::size_t ClassOf(std::size_t bytes)
{
    return (std::max<std::size_t>(bytes, 1) + SlabPool::kGrain - 1) / SlabPool::kGrain - 1;
}

} // namespace

SlabPool::~SlabPool()
{
    for (const auto& [p, size] : m_blocks)
        ::munmap(p, size);
}

void SlabPool::Grow(std::size_t bytes)
{
    // Each block doubles the memory so far, up to a cap; the first is not
    // given huge pages, so that a small model stays small.
    const std::size_t size =
        std::clamp((std::max(m_reserved, bytes) + kHugePage - 1) / kHugePage * kHugePage, kHugePage, kLargestBlock);
    // Mapped one huge page larger and trimmed, so that the block starts on
    // a huge page boundary.
    const std::size_t mapped = size + kHugePage;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    char* start = static_cast<char*>(raw);
    char* aligned = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1));
    if (aligned > start)
        ::munmap(start, static_cast<std::size_t>(aligned - start));
    if (char* tail = aligned + size; tail < start + mapped)
        ::munmap(tail, static_cast<std::size_t>(start + mapped - tail));
    if (m_reserved > 0)
        ::madvise(aligned, size, MADV_HUGEPAGE);
    m_blocks.emplace_back(aligned, size);
    m_reserved += size;
    m_next = aligned;
    m_end = aligned + size;
}

void* SlabPool::Allocate(std::size_t bytes)
{
    if (bytes > kLargest)
        return ::operator new(bytes);
    const std::size_t k = ClassOf(bytes);
    const std::size_t rounded = (k + 1) * kGrain;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (FreeBlock* block = m_free[k]) {
        m_free[k] = block->next;
        return block;
    }
    if (static_cast<std::size_t>(m_end - m_next) < rounded)
        Grow(rounded);
    void* p = m_next;
    m_next += rounded;
    return p;
}

void SlabPool::Free(void* p, std::size_t bytes) noexcept
{
    if (!p)
        return;
    if (bytes > kLargest) {
        ::operator delete(p);
        return;
    }
    const std::size_t k = ClassOf(bytes);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_free[k] = new (p) FreeBlock {m_free[k]};
}

#if defined(__SANITIZE_ADDRESS__)
void* SlabPool::New(std::size_t bytes)
{
    return ::operator new(bytes);
}

void SlabPool::Delete(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}
#else
namespace {
// Never destroyed: objects may outlive the statics of the process.
SlabPool& ProcessPool()
{
    static SlabPool* pool = new SlabPool;
    return *pool;
}
} // namespace

void* SlabPool::New(std::size_t bytes)
{
    return ProcessPool().Allocate(bytes);
}

void SlabPool::Delete(void* p, std::size_t bytes) noexcept
{
    ProcessPool().Free(p, bytes);
}
#endif

} // namespace velt::base
