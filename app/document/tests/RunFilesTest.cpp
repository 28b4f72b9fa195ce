// Saving for a run, the output files of a run, the continuation input, and
// the condition check before a save.
#include "DocFixtures.h"
#include "VeltDB/RestartFile.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace velt::db;
using namespace velt::doc;

namespace {

using testing_support::ScriptedMessageBoxes;
using testing_support::TempEnvironment;

const char* const kOutputTails[] = {".rst",   ".err", ".lst", ".kes", ".sim", ".spl", ".sts", ".tpot",
                                    ".trunc", ".wrn", ".frc", ".tmp", ".msg", ".hfx", ".chg"};

struct RunFolder {
    TempEnvironment env;
    RunFolder()
    {
        doc_test::LoadZepStrings();
        std::filesystem::create_directories(Dir());
    }
    std::string Dir() const { return env.Path("runs"); }
    std::string File(const std::string& name) const { return Dir() + "/" + name; }
    void Touch(const std::string& name) const { env.WriteFile("runs/" + name, "x"); }
    bool Exists(const std::string& name) const
    {
        struct stat st;
        return ::stat(File(name).c_str(), &st) == 0;
    }
};

TEST(RunOutput, AnyOfTheFifteenFilesCountsAndAllAreRemoved)
{
    RunFolder f;
    f.Touch("keep.zep");
    EXPECT_FALSE(CZepDoc::HasRunOutput(f.Dir().c_str(), "melt"));
    f.Touch("melt.chg");
    EXPECT_TRUE(CZepDoc::HasRunOutput(f.Dir().c_str(), "melt"));
    for (const char* tail : kOutputTails)
        f.Touch(std::string("melt") + tail);
    f.Touch("melt.zep");
    f.Touch("melt.exp");
    f.Touch("melt2.sim");
    CZepDoc::RemoveRunOutput(f.Dir().c_str(), "melt");
    for (const char* tail : kOutputTails)
        EXPECT_FALSE(f.Exists(std::string("melt") + tail)) << tail;
    EXPECT_TRUE(f.Exists("melt.zep"));
    EXPECT_TRUE(f.Exists("melt.exp"));
    EXPECT_TRUE(f.Exists("melt2.sim"));
    EXPECT_FALSE(CZepDoc::HasRunOutput(f.Dir().c_str(), "melt"));
    CZepDoc::RemoveRunFile(f.Dir().c_str(), "melt", ".sim"); // gone already: nothing happens
}

TEST(SaveAsInput, RefusesLongNamesAndAsksBeforeRemovingOutputs)
{
    RunFolder f;
    f.Touch("melt.sim");
    CZepDoc doc;
    {
        ScriptedMessageBoxes boxes;
        std::string longName(257, 'n');
        EXPECT_EQ(doc.SaveAsInput((f.Dir() + "/" + longName + ".zep").c_str(), longName.c_str()), 3);
        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {227});
    }
    {
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDNO);
        EXPECT_EQ(doc.SaveAsInput(f.File("melt.zep").c_str(), "melt"), 2);
        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {1510});
        EXPECT_NE(boxes.Shown()[0].text.Find("melt"), -1);
        EXPECT_TRUE(f.Exists("melt.sim"));
        EXPECT_FALSE(f.Exists("melt.zep"));
    }
    {
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDYES);
        doc.SetTemperature(310.0);
        EXPECT_EQ(doc.SaveAsInput(f.File("melt.zep").c_str(), "melt"), 1);
        EXPECT_FALSE(f.Exists("melt.sim"));
        EXPECT_TRUE(f.Exists("melt.zep"));
        EXPECT_EQ(doc.GetZeputName(), "melt");
        EXPECT_FALSE(doc.IsModified());
    }
}

// Save and the save on closing write the input where it is and ask nothing
// about its last run's outputs, which stay: only a run replaces them, after
// its own question.
TEST(SaveInPlace, WritesTheInputAndKeepsTheLastRunsOutputs)
{
    RunFolder f;
    CZepDoc doc;
    ASSERT_EQ(doc.SaveAsInput(f.File("melt.zep").c_str(), "melt"), 1);
    for (const char* tail : {".sim", ".rst", ".sts"})
        f.Touch(std::string("melt") + tail);
    const auto savedTemperature = [&] {
        CZepDoc back;
        return back.OnOpenDocument(f.File("melt.zep").c_str()) ? back.m_temperature : -1.0;
    };
    {
        ScriptedMessageBoxes boxes;
        doc.SetTemperature(310.0);
        EXPECT_EQ(doc.SaveInPlace(), 1);
        EXPECT_TRUE(boxes.ShownIds().empty());
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(savedTemperature(), 310.0);
    }
    {
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDYES);
        doc.SetTemperature(320.0);
        EXPECT_TRUE(doc.SaveModified());
        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {1501});
        EXPECT_EQ(savedTemperature(), 320.0);
    }
    for (const char* tail : {".sim", ".rst", ".sts"})
        EXPECT_TRUE(f.Exists(std::string("melt") + tail)) << tail;
    { // A refused condition check writes nothing.
        ScriptedMessageBoxes boxes;
        doc.m_outputValue2 = 2;
        doc.SetCellAngles(90.0, 90.0, 100.0);
        doc.SetTemperature(330.0);
        EXPECT_EQ(doc.SaveInPlace(), 3);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(savedTemperature(), 320.0);
    }
}

TEST(SaveAsInput, AFailedWriteIsReportedAndNothingPasses)
{
    RunFolder f;
    CZepDoc doc;
    doc.SetTemperature(310.0);
    ScriptedMessageBoxes boxes;
    // A folder that does not exist cannot take the file.
    EXPECT_EQ(doc.SaveAsInput(f.File("missing/melt.zep").c_str(), "melt"), 3);
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {CZepDoc::kMsgSaveError});
    EXPECT_TRUE(doc.IsModified());
    EXPECT_TRUE(doc.HasNoPath());
    EXPECT_EQ(doc.GetZeputName(), "Untitled");
}

