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

// Reads bytes at a file offset without moving the file's position; false on
// an error or the end of the file.
bool ReadAt(int fd, void* dst, std::size_t bytes, std::int64_t at)
{
    auto* out = static_cast<unsigned char*>(dst);
    while (bytes > 0) {
        const ssize_t got = ::pread(fd, out, bytes, static_cast<off_t>(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        bytes -= static_cast<std::size_t>(got);
        at += got;
    }
    return true;
}

// A second core byte-swaps one array while the reader reads the next: the
// swap is a pass over memory about half as long as the read itself. The
// helper spins briefly between the arrays of a step (a wake-up from sleep
// would cost more than the swap) and sleeps between steps. It is used only
// while the machine has a core to spare: on a busy one the two would wait
// for each other and read slower than one.
std::atomic<int> swapMode {1};

class SwapHelper {
public:
    static SwapHelper* Get()
    {
        static const int cores = Cores();
        const int mode = swapMode.load(std::memory_order_relaxed);
        if (mode == 0 || (mode == 1 && (cores < 2 || !SpareCore(cores))))
            return nullptr;
        static SwapHelper* helper = new SwapHelper;
        return helper;
    }

    // One reader at a time hands arrays over; another reads on its own.
    std::unique_lock<std::mutex> Claim() { return std::unique_lock<std::mutex>(m_use, std::try_to_lock); }
    // Hands over an array; the previous one must be done.
    void Post(float* data, std::size_t count)
    {
        m_data = data;
        m_count = count;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_posted.fetch_add(1, std::memory_order_release);
        }
        m_wake.notify_one();
    }
    // Waits until every posted array is swapped.
    void Wait() const
    {
        const unsigned long target = m_posted.load(std::memory_order_relaxed);
        while (m_done.load(std::memory_order_acquire) != target)
            std::this_thread::yield();
    }

private:
    SwapHelper() : m_thread([this] { Serve(); }) { m_thread.detach(); }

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
            velt::base::SwapWords32(m_data, m_count);
            m_done.store(seen, std::memory_order_release);
        }
    }

    float* m_data = nullptr;
    std::size_t m_count = 0;
    std::atomic<unsigned long> m_posted {0};
    std::atomic<unsigned long> m_done {0};
    std::mutex m_use;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
};

// Each array read and swapped while it is still in the cache, the swap on a
// second core where there is one; false after a failed read.
bool ReadArrays(int fd, const SimFileReader::FloatArray* arrays, std::size_t n)
{
    SwapHelper* helper = n > 1 ? SwapHelper::Get() : nullptr;
    std::unique_lock<std::mutex> claim;
    if (helper)
        claim = helper->Claim();
    if (!claim.owns_lock()) {
        for (std::size_t i = 0; i < n; ++i) {
            if (!ReadAt(fd, arrays[i].dst, 4 * arrays[i].count, arrays[i].at))
                return false;
            velt::base::SwapWords32(arrays[i].dst, arrays[i].count);
        }
        return true;
    }
    bool ok = true;
    for (std::size_t i = 0; i < n && ok; ++i) {
        ok = ReadAt(fd, arrays[i].dst, 4 * arrays[i].count, arrays[i].at);
        helper->Wait();
        if (ok)
            helper->Post(arrays[i].dst, arrays[i].count);
    }
    helper->Wait();
    return ok;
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
    try {
        m_file->Seek(static_cast<ULONGLONG>(m_position), CFile64::begin);
        m_bufferFill = m_file->Read(m_buffer.data(), static_cast<DWORD>(want));
    } catch (const CFileException&) {
        throw SimReadFailure {};
    }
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
            try {
                m_file->Seek(static_cast<ULONGLONG>(m_position), CFile64::begin);
                while (bytes > 0) {
                    const auto chunk =
                        static_cast<DWORD>(std::min<std::size_t>(bytes, std::numeric_limits<std::int32_t>::max()));
                    const DWORD got = m_file->Read(out, chunk);
                    if (got == 0)
                        throw SimReadFailure {};
                    out += got;
                    bytes -= got;
                    m_position += got;
                }
            } catch (const CFileException&) {
                throw SimReadFailure {};
            }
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
    if (!ReadArrays(static_cast<int>(static_cast<HANDLE>(*m_file)), arrays, n))
        throw SimReadFailure {};
}

void SimFileReader::SetSwapOnHelper(int mode)
{
    swapMode.store(mode, std::memory_order_relaxed);
}

} // namespace velt::db
