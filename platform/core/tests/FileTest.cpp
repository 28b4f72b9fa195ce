#include "platform/File.h"
#include "testing/TestEnvironment.h"

#include <filesystem>
#include <gtest/gtest.h>

using testing_support::TempEnvironment;

TEST(File, OpenMissingFileReportsNotFoundWithName)
{
    TempEnvironment env;
    CFile f;
    CFileException e;
    std::string path = env.Path("missing.bin");
    EXPECT_FALSE(f.Open(path.c_str(), CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(e.m_strFileName, path.c_str());
}

TEST(File, CreateTruncatesUnlessNoTruncate)
{
    TempEnvironment env;
    std::string path = env.WriteFile("a.bin", "0123456789");
    {
        CFile f;
        ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite));
        EXPECT_EQ(f.GetLength(), 10u);
    }
    {
        CFile f;
        ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        EXPECT_EQ(f.GetLength(), 0u);
    }
}

TEST(File, SeekReadWriteAndPositionsBeyond4GiB)
{
    TempEnvironment env;
    std::string path = env.Path("big.bin");
    CFile f;
    ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite));
    const ULONGLONG far = (5ULL << 30) + 3;
    EXPECT_EQ(f.Seek(static_cast<LONGLONG>(far), CFile::begin), far);
    f.Write("xyz", 3); // sparse file
    EXPECT_EQ(f.GetLength(), far + 3);
    EXPECT_EQ(f.GetPosition(), far + 3);
    f.Seek(-3, CFile::end);
    char buf[4] = {};
    EXPECT_EQ(f.Read(buf, 10), 3u);
    EXPECT_STREQ(buf, "xyz");
}

TEST(File, TextFileReadsLfAndCrLfAlike)
{
    TempEnvironment env;
    for (const char* text : {"one\ntwo\n\nlast", "one\r\ntwo\r\n\r\nlast"}) {
        std::string path = env.WriteFile("t.txt", text);
        CStdioFile f;
        ASSERT_TRUE(f.Open(path.c_str(), CFile::modeRead));
        std::vector<std::string> lines;
        CString line;
        while (f.ReadString(line))
            lines.push_back(line.str());
        EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "", "last"}));
    }
}

TEST(File, AtomicWriteReplacesWholeFileAndLeavesNoTemporary)
{
    TempEnvironment env;
    std::string path = env.WriteFile("doc/x.dat", "old");
    ASSERT_TRUE(platform::WriteFileAtomically(path, "new contents"));
    EXPECT_EQ(TempEnvironment::ReadFile(path), "new contents");
    size_t count = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(env.Path("doc")))
        ++count;
    EXPECT_EQ(count, 1u);

    {
        platform::SafeFileWriter w(path);
        ASSERT_TRUE(w.Open());
        w.File().Write("partial", 7);
        // destroyed without Commit
    }
    EXPECT_EQ(TempEnvironment::ReadFile(path), "new contents");
}

TEST(File, StoredWindowsPathsOpenHere)
{
    EXPECT_EQ(platform::ToNativePath("Data\\Mol\\w.mol"), "Data/Mol/w.mol");
}