TEST(SaveAsInput, SavingOverAFileReplacesItWhole)
{
    RunFolder f;
    CZepDoc doc;
    ASSERT_EQ(doc.SaveAsInput(f.File("a.zep").c_str(), "a"), 1);
    doc_test::FillWaterSystem(doc.GetSystem(), 2);
    doc.RebuildMolTypes(TRUE);
    ASSERT_EQ(doc.SaveAsInput(f.File("a.zep").c_str(), "a"), 1);
    CZepDoc back;
    ASSERT_TRUE(back.OnOpenDocument(f.File("a.zep").c_str()));
    EXPECT_EQ(back.m_molTypes.Length(), 1);
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(f.Dir()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST(SaveDocument, BothKindsKeepTheModeRefuseReadOnlyFilesAndNameTheFile)
{
    RunFolder f;
    auto mode = [&](const std::string& name) {
        struct stat st { };
        ::stat(f.File(name).c_str(), &st);
        return st.st_mode & 07777;
    };
    for (const char* name : {"s.bdl", "s.zep"}) {
        CZepDoc doc;
        doc_test::FillWaterSystem(doc.GetSystem(), 1);
        doc.RebuildMolTypes(TRUE);
        std::filesystem::remove(f.File(name));
        const mode_t old = ::umask(022);
        const BOOL fresh = doc.DoSave(f.File(name).c_str(), FALSE);
        ::umask(old);
        ASSERT_TRUE(fresh) << name;
        EXPECT_EQ(mode(name), 0644u) << name << ": a new file gets what the umask allows";

        ::chmod(f.File(name).c_str(), 0640);
        ASSERT_TRUE(doc.DoSave(f.File(name).c_str(), FALSE)) << name;
        EXPECT_EQ(mode(name), 0640u) << name << ": the replaced file's mode stays";

        // A file nobody may write is refused, whoever runs the program.
        ::chmod(f.File(name).c_str(), 0444);
        const std::string before = TempEnvironment::ReadFile(f.File(name));
        ScriptedMessageBoxes boxes;
        EXPECT_FALSE(doc.DoSave(f.File(name).c_str(), FALSE)) << name;
        EXPECT_EQ(TempEnvironment::ReadFile(f.File(name)), before) << name;
        ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {CZepDoc::kMsgSaveError}) << name;
        const CString text = boxes.Shown()[0].text;
        EXPECT_NE(text.Find(f.File(name).c_str()), -1) << text.str();
        EXPECT_NE(text.Find("access denied"), -1) << text.str();
        EXPECT_EQ(text.Find(".part"), -1) << text.str();
    }
}

// Another program writes the input the moment a save has put it in place,
// before the save takes what it wrote as the file's: the next save asks
// before it replaces their content, and keeps it when told no. (A second
// name of the file makes the save say that name keeps the old content:
// the other program writes while that is said.)
TEST(SaveDocument, AWriteJustAfterASaveIsAskedAboutByTheNext)
{
    RunFolder f;
    for (const char* name : {"s.zep", "s.bdl"}) {
        const std::string path = f.File(name);
        CZepDoc doc;
        doc_test::FillWaterSystem(doc.GetSystem(), 1);
        doc.RebuildMolTypes(TRUE);
        ASSERT_TRUE(doc.DoSave(path.c_str(), FALSE)) << name;
        std::filesystem::remove(path + ".link");
        ASSERT_EQ(::link(path.c_str(), (path + ".link").c_str()), 0);
        std::string theirs;
        int asked = 0;
        const auto previous = platform::SetMessageBoxHandler([&](const platform::MessageBoxRequest& box) {
            if ((box.type & 0xf) == MB_YESNO) {
                ++asked;
                return IDNO;
            }
            // Their bytes over the file in place, as many as there were.
            theirs = TempEnvironment::ReadFile(path);
            theirs[theirs.size() / 2] = theirs[theirs.size() / 2] == '1' ? '2' : '1';
            std::FILE* out = std::fopen(path.c_str(), "r+");
            std::fwrite(theirs.data(), 1, theirs.size(), out);
            std::fclose(out);
            return IDOK;
        });
        doc.SetTemperature(310.0);
        EXPECT_TRUE(doc.DoSave(path.c_str(), FALSE)) << name;
        ASSERT_FALSE(theirs.empty()) << name;
        doc.SetTemperature(320.0);
        EXPECT_FALSE(doc.DoSave(path.c_str(), FALSE)) << name;
        platform::SetMessageBoxHandler(previous);
        EXPECT_EQ(asked, 1) << name;
        EXPECT_TRUE(TempEnvironment::ReadFile(path) == theirs) << name << ": their content stays";
    }
}

TEST(SaveModified, AsksAndSavesByTheDocumentsKind)
{
    RunFolder f;
    { // Unmodified: no question.
        ScriptedMessageBoxes boxes;
        CZepDoc doc;
        EXPECT_TRUE(doc.SaveModified());
        EXPECT_TRUE(boxes.ShownIds().empty());
    }
    for (auto [answer, expected] : {std::pair {IDCANCEL, FALSE}, {IDNO, TRUE}}) {
        ScriptedMessageBoxes boxes;
        boxes.Answer(answer);
        CZepDoc doc;
        doc.SetTemperature(300.0);
        EXPECT_EQ(doc.SaveModified(), expected);
        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {1501});
    }
    { // A structure file is saved in place, without the condition check.
        CZepDoc source;
        doc_test::FillWaterSystem(source.GetSystem(), 1);
        source.RebuildMolTypes(TRUE);
        ASSERT_TRUE(source.DoSave(f.File("s.bdl").c_str()));
        CZepDoc doc;
        ASSERT_TRUE(doc.OnOpenDocument(f.File("s.bdl").c_str()));
        doc.m_outputValue2 = 2; // a check that would refuse
        doc.SetCellAngles(90.0, 90.0, 100.0);
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDYES);
        EXPECT_TRUE(doc.SaveModified());
        EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {1501});
        EXPECT_FALSE(doc.IsModified());
    }
    { // A fresh document without a path goes through the save dialog. Its
      // runs, continuations and merges read {folder}/{name}.zep: a tail
      // typed in capitals still saves there, never beside an older input.
        f.Touch("chosen.zep");
        CZepDoc doc;
        doc.SetTemperature(300.0);
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDYES);
        CZepDoc::Ui().chooseSavePath = [&](CString& path) {
            path = f.File("chosen.ZEP").c_str();
            return true;
        };
        EXPECT_TRUE(doc.SaveModified());
        CZepDoc::Ui().chooseSavePath = nullptr;
        EXPECT_EQ(doc.GetZeputName(), "chosen");
        EXPECT_EQ(doc.GetPathName(), f.File("chosen.zep"));
        EXPECT_FALSE(f.Exists("chosen.ZEP"));
        CZepDoc back;
        ASSERT_TRUE(back.OnOpenDocument(f.File("chosen.zep").c_str()));
        EXPECT_EQ(back.m_temperature, 300.0);
    }
}

// Save As never proposes a folder of the program's own (the shipped
// example's), which a user may not be able to write: the user's Data
// folder instead, as for a new input. Elsewhere the input's own folder.
TEST(SaveAsFolder, TheInputsFolderUnlessItIsTheProgramsOwn)
{
    TempEnvironment env;
    namespace fs = std::filesystem;
    const std::string program = env.Path("bin"), data = env.Path("home/VeltX4.0/Data");
    for (const char* d : {"bin/Examples/Deposition", "bin2", "home/VeltX4.0/Data", "work/runs"})
        fs::create_directories(env.Path(d));
    fs::create_directory_symlink(env.Path("bin/Examples"), env.Path("work/examples"));
    struct Case {
        std::string input, proposed;
    };
    const Case cases[] = {
        {"", data},
        {program, data},
        {program + "/Examples/Deposition", data},
        {program + "/Examples/Deposition/../Deposition", data},
        {env.Path("work/examples/Deposition"), data}, // the program's folder by another name
        {env.Path("bin2"), env.Path("bin2")},         // a name that only begins like it
        {env.Path("work/runs"), env.Path("work/runs")},
        {env.Path("work/gone"), data},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CZepDoc::SaveAsFolder(c.input.c_str(), program.c_str(), data.c_str()), c.proposed.c_str())
            << c.input;
}

