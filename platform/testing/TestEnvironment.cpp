#include "testing/TestEnvironment.h"
#include "testing/ProcessGone.h"
#include "platform/File.h"
#include "platform/Paths.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testing_support {

namespace {
const char* const kVariables[] = {"HOME", "XDG_CONFIG_HOME", "VELT_REGISTRY_FILE", "VELT_PROGRAM_DIR"};
}

TempEnvironment::TempEnvironment()
{
    std::string tmpl = (fs::temp_directory_path() / "velt-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot create a temporary folder");
    m_root = tmpl;
    m_home = m_root + "/home";
    m_config = m_root + "/config";
    m_program = m_root + "/program";
    fs::create_directories(m_home);
    fs::create_directories(m_config);
    fs::create_directories(m_program);
    for (const char* v : kVariables) {
        const char* old = std::getenv(v);
        m_savedEnv.emplace_back(v, old ? std::string("=") + old : std::string());
    }
    ::setenv("HOME", m_home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    ::unsetenv("VELT_REGISTRY_FILE");
    ::unsetenv("VELT_PROGRAM_DIR");
    platform::SetProgramDirOverride(m_program);
}

TempEnvironment::~TempEnvironment()
{
    platform::SetProgramDirOverride("");
    for (const auto& [name, value] : m_savedEnv) {
        if (value.empty())
            ::unsetenv(name.c_str());
        else
            ::setenv(name.c_str(), value.c_str() + 1, 1);
    }
    std::error_code ec;
    fs::remove_all(m_root, ec);
}

std::string TempEnvironment::WriteFile(const std::string& relative, const std::string& bytes) const
{
    std::string p = Path(relative);
    fs::create_directories(fs::path(p).parent_path());
    if (!platform::WriteFileAtomically(p, bytes))
        throw std::runtime_error("cannot write " + p);
    return p;
}

std::string TempEnvironment::ReadFile(const std::string& path)
{
    std::string bytes;
    if (!platform::ReadWholeFile(path, bytes))
        throw std::runtime_error("cannot read " + path);
    return bytes;
}

void TempEnvironment::InstallShippedFiles() const
{
    // The build tree's bin/ folder (VELT_TEST_PROGRAM_DIR overrides it).
    const char* bin = std::getenv("VELT_TEST_PROGRAM_DIR");
    if (!bin || !*bin)
        bin = VELT_TEST_BIN_DIR;
    for (const auto& entry : fs::directory_iterator(bin)) {
        const fs::path& p = entry.path();
        if (entry.is_directory())
            fs::copy(p, fs::path(m_program) / p.filename(),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        else if (p.extension() == ".ini" || p.extension() == ".dat")
            fs::copy_file(p, fs::path(m_program) / p.filename(), fs::copy_options::overwrite_existing);
    }
}

ScriptedMessageBoxes::ScriptedMessageBoxes()
{
    m_previous = platform::SetMessageBoxHandler([this](const platform::MessageBoxRequest& r) {
        m_shown.push_back(r);
        if (m_answers.empty())
            return platform::DefaultButton(r.type);
        int a = m_answers.front();
        m_answers.pop_front();
        return a;
    });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    platform::SetMessageBoxHandler(m_previous);
}

std::vector<UINT> ScriptedMessageBoxes::ShownIds() const
{
    std::vector<UINT> ids;
    for (const auto& r : m_shown)
        ids.push_back(r.stringId);
    return ids;
}

ExpectedCaughtFailures::ExpectedCaughtFailures()
{
    m_previous = platform::SetCaughtFailureObserver([this](const std::string& cause) { m_causes.push_back(cause); });
}

ExpectedCaughtFailures::~ExpectedCaughtFailures()
{
    platform::SetCaughtFailureObserver(m_previous);
}

bool ProcessGone(int pid, int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        if (!fs::exists("/proc/" + std::to_string(pid)))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

} // namespace testing_support
