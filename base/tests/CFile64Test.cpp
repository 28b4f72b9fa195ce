/*
 * Exercises a file class with the MFC interface on top of POSIX descriptors, against real files in
 * a temporary environment. One test checks the translation of open flags alone; the others open a
 * file, act on it and look at the position, length, descriptor state or exception that results.
 * Open reports failure through its return value and an optional exception object, whereas seeks,
 * writes and locks throw. Whether an object closes its descriptor depends on how it was made, and
 * the handle test asks the system directly to find out.
 */
#include "VeltBS/CFile64.h"
#include "testing/TestEnvironment.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

using namespace velt::base;

using testing_support::TempEnvironment;

namespace {

// Translates flag words into access, share and disposition without touching a file. A share field
// that is absent or holds one of the unnamed values 0x50 to 0x70 gives share 0, and modeNoTruncate
// changes the disposition only together with modeCreate.
TEST(CFile64, EveryOpenFlagCombinationMaps)
{
    using F = CFile;
    struct Case {
        UINT flags;
        DWORD access, share, disposition;
    } cases[] = {
        {F::modeRead, CFile64::genericRead, 0, CFile64::openExisting},
        {F::modeWrite | F::shareExclusive, CFile64::genericWrite, 0, CFile64::openExisting},
        {F::modeReadWrite | F::shareDenyWrite, CFile64::genericRead | CFile64::genericWrite, CFile64::fileShareRead,
         CFile64::openExisting},
        {F::modeRead | F::shareDenyRead, CFile64::genericRead, CFile64::fileShareWrite, CFile64::openExisting},
        {F::modeRead | F::shareDenyNone, CFile64::genericRead, CFile64::fileShareRead | CFile64::fileShareWrite,
         CFile64::openExisting},
        {F::modeRead | 0x50, CFile64::genericRead, 0, CFile64::openExisting},
        {F::modeRead | 0x60, CFile64::genericRead, 0, CFile64::openExisting},
        {F::modeRead | 0x70, CFile64::genericRead, 0, CFile64::openExisting},
        {F::modeWrite | F::modeCreate, CFile64::genericWrite, 0, CFile64::createAlways},
        {F::modeWrite | F::modeCreate | F::modeNoTruncate, CFile64::genericWrite, 0, CFile64::openAlways},
        {F::modeWrite | F::modeNoTruncate, CFile64::genericWrite, 0, CFile64::openExisting},
        {F::modeRead | F::modeNoInherit | F::typeText | F::typeBinary, CFile64::genericRead, 0, CFile64::openExisting},
    };
    for (const auto& c : cases) {
        // Share starts at 99 because 0 is a valid result; a call that forgot to set it would
        // otherwise pass.
        DWORD access = 0, share = 99, disposition = 0;
        ASSERT_TRUE(CFile64::MapOpenFlags(c.flags, access, share, disposition)) << std::hex << c.flags;
        EXPECT_EQ(access, c.access) << std::hex << c.flags;
        EXPECT_EQ(share, c.share) << std::hex << c.flags;
        EXPECT_EQ(disposition, c.disposition) << std::hex << c.flags;
    }
    DWORD a, s, d;
    // Access bits of 3 name no mode, so the mapping fails.
    EXPECT_FALSE(CFile64::MapOpenFlags(3, a, s, d));
    CFile64 f;
    // The 77 is a marker. Bad flags make Open return FALSE without filling in the exception, so a
    // caller cannot rely on its contents in that case.
    CFileException e(CFileException::none, 77);
    EXPECT_FALSE(f.Open("/tmp", 3, &e));
    EXPECT_EQ(e.m_lOsError, 77); // untouched
}

TEST(CFile64, OpenReportsMissingFilesAndCreateModes)
{
    TempEnvironment env;
    CFile64 f;
    CFileException e;
    std::string missing = env.Path("missing.bin");
    EXPECT_FALSE(f.Open(missing.c_str(), CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(e.m_strFileName, missing.c_str());
    EXPECT_TRUE(f.IsClosed());

    std::string path = env.WriteFile("a.bin", "0123456789");
    // Create with no-truncate opens an existing file and keeps its 10 bytes; the same call without
    // no-truncate, further down, empties it.
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
    EXPECT_EQ(f.GetLength(), 10u);
    EXPECT_EQ(f.GetFileName(), path.c_str());
    f.Close();
    // The name belongs to the open file: Close clears it, and the same object can then be opened
    // again.
    EXPECT_TRUE(f.GetFileName().IsEmpty());
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
    EXPECT_EQ(f.GetLength(), 0u);
    f.Close();
    // Stored paths with backslashes open here.
    std::string stored = env.Root() + "\\a.bin";
    EXPECT_TRUE(f.Open(stored.c_str(), CFile::modeRead));
}

// The third argument gives the direction: 0 moves back, the default moves forward. The results
// build on each other: 100 - 5 = 95, then 10, 10 - 5 = 5, 5 + 7 = 12.
TEST(CFile64, SeekFromEveryOriginAndBothDirections)
{
    TempEnvironment env;
    std::string path = env.WriteFile("h.bin", std::string(100, 'x'));
    CFile64 f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead));
    EXPECT_EQ(f.Seek(5, CFile64::end, 0), 95u);
    EXPECT_EQ(f.Seek(10, CFile64::begin), 10u);
    EXPECT_EQ(f.Seek(5, CFile64::current, 0), 5u);
    EXPECT_EQ(f.Seek(7, CFile64::current), 12u);
    EXPECT_EQ(f.SeekToEnd(), 100u);
    try {
        // The position is 100 here, so the target would be -100. In unsigned arithmetic that would
        // wrap to a huge offset instead of being noticed.
        f.Seek(200, CFile64::current, 0);
        FAIL() << "seeking before the start must throw";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::badSeek);
    }
    char buf[10];
    f.SeekToBegin();
    EXPECT_EQ(f.Read(buf, 10), 10u);
    f.Seek(95, CFile64::begin);
    // A read that meets the end returns the bytes it got, 5 of 10, and the next returns 0; neither
    // throws.
    EXPECT_EQ(f.Read(buf, 10), 5u);
    EXPECT_EQ(f.Read(buf, 10), 0u);
}

