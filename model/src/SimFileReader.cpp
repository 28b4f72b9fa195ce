#include "SimFileReader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include <cerrno>
#include <cstdlib>
#include <sched.h>
#include <unistd.h>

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

// Reads up to bytes at a file offset, fewer only at the end of the file;
// the count read (0 after an error).
std::size_t ReadUpTo(int fd, void* dst, std::size_t bytes, std::int64_t at)
{
    auto* out = static_cast<unsigned char*>(dst);
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t got = ::pread(fd, out + done, bytes - done, static_cast<off_t>(at) + static_cast<off_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return 0;
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// Reads bytes at a file offset; false on an error or the end of the file.
bool ReadAt(int fd, void* dst, std::size_t bytes, std::int64_t at)
{
    return ReadUpTo(fd, dst, bytes, at) == bytes;
}

// A second core reads and byte-swaps every second array of a step while
// the reader reads and swaps the others: copying out of the page cache and
// the swap are both passes over memory, which two cores share. The helper
// spins briefly between the arrays of a step (a wake-up from sleep would
// cost more than an array) and sleeps between steps. It is used only while
// the machine has a core to spare: on a busy one the two would wait for
// each other and read slower than one.
std::atomic<int> helperMode {1};

bool ReadAndSwap(int fd, const SimFileReader::FloatArray& a)
{
    if (!ReadAt(fd, a.dst, 4 * a.count, a.at))
        return false;
    velt::base::SwapWords32(a.dst, a.count);
    return true;
}

class ArrayHelper {
public:
    static ArrayHelper* Get()
    {
        static const int cores = Cores();
        const int mode = helperMode.load(std::memory_order_relaxed);
        if (mode == 0 || (mode == 1 && (cores < 2 || !SpareCore(cores))))
            return nullptr;
        static ArrayHelper* helper = new ArrayHelper;
        return helper;
    }

    // One reader at a time hands arrays over; another reads on its own.
    std::unique_lock<std::mutex> Claim() { return std::unique_lock<std::mutex>(m_use, std::try_to_lock); }
    // Hands over an array of the file fd; the previous one must be done.
    void Post(int fd, const SimFileReader::FloatArray& array)
    {
        m_fd = fd;
        m_array = array;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_posted.fetch_add(1, std::memory_order_release);
        }
        m_wake.notify_one();
    }
    // Waits until every posted array is read; false when one of them could
    // not be (the failure is then cleared).
    bool Wait()
    {
        const unsigned long target = m_posted.load(std::memory_order_relaxed);
        while (m_done.load(std::memory_order_acquire) != target)
            std::this_thread::yield();
        return !m_failed.exchange(false, std::memory_order_relaxed);
    }

private:
    ArrayHelper() : m_thread([this] { Serve(); }) { m_thread.detach(); }

    static int Cores()
    {
        cpu_set_t set;
        return ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
    }
    // The load of the last minute leaves a core idle; asked at most twice a
    // second.
    static bool SpareCore(int cores)
    {
        static std::mutex mutex;
        static std::chrono::steady_clock::time_point asked;
        static bool spare = false;
        std::lock_guard<std::mutex> lock(mutex);
        const auto now = std::chrono::steady_clock::now();
        if (now - asked >= std::chrono::milliseconds(500) || asked == std::chrono::steady_clock::time_point {}) {
            double load = 0.0;
            spare = ::getloadavg(&load, 1) == 1 && load + 1.5 <= cores;
            asked = now;
        }
        return spare;
    }

    void Serve()
    {
        unsigned long seen = 0;
        for (;;) {
            // Spin for the next array of this step, then sleep.
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
            while (m_posted.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            if (m_posted.load(std::memory_order_acquire) == seen) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [&] { return m_posted.load(std::memory_order_acquire) != seen; });
            }
            ++seen;
            if (!ReadAndSwap(m_fd, m_array))
                m_failed.store(true, std::memory_order_relaxed);
            m_done.store(seen, std::memory_order_release);
        }
    }

    int m_fd = -1;
    SimFileReader::FloatArray m_array {};
    std::atomic<bool> m_failed {false};
    std::atomic<unsigned long> m_posted {0};
    std::atomic<unsigned long> m_done {0};
    std::mutex m_use;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
};

// Each array read and swapped while it is still in the cache, every second
// one on a second core where there is one; false after a failed read.
bool ReadArrays(int fd, const SimFileReader::FloatArray* arrays, std::size_t n)
{
    ArrayHelper* helper = n > 1 ? ArrayHelper::Get() : nullptr;
    std::unique_lock<std::mutex> claim;
    if (helper)
        claim = helper->Claim();
    if (!claim.owns_lock()) {
        for (std::size_t i = 0; i < n; ++i)
            if (!ReadAndSwap(fd, arrays[i]))
                return false;
        return true;
    }
    for (std::size_t i = 0; i < n; i += 2) {
        if (i + 1 < n)
            helper->Post(fd, arrays[i + 1]);
        const bool mine = ReadAndSwap(fd, arrays[i]);
        if (!helper->Wait() || !mine)
            return false;
    }
    return true;
}

} // namespace

SimFileReader::SimFileReader(CFile64* file) : m_file(file), m_buffer(kBlock)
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
    m_bufferFill = ReadUpTo(Handle(), m_buffer.data(), want, m_position);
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
            std::memcpy(out, m_buffer.data() + offset, n);
            out += n;
            bytes -= n;
            m_position += static_cast<std::int64_t>(n);
            continue;
        }
        if (bytes >= kBlock) {
            // Large arrays bypass the buffer: one copy, from the file into place.
            if (!ReadAt(Handle(), out, bytes, m_position))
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

void SimFileReader::SetReadOnHelper(int mode)
{
    helperMode.store(mode, std::memory_order_relaxed);
}

} // namespace velt::db
