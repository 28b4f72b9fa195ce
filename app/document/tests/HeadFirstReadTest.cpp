// Every reader of a user's file judges it by its head before it reads the
// rest: a 4 GB file of zeros (sparse, so it costs no disk) under each
// reader's file name is refused at once, in little memory, naming the file
// and the cause.
#include "DocFixtures.h"
#include "testing/SpecialFiles.h"

#include "VeltDB/ExpFile.h"
#include "VeltDB/KesEnv.h"
#include "VeltDB/RestartFile.h"
#include "VeltDocument/CZepDoc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <functional>
#include <string>

using namespace velt::db;
using namespace velt::doc;

using testing_support::ScriptedMessageBoxes;
using testing_support::TempEnvironment;

namespace {

// Resident memory of this process in kB: now, and the peak since the last
// reset.
long HeadReadStatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    return -1;
}

void HeadReadResetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// What a reader said of a file: its exception's words or its boxes' texts.
using HeadRead = std::function<std::string(const std::string& path)>;

std::string HeadReadBoxes(const ScriptedMessageBoxes& boxes)
{
    std::string said;
    for (const auto& b : boxes.Shown())
        said += b.text.str() + "\n";
    return said;
}

} // namespace

TEST(HeadFirstRead, EveryReaderRefusesASparseFourGigabyteFileAtOnceNamingIt)
{
    doc_test::LoadZepStrings();
    TempEnvironment env;
    struct Case {
        const char* name;
        HeadRead read;
        const char* cause; // words of the refusal beside the file's name
    };
    const Case cases[] = {
        {"argon.zep",
         [](const std::string& p) {
             ScriptedMessageBoxes boxes;
             CZepDoc doc;
             EXPECT_FALSE(doc.OnOpenDocument(p.c_str()));
             return HeadReadBoxes(boxes);
         },
         "is not an MD input document"},
        {"argon.bdl",
         [](const std::string& p) {
             ScriptedMessageBoxes boxes;
             CZepDoc doc;
             EXPECT_FALSE(doc.OnOpenDocument(p.c_str()));
             return HeadReadBoxes(boxes);
         },
         "it is not a text file: byte 1 is a zero byte"},
        {"argon.exp",
         [](const std::string& p) {
             try {
                 ExpFile::ReadFile(p);
             } catch (const std::exception& e) {
                 return std::string(e.what());
             }
             return std::string("read");
         },
         "it is not an engine input"},
        {"argon.rst",
         [](const std::string& p) {
             try {
                 RestartFile::ReadFile(p);
             } catch (const std::exception& e) {
                 return std::string(e.what());
             }
             return std::string("read");
         },
         "it is not a restart file"},
        {"argon.sim",
         [](const std::string& p) {
             ScriptedMessageBoxes boxes;
             CZepDoc doc;
             EXPECT_FALSE(doc.ImportSimFrame(p.c_str()));
             return HeadReadBoxes(boxes);
         },
         "not a trajectory (first record length 0)"},
        {"Velt.ini",
         [](const std::string& p) {
             ScriptedMessageBoxes boxes;
             CString recorded;
             CFileStatus status;
             EXPECT_EQ(KesEnv::ReadPrivate(CString(std::filesystem::path(p).parent_path().string() + "/"),
                                           CString(p), recorded, status),
                       0);
             return HeadReadBoxes(boxes);
         },
         "more than a settings file holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = testing_support::MakeSparseFile(env.Path(std::string("sparse/") + c.name));
        ASSERT_EQ(std::filesystem::file_size(path), testing_support::kSparseFileBytes);
        const long before = HeadReadStatusKb("VmRSS:");
        HeadReadResetPeak();
        std::string said;
        // A generous time: read whole, such a file takes minutes.
        EXPECT_TRUE(testing_support::FinishesWithin([&] { said = c.read(path); }, 30.0, {}));
        EXPECT_LT(HeadReadStatusKb("VmHWM:") - before, 200 * 1024) << "kB of memory taken on the way";
        EXPECT_NE(said.find(c.name), std::string::npos) << said;
        EXPECT_NE(said.find(c.cause), std::string::npos) << said;
        std::filesystem::remove(path);
    }
}