// A changed input opened from the program's folders is saved where the
// user says, in the Data folder the dialog proposes, never over the
// shipped file; a continuation there stays beside its run.
TEST(SaveModified, AnInputInTheProgramsFoldersAsksWhereAndLeavesTheShippedFile)
{
    RunFolder f;
    const std::string examples = f.env.ProgramDir() + "/Examples";
    std::filesystem::create_directories(examples);
    std::filesystem::create_directories(f.env.Path("data"));
    KesEnv::SetDir(KesEnv::DIR_PROGRAM, f.env.ProgramDir().c_str());
    KesEnv::SetDir(KesEnv::DIR_PRV_DATA, f.env.Path("data").c_str());
    CZepDoc shipped;
    doc_test::FillWaterSystem(shipped.GetSystem(), 1);
    shipped.RebuildMolTypes(TRUE);
    const std::string example = examples + "/water.zep";
    ASSERT_TRUE(shipped.DoSave(example.c_str()));
    std::string before;
    ASSERT_TRUE(platform::ReadWholeFile(example, before));

    CZepDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(example.c_str()));
    EXPECT_FALSE(doc.SavesInPlace());
    EXPECT_EQ(doc.ProposedSaveFolder(), KesEnv::GetDir(KesEnv::DIR_PRV_DATA));
    doc.SetTemperature(310.0);
    const std::string mine = KesEnv::GetDir(KesEnv::DIR_PRV_DATA).str() + "/water.zep";
    int asked = 0;
    CZepDoc::Ui().chooseSavePath = [&](CString& path) {
        ++asked;
        path = mine.c_str();
        return true;
    };
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDYES);
    EXPECT_TRUE(doc.SaveModified());
    CZepDoc::Ui().chooseSavePath = nullptr;
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(doc.GetPathName(), mine.c_str());
    std::string after;
    ASSERT_TRUE(platform::ReadWholeFile(example, after));
    EXPECT_TRUE(after == before) << "the shipped file was written";
    EXPECT_TRUE(doc.SavesInPlace());

    CZepDoc continuation;
    ASSERT_TRUE(continuation.OnOpenDocument(example.c_str()));
    continuation.m_freshStart = 0;
    EXPECT_TRUE(continuation.SavesInPlace());
    EXPECT_EQ(continuation.ProposedSaveFolder(), examples.c_str());
    KesEnv::ResetToDefaults();
}

TEST(PrepareRestart, ProposesTheNextName)
{
    EXPECT_EQ(CZepDoc::ProposeRestartName("quartz", FALSE), "quartz_rst001");
    EXPECT_EQ(CZepDoc::ProposeRestartName("quartz_rst001", TRUE), "quartz_rst002");
    EXPECT_EQ(CZepDoc::ProposeRestartName("quartz_rst009", TRUE), "quartz_rst010");
    EXPECT_EQ(CZepDoc::ProposeRestartName("quartz_rst099", TRUE), "quartz_rst100");
    EXPECT_EQ(CZepDoc::ProposeRestartName("quartz_rst999", TRUE), "quartz_rst1000");
    EXPECT_EQ(CZepDoc::ProposeRestartName("melt", TRUE), "melt_rst");
    // The suffix is the application's setting.
    EXPECT_EQ(CZepDoc::GetRestartSuffix(), "_rst");
    CZepDoc::SetRestartSuffix("_cont");
    EXPECT_EQ(CZepDoc::ProposeRestartName("quartz", FALSE), "quartz_cont001");
    EXPECT_EQ(CZepDoc::ProposeRestartName("melt", TRUE), "melt_cont");
    CZepDoc::SetRestartSuffix("_rst");
    EXPECT_EQ(CZepDoc::ProposeRestartName("run99999999999999999999", TRUE), "run100000000000000000000");
}

struct RestartDialog {
    std::vector<CString> proposals;
    std::vector<std::pair<CString, BOOL>> answers; // in order; then cancel
    std::function<void()> before; // called as each showing begins
    RestartDialog()
    {
        CZepDoc::Ui().restartDialog = [this](CString& name, BOOL& takeOver) {
            if (before)
                before();
            proposals.push_back(name);
            if (proposals.size() > answers.size())
                return false;
            name = answers[proposals.size() - 1].first;
            takeOver = answers[proposals.size() - 1].second;
            return true;
        };
    }
    ~RestartDialog()
    {
        CZepDoc::Ui().restartDialog = nullptr;
        CZepDoc::Ui().loadLastSimFrame = nullptr;
    }
};

TEST(PrepareRestart, ContinuesTheRunUnderTheNewName)
{
    RunFolder f;
    CZepDoc doc;
    doc.SetTempControlOn();
    doc.SetTempTwoStage(0, 298.0, 1000, 400.0, 1000);
    doc.m_otherValue4 = 0.5;
    ASSERT_EQ(doc.SaveAsInput(f.File("quartz.zep").c_str(), "quartz"), 1);

    RestartDialog dialog;
    dialog.answers = {{"QUARTZ", FALSE}, {"quartz_rst001", FALSE}};
    ScriptedMessageBoxes boxes;
    EXPECT_EQ(doc.PrepareRestart(doc.GetPathName(), doc.GetZeputName()), 1);
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {225});
    ASSERT_EQ(dialog.proposals.size(), 2u);
    EXPECT_EQ(dialog.proposals[0], "quartz_rst001");
    EXPECT_EQ(dialog.proposals[1], "quartz_rst001");
    EXPECT_EQ(doc.GetZeputName(), "quartz_rst001");
    EXPECT_EQ(doc.GetPathName(), f.File("quartz_rst001.zep").c_str());
    EXPECT_EQ(doc.GetPreviousName(), "quartz");
    EXPECT_EQ(doc.m_freshStart, 0);
    EXPECT_DOUBLE_EQ(doc.m_otherValue4, 1.0);
    EXPECT_DOUBLE_EQ(doc.m_temperature, 400.0);
    EXPECT_EQ(doc.m_tempControl, 0);
    EXPECT_EQ(doc.m_tempStages.count, 0);
    EXPECT_FALSE(doc.IsModified());
    CZepDoc back;
    ASSERT_TRUE(back.OnOpenDocument(f.File("quartz_rst001.zep").c_str()));
    EXPECT_EQ(back.GetPreviousName(), "quartz");
}

TEST(PrepareRestart, NothingChangesUnlessTheNewInputWasSaved)
{
    RunFolder f;
    CZepDoc doc;
    doc.SetTempControlOn();
    doc.SetTempTwoStage(0, 298.0, 1000, 400.0, 1000);
    ASSERT_EQ(doc.SaveAsInput(f.File("quartz.zep").c_str(), "quartz"), 1);
    f.Touch("quartz_rst001.sim");

    RestartDialog dialog;
    dialog.answers = {{"quartz_rst001", FALSE}};
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDNO); // keep the outputs of that name
    EXPECT_EQ(doc.PrepareRestart(doc.GetPathName(), doc.GetZeputName()), 2);
    EXPECT_EQ(doc.GetZeputName(), "quartz");
    EXPECT_EQ(doc.m_freshStart, 1);
    EXPECT_EQ(doc.m_tempControl, 1);
    EXPECT_EQ(doc.m_tempStages.count, 1);
    EXPECT_DOUBLE_EQ(doc.m_temperature, 298.0);
    EXPECT_DOUBLE_EQ(doc.m_otherValue4, 1.0); // the default, untouched
    EXPECT_FALSE(f.Exists("quartz_rst001.zep"));

    // Cancel: 2 and nothing changed.
    dialog.answers.clear();
    dialog.proposals.clear();
    EXPECT_EQ(doc.PrepareRestart(doc.GetPathName(), doc.GetZeputName()), 2);
    EXPECT_EQ(doc.m_tempControl, 1);
}

