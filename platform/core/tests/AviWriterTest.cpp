#include "platform/AviWriter.h"
#include "platform/File.h"
#include "testing/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using platform::AviWriter;
using testing_support::TempEnvironment;

namespace {

std::uint32_t U32(const std::string& s, size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s.at(at + static_cast<size_t>(i)));
    return v;
}

// The chunks of a RIFF file: tag and payload, lists entered.
struct Chunk {
    std::string tag;
    size_t at;
    std::uint32_t size;
};

void Walk(const std::string& s, size_t from, size_t to, std::vector<Chunk>& out)
{
    while (from + 8 <= to) {
        Chunk c {s.substr(from, 4), from + 8, U32(s, from + 4)};
        ASSERT_LE(c.at + c.size, to) << c.tag << " runs past its parent";
        if (c.tag == "LIST" || c.tag == "RIFF") {
            c.tag += ":" + s.substr(c.at, 4);
            out.push_back(c);
            Walk(s, c.at + 4, c.at + c.size, out);
        } else {
            out.push_back(c);
        }
        from = c.at + c.size + (c.size % 2);
    }
}

std::vector<unsigned char> Frame(int w, int h, unsigned char value)
{
    return std::vector<unsigned char>(static_cast<size_t>((w * 3 + 3) / 4 * 4 * h), value);
}

} // namespace

TEST(AviWriterTest, UncompressedFilmHasHeadersFramesAndKeyFrameIndex)
{
    TempEnvironment env;
    const std::string path = env.Path("film.avi");
    AviWriter avi;
    ASSERT_TRUE(avi.Begin(path, 5, 3, 3, 30));
    EXPECT_FALSE(std::filesystem::exists(path)) << "the film appears only when it ends";
    for (unsigned char v : {10, 20, 30}) {
        auto f = Frame(5, 3, v);
        ASSERT_TRUE(avi.WriteFrame(f.data(), static_cast<int>(f.size())));
    }
    auto extra = Frame(5, 3, 40);
    EXPECT_FALSE(avi.WriteFrame(extra.data(), static_cast<int>(extra.size()))) << "past the frame limit";
    auto wrongSize = Frame(4, 3, 0);
    ASSERT_TRUE(avi.End());
    EXPECT_FALSE(avi.WriteFrame(wrongSize.data(), static_cast<int>(wrongSize.size())));

    std::string s;
    ASSERT_TRUE(platform::ReadWholeFile(path, s));
    ASSERT_EQ("RIFF", s.substr(0, 4));
    EXPECT_EQ(s.size() - 8, U32(s, 4));
    std::vector<Chunk> chunks;
    Walk(s, 0, s.size(), chunks);
    std::map<std::string, Chunk> first;
    std::vector<Chunk> frames;
    for (const Chunk& c : chunks) {
        first.emplace(c.tag, c);
        if (c.tag == "00db")
            frames.push_back(c);
    }
    ASSERT_TRUE(first.count("RIFF:AVI ") && first.count("LIST:hdrl") && first.count("LIST:movi") &&
                first.count("idx1"));
    const Chunk avih = first.at("avih");
    EXPECT_EQ(1000000u / 30, U32(s, avih.at));
    EXPECT_EQ(0x10u, U32(s, avih.at + 12));
    EXPECT_EQ(3u, U32(s, avih.at + 16));
    EXPECT_EQ(5u, U32(s, avih.at + 32));
    const Chunk strh = first.at("strh");
    EXPECT_EQ("vids", s.substr(strh.at, 4));
    EXPECT_EQ("DIB ", s.substr(strh.at + 4, 4));
    EXPECT_EQ(1u, U32(s, strh.at + 20));
    EXPECT_EQ(30u, U32(s, strh.at + 24));
    EXPECT_EQ(3u, U32(s, strh.at + 32));
    EXPECT_EQ(0xFFFFFFFFu, U32(s, strh.at + 40));
    const Chunk strf = first.at("strf");
    EXPECT_EQ(40u, strf.size);
    EXPECT_EQ(24u, U32(s, strf.at + 12) >> 16);
    EXPECT_EQ(0u, U32(s, strf.at + 16));
    EXPECT_EQ(std::string("Video #1", 8), s.substr(first.at("strn").at, 8));

    ASSERT_EQ(3u, frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(48u, frames[i].size); // 16-byte rows, 3 rows
        EXPECT_EQ(static_cast<char>(10 * (i + 1)), s[frames[i].at]);
    }
    const Chunk idx = first.at("idx1");
    ASSERT_EQ(48u, idx.size);
    const size_t movi = first.at("LIST:movi").at;
    for (size_t i = 0; i < 3; ++i) {
        const size_t e = idx.at + 16 * i;
        EXPECT_EQ("00db", s.substr(e, 4));
        EXPECT_EQ(0x10u, U32(s, e + 4)) << "every frame a key frame";
        EXPECT_EQ(frames[i].at - 8, movi + U32(s, e + 8));
        EXPECT_EQ(48u, U32(s, e + 12));
    }
}

TEST(AviWriterTest, EncodedFramesAreStoredAsMotionJpegChunks)
{
    TempEnvironment env;
    const std::string path = env.Path("film.avi");
    {
        AviWriter avi;
        ASSERT_TRUE(avi.Begin(path, 2, 2, 2, 10, [](const unsigned char*, int w, int h) {
            return std::string("jpeg") + std::to_string(w * h) + "!"; // odd length: padded
        }));
        auto f = Frame(2, 2, 1);
        ASSERT_TRUE(avi.WriteFrame(f.data(), static_cast<int>(f.size())));
        ASSERT_TRUE(avi.WriteFrame(f.data(), static_cast<int>(f.size())));
        // Ended by the destructor.
    }
    std::string s;
    ASSERT_TRUE(platform::ReadWholeFile(path, s));
    std::vector<Chunk> chunks;
    Walk(s, 0, s.size(), chunks);
    int frames = 0;
    for (const Chunk& c : chunks) {
        if (c.tag == "strh") {
            EXPECT_EQ("MJPG", s.substr(c.at + 4, 4));
        }
        if (c.tag == "00dc") {
            ++frames;
            EXPECT_EQ("jpeg4!", s.substr(c.at, c.size));
        }
    }
    EXPECT_EQ(2, frames);
}

TEST(AviWriterTest, FailedStartLeavesNothingOpen)
{
    TempEnvironment env;
    AviWriter avi;
    EXPECT_FALSE(avi.Begin(env.Path("missing/film.avi"), 4, 4, 5, 30));
    EXPECT_FALSE(avi.IsWriting());
    auto f = Frame(4, 4, 0);
    EXPECT_FALSE(avi.WriteFrame(f.data(), static_cast<int>(f.size())));
    EXPECT_FALSE(avi.End());
    EXPECT_FALSE(std::filesystem::exists(env.Path("missing")));
}
