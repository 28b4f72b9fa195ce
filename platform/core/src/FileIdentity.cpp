#include "platform/FileIdentity.h"
#include "platform/File.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <sys/vfs.h>

namespace platform {

namespace {

std::string Resolved(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::weakly_canonical(ToNativePath(path), ec);
    return ec ? std::string() : full.string();
}

std::uint64_t Mix(std::uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 33);
}

} // namespace

std::uint64_t HashBytes(std::string_view bytes)
{
    // Four lanes of eight bytes each: the multiplications of one lane do not
    // wait on another's, so a 200 MB input is hashed in a fraction of its read.
    constexpr std::uint64_t k1 = 0x9e3779b97f4a7c15ULL, k2 = 0xbf58476d1ce4e5b9ULL;
    std::uint64_t lane[4] = {k1, k2, k1 ^ k2, k1 + k2};
    const char* p = bytes.data();
    size_t n = bytes.size();
    for (; n >= 32; p += 32, n -= 32)
        for (int i = 0; i < 4; ++i) {
            std::uint64_t w;
            std::memcpy(&w, p + 8 * i, 8);
            lane[i] = ((lane[i] ^ w) * k1);
            lane[i] = (lane[i] << 29 | lane[i] >> 35) * k2;
        }
    std::uint64_t h = bytes.size();
    for (std::uint64_t l : lane)
        h = Mix(h ^ l);
    for (; n > 0; ++p, --n)
        h = (h ^ static_cast<unsigned char>(*p)) * 0x100000001b3ULL;
    return Mix(h);
}

namespace {

std::atomic<FileIdentity::Seam> takingSeam {nullptr};

// How long a file must have stood still before its attributes are believed
// to tell the next change: a file system keeps times to its own step (two
// seconds on some), and the kernel stamps them from a clock that lags by a
// tick. A change within that step of the last could keep every attribute.
constexpr std::int64_t kSettledNs = 3'000'000'000;

// File systems whose attributes are another machine's, cached here: a
// change there can be hidden behind the same size and times for a while.
bool IsNetworked(int fd)
{
    struct statfs fs;
    if (::fstatfs(fd, &fs) != 0)
        return true;
    switch (static_cast<std::uint32_t>(fs.f_type)) {
    case 0x6969: // NFS
    case 0x517B: // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x65735546: // FUSE (sshfs and others)
    case 0x01021997: // 9P
    case 0x5346414F: // AFS
    case 0x6B414653: // kAFS
    case 0x00C36400: // Ceph
    case 0x73757245: // Coda
    case 0x01161970: // GFS2
    case 0x7461636F: // OCFS2
    case 0x0BD00BD0: // Lustre
        return true;
    default: return false;
    }
}

std::int64_t Ns(const timespec& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

FileIdentity::Seam FileIdentity::SetTakingSeam(Seam seam)
{
    return takingSeam.exchange(seam);
}

FileIdentity FileIdentity::OfOpenFile(int fd, const std::string& path, std::string_view bytes)
{
    if (const Seam seam = takingSeam.load())
        seam(path);
    FileIdentity id;
    struct stat st;
    const std::string resolved = Resolved(path);
    if (resolved.empty() || fd < 0 || ::fstat(fd, &st) != 0)
        return id;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    id.m_path = resolved;
    id.m_device = static_cast<std::uint64_t>(st.st_dev);
    id.m_inode = static_cast<std::uint64_t>(st.st_ino);
    id.m_size = static_cast<std::uint64_t>(st.st_size);
    id.m_modifiedNs = Ns(st.st_mtim);
    id.m_changedNs = Ns(st.st_ctim);
    id.m_trusted = std::max(id.m_modifiedNs, id.m_changedNs) < Ns(now) - kSettledNs && !IsNetworked(fd);
    id.m_hash = HashBytes(bytes);
    return id;
}

FileIdentity FileIdentity::OfFile(const std::string& path)
{
    std::string bytes;
    FileIdentity id;
    if (!ReadWholeFile(ToNativePath(path), bytes, kAnyFileLimit, nullptr, &id))
        return FileIdentity();
    return id;
}

bool FileIdentity::IsOf(const std::string& path) const
{
    return IsKnown() && Resolved(path) == m_path;
}

bool FileIdentity::ContentChanged() const
{
    if (!IsKnown())
        return false;
    struct stat st;
    if (::stat(m_path.c_str(), &st) != 0)
        return false;
    if (m_trusted && static_cast<std::uint64_t>(st.st_dev) == m_device &&
        static_cast<std::uint64_t>(st.st_ino) == m_inode && static_cast<std::uint64_t>(st.st_size) == m_size &&
        Ns(st.st_mtim) == m_modifiedNs && Ns(st.st_ctim) == m_changedNs)
        return false;
    if (static_cast<std::uint64_t>(st.st_size) != m_size)
        return true;
    // The content itself, with the attributes of the same open file.
    const FileIdentity now = OfFile(m_path);
    // A file that cannot be read now is left to the save to report.
    if (!now.IsKnown())
        return false;
    if (now.m_hash != m_hash)
        return true;
    // The same content: from now on its attributes tell a change, if they
    // can.
    m_device = now.m_device, m_inode = now.m_inode, m_size = now.m_size;
    m_modifiedNs = now.m_modifiedNs, m_changedNs = now.m_changedNs;
    m_trusted = now.m_trusted;
    return false;
}

} // namespace platform