TEST(PrepareRestart, AStoppedRunGoesOnFromItsRestartFileAfterAsking)
{
    RunFolder f;
    CZepDoc doc;
    ASSERT_EQ(doc.SaveAsInput(f.File("quartz.zep").c_str(), "quartz"), 1);
    // The run was killed at step 700; its restart file holds step 600.
    f.Touch("quartz.sim");
    f.env.WriteFile("runs/quartz.sts", "MD run of quartz started.\nThe restart file holds step 600.\n");
    RestartData rst;
    rst.stepsDone = 600;
    const auto bytes = RestartFile::Write(rst, "quartz");
    f.env.WriteFile("runs/quartz.rst", std::string(bytes.begin(), bytes.end()));

    RestartDialog dialog;
    dialog.answers = {{"quartz_rst001", FALSE}, {"quartz_rst001", FALSE}};
    ScriptedMessageBoxes boxes;
    boxes.Answer(IDNO);
    EXPECT_EQ(doc.PrepareRestart(doc.GetPathName(), doc.GetZeputName()), 2);
    ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {278});
    EXPECT_NE(boxes.Shown()[0].text.Find("600"), -1) << boxes.Shown()[0].text.GetString();
    EXPECT_FALSE(f.Exists("quartz_rst001.zep"));
    EXPECT_EQ(doc.GetZeputName(), "quartz");

    boxes.Answer(IDYES);
    EXPECT_EQ(doc.PrepareRestart(doc.GetPathName(), doc.GetZeputName()), 1);
    EXPECT_EQ(doc.GetPreviousName(), "quartz");
    EXPECT_EQ(doc.m_freshStart, 0);

    // Without a restart file the run cannot go on: that is said before a
    // name is proposed, with the option that would have kept one, and again
    // when the dialog is left without a take-over; the dialog comes back.
    CZepDoc other;
    ASSERT_EQ(other.SaveAsInput(f.File("melt.zep").c_str(), "melt"), 1);
    f.Touch("melt.sim");
    dialog.answers = {{"melt_rst001", FALSE}};
    dialog.proposals.clear();
    boxes.Clear();
    std::size_t boxesBeforeTheDialog = 0;
    dialog.before = [&] {
        if (dialog.proposals.empty())
            boxesBeforeTheDialog = boxes.Shown().size();
    };
    EXPECT_EQ(other.PrepareRestart(other.GetPathName(), other.GetZeputName()), 2);
    dialog.before = nullptr;
    EXPECT_EQ(boxes.ShownIds(), (std::vector<UINT> {279, 279}));
    EXPECT_EQ(boxesBeforeTheDialog, 1u);
    EXPECT_NE(boxes.Shown()[0].text.Find("Write the restart file at a cancel too"), -1);
    EXPECT_EQ(dialog.proposals.size(), 2u);

    // A restart file that is there but cannot be used is named with its
    // cause, not taken for a missing one.
    f.env.WriteFile("runs/melt.rst", "");
    dialog.answers = {{"melt_rst001", FALSE}};
    dialog.proposals.clear();
    boxes.Clear();
    EXPECT_EQ(other.PrepareRestart(other.GetPathName(), other.GetZeputName()), 2);
    ASSERT_EQ(boxes.ShownIds(), (std::vector<UINT> {2794, 2794}));
    const std::string text = boxes.Shown()[0].text.GetString();
    EXPECT_NE(text.find("melt.rst"), std::string::npos) << text;
    EXPECT_NE(text.find("it is empty"), std::string::npos) << text;
}

// A continuation needs every record of the restart file: one cut anywhere
// is not offered, and the box names it, whether the run stopped or ended.
TEST(PrepareRestart, ARestartFileCutAtAnyEighthIsNotOfferedAndIsNamed)
{
    RestartData rst;
    rst.atoms = 108;
    rst.stepsDone = 600;
    rst.x.assign(3 * 108, 1.0);
    rst.v.assign(3 * 108, 0.0);
    rst.engineState.assign(4000, 7);
    const auto whole = RestartFile::Write(rst, "quartz");
    for (const bool stopped : {true, false})
        for (int eighth = 1; eighth <= 8; ++eighth) {
            SCOPED_TRACE((stopped ? "stopped, " : "ended, ") + std::to_string(eighth) + "/8");
            RunFolder f;
            CZepDoc doc;
            ASSERT_EQ(doc.SaveAsInput(f.File("quartz.zep").c_str(), "quartz"), 1);
            f.Touch("quartz.sim");
            f.env.WriteFile("runs/quartz.sts", stopped ? "MD run of quartz started.\n"
                                                       : "MD run of quartz started.\nMD run ended normally.\n");
            f.env.WriteFile("runs/quartz.rst", std::string(whole.begin(), whole.begin() + whole.size() * eighth / 8));
            RestartDialog dialog;
            dialog.answers = {{"quartz_rst001", FALSE}};
            ScriptedMessageBoxes boxes;
            boxes.Answer(IDYES);
            const int result = doc.PrepareRestart(doc.GetPathName(), doc.GetZeputName());
            if (eighth == 8) {
                EXPECT_EQ(result, 1);
                EXPECT_EQ(boxes.ShownIds(), stopped ? std::vector<UINT> {278} : std::vector<UINT> {});
                continue;
            }
            EXPECT_EQ(result, 2);
            ASSERT_EQ(boxes.ShownIds(), (stopped ? std::vector<UINT> {2794u, 2794u} : std::vector<UINT> {2775u}));
            const std::string text = boxes.Shown()[0].text.GetString();
            EXPECT_NE(text.find("quartz.rst"), std::string::npos) << text;
            EXPECT_NE(text.find("record"), std::string::npos) << "where the reader found it cut: " << text;
            EXPECT_FALSE(f.Exists("quartz_rst001.zep"));
            EXPECT_EQ(doc.m_freshStart, 1);
        }
}

