#pragma once
// Gives a test its own temporary home, configuration folder and program
// folder, so that no test touches the real user's files, and a scripted
// message-box handler that records what was shown.
#include "platform/MessageBox.h"

#include <deque>
#include <string>
#include <vector>

namespace testing_support {

class TempEnvironment {
public:
    TempEnvironment();
    ~TempEnvironment();
    TempEnvironment(const TempEnvironment&) = delete;
    TempEnvironment& operator=(const TempEnvironment&) = delete;

    const std::string& Root() const { return root_; }
    const std::string& Home() const { return home_; }
    const std::string& ConfigDir() const { return config_; }
    const std::string& ProgramDir() const { return program_; }
    // A path below the root (parents are not created).
    std::string Path(const std::string& relative) const { return root_ + "/" + relative; }

    // Writes a file below the root, creating its folders.
    std::string WriteFile(const std::string& relative, const std::string& bytes) const;
    static std::string ReadFile(const std::string& path);

    // Copies the shipped files of the build tree (Lang/, settings) into the
    // program folder.
    void InstallShippedFiles() const;

private:
    std::string root_, home_, config_, program_;
    std::vector<std::pair<std::string, std::string>> savedEnv_;
};

// Records every message box and answers from a script (default button when
// the script is empty).
class ScriptedMessageBoxes {
public:
    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes();

    void Answer(int button) { answers_.push_back(button); }
    const std::vector<platform::MessageBoxRequest>& Shown() const { return shown_; }
    std::vector<UINT> ShownIds() const;
    void Clear() { shown_.clear(); }

private:
    std::deque<int> answers_;
    std::vector<platform::MessageBoxRequest> shown_;
    platform::MessageBoxHandler previous_;
};

} // namespace testing_support
