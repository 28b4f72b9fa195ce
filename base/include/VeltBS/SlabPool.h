#pragma once
// Small objects made by the hundred thousand (the atoms, bonds and
// molecules of a large system, their records and drawables) carved from
// large blocks of memory instead of one heap allocation each. The blocks
// past the first are backed by huge pages where the system offers them:
// a large system otherwise costs tens of thousands of first-touch page
// faults, which on a virtual machine outweigh building it.
#include <cstddef>
#include <mutex>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::base {

class SlabPool {
public:
    // Objects larger than this come from the ordinary heap.
    static constexpr std::size_t kLargest = 512;
    static constexpr std::size_t kGrain = 16;

    SlabPool() = default;
    SlabPool(const SlabPool&) = delete;
    SlabPool& operator=(const SlabPool&) = delete;
    // The blocks go back to the system: every object must be gone.
    ~SlabPool();

    // bytes aligned to kGrain; throws std::bad_alloc when memory runs out.
    void* Allocate(std::size_t bytes);
    // p from Allocate with the same byte count.
    void Free(void* p, std::size_t bytes) noexcept;

    // Bytes of the blocks taken from the system so far.
    std::size_t GetReserved() const { return m_reserved; }

    // The pool of the process, through which the pooled classes allocate
    // (under the address sanitizer they use the ordinary heap, so that it
    // sees every object).
    static void* New(std::size_t bytes);
    static void Delete(void* p, std::size_t bytes) noexcept;

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    void Grow(std::size_t bytes);

    std::mutex m_mutex;
    FreeBlock* m_free[kLargest / kGrain] = {};
    char* m_next = nullptr;
    char* m_end = nullptr;
    std::size_t m_reserved = 0;
    std::vector<std::pair<void*, std::size_t>> m_blocks;
};

} // namespace velt::base

// Class-level allocation through the process's pool; with a virtual
// destructor the size of the most derived object reaches the pool.
#define VELT_POOLED_ALLOCATION                                                                                         \
    static void* operator new(std::size_t bytes)                                                                       \
    {                                                                                                                  \
        return velt::base::SlabPool::New(bytes);                                                                       \
    }                                                                                                                  \
    static void operator delete(void* p, std::size_t bytes) noexcept                                                   \
    {                                                                                                                  \
        velt::base::SlabPool::Delete(p, bytes);                                                                        \
    }

#pragma GCC visibility pop
