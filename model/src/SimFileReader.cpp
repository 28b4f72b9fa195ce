#include "SimFileReader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <cstdlib>
#include <sched.h>

#include "VeltBS/ByteCodec.h"
#include "VeltBS/CFile64.h"
#include "VeltBS/FsException.h"
#include "platform/File.h"

using namespace velt::base;

namespace velt::db {

namespace {

constexpr std::size_t kBlock = 64 * 1024;
// After a jump (a skipped atom array) the next records are small ones:
// fetching a whole block there would read data that is skipped again.
constexpr std::size_t kSmallBlock = 4 * 1024;

// Helper threads read and byte-swap parts of a step's arrays while the
// reader reads and swaps its own part: copying out of the page cache and
// the swap are both passes over memory, which several cores share. A
// helper spins briefly after a step (a wake-up from sleep would cost more
// than an array) and then sleeps. Helpers are used only while the machine
// has cores to spare: on a busy one the threads would wait for each other
// and read slower than one.
constexpr int kMaxHelpers = 2;
std::atomic<int> helperMode {1};

bool ReadAndSwap(int fd, const SimFileReader::FloatArray& a)
{
    if (!ReadFileAt(fd, a.dst, 4 * a.count, a.at))
        return false;
    velt::base::SwapWords32(a.dst, a.count);
    return true;
}

// The arrays in turn, stopping at a failed one.
bool ReadAll(int fd, const SimFileReader::FloatArray* arrays, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (!ReadAndSwap(fd, arrays[i]))
            return false;
    return true;
}

class ArrayHelper {
public:
    // Hands over arrays of the file fd; the previous ones must be done.
    void Post(int fd, const SimFileReader::FloatArray* arrays, std::size_t n)
    {
        m_fd = fd;
        m_arrays = arrays;
        m_count = n;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_posted.fetch_add(1, std::memory_order_release);
        }
        m_wake.notify_one();
    }
    // Waits until the posted arrays are read; false when one of them could
    // not be.
    bool Wait() const
    {
        const unsigned long target = m_posted.load(std::memory_order_relaxed);
        while (m_done.load(std::memory_order_acquire) != target)
            std::this_thread::yield();
        return m_ok;
    }

    ArrayHelper() : m_thread([this] { Serve(); }) { m_thread.detach(); }

private:
    void Serve()
    {
        unsigned long seen = 0;
        for (;;) {
            // Spin for the next step, then sleep.
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
            while (m_posted.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            if (m_posted.load(std::memory_order_acquire) == seen) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [&] { return m_posted.load(std::memory_order_acquire) != seen; });
            }
            ++seen;
            m_ok = ReadAll(m_fd, m_arrays, m_count);
            m_done.store(seen, std::memory_order_release);
        }
    }

    // Written before m_posted is raised and read after m_done is: the two
    // counters order them.
    int m_fd = -1;
    const SimFileReader::FloatArray* m_arrays = nullptr;
    std::size_t m_count = 0;
    bool m_ok = true;
    std::atomic<unsigned long> m_posted {0};
    std::atomic<unsigned long> m_done {0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
};

// The helpers of the process, made on first use. One reader at a time has
// them; another reads on its own meanwhile.
class ArrayHelpers {
public:
    static ArrayHelpers& Instance()
    {
        static ArrayHelpers* helpers = new ArrayHelpers; // threads of their own: never destroyed
        return *helpers;
    }
    std::unique_lock<std::mutex> Claim() { return std::unique_lock<std::mutex>(m_use, std::try_to_lock); }
    // How many may help now (the claim held).
    int Available()
    {
        const int mode = helperMode.load(std::memory_order_relaxed);
        const int wanted = mode == 0 ? 0 : mode == 2 ? kMaxHelpers : SpareCores();
        for (int i = 0; i < wanted; ++i)
            if (!m_helpers[i])
                m_helpers[i] = std::make_unique<ArrayHelper>();
        return wanted;
    }
    ArrayHelper& operator[](int i) { return *m_helpers[i]; }

private:
    static int Cores()
    {
        cpu_set_t set;
        return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    }
    // The cores the load of the last minute leaves idle besides the
    // reader's own, up to kMaxHelpers; asked at most twice a second.
    int SpareCores()
    {
        static const int cores = Cores();
        const auto now = std::chrono::steady_clock::now();
        if (now - m_asked >= std::chrono::milliseconds(500) || m_asked == std::chrono::steady_clock::time_point {}) {
            double load = 0.0;
            m_spare = ::getloadavg(&load, 1) == 1 ? std::clamp(int(double(cores) - load - 0.5), 0, kMaxHelpers) : 0;
            m_asked = now;
        }
        return m_spare;
    }

