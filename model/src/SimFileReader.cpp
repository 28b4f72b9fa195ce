#include "SimFileReader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstdlib>
#include <sched.h>
#include <sys/uio.h>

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

// A step's arrays are read in stretches of the file small enough to stay
// in the core's cache, each with one call that puts every array's part
// straight into place (the record framing between arrays goes to a scratch
// buffer), and the parts are swapped right after their read: one pass over
// memory, and few calls, which cost microseconds each.
constexpr std::size_t kStretchBytes = 1024 * 1024;
// Bytes between two arrays that one call still reads through.
constexpr std::size_t kMaxGap = 64;
// Array parts in one stretch (each may need a gap before it).
constexpr std::size_t kMaxParts = 32;

// Helper threads take stretches from the step's list beside the reader,
// while the machine has cores to spare (on a busy one they would only take
// turns with the reader). A stretch is claimed before it is read, so a
// helper that is not scheduled leaves its stretches to the reader: the
// reader never waits for work nobody started, only for a stretch that a
// helper is reading now.
constexpr int kMaxHelpers = 2;
std::atomic<int> helperMode {1};

using Part = SimFileReader::FloatArray;

// Parts [first, end) of one stretch of the file, in file order.
struct Stretch {
    std::size_t first, end;
};

// Cuts the arrays into parts and the parts into stretches of at most
// kStretchBytes of values; arrays at most kMaxGap apart share a stretch.
// sorted is the caller's scratch.
void Plan(const Part* arrays, std::size_t n, std::vector<Part>& sorted, std::vector<Part>& parts,
          std::vector<Stretch>& stretches)
{
    sorted.assign(arrays, arrays + n);
    std::sort(sorted.begin(), sorted.end(), [](const Part& a, const Part& b) { return a.at < b.at; });
    parts.clear();
    stretches.clear();
    const std::size_t limit = kStretchBytes / 4;
    std::size_t held = limit; // values in the open stretch; full: none open
    std::int64_t end = -1; // file offset after the open stretch
    for (Part rest : sorted) {
        while (rest.count > 0) {
            if (held == limit || rest.at < end || rest.at - end > std::int64_t(kMaxGap) ||
                stretches.back().end - stretches.back().first == kMaxParts) {
                stretches.push_back({parts.size(), parts.size()});
                held = 0;
            }
            const std::size_t take = std::min(rest.count, limit - held);
            parts.push_back({rest.at, rest.dst, take});
            ++stretches.back().end;
            held += take;
            end = rest.at + 4 * std::int64_t(take);
            rest.at = end;
            rest.dst += take;
            rest.count -= take;
        }
    }
}

// One stretch read with one call where the system allows, then swapped.
bool ReadStretch(int fd, const Part* parts, const Stretch& s)
{
    alignas(64) static thread_local unsigned char gap[kMaxGap];
    iovec vectors[2 * kMaxParts];
    std::size_t count = 0, total = 0;
    for (std::size_t i = s.first; i < s.end; ++i) {
        if (i > s.first) {
            const std::int64_t skip = parts[i].at - (parts[i - 1].at + 4 * std::int64_t(parts[i - 1].count));
            if (skip > 0)
                vectors[count++] = {gap, std::size_t(skip)};
            total += std::size_t(skip);
        }
        vectors[count++] = {parts[i].dst, 4 * parts[i].count};
        total += 4 * parts[i].count;
    }
    std::int64_t at = parts[s.first].at;
    iovec* v = vectors;
    while (total > 0) {
        const ssize_t got = ::preadv(fd, v, int(count), at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        // A short read (the file shrank, or a signal): go on after it.
        total -= std::size_t(got);
        at += got;
        for (std::size_t left = std::size_t(got); left > 0;) {
            const std::size_t used = std::min(left, v->iov_len);
            v->iov_base = static_cast<unsigned char*>(v->iov_base) + used;
            v->iov_len -= used;
            left -= used;
            if (v->iov_len == 0) {
                ++v;
                --count;
            }
        }
    }
    for (std::size_t i = s.first; i < s.end; ++i)
        velt::base::SwapWords32(parts[i].dst, parts[i].count);
    return true;
}

// The stretches of the step being read and who has claimed which. One
// word holds the round (one a step), the round's stretch count and the
// next unclaimed stretch, so that a helper late for one round can never
// claim a stretch of the next; the lists and the file stay valid until
// every claimed stretch of the round is done.
class StretchList {
public:
    static constexpr std::size_t kMaxStretches = 0xffff;

    // Starts a round (at most kMaxStretches stretches) on fd; the previous
    // round must be done.
    void Start(int fd, const std::vector<Part>& parts, const std::vector<Stretch>& stretches)
    {
        m_fd = fd;
        m_parts = parts.data();
        m_stretches = stretches.data();
        m_count = stretches.size();
        m_done.store(0, std::memory_order_relaxed);
        m_failed.store(false, std::memory_order_relaxed);
        const std::uint64_t round = (Round() + 1) & 0xffffffffu;
        m_claim.store(round << 32 | std::uint64_t(m_count) << 16, std::memory_order_seq_cst);
    }
    // Reads unclaimed stretches of the round until none is left.
    void Work(std::uint64_t round)
    {
        for (;;) {
            std::uint64_t word = m_claim.load(std::memory_order_acquire);
            do {
                if ((word >> 32) != round || (word & 0xffff) >= ((word >> 16) & 0xffff))
                    return;
            } while (!m_claim.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel));
            if (!ReadStretch(m_fd, m_parts, m_stretches[word & 0xffff]))
                m_failed.store(true, std::memory_order_relaxed);
            m_done.fetch_add(1, std::memory_order_release);
        }
    }
    bool AllDone() const { return m_done.load(std::memory_order_acquire) == m_count; }
    bool Failed() const { return m_failed.load(std::memory_order_relaxed); }
    std::uint64_t Round() const { return m_claim.load(std::memory_order_seq_cst) >> 32; }

private:
    // Written by the reader before the round is published, read by a helper
    // only after it claimed a stretch of that round.
    int m_fd = -1;
    const Part* m_parts = nullptr;
    const Stretch* m_stretches = nullptr;
    std::size_t m_count = 0;
    std::atomic<std::uint64_t> m_claim {0};
    std::atomic<std::size_t> m_done {0};
    std::atomic<bool> m_failed {false};
};