TEST(PrepareRestart, NothingIsPreparedThatTheEngineCouldNotContinue)
{
    // A supply run, finished; and a run whose input was shortened to 400
    // steps after it stopped with a restart file at step 600 (or at 400).
    struct Case {
        const char* what;
        bool supply;
        int restartStep; // -1: the run ended normally
        UINT message;
        const char* said;
    };
    const Case cases[] = {
        {"a finished supply run", true, -1, 2680, "supply run cannot be continued"},
        {"a stopped supply run", true, 300, 2680, "supply run cannot be continued"},
        {"a restart past the shortened end", false, 600, 2681, "holds step 600, but the run is now planned for 400"},
        {"a restart at the shortened end", false, 400, 2681, "nothing to continue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunFolder f;
        CZepDoc doc;
        doc_test::FillWaterSystem(doc.GetSystem(), 2);
        if (c.supply) {
            KesDbMolecule* supply = doc_test::Water(0.5, 0.5, 0.5, 0.1);
            supply->SetName("SUP");
            doc.GetSystem().m_spSupply.AppendMol(supply);
        }
        doc.RebuildMolTypes(TRUE);
        doc.SetTotalSteps(1000);
        doc.SetOutputInterval(100);
        doc.SetFirstOutputStep(100);
        doc.SetLastOutputStep(1000);
        ASSERT_EQ(doc.SaveAsInput(f.File("quartz.zep").c_str(), "quartz"), 1);
        ASSERT_EQ(doc.m_spSupplyCount > 0, c.supply);
        f.Touch("quartz.sim");
        if (c.restartStep < 0) {
            f.env.WriteFile("runs/quartz.sts", "MD run of quartz started.\nMD run ended normally.\n");
        } else {
            f.env.WriteFile("runs/quartz.sts", "MD run of quartz started.\n");
            RestartData rst;
            rst.stepsDone = c.restartStep;
            const auto bytes = RestartFile::Write(rst, "quartz");
            f.env.WriteFile("runs/quartz.rst", std::string(bytes.begin(), bytes.end()));
        }
        if (!c.supply) {
            doc.SetTotalSteps(400);
            doc.SetLastOutputStep(400);
        }

        RestartDialog dialog;
        dialog.answers = {{"quartz_rst001", FALSE}};
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDYES);
        EXPECT_EQ(doc.PrepareRestart(doc.GetPathName(), doc.GetZeputName()), 2);
        ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {c.message});
        EXPECT_NE(boxes.Shown()[0].text.Find(c.said), -1) << boxes.Shown()[0].text.GetString();
        EXPECT_EQ(boxes.Shown()[0].text.Find("completes the planned run"), -1);
        EXPECT_FALSE(f.Exists("quartz_rst001.zep"));
        EXPECT_EQ(doc.GetZeputName(), "quartz");
        EXPECT_EQ(doc.m_freshStart, 1);
    }
}

TEST(PrepareRestart, AStoppedRunIsCompletedAsPlanned)
{
    // 4000 steps stored every 20: the temperature holds 90 K for 1000
    // steps, rises to 150 K by step 3000 and holds; the cell length along a
    // shrinks from 20 A to 18 A over the whole run.
    struct Case {
        int restartStep;
        int steps; // the continuation's
        int first; // its first stored step: the planned run's next
        double temperature; // where it starts
        std::vector<std::pair<int, double>> tempStages;
        int cellSteps;
    };
    const Case cases[] = {
        {1560, 2440, 20, 106.8, {{1440, 150.0}, {1000, 150.0}}, 2440},
        {600, 3400, 20, 90.0, {{400, 90.0}, {2000, 150.0}, {1000, 150.0}}, 3400},
        {1000, 3000, 20, 90.0, {{2000, 150.0}, {1000, 150.0}}, 3000},
        {3500, 500, 20, 150.0, {{500, 150.0}}, 500},
        // A restart file written where a cancel stopped the run, between two
        // stored steps: the continuation still ends at step 4000.
        {1570, 2430, 10, 107.1, {{1430, 150.0}, {1000, 150.0}}, 2430},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.restartStep);
        RunFolder f;
        CZepDoc doc;
        doc.SetTotalSteps(4000);
        doc.SetOutputInterval(20);
        doc.SetFirstOutputStep(20);
        doc.SetLastOutputStep(4000);
        doc.SetTemperature(90.0);
        doc.SetTempControlOn();
        const int tempSteps[] = {1000, 2000, 1000};
        const double temps[] = {90.0, 150.0, 150.0};
        doc.SetTempStages(3, tempSteps, temps);
        doc.SetCellScheduleKind(1);
        const int cellSteps[] = {4000};
        const double cells[] = {18.0};
        doc.SetCellStages(1, cellSteps, cells);
        ASSERT_EQ(doc.SaveAsInput(f.File("melt.zep").c_str(), "melt"), 1);
        f.Touch("melt.sim");
        f.env.WriteFile("runs/melt.sts", "MD run of melt started.\n");
        RestartData rst;
        rst.stepsDone = c.restartStep;
        const auto bytes = RestartFile::Write(rst, "melt");
        f.env.WriteFile("runs/melt.rst", std::string(bytes.begin(), bytes.end()));

        RestartDialog dialog;
        dialog.answers = {{"melt_rst001", FALSE}};
        ScriptedMessageBoxes boxes;
        boxes.Answer(IDYES);
        ASSERT_EQ(doc.PrepareRestart(doc.GetPathName(), doc.GetZeputName()), 1);
        ASSERT_EQ(boxes.ShownIds(), std::vector<UINT> {278});
        const std::string text = boxes.Shown()[0].text.GetString();
        EXPECT_NE(text.find(std::to_string(c.restartStep) + " of 4000"), std::string::npos) << text;
        EXPECT_NE(text.find("runs the " + std::to_string(c.steps) + " steps that remain"), std::string::npos) << text;

        CZepDoc back;
        ASSERT_TRUE(back.OnOpenDocument(f.File("melt_rst001.zep").c_str()));
        EXPECT_EQ(back.GetPreviousName(), "melt");
        EXPECT_EQ(back.m_totalSteps, c.steps) << "the steps that remain";
        EXPECT_EQ(back.m_firstOutputStep, c.first);
        EXPECT_EQ(back.m_lastOutputStep, c.steps);
        EXPECT_EQ(back.m_tempControl, 1);
        EXPECT_NEAR(back.m_temperature, c.temperature, 1e-9);
        std::vector<std::pair<int, double>> stages;
        for (const ScheduleNode* n = back.m_tempStages.nodes.head; n; n = n->next)
            stages.emplace_back(n->steps, n->value);
        EXPECT_EQ(stages, c.tempStages);
        EXPECT_EQ(back.m_cellScheduleKind, 1);
        ASSERT_EQ(back.m_cellStages.count, 1);
        EXPECT_EQ(back.m_cellStages.nodes.head->steps, c.cellSteps);
        EXPECT_DOUBLE_EQ(back.m_cellStages.nodes.head->value, 18.0);
    }
}

TEST(PrepareRestart, TakingOverTheLastConfiguration)
{
    RunFolder f;
    CZepDoc doc;
    ASSERT_EQ(doc.SaveAsInput(f.File("melt.zep").c_str(), "melt"), 1);
    RestartDialog dialog;
    CString simAsked;
    int loads = 0;
    CZepDoc::Ui().loadLastSimFrame = [&](CZepDoc& work, const CString& sim) {
        simAsked = sim;
        if (++loads == 1)
            return FALSE;
        work.SetTemperature(111.0);
        return TRUE;
    };
    dialog.answers = {{"melt2", TRUE}, {"melt2", TRUE}};
    ScriptedMessageBoxes boxes;
    EXPECT_EQ(doc.PrepareRestart(doc.GetPathName(), doc.GetZeputName()), 1);
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {234});
    EXPECT_EQ(simAsked, f.File("melt.sim").c_str());
    EXPECT_EQ(doc.m_freshStart, 1);
    EXPECT_DOUBLE_EQ(doc.m_temperature, 111.0);
    EXPECT_EQ(doc.GetZeputName(), "melt2");

    // A system with supply molecules can neither take over nor go on: it is
    // refused before the dialog offers either.
    doc.AddSpSupply(300.0, 1, 2, 0, 0, 0);
    dialog.answers = {{"melt3", TRUE}};
    dialog.proposals.clear();
    boxes.Clear();
    EXPECT_EQ(doc.PrepareRestart(doc.GetPathName(), doc.GetZeputName()), 2);
    EXPECT_EQ(boxes.ShownIds(), std::vector<UINT> {2680});
    EXPECT_TRUE(dialog.proposals.empty());
}