    std::mutex m_use;
    std::unique_ptr<ArrayHelper> m_helpers[kMaxHelpers];
    std::chrono::steady_clock::time_point m_asked;
    int m_spare = 0;
};

// Cuts the arrays into `parts` runs of about the same number of values, one
// for each thread, cutting an array where a run ends: run k is
// shares[bounds[k]] up to shares[bounds[k + 1]].
void Share(const SimFileReader::FloatArray* arrays, std::size_t n, std::size_t parts,
           std::vector<SimFileReader::FloatArray>& shares, std::size_t* bounds)
{
    std::size_t total = 0;
    for (std::size_t i = 0; i < n; ++i)
        total += arrays[i].count;
    std::size_t placed = 0, k = 1;
    bounds[0] = 0;
    for (std::size_t i = 0; i < n; ++i) {
        SimFileReader::FloatArray rest = arrays[i];
        while (k < parts && placed + rest.count > k * total / parts) {
            const std::size_t take = k * total / parts - placed;
            if (take > 0) {
                shares.push_back({rest.at, rest.dst, take});
                rest.at += 4 * std::int64_t(take);
                rest.dst += take;
                rest.count -= take;
                placed += take;
            }
            bounds[k++] = shares.size();
        }
        if (rest.count > 0) {
            shares.push_back(rest);
            placed += rest.count;
        }
    }
    while (k <= parts)
        bounds[k++] = shares.size();
}

// Each array read and swapped while it is still in the cache, parts of them
// on other cores where there are some; false after a failed read.
bool ReadArrays(int fd, const SimFileReader::FloatArray* arrays, std::size_t n)
{
    ArrayHelpers& helpers = ArrayHelpers::Instance();
    std::unique_lock<std::mutex> claim;
    if (n > 1)
        claim = helpers.Claim();
    const int count = claim.owns_lock() ? helpers.Available() : 0;
    if (count == 0)
        return ReadAll(fd, arrays, n);
    std::vector<SimFileReader::FloatArray> shares;
    shares.reserve(n + kMaxHelpers);
    std::size_t bounds[kMaxHelpers + 2];
    Share(arrays, n, std::size_t(count) + 1, shares, bounds);
    for (int h = 0; h < count; ++h)
        helpers[h].Post(fd, shares.data() + bounds[h + 1], bounds[h + 2] - bounds[h + 1]);
    bool ok = ReadAll(fd, shares.data(), bounds[1]);
    for (int h = 0; h < count; ++h)
        ok = helpers[h].Wait() && ok;
    return ok;
}

} // namespace

SimFileReader::SimFileReader(CFile64* file)
    : m_file(file), m_buffer(std::make_unique_for_overwrite<unsigned char[]>(kBlock))
{
    try {
        m_length = static_cast<std::int64_t>(m_file->GetLength());
    } catch (const CFileException&) {
        throw SimReadFailure {};
    }
}

int SimFileReader::Handle() const
{
    return static_cast<int>(static_cast<HANDLE>(*m_file));
}

void SimFileReader::SeekTo(std::int64_t position)
{
    if (position < 0)
        throw SimReadFailure {};
    m_position = position;
}

void SimFileReader::Refill()
{
    const bool sequential = m_bufferFill > 0 && m_position == m_bufferStart + std::int64_t(m_bufferFill);
    m_bufferStart = m_position;
    m_bufferFill = 0;
    if (m_position >= m_length)
        return;
    const auto want =
        static_cast<std::size_t>(std::min<std::int64_t>(sequential ? kBlock : kSmallBlock, m_length - m_position));
    // The file ends no sooner than it did when the reader was made, or the
    // read fails.
    if (ReadFileAt(Handle(), m_buffer.get(), want, m_position))
        m_bufferFill = want;
}

void SimFileReader::ReadBytes(void* dst, std::size_t bytes)
{
    auto* out = static_cast<unsigned char*>(dst);
    if (bytes == 0)
        return;
    if (m_position < 0 || static_cast<std::int64_t>(bytes) > m_length - m_position)
        throw SimReadFailure {};
    while (bytes > 0) {
        const std::int64_t offset = m_position - m_bufferStart;
        if (offset >= 0 && offset < static_cast<std::int64_t>(m_bufferFill)) {
            const std::size_t n = std::min(bytes, m_bufferFill - static_cast<std::size_t>(offset));
            std::memcpy(out, m_buffer.get() + offset, n);
            out += n;
            bytes -= n;
            m_position += static_cast<std::int64_t>(n);
            continue;
        }
        if (bytes >= kBlock) {
            // Large arrays bypass the buffer: one copy, from the file into place.
            if (!ReadFileAt(Handle(), out, bytes, m_position))
                throw SimReadFailure {};
            m_position += static_cast<std::int64_t>(bytes);
            m_bufferFill = 0;
            return;
        }
        Refill();
        if (m_bufferFill == 0)
            throw SimReadFailure {};
    }
}

std::int32_t SimFileReader::ReadInt()
{
    std::int32_t v;
    ReadInts(&v, 1);
    return v;
}

float SimFileReader::ReadFloat()
{
    float v;
    ReadFloats(&v, 1);
    return v;
}

void SimFileReader::ReadInts(std::int32_t* dst, std::size_t count)
{
    ReadBytes(dst, 4 * count);
    velt::base::SwapWords32(dst, count);
}

void SimFileReader::ReadFloats(float* dst, std::size_t count)
{
    ReadBytes(dst, 4 * count);
    velt::base::SwapWords32(dst, count);
}

void SimFileReader::BeginRecord(std::int64_t expected)
{
    const std::int32_t length = ReadLength();
    if (length != expected)
        throw FsException(FsException::badRecordLength);
    // A record cut off by the end of the file is a short file, not a bad length.
    if (static_cast<std::int64_t>(length) + 4 > m_length - m_position)
        throw SimReadFailure {};
}

void SimFileReader::SkipRecord()
{
    const std::int32_t length = ReadLength();
    if (length < 0)
        throw FsException(FsException::badRecordLength);
    if (static_cast<std::int64_t>(length) + 4 > m_length - m_position)
        throw SimReadFailure {};
    Skip(static_cast<std::int64_t>(length) + 4);
}

void SimFileReader::ReadFloatArrays(const FloatArray* arrays, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        if (arrays[i].at < 0 || static_cast<std::int64_t>(4 * arrays[i].count) > m_length - arrays[i].at)
            throw SimReadFailure {};
    if (!ReadArrays(Handle(), arrays, n))
        throw SimReadFailure {};
}

void SimFileReader::SetReadHelpers(int mode)
{
    helperMode.store(mode, std::memory_order_relaxed);
}

} // namespace velt::db
