#pragma once
// What a document read from its file, or last wrote there: enough to tell
// at its next save whether another window or program has put other content
// there since, so that a save does not silently undo theirs.
#include <cstdint>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)

namespace platform {

class SafeFileWriter;

class FileIdentity {
public:
    FileIdentity() = default;
    // The file open on fd, whose content bytes were just read from or
    // written through that descriptor. Its attributes are the descriptor's:
    // never those of whatever the path names by now, which another program
    // may have put there since.
    static FileIdentity OfOpenFile(int fd, const std::string& path, std::string_view bytes);
    // The file at path as it is now, read whole through the one read;
    // unknown when it cannot be.
    static FileIdentity OfFile(const std::string& path);

    bool IsKnown() const { return !m_path.empty(); }
    // Whether path names the file this identity is of.
    bool IsOf(const std::string& path) const;
    // Whether the file now holds other content than was read or written: it
    // was replaced or rewritten with other bytes. A file that is gone, or
    // that was touched or written again with the same bytes, has not.
    // Unchanged attributes alone are believed only where they tell every
    // later change: the file had stood still for some seconds when it was
    // read or written, and its file system is local; otherwise the file is
    // read again and its content compared.
    bool ContentChanged() const;
    // HashBytes of the content read or written.
    std::uint64_t ContentHash() const { return m_hash; }

    // Runs between the read or write of a file and the identity taken of
    // it: tests put another program's write there. Null restores none.
    // Returns the earlier seam.
    using Seam = void (*)(const std::string& path);
    static Seam SetTakingSeam(Seam seam);

private:
    friend class SafeFileWriter;

    std::string m_path; // absolute, links resolved
    // The attributes as last confirmed to go with the content: a check that
    // reads the file and finds its content the same takes the file's own.
    mutable std::uint64_t m_device = 0, m_inode = 0, m_size = 0;
    mutable std::int64_t m_modifiedNs = 0, m_changedNs = 0;
    mutable bool m_trusted = false;
    std::uint64_t m_hash = 0;
};

// A fast 64-bit hash of bytes (not for security): equal content, equal hash.
std::uint64_t HashBytes(std::string_view bytes);

} // namespace platform

#pragma GCC visibility pop