// The condition check: one case per rule.
struct CheckCase {
    const char* what;
    std::function<void(CZepDoc&)> setup;
    BOOL result;
    std::vector<UINT> messages;
    std::function<void(const CZepDoc&)> verify;
};

void AddPlacementType(CZepDoc& doc, int flag)
{
    doc.AddMolType("Ar  ", 1, 1, 0, 1, 1);
    doc.AddMolTypeAtom(1, "Ar", 39.9, 0, 0, 0, 0, 0);
    doc.AddAtomPlacement("Ar", 0, 0, 0, flag, 0, 0, 0, 0, 0, 0, 0);
}

TEST(CheckConditions, EachRuleStopsOrCorrects)
{
    doc_test::LoadZepStrings();
    const std::vector<CheckCase> cases = {
        {"defaults pass", [](CZepDoc&) {}, TRUE, {}, nullptr},
        {"cubic system cell from repeats",
         [](CZepDoc& d) {
             d.m_outputValue2 = 1;
             d.SetCellLengths(10, 20, 20);
             d.SetCellRepeat(2, 1, 1);
         },
         TRUE,
         {},
         nullptr},
        {"not cubic", [](CZepDoc& d) { d.m_outputValue2 = 1, d.SetCellLengths(10, 20, 20); }, FALSE, {221}, nullptr},
        {"angle off 90", [](CZepDoc& d) { d.m_outputValue2 = 2, d.m_gamma = 90.0000001; }, FALSE, {222}, nullptr},
        {"range end follows the cut-off",
         [](CZepDoc& d) { d.m_optionWords3to6[0] = 1, d.m_interCutoff = 2.5; },
         TRUE,
         {},
         [](const CZepDoc& d) { EXPECT_DOUBLE_EQ(d.m_optionValues12to13[1], 2.5); }},
        {"small cut-off follows the range end",
         [](CZepDoc& d) {
             d.m_optionWords3to6[0] = 1, d.m_interCutoff = 0.5;
             d.m_optionValues12to13[0] = 0.1, d.m_optionValues12to13[1] = 0.8;
         },
         TRUE,
         {},
         [](const CZepDoc& d) { EXPECT_DOUBLE_EQ(d.m_interCutoff, 0.8); }},
        {"range collapses on the grid",
         [](CZepDoc& d) { d.m_optionWords3to6[0] = 1, d.m_optionValues12to13[0] = 2.996; },
         FALSE,
         {223},
         nullptr},
        {"step count limited to the run",
         [](CZepDoc& d) { d.m_optionWords3to6[0] = 1, d.m_optionWords3to6[1] = 1, d.m_optionWords3to6[2] = 5000; },
         TRUE,
         {},
         [](const CZepDoc& d) { EXPECT_EQ(d.m_optionWords3to6[2], 1000); }},
        {"Sp with pressure",
         [](CZepDoc& d) { d.AddSpSupply(1, 1, 1, 0, 0, 0), d.m_ensemble = 4; },
         FALSE,
         {232},
         nullptr},
        {"Sp with cell schedule",
         [](CZepDoc& d) { d.AddSpSupply(1, 1, 1, 0, 0, 0), d.SetCellScheduleKind(1); },
         FALSE,
         {237},
         nullptr},
        {"Sp NVE with a held atom",
         [](CZepDoc& d) { d.AddSpSupply(1, 1, 1, 0, 0, 0), d.m_ensemble = 1, AddPlacementType(d, 1); },
         TRUE,
         {1025},
         [](const CZepDoc& d) { EXPECT_EQ(d.m_ensemble, 2); }},
        {"Sp NVT without a held atom",
         [](CZepDoc& d) { d.AddSpSupply(1, 1, 1, 0, 0, 0); },
         TRUE,
         {1026},
         [](const CZepDoc& d) { EXPECT_EQ(d.m_ensemble, 1); }},
        {"NPH with constrained atoms",
         [](CZepDoc& d) { d.m_ensemble = 3, AddPlacementType(d, 2); },
         TRUE,
         {1020},
         [](const CZepDoc& d) { EXPECT_EQ(d.m_ensemble, 1); }},
        {"NPT with constrained atoms",
         [](CZepDoc& d) { d.m_ensemble = 4, AddPlacementType(d, 3); },
         TRUE,
         {1021},
         [](const CZepDoc& d) { EXPECT_EQ(d.m_ensemble, 2); }},
        {"output switches",
         [](CZepDoc& d) { d.m_optionWord19 = 1, d.m_optionWord18 = 1, d.m_otherValue7 = 1; },
         TRUE,
         {1027, 1028},
         [](const CZepDoc& d) {
             EXPECT_EQ(d.m_optionWord19, 0);
             EXPECT_EQ(d.m_otherValue7, 0);
         }},
        {"confinement with pressure",
         [](CZepDoc& d) { d.m_ensemble = 3, d.m_fieldValues[12] = 1.0; },
         FALSE,
         {236},
         nullptr},
    };
    for (const CheckCase& c : cases) {
        CZepDoc doc;
        c.setup(doc);
        ScriptedMessageBoxes boxes;
        EXPECT_EQ(doc.CheckConditions(), c.result) << c.what;
        EXPECT_EQ(boxes.ShownIds(), c.messages) << c.what;
        if (c.verify)
            c.verify(doc);
    }
}

TEST(CheckConditions, TheEnsembleChangesOfASupplyRunSayWhatFlagOneDoes)
{
    // In a supply run motion flag 1 thermostats an atom; nothing is held.
    doc_test::LoadZepStrings();
    for (const int flag : {1, 0}) {
        CZepDoc doc;
        doc.AddSpSupply(1, 1, 1, 0, 0, 0);
        doc.m_ensemble = flag == 1 ? 1 : 2;
        AddPlacementType(doc, flag);
        ScriptedMessageBoxes boxes;
        EXPECT_TRUE(doc.CheckConditions());
        ASSERT_EQ(boxes.Shown().size(), 1u) << flag;
        const std::string text = boxes.Shown()[0].text.GetString();
        EXPECT_NE(text.find("thermostatted"), std::string::npos) << text;
        EXPECT_NE(text.find("motion flag 1"), std::string::npos) << text;
        EXPECT_EQ(text.find("held"), std::string::npos) << text;
    }
}

