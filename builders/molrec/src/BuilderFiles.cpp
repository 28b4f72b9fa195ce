#include "molrec/BuilderFiles.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <locale>
#include <fcntl.h>
#include <unistd.h>

namespace velt::molrec {

std::string JoinPath(std::string_view folder, std::string_view relative)
{
    if (folder.empty())
        return std::string(relative);
    if (folder.back() == '/' || folder.back() == '\\')
        folder.remove_suffix(1);
    std::string path(folder);
    path += '/';
    path += relative;
    return path;
}

std::string FileStem(std::string_view path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    const std::size_t dot = path.find_last_of('.');
    if (dot != std::string_view::npos)
        path = path.substr(0, dot);
    return std::string(path);
}

bool ReadHostText(const char* field, std::size_t size, std::string& text)
{
    const void* end = std::memchr(field, '\0', size);
    if (!end)
        return false;
    text.assign(field, static_cast<const char*>(end) - field);
    return true;
}

std::string HostText(const char* field, std::size_t size)
{
    const void* end = std::memchr(field, '\0', size);
    return std::string(field, end ? static_cast<const char*>(end) - field : size);
}

bool UsableName(std::string_view name, std::size_t length)
{
    if (name.size() > length || name.find("..") != std::string_view::npos)
        return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f)
            return false;
    return true;
}

bool OpenInput(std::ifstream& in, const std::string& path)
{
    // Only a regular file: a folder reads nothing, a FIFO would hold the
    // open until a writer comes, and a device may never end.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    in.imbue(std::locale::classic());
    in.open(path, std::ios::binary);
    return in.is_open();
}

namespace {

// fsync of a file or folder; a file system that cannot sync counts as done.
bool SyncPath(const std::string& path, bool folder)
{
    const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return folder;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    ::close(fd);
    return synced;
}

} // namespace

AtomicFile::AtomicFile(std::string target)
    : m_target(std::move(target))
{
    static std::atomic<unsigned> serial {0};
    m_temporary = m_target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
}

AtomicFile::~AtomicFile()
{
    if (m_open) {
        m_out.close();
        std::remove(m_temporary.c_str());
    }
}

bool AtomicFile::Open()
{
    m_out.imbue(std::locale::classic());
    m_out.open(m_temporary, std::ios::binary | std::ios::trunc);
    m_open = m_out.is_open();
    return m_open;
}

bool AtomicFile::Commit()
{
    if (!m_open)
        return false;
    m_out.flush();
    const bool written = m_out.good();
    m_out.close();
    m_open = false;
    // On disk before the rename, and the rename on disk with its folder:
    // a power cut leaves the old file or the new one, whole.
    if (written && !m_out.fail() && SyncPath(m_temporary, false) &&
        std::rename(m_temporary.c_str(), m_target.c_str()) == 0) {
        const std::string folder = std::filesystem::path(m_target).parent_path().string();
        SyncPath(folder.empty() ? "." : folder, true);
        return true;
    }
    std::remove(m_temporary.c_str());
    return false;
}

} // namespace velt::molrec