// A thread that works on the rounds of one stretch list. It spins briefly
// after a round (a wake-up from sleep would cost more than a stretch) and
// then sleeps until the next.
class StretchHelper {
public:
    explicit StretchHelper(StretchList& list) : m_list(list), m_thread([this] { Serve(); }) { m_thread.detach(); }

    // After the round was started: a helper going to sleep either sees the
    // new round or is seen asleep here.
    void Wake()
    {
        if (m_sleeping.load(std::memory_order_seq_cst)) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_wake.notify_one();
        }
    }

private:
    void Serve()
    {
        std::uint64_t seen = 0;
        for (;;) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
            while (m_list.Round() == seen && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            if (m_list.Round() == seen) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_sleeping.store(true, std::memory_order_seq_cst);
                m_wake.wait(lock, [&] { return m_list.Round() != seen; });
                m_sleeping.store(false, std::memory_order_relaxed);
            }
            seen = m_list.Round();
            m_list.Work(seen);
        }
    }

    StretchList& m_list;
    std::atomic<bool> m_sleeping {false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
};

// The helpers of the process, made on first use. One reader at a time has
// them; another reads on its own meanwhile.
class StretchHelpers {
public:
    static StretchHelpers& Instance()
    {
        static StretchHelpers* helpers = new StretchHelpers; // threads of their own: never destroyed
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
                m_helpers[i] = std::make_unique<StretchHelper>(m_list);
        return wanted;
    }
    // Reads the stretches with `count` helpers beside the calling thread.
    bool Read(int fd, const std::vector<Part>& parts, const std::vector<Stretch>& stretches, int count)
    {
        m_list.Start(fd, parts, stretches);
        for (int h = 0; h < count; ++h)
            m_helpers[h]->Wake();
        m_list.Work(m_list.Round());
        // Only stretches that a helper is reading now are left.
        while (!m_list.AllDone())
            std::this_thread::yield();
        return !m_list.Failed();
    }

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
    StretchList m_list;
    std::unique_ptr<StretchHelper> m_helpers[kMaxHelpers];
    std::chrono::steady_clock::time_point m_asked;
    int m_spare = 0;
};

// Every array read and swapped stretch by stretch, with helpers where cores
// are spare; false after a failed read.
bool ReadArrays(int fd, const Part* arrays, std::size_t n)
{
    // The reading thread's plan, kept between steps.
    static thread_local std::vector<Part> sorted, parts;
    static thread_local std::vector<Stretch> stretches;
    Plan(arrays, n, sorted, parts, stretches);
    StretchHelpers& helpers = StretchHelpers::Instance();
    std::unique_lock<std::mutex> claim;
    if (stretches.size() > 1 && stretches.size() <= StretchList::kMaxStretches)
        claim = helpers.Claim();
    const int count = claim.owns_lock() ? helpers.Available() : 0;
    if (count > 0)
        return helpers.Read(fd, parts, stretches, count);
    for (const Stretch& s : stretches)
        if (!ReadStretch(fd, parts.data(), s))
            return false;
    return true;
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