TEST(ExplicitCell, ContinuationTakesTheCellOfTheRestartFileOfItsSystem)
{
    RunFolder f;
    // A skewed cell: the lengths are the norms of the matrix columns.
    velt::db::RestartData rst;
    rst.atoms = 2;
    rst.x.assign(6, 0.0);
    rst.v.assign(6, 0.0);
    rst.h = {10.0, 3.0, 0.0, 0.0, 4.0, 0.0, 0.0, 0.0, 12.0};
    rst.engineState = {1, 2, 3};
    const auto bytes = velt::db::RestartFile::Write(rst, "first");
    f.env.WriteFile("runs/first.rst", std::string(bytes.begin(), bytes.end()));
    auto cut = bytes;
    cut.resize(cut.size() - 6);
    f.env.WriteFile("runs/cut.rst", std::string(cut.begin(), cut.end()));

    struct Case {
        const char* previous;
        int placements;
        std::array<double, 3> cell;
    };
    const Case cases[] = {
        {"first", 2, {10.0, 5.0, 12.0}},
        {"first", 3, {60.0, 20.0, 20.0}}, // another system: the document's own cell
        {"cut", 2, {60.0, 20.0, 20.0}}, // a broken file likewise
        {"none", 2, {60.0, 20.0, 20.0}},
    };
    for (const auto& c : cases) {
        CZepDoc doc;
        doc.m_freshStart = 0;
        std::snprintf(doc.m_previousName, sizeof doc.m_previousName, "%s", c.previous);
        doc.m_placementCount = c.placements;
        doc.m_na = 3;
        doc.UpdateExplicitCell(f.Dir().c_str());
        for (int k = 0; k < 3; ++k)
            EXPECT_DOUBLE_EQ(doc.m_explicitCell[k], c.cell[static_cast<std::size_t>(k)]) << c.previous << " " << k;
    }
}

} // namespace

// A save that fails leaves the document as it was: a continuation keeps the
// name of the run it continues, so that its next save still records it.
TEST(SaveDocument, AFailedSaveKeepsTheRunAContinuationContinues)
{
    RunFolder f;
    ScriptedMessageBoxes boxes;
    struct Case {
        const char* what;
        const char* previous; // "" before the first save of a continuation
        int total;
    };
    for (const Case& c : {Case {"saved before", "a", 2000}, Case {"never saved", "", 1005}}) {
        CZepDoc doc;
        doc.m_freshStart = 0;
        doc.m_zeputName = "b";
        CopyField(doc.m_previousName, 256, c.previous);
        doc.m_totalSteps = c.total;
        doc.SetPathName(f.File("b.zep").c_str());
        // A folder that does not exist cannot take the file.
        EXPECT_FALSE(doc.DoSave(f.File("missing/c.zep").c_str())) << c.what;
        EXPECT_EQ(doc.GetPreviousName(), c.previous) << c.what;
        EXPECT_EQ(doc.m_totalSteps, c.total) << c.what;
        EXPECT_EQ(doc.GetZeputName(), "b") << c.what;

        if (c.previous[0] == '\0')
            continue;
        ASSERT_TRUE(doc.DoSave(f.File("b.zep").c_str())) << c.what;
        CZepDoc back;
        ASSERT_TRUE(back.OnOpenDocument(f.File("b.zep").c_str())) << c.what;
        EXPECT_EQ(back.GetPreviousName(), "a") << c.what;
        EXPECT_EQ(back.m_freshStart, 0) << c.what;
    }
}

// The name proposed for a continuation is one that no input and no run
// output in the folder takes: an earlier continuation is never proposed
// again (saving over it would remove its joined trajectory).
TEST(PrepareRestart, ProposesTheFirstFreeName)
{
    struct Case {
        const char* current;
        BOOL continuation;
        std::vector<const char*> there; // files in the folder
        const char* proposed;
    };
    const Case cases[] = {
        {"argon", FALSE, {}, "argon_rst001"},
        {"argon", FALSE, {"argon_rst001.zep", "argon_rst002.zep", "argon_rst002.sim"}, "argon_rst003"},
        {"argon", FALSE, {"argon_rst001.sim"}, "argon_rst002"}, // outputs whose input is gone
        {"argon_rst001", TRUE, {"argon_rst002.zep"}, "argon_rst003"},
        {"argon_rst099", TRUE, {"argon_rst100.chg"}, "argon_rst101"},
        {"melt", TRUE, {"melt_rst.zep"}, "melt_rst002"},
        {"argon", FALSE, {"argon_rst001.bdl", "argon_rst1.zep"}, "argon_rst001"}, // other names
    };
    for (const Case& c : cases) {
        RunFolder f;
        for (const char* file : c.there)
            f.Touch(file);
        EXPECT_EQ(CZepDoc::ProposeFreeRestartName(c.current, c.continuation, f.Dir().c_str()), c.proposed)
            << c.current << " with " << c.there.size() << " files";
    }

    // The continuation dialog opens on it.
    RunFolder f;
    CZepDoc doc;
    ASSERT_EQ(doc.SaveAsInput(f.File("argon.zep").c_str(), "argon"), 1);
    f.Touch("argon_rst001.zep");
    f.Touch("argon_rst002.zep");
    f.Touch("argon_rst002.sim");
    RestartDialog dialog;
    ScriptedMessageBoxes boxes;
    EXPECT_EQ(doc.PrepareRestart(doc.GetPathName(), doc.GetZeputName()), 2);
    ASSERT_EQ(dialog.proposals.size(), 1u);
    EXPECT_EQ(dialog.proposals[0], "argon_rst003");
    EXPECT_TRUE(boxes.Shown().empty());
}

// The unsaved work of a program that must end goes to a new file beside
// the input (or into the private inputs folder), never over another file,
// as the input's own file would be written; read back, it is the document
// it was kept for, still unsaved.
TEST(RecoveryCopy, KeepsTheWorkBesideTheInputAndReadsItBackAsThatInput)
{
    RunFolder f;
    KesEnv::SetDir(KesEnv::DIR_PRV_DATA, f.env.Path("data").c_str());
    std::filesystem::create_directories(f.env.Path("data"));
    ScriptedMessageBoxes boxes;
    CZepDoc doc;
    doc.m_freshStart = 0;
    doc.m_zeputName = "argon_rst001";
    CopyField(doc.m_previousName, 256, "argon");
    ASSERT_TRUE(doc.DoSave(f.File("argon_rst001.zep").c_str()));
    ASSERT_EQ(doc.GetPreviousName(), "argon");
    doc.SetTemperature(321.0);
    f.Touch("argon_rst001_recovered.zep"); // a copy of an earlier end, not yet dealt with

    CString copy, cause;
    ASSERT_TRUE(doc.WriteRecoveryCopy(copy, cause)) << cause.str();
    EXPECT_EQ(copy, f.File("argon_rst001_recovered2.zep").c_str());
    EXPECT_EQ(testing_support::TempEnvironment::ReadFile(f.File("argon_rst001_recovered.zep")), "x");
    EXPECT_EQ(doc.GetPathName(), f.File("argon_rst001.zep").c_str()) << "the document stays as it was";
    EXPECT_TRUE(doc.IsModified());

    CZepDoc back;
    back.SetPathName(f.File("other.zep").c_str());
    ASSERT_TRUE(back.OpenRecoveryCopy(copy, doc.GetPathName(), "Prog"));
    EXPECT_EQ(back.GetPathName(), doc.GetPathName());
    EXPECT_EQ(back.GetZeputName(), "argon_rst001");
    EXPECT_EQ(back.GetPreviousName(), "argon") << "a continuation continues the same run";
    EXPECT_EQ(back.m_freshStart, 0);
    EXPECT_DOUBLE_EQ(back.m_temperature, 321.0);
    EXPECT_TRUE(back.IsModified());

    // Never saved, or beside a folder that takes no file: the inputs folder.
    CZepDoc fresh;
    fresh.SetTemperature(333.0);
    ASSERT_TRUE(fresh.WriteRecoveryCopy(copy, cause)) << cause.str();
    EXPECT_EQ(copy, (f.env.Path("data") + "/Untitled_recovered.zep").c_str());
    ASSERT_TRUE(back.OpenRecoveryCopy(copy, "", "Prog"));
    EXPECT_TRUE(back.HasNoPath());
    EXPECT_EQ(back.GetZeputName(), "Untitled");
    EXPECT_EQ(back.GetTitle(), "Untitled");
    EXPECT_DOUBLE_EQ(back.m_temperature, 333.0);
    EXPECT_TRUE(back.IsModified());

    std::filesystem::create_directories(f.env.Path("locked"));
    fresh.SetPathName(f.env.Path("locked/melt.zep").c_str());
    fresh.m_zeputName = "melt";
    ::chmod(f.env.Path("locked").c_str(), 0500);
    if (::access(f.env.Path("locked").c_str(), W_OK) != 0) { // not when the tests run as root
        ASSERT_TRUE(fresh.WriteRecoveryCopy(copy, cause)) << cause.str();
        EXPECT_EQ(copy, (f.env.Path("data") + "/melt_recovered.zep").c_str());
    }
    ::chmod(f.env.Path("locked").c_str(), 0700);
    EXPECT_TRUE(boxes.Shown().empty());
    KesEnv::ResetToDefaults();
}

