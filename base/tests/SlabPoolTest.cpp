#include "VeltBS/SlabPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

using velt::base::SlabPool;

namespace {

struct Held {
    unsigned char* p;
    std::size_t bytes;
};

// Live objects never share a byte, each keeps what was written into it,
// and every one is aligned for any member.
void ExpectIntact(const std::vector<Held>& held)
{
    std::map<std::uintptr_t, std::size_t> spans;
    for (const Held& h : held) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h.p) % alignof(std::max_align_t), 0u);
        spans[reinterpret_cast<std::uintptr_t>(h.p)] = h.bytes;
        for (std::size_t i = 0; i < h.bytes; ++i)
            if (h.p[i] != static_cast<unsigned char>(h.bytes + reinterpret_cast<std::uintptr_t>(h.p) % 251)) {
                ADD_FAILURE() << "an object of " << h.bytes << " bytes was overwritten at byte " << i;
                return;
            }
    }
    ASSERT_EQ(spans.size(), held.size()) << "two objects at one address";
    for (auto it = spans.begin(); std::next(it) != spans.end(); ++it)
        ASSERT_LE(it->first + it->second, std::next(it)->first) << "objects overlap";
}

Held Take(SlabPool& pool, std::size_t bytes)
{
    auto* p = static_cast<unsigned char*>(pool.Allocate(bytes));
    std::memset(p, static_cast<int>(static_cast<unsigned char>(bytes + reinterpret_cast<std::uintptr_t>(p) % 251)),
                bytes);
    return {p, bytes};
}

} // namespace

// Sizes across the grain and past the largest pooled one, freed and taken
// again in between, over more than one block of the system's memory.
TEST(SlabPoolTest, ObjectsOfMixedSizesStayApartAndFreedOnesReturn)
{
    SlabPool pool;
    const std::size_t sizes[] = {1, 8, 15, 16, 17, 40, 100, 232, 511, 512, 513, 4000};
    std::vector<Held> held;
    for (int round = 0; round < 3000; ++round)
        for (std::size_t bytes : sizes)
            held.push_back(Take(pool, bytes));
    EXPECT_GT(pool.GetReserved(), std::size_t(2) << 20) << "the test should reach a second block";
    ExpectIntact(held);

    // A freed object's memory serves the next one of its size; objects
    // too large for the pool leave its blocks alone.
    const std::size_t reserved = pool.GetReserved();
    std::vector<Held> kept;
    for (std::size_t i = 0; i < held.size(); ++i)
        if (i % 3 == 0)
            pool.Free(held[i].p, held[i].bytes);
        else
            kept.push_back(held[i]);
    for (std::size_t i = 0; i < held.size(); i += 3)
        kept.push_back(Take(pool, held[i].bytes));
    EXPECT_EQ(pool.GetReserved(), reserved);
    ExpectIntact(kept);
    for (const Held& h : kept)
        pool.Free(h.p, h.bytes);
}

// One pool for the threads of a process: objects taken and given back at
// once by several threads never meet.
TEST(SlabPoolTest, ThreadsTakeObjectsOfTheirOwn)
{
    SlabPool pool;
    std::vector<std::vector<Held>> held(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < held.size(); ++t)
        threads.emplace_back([&pool, &mine = held[t], t] {
            for (int i = 0; i < 20000; ++i) {
                mine.push_back(Take(pool, 24 + 16 * ((i + t) % 4)));
                if (i % 4 == 3) {
                    pool.Free(mine[mine.size() - 2].p, mine[mine.size() - 2].bytes);
                    mine.erase(mine.end() - 2);
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    std::vector<Held> all;
    for (const auto& mine : held)
        all.insert(all.end(), mine.begin(), mine.end());
    ExpectIntact(all);
    for (const Held& h : all)
        pool.Free(h.p, h.bytes);
}