TEST(CFile64, PositionsPastFourGigabytesWork)
{
    TempEnvironment env;
    std::string path = env.Path("sparse.bin");
    // Over 2^32, so an offset cut to 32 bits anywhere on the way would land at 1 GiB + 123.
    // Seeking past the end and writing leaves a hole, so on file systems with sparse files little
    // disk space is used.
    const ULONGLONG far = (5ULL << 30) + 123; // 5 GiB and a bit, sparse
    {
        CFile64 f;
        ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
        EXPECT_EQ(f.Seek(far, CFile64::begin), far);
        f.Write("end", 3);
        EXPECT_EQ(f.GetPosition(), far + 3);
        EXPECT_EQ(f.GetLength(), far + 3);
        EXPECT_EQ(f.Seek(3, CFile64::end, 0), far);
        char buf[3];
        EXPECT_EQ(f.Read(buf, 3), 3u);
        EXPECT_EQ(std::string(buf, 3), "end");
        // The read left the position at far + 3, past the new end. SetLength leaves it at the new
        // end, far + 1.
        f.SetLength(far + 1);
        EXPECT_EQ(f.GetLength(), far + 1);
        EXPECT_EQ(f.GetPosition(), far + 1);
    }
    DWORD high, low;
    CFile64::SplitUnsignedInt64(far, high, low);
    // 5 GiB is one whole 4 GiB unit in the high word, with 1 GiB + 123 left for the low word.
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(low, (1u << 30) + 123);
    EXPECT_EQ(CFile64::MakeUnsignedInt64(high, low), far);
}

