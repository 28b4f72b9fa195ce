#pragma once
// What a document read from its file, or last wrote there: enough to tell
// at its next save whether another window or program has put other content
// there since, so that a save does not silently undo theirs.
#include <cstdint>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)

namespace platform {

class FileIdentity {
public:
    FileIdentity() = default;
    // The file at path as it is now, which holds bytes (just read or written).
    static FileIdentity Of(const std::string& path, std::string_view bytes);
    // The file at path as it is now, read whole; unknown when it cannot be.
    static FileIdentity OfFile(const std::string& path);

    bool IsKnown() const { return !m_path.empty(); }
    // Whether path names the file this identity is of.
    bool IsOf(const std::string& path) const;
    // Whether the file now holds other content than was read or written: it
    // was replaced or rewritten with other bytes. A file that is gone, or
    // that was touched or written again with the same bytes, has not.
    bool ContentChanged() const;
    // HashBytes of the content read or written.
    std::uint64_t ContentHash() const { return m_hash; }

private:
    std::string m_path; // absolute, links resolved
    std::uint64_t m_device = 0, m_inode = 0, m_size = 0;
    std::int64_t m_modifiedNs = 0;
    std::uint64_t m_hash = 0;
};

// A fast 64-bit hash of bytes (not for security): equal content, equal hash.
std::uint64_t HashBytes(std::string_view bytes);

} // namespace platform

#pragma GCC visibility pop