namespace {

// A view during whose update the program must end: the copies are kept
// then, and what the first holds is read.
class EndingView : public CDocumentView {
public:
    std::vector<platform::RecoveryCopy> kept;
    std::string bytes;
    bool end = false;
    void OnUpdate(CDocumentView*, std::intptr_t, void*) override
    {
        if (!std::exchange(end, false))
            return;
        kept = platform::KeepUnsavedWork("Prog");
        if (!kept.empty())
            bytes = TempEnvironment::ReadFile(kept[0].copy.str());
    }
};

} // namespace

// An end that comes while an opened input's views are built keeps the
// user's work, the edited input that the open replaces, under its own name.
TEST(RecoveryCopy, AnEndWhileANewInputIsTakenInKeepsTheEditedOne)
{
    RunFolder f;
    ScriptedMessageBoxes boxes;
    CZepDoc other;
    other.SetTemperature(400.0);
    ASSERT_TRUE(other.DoSave(f.File("other.zep").c_str()));
    CZepDoc doc;
    ASSERT_TRUE(doc.DoSave(f.File("edited.zep").c_str()));
    doc.SetTemperature(321.0);
    EndingView view;
    doc.AddView(&view);
    view.end = true;
    ASSERT_TRUE(doc.OnOpenDocument(f.File("other.zep").c_str()));
    doc.RemoveView(&view);
    ASSERT_EQ(view.kept.size(), 1u);
    EXPECT_EQ(view.kept[0].copy, f.File("edited_recovered.zep").c_str());
    EXPECT_EQ(view.kept[0].original, f.File("edited.zep").c_str());
    CZepDoc back;
    CString error;
    ASSERT_TRUE(back.ReadZepBytes(view.bytes, view.kept[0].copy, error)) << error.str();
    EXPECT_DOUBLE_EQ(back.m_temperature, 321.0);
    // The open itself goes on: the edited input was given up for it.
    EXPECT_DOUBLE_EQ(doc.m_temperature, 400.0);
    EXPECT_EQ(doc.GetPathName(), f.File("other.zep").c_str());
    EXPECT_FALSE(f.Exists("edited_recovered.zep"));
}

namespace {

// Another program makes the copy's first name while the copy is written:
// as its temporary name is drawn.
std::string plantedCopy;
std::string PlantTheCopysName(const std::string& target)
{
    std::ofstream(plantedCopy) << "made meanwhile";
    return target + ".part-of-test";
}

} // namespace

// The copy's name is taken when the copy is put in place: a file made
// there meanwhile stays, and the copy takes the next name.
TEST(RecoveryCopy, NeverReplacesAFileMadeWhileItIsWritten)
{
    RunFolder f;
    ScriptedMessageBoxes boxes;
    CZepDoc doc;
    ASSERT_TRUE(doc.DoSave(f.File("melt.zep").c_str()));
    doc.SetTemperature(321.0);
    plantedCopy = f.File("melt_recovered.zep");
    auto previous = platform::SafeFileWriter::SetTempNameSource(PlantTheCopysName);
    CString copy, cause;
    const BOOL kept = doc.WriteRecoveryCopy(copy, cause);
    platform::SafeFileWriter::SetTempNameSource(previous);
    ASSERT_TRUE(kept) << cause.str();
    EXPECT_EQ(TempEnvironment::ReadFile(plantedCopy), "made meanwhile");
    EXPECT_EQ(copy, f.File("melt_recovered2.zep").c_str());
}

// Where neither the input's folder nor the private inputs folder takes a
// file (a full disk, a folder gone), the copy goes to the temporary folder,
// says why it is not beside the input, and only its user may read it.
// Opened, it is held until the work is saved.
TEST(RecoveryCopy, GoesToTheTemporaryFolderWhenTheInputsFoldersTakeNoFile)
{
    RunFolder f;
    const std::string plain = f.env.WriteFile("plain", "not a folder");
    KesEnv::SetDir(KesEnv::DIR_PRV_DATA, (plain + "/data").c_str());
    std::filesystem::create_directories(f.env.Path("tmp"));
    const char* tmpdir = std::getenv("TMPDIR");
    const std::string tmpBefore = tmpdir ? tmpdir : "";
    ::setenv("TMPDIR", f.env.Path("tmp").c_str(), 1);
    ScriptedMessageBoxes boxes;
    CZepDoc doc;
    ASSERT_TRUE(doc.DoSave(f.File("melt.zep").c_str()));
    doc.SetPathName((plain + "/melt.zep").c_str()); // its folder gone, a file in its place
    doc.SetTemperature(321.0);

    CString copy, cause;
    const BOOL kept = doc.WriteRecoveryCopy(copy, cause);
    tmpdir ? ::setenv("TMPDIR", tmpBefore.c_str(), 1) : ::unsetenv("TMPDIR");
    ASSERT_TRUE(kept) << cause.str();
    EXPECT_EQ(copy, f.env.Path("tmp/melt_recovered.zep").c_str());
    EXPECT_EQ(cause, "its own folder could not take it: bad path (Not a directory)");
    struct stat st;
    ASSERT_EQ(::stat(copy.GetString(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    CZepDoc back;
    ASSERT_TRUE(back.OpenRecoveryCopy(copy, f.File("melt.zep").c_str(), "Prog"));
    EXPECT_EQ(back.GetHeldRecoveryCopy(), copy);
    EXPECT_TRUE(back.IsModified());
    ASSERT_EQ(back.SaveAsInput(back.GetPathName(), back.GetZeputName()), 1);
    EXPECT_FALSE(std::filesystem::exists(copy.str())) << "saved, the work needs its copy no more";
    EXPECT_TRUE(boxes.Shown().empty());
    KesEnv::ResetToDefaults();
}
