#include "analysis/SimHeader.h"

#include "VeltBS/ByteCodec.h"
#include "platform/File.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace velt::analysis {

namespace {

// Enough for every header record up to the time record.
constexpr std::size_t kHeadBytes = 1024;

// Walks the framed records of the header's first bytes; every length word
// is checked before and after its record.
class HeadWalk {
public:
    explicit HeadWalk(std::string_view bytes) : m_bytes(bytes) { }

    bool Int(std::int32_t& v)
    {
        if (m_bytes.size() - m_pos < 4)
            return false;
        v = base::LoadBigInt(m_bytes.data() + m_pos);
        m_pos += 4;
        return true;
    }
    // The next record's data when its length is one of the two allowed.
    const char* Record(std::int32_t a, std::int32_t b, std::int32_t& length)
    {
        std::int32_t tail = 0;
        if (!Int(length) || (length != a && length != b) || m_bytes.size() - m_pos < std::size_t(length) + 4)
            return nullptr;
        const char* data = m_bytes.data() + m_pos;
        m_pos += std::size_t(length);
        if (!Int(tail) || tail != length)
            return nullptr;
        return data;
    }
    const char* Record(std::int32_t length)
    {
        std::int32_t got = 0;
        return Record(length, length, got);
    }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

} // namespace

std::int64_t FirstStoredStep(std::int64_t first, std::int64_t interval)
{
    const std::int64_t lo = std::max<std::int64_t>(first, 1);
    return first + (lo - first + interval - 1) / interval * interval;
}

int StoredFrameCount(std::int64_t total, std::int64_t first, std::int64_t last, std::int64_t interval)
{
    if (interval < 1)
        return 0;
    const std::int64_t lo = std::max<std::int64_t>(first, 1);
    const std::int64_t hi = std::min(last, total);
    if (lo > hi)
        return 0;
    const std::int64_t start = FirstStoredStep(first, interval);
    if (start > hi)
        return 0;
    return static_cast<int>(std::min<std::int64_t>((hi - start) / interval + 1, INT32_MAX));
}

int SimHeaderInfo::Parse(std::string_view bytes)
{
    Clear();
    HeadWalk in(bytes);
    std::int32_t titleLength = 20;
    SimHeaderInfo h;
    if (bytes.size() >= 4 && base::LoadBigInt(bytes.data()) == 4) {
        const char* magic = in.Record(4);
        if (!magic)
            return SIM_INCORRECT;
        h.magic = base::LoadBig32(magic);
        if (h.magic == kSimMagicChanging || h.magic == kSimMagicChangingOld)
            return SIM_CHANGING_COUNT;
        // Any other layout would be read at the wrong offsets.
        if (h.magic != kSimMagicFixed)
            return SIM_INCORRECT;
        titleLength = 256;
    }
    std::int32_t length = 0;
    if (!in.Record(titleLength) || !in.Record(46) || !in.Record(80))
        return SIM_INCORRECT;
    // The step range: N, F, L, I, or a leading word and then N, F, L, I.
    const char* range = in.Record(16, 20, length);
    if (!range)
        return SIM_INCORRECT;
    if (length == 20)
        range += 4;
    h.totalSteps = base::LoadBigInt(range);
    h.firstStep = base::LoadBigInt(range + 4);
    h.lastStep = base::LoadBigInt(range + 8);
    h.interval = base::LoadBigInt(range + 12);
    // The frame count divides by the interval.
    if (h.interval < 1)
        return SIM_INCORRECT;
    const char* time = in.Record(24);
    if (!time)
        return SIM_INCORRECT;
    h.timeStep = base::LoadBigFloat(time);
    h.referenceLength = base::LoadBigFloat(time + 20);
    h.frameCount = StoredFrameCount(h.totalSteps, h.firstStep, h.lastStep, h.interval);
    // A step range that stores no frame leaves every analysis nothing to
    // read: the analysis program refuses it, and so does this test.
    if (h.frameCount < 1)
        return SIM_INCORRECT;
    *this = h;
    return SIM_USABLE;
}

int SimHeaderInfo::Read(const std::string& path)
{
    Clear();
    const int fd = platform::OpenRegularFile(path, O_RDONLY);
    if (fd < 0)
        return SIM_INCORRECT;
    std::string bytes(kHeadBytes, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return Parse(bytes);
}

int CheckSimFormat(const char* path)
{
    SimHeaderInfo h;
    return path ? h.Read(path) : SIM_INCORRECT;
}

} // namespace velt::analysis
