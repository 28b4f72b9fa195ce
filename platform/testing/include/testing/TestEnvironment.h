#pragma once
// Gives a test its own temporary home, configuration folder and program
// folder, so that no test touches the real user's files, and a scripted
// message-box handler that records what was shown.
#include "platform/CaughtFailures.h"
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

    const std::string& Root() const { return m_root; }
    const std::string& Home() const { return m_home; }
    const std::string& ConfigDir() const { return m_config; }
    const std::string& ProgramDir() const { return m_program; }
    // A path below the root (parents are not created).
    std::string Path(const std::string& relative) const { return m_root + "/" + relative; }

    // Writes a file below the root, creating its folders.
    std::string WriteFile(const std::string& relative, const std::string& bytes) const;
    static std::string ReadFile(const std::string& path);

    // Copies the shipped files of the build tree (Lang/, settings) into the
    // program folder.
    void InstallShippedFiles() const;

private:
    std::string m_root, m_home, m_config, m_program;
    std::vector<std::pair<std::string, std::string>> m_savedEnv;
};

// Records every message box and answers from a script (default button when
// the script is empty).
class ScriptedMessageBoxes {
public:
    ScriptedMessageBoxes();
    ~ScriptedMessageBoxes();

    void Answer(int button) { m_answers.push_back(button); }
    const std::vector<platform::MessageBoxRequest>& Shown() const { return m_shown; }
    std::vector<UINT> ShownIds() const;
    void Clear() { m_shown.clear(); }

private:
    std::deque<int> m_answers;
    std::vector<platform::MessageBoxRequest> m_shown;
    platform::MessageBoxHandler m_previous;
};

// For its life, what the guards catch is recorded here instead of failing
// the test: for a test that makes a command fail on purpose.
class ExpectedCaughtFailures {
public:
    ExpectedCaughtFailures();
    ~ExpectedCaughtFailures();
    ExpectedCaughtFailures(const ExpectedCaughtFailures&) = delete;
    ExpectedCaughtFailures& operator=(const ExpectedCaughtFailures&) = delete;

    const std::vector<std::string>& Causes() const { return m_causes; }

private:
    std::vector<std::string> m_causes;
    platform::CaughtFailureObserver m_previous;
};

} // namespace testing_support
