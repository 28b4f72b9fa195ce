#pragma once
// Reader of a trajectory's header records, the counterpart of
// TrajectoryWriter::EncodeHeader: one walk from the magic (or the oldest
// layout's 20-character title) to the starting cell, with the checks that
// keep every count inside its record. The callers bring the records and
// may refuse a layout as soon as the values that decide it are read.
#include "VeltBS/ByteCodec.h"
#include "VeltDB/TrajectoryWriter.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::db {

// The framed records of a trajectory, each checked against both of its
// length words; `what` names the record in a fault.
class TrajectoryRecords {
public:
    virtual ~TrajectoryRecords() = default;
    // The leading length word of the next record, without taking it.
    virtual std::int32_t PeekLength(const char* what) = 0;
    // The next record, which must hold `expected` bytes.
    virtual base::ByteReader Record(std::int64_t expected, const char* what) = 0;
};

// The framed records of a trajectory file, read one by one at their
// positions: each record is checked against both of its length words and
// the file's length before anything is sized by it.
class TrajectoryFileRecords : public TrajectoryRecords {
public:
    // Opens the file; throws base::ByteReadError when it cannot be opened.
    explicit TrajectoryFileRecords(std::string path);
    // Reads an open file (named name in the messages), which stays open:
    // a caller that opened it once reads its header through this.
    TrajectoryFileRecords(int fd, std::string name);
    ~TrajectoryFileRecords() override;
    TrajectoryFileRecords(const TrajectoryFileRecords&) = delete;
    TrajectoryFileRecords& operator=(const TrajectoryFileRecords&) = delete;

    std::int32_t PeekLength(const char* what) override;
    base::ByteReader Record(std::int64_t expected, const char* what) override;
    // The records taken so far are done with: their memory serves the next
    // ones (a reader of frames calls this once per frame).
    void ReuseRecords() { m_used = 0; }

    std::int64_t Position() const { return m_position; }
    std::int64_t Length() const { return m_length; }
    const std::string& Path() const { return m_path; }

private:
    void Read(unsigned char* p, std::size_t n, std::int64_t at, const char* what) const;

    int m_fd = -1;
    bool m_ownsFd = true;
    std::int64_t m_length = 0;
    std::string m_path;
    std::int64_t m_position = 0;
    // Each record's bytes stay while the walk reads them in place.
    std::deque<std::vector<unsigned char>> m_records;
    std::size_t m_used = 0;
};

// A header that is not a trajectory's, or whose counts contradict each other.
class TrajectoryHeaderError : public std::runtime_error {
public:
    enum Kind { kNotATrajectory, kImpossibleCounts };
    TrajectoryHeaderError(Kind kind, const std::string& message) : std::runtime_error(message), m_kind(kind) { }
    Kind GetKind() const { return m_kind; }

private:
    Kind m_kind;
};

// A caller's own refusals, called with what has been read so far: after
// the magic record, and after the counts record (stepLayout holds its
// step values) before the counts are checked and used.
struct TrajectoryHeaderRules {
    std::function<void(const TrajectoryHeader&)> afterMagic;
    std::function<void(const TrajectoryHeader&)> afterCounts;
    // After a magic record the title record may hold 0 to 256 bytes,
    // whatever the layout (else exactly the layout's 20 or 256).
    bool titleOfAnyLength = false;
};

// Whether the magic is of the layouts with a 256-byte title and six counts.
bool IsCurrentTrajectoryLayout(std::int32_t magic);

// Reads the header records into h. The oldest layout has magic 0; older
// layouts get the step layout their steps have. Names and titles end at
// their first zero byte, atom names keep their four bytes. Throws
// TrajectoryHeaderError, what the records throw, or the rules' exceptions.
void ReadTrajectoryHeader(TrajectoryRecords& in, TrajectoryHeader& h, const TrajectoryHeaderRules& rules = {});

// The same from a file; answers the header's length in bytes. Throws
// TrajectoryHeaderError, base::ByteReadError and std::bad_alloc.
std::int64_t ReadTrajectoryHeader(const std::string& path, TrajectoryHeader& h);
// The same from a file the caller opened (named name in the messages).
std::int64_t ReadTrajectoryHeader(int fd, const std::string& name, TrajectoryHeader& h);

} // namespace velt::db

#pragma GCC visibility pop