TEST(CFile64, ForeignHandlesStayOpenOwnedOnesClose)
{
    TempEnvironment env;
    std::string path = env.WriteFile("h.bin", "abc");
    int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    {
        // FALSE means the object only borrows the descriptor, so it must still be open after the
        // block. Duplicate returns a new object with its own descriptor, and the caller has to
        // delete it.
        CFile64 f(fd, FALSE);
        EXPECT_EQ(static_cast<HANDLE>(f), fd);
        EXPECT_EQ(f.GetFileType(), CFile64::fileTypeDisk);
        std::unique_ptr<CFile64> dup(f.Duplicate());
        EXPECT_NE(static_cast<HANDLE>(*dup), fd);
        char c;
        EXPECT_EQ(dup->Read(&c, 1), 1u);
    }
    EXPECT_NE(::fcntl(fd, F_GETFD), -1); // still open
    int owned;
    {
        CFile64 f(::dup(fd), TRUE);
        // Keeps only the descriptor number. It must be tested before anything else is opened,
        // since the system hands out the lowest free number again and the test would then see a
        // different file.
        owned = f;
    }
    EXPECT_EQ(::fcntl(owned, F_GETFD), -1);

    // Handed around as a CObject: it names its class and closes on delete.
    auto* file = new CFile64(::dup(fd), TRUE);
    owned = *file;
    CObject* object = file;
    EXPECT_STREQ(object->GetRuntimeClass()->m_lpszClassName, "CFile64");
    EXPECT_TRUE(object->IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(CObject().IsKindOf(RUNTIME_CLASS(CFile64)));
    // Deleting through the base pointer reaches the closing code only if the CObject destructor is
    // virtual.
    delete object;
    EXPECT_EQ(::fcntl(owned, F_GETFD), -1);
    ::close(fd);
}

// Both openings live in one process, so the locks must belong to the opening. Traditional fcntl
// locks belong to the process and would let the second lock through.
TEST(CFile64, RangeLocksExcludeOtherOpenings)
{
    TempEnvironment env;
    std::string path = env.WriteFile("lock.bin", std::string(100, 'x'));
    CFile64 a, b;
    ASSERT_TRUE(a.Open(path.c_str(), CFile::modeReadWrite));
    ASSERT_TRUE(b.Open(path.c_str(), CFile::modeReadWrite));
    a.LockRange(10, 20);
    try {
        // Asks for bytes 25 to 34 while a holds 10 to 29; the overlap is 25 to 29. The later lock
        // starts at 30, the first byte past the held range.
        b.LockRange(25, 10);
        FAIL() << "an overlapping lock must be refused";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::lockViolation);
    }
    b.LockRange(30, 10); // next to it is free
    a.UnlockRange(10, 20);
    b.LockRange(0, 30);
}

TEST(CFile64, WriteFailuresThrowWithTheFileName)
{
    CFile64 full;
    // This device accepts the open and fails each write with "no space left". Where it cannot be
    // opened, the skip leaves the whole test, including the read-only part below.
    if (!full.Open("/dev/full", CFile::modeWrite))
        GTEST_SKIP() << "/dev/full is not available";
    try {
        full.Write("abc", 3);
        FAIL() << "writing to a full device must throw";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::diskFull);
        EXPECT_EQ(e.m_strFileName, "/dev/full");
    }

    TempEnvironment env;
    std::string path = env.WriteFile("ro.bin", "abc");
    CFile64 ro;
    ASSERT_TRUE(ro.Open(path.c_str(), CFile::modeRead));
    EXPECT_THROW(ro.Write("x", 1), CFileException);
    ro.Abort();
    EXPECT_TRUE(ro.IsClosed());
    // A second Abort on a closed file must do nothing, so cleanup code may call it without asking
    // first.
    ro.Abort();
    ro.Flush(); // nothing when closed
}

} // namespace
