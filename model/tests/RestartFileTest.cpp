#include "VeltDB/RestartFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace velt::base;
using namespace velt::db;

using velt::base::ByteReadError;
using velt::db::RestartData;
using velt::db::RestartFile;

namespace {

RestartData TwoAtoms()
{
    RestartData d;
    d.atoms = 2;
    d.stepsDone = 400;
    d.x = {1, 2, 3, 4, 5, 6};
    d.v = {-0.1, -0.2, -0.3, 0.4, 0.5, 0.6};
    d.h = {10, 0, 0, 1, 11, 0, 0, 2, 12};
    d.engineState = {7, 0, 255, 3};
    return d;
}

std::string ErrorOf(const std::vector<unsigned char>& bytes)
{
    try {
        RestartFile::Read(bytes, "x.rst");
    } catch (const ByteReadError& e) {
        return e.what();
    }
    return {};
}

} // namespace

TEST(RestartFile, WhatIsWrittenReadsBackWhole)
{
    const auto bytes = RestartFile::Write(TwoAtoms(), "melt");
    // magic, name, counts, two atoms, cell, state
    EXPECT_EQ(bytes.size(), (4 + 8) + (256 + 8) + (8 + 8) + 2 * (48 + 8) + (72 + 8) + (4 + 8));
    const RestartData d = RestartFile::Read(bytes, "x.rst");
    EXPECT_EQ(d.atoms, 2);
    EXPECT_EQ(d.stepsDone, 400);
    EXPECT_EQ(d.x, TwoAtoms().x);
    EXPECT_EQ(d.v, TwoAtoms().v);
    EXPECT_EQ(d.h, TwoAtoms().h);
    EXPECT_EQ(d.engineState, TwoAtoms().engineState);
    EXPECT_EQ(RestartFile::Write(d, "melt"), bytes);
}

TEST(RestartFile, MalformedFilesAreRefusedWithWhereAndWhat)
{
    const auto good = RestartFile::Write(TwoAtoms(), "melt");
    const auto offsets = velt::base::RecordOffsets(good, 7);
    ASSERT_EQ(offsets.size(), 7u);
    struct Case {
        const char* name;
        std::size_t at; // where a word is changed (SIZE_MAX: cut the file there)
        std::int32_t value;
        std::size_t cutTo;
        const char* expected;
    };
    const std::size_t keep = good.size();
    const Case cases[] = {
        {"foreign magic", offsets[0] + 4, 12345, keep, "x.rst: record 1 at byte 0: not a restart file (magic 12345)"},
        {"atom count past the file", offsets[2] + 4, 4, keep, "record 3 at byte 276: atom count of 4 needs more bytes"},
        {"negative atom count", offsets[2] + 4, -1, keep, "atom count is negative (-1)"},
        {"atom record of another length", offsets[3], 40, keep, "record 4 at byte 292: the closing length word"},
        {"state cut short", 0, 0, keep - 2, "record 7"},
        {"cell missing", 0, 0, offsets[5], "record 6 at byte 404: the file ends before the record"},
    };
    for (const auto& c : cases) {
        auto b = good;
        if (c.cutTo != keep)
            b.resize(c.cutTo);
        else
            velt::base::PokeInt(b, c.at, c.value);
        const std::string what = ErrorOf(b);
        EXPECT_NE(what.find(c.expected), std::string::npos) << c.name << ": " << what;
    }
}

TEST(RestartFile, StepsDoneTellsAMissingFileFromOneThatCannotBeUsed)
{
    char pattern[] = "/tmp/rst-test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    auto write = [&](const std::string& name, const std::vector<unsigned char>& bytes) {
        std::ofstream(dir + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                                 static_cast<std::streamsize>(bytes.size()));
        return dir + "/" + name;
    };
    const auto good = RestartFile::Write(TwoAtoms(), "melt");
    std::vector<unsigned char> random(300);
    for (std::size_t i = 0; i < random.size(); ++i)
        random[i] = static_cast<unsigned char>(i * 37 + 11);
    const std::string loop = dir + "/loop.rst";
    ASSERT_EQ(::symlink("loop.rst", loop.c_str()), 0);
    std::filesystem::create_directory(dir + "/folder.rst");
    struct Case {
        const char* what;
        std::string path;
        std::int32_t step;
        const char* why; // empty: the file is missing or fine
    };
    const Case cases[] = {
        {"whole", write("good.rst", good), 400, ""},
        {"missing", dir + "/none.rst", -1, ""},
        {"empty", write("empty.rst", {}), -1, "it is empty"},
        {"random bytes", write("random.rst", random), -1, "random.rst: record 1"},
        {"cut in its head", write("cut.rst", {good.begin(), good.begin() + 100}), -1, "cut.rst: record 2"},
        {"a folder", dir + "/folder.rst", -1, "it is a folder, not a file"},
        {"a link loop", loop, -1, "its links form a loop"},
    };
    for (const auto& c : cases) {
        std::string why = "unset";
        EXPECT_EQ(RestartFile::ReadStepsDone(c.path, why), c.step) << c.what;
        if (*c.why == '\0')
            EXPECT_EQ(why, "") << c.what;
        else
            EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
        EXPECT_EQ(RestartFile::ReadStepsDone(c.path), c.step) << c.what;
    }
    std::filesystem::remove_all(dir);
}
