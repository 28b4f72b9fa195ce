#pragma once
// A front end started as a user starts it, from a test program folder: a
// private folder named in the registry store with its Data and Analysis
// folders, scripted message boxes, stand-ins that record their folder and
// arguments, and the real analysis program.
#include "AnalysisFixtures.h"
#include "frontend/FrontEnd.h"
#include "frontend/FrontEndDialogs.h"

#include "platform/Process.h"
#include "platform/Registry.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "testing/TestEnvironment.h"

#include <QSlider>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace frontend_test {

inline constexpr char kCloseFinished[] = "VELT_ANALYSIS_CLOSE_FINISHED";

// A trajectory of two argon atoms in a 24 Å cube, one frame per stored step
// of the range.
inline std::string WriteTrajectory(const std::string& path, int total, int first, int last, int interval,
                                   float timeStep, float referenceLength)
{
    velt::db::TrajectoryHeader h;
    h.title = "front end";
    h.kinds = {fixtures::Kind("Argon", 2, {"Ar"}, {39.948f})};
    h.timeStep = timeStep;
    h.totalSteps = total;
    h.firstStep = first;
    h.lastStep = last;
    h.interval = interval;
    h.runFloat = referenceLength;
    h.initX = {0.1f, 0.3f};
    h.initY = {0.1f, 0.2f};
    h.initZ = {0.1f, 0.1f};
    h.initCell = fixtures::Cube(24);
    std::vector<fixtures::Frame> frames;
    for (int step = first; step <= last; step += interval) {
        const float shift = 0.001f * float(step);
        frames.push_back(fixtures::MakeFrame(h.initCell, {0.1f + shift, 0.3f}, {0.1f, 0.2f + shift}, {0.1f, 0.1f}));
    }
    fixtures::WriteSim(path, h, frames);
    return path;
}

// The first records of a file that is no usable trajectory: a first word
// other than 4 or 20, or a magic record.
inline std::string WriteForeignHead(const std::string& path, std::int32_t firstWord, std::uint32_t magic)
{
    fixtures::Records r;
    if (firstWord == 4)
        r.Record({static_cast<std::int32_t>(magic)});
    else
        r.Begin().Int(0).Int(0).End();
    r.Begin().Text("title", 256).End();
    fixtures::WriteBytes(path, r.bytes);
    return path;
}

class FrontEndFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.InstallShippedFiles();
        privateDir = env.Path("private");
        analysisDir = privateDir + "/Analysis";
        std::filesystem::create_directories(privateDir + "/Data");
        std::filesystem::create_directories(analysisDir);
        std::ofstream(privateDir + "/Velt.ini") << "data-dir Data\n";
        platform::RegistryStore().SetString(
            "HKEY_CURRENT_USER\\Software\\Tarnwell\\VeltX3.0\\Common Environment", "Location4", privateDir);
        ::setenv(kCloseFinished, "1", 1);
        startFolder = std::filesystem::current_path();
    }
    void TearDown() override
    {
        platform::ui::SetModalDriver(nullptr);
        app.reset();
        ::unsetenv(kCloseFinished);
        std::filesystem::current_path(startFolder);
    }

    // Starts the front end with its arguments; false when it refused to.
    bool Start(const velt::frontend::FrontEndKind& kind, velt::frontend::CFrontEndApp::ViewFactory factory,
               std::vector<std::string> args)
    {
        app = std::make_unique<velt::frontend::CFrontEndApp>(kind, std::move(factory));
        std::vector<char*> argv {program.data()};
        for (std::string& a : args)
            argv.push_back(a.data());
        start = app->InitInstance(static_cast<int>(argv.size()), argv.data());
        return start.run;
    }

    // A program of the program folder that writes its argument count, its
    // arguments and its folder to <name>.log.
    std::string InstallStandIn(const std::string& name)
    {
        const std::string log = env.Path(name + ".log");
        const std::string exe = env.ProgramDir() + "/" + name;
        std::ofstream(exe) << "#!/bin/sh\n{ printf '%s\\n' \"$#\" \"$@\"; pwd; } > '" << log << ".part' && mv '"
                           << log << ".part' '" << log << "'\n";
        std::filesystem::permissions(exe, std::filesystem::perms::owner_all);
        return log;
    }
    // What a stand-in recorded (empty when it did not run), and forgets it.
    static std::string Recorded(const std::string& log)
    {
        for (int i = 0; i < 200 && !std::filesystem::exists(log); ++i)
            platform::Sleep(25);
        if (!std::filesystem::exists(log))
            return {};
        std::string text = testing_support::TempEnvironment::ReadFile(log);
        std::filesystem::remove(log);
        return text;
    }
    void InstallAnalysis()
    {
        std::filesystem::create_symlink(VELT_ANALYSIS_PROGRAM, env.ProgramDir() + "/analysis");
    }
    static bool WaitForFiles(const std::vector<std::string>& paths, int seconds = 60)
    {
        for (int i = 0; i < seconds * 20; ++i) {
            bool all = true;
            for (const std::string& p : paths)
                all = all && std::filesystem::exists(p) && std::filesystem::file_size(p) > 0;
            if (all)
                return true;
            platform::Sleep(50);
        }
        return false;
    }

    // Moves a slider as the user would: its owner hears of it.
    static void Slide(CWnd& owner, UINT id, int pos)
    {
        auto* slider = qobject_cast<QSlider*>(owner.GetDlgItem(id)->GetWidget());
        ASSERT_NE(nullptr, slider) << id;
        slider->setValue(pos);
    }
    // Accepts the output-file dialog with the name it proposes.
    void AcceptProposedName(std::string* proposed = nullptr)
    {
        platform::ui::SetModalDriver([proposed](CWnd& w) {
            if (auto* d = dynamic_cast<velt::frontend::COutFileDlg*>(&w)) {
                if (proposed)
                    *proposed = d->GetDlgItemText(velt::frontend::IDC_OUTPUT_NAME).str();
                d->OnOK();
            }
        });
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const auto& r : boxes.Shown())
            texts.push_back(r.text.str());
        return texts;
    }
    bool Run(velt::frontend::CFrontEndFrame& frame)
    {
        frame.UpdateCommands();
        return frame.IsCommandEnabled(velt::frontend::ID_RUN);
    }

    bool qt = platform::ui::EnsureApplication() != nullptr;
    testing_support::TempEnvironment env;
    testing_support::ScriptedMessageBoxes boxes;
    std::string privateDir, analysisDir;
    std::filesystem::path startFolder;
    std::string program = "frontend";
    std::unique_ptr<velt::frontend::CFrontEndApp> app;
    velt::frontend::CFrontEndApp::Start start;
};

} // namespace frontend_test
