#include "testing/TestEnvironment.h"
#include "platform/File.h"
#include "platform/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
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
    root_ = tmpl;
    home_ = root_ + "/home";
    config_ = root_ + "/config";
    program_ = root_ + "/program";
    fs::create_directories(home_);
    fs::create_directories(config_);
    fs::create_directories(program_);
    for (const char* v : kVariables) {
        const char* old = std::getenv(v);
        savedEnv_.emplace_back(v, old ? std::string("=") + old : std::string());
    }
    ::setenv("HOME", home_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    ::unsetenv("VELT_REGISTRY_FILE");
    ::unsetenv("VELT_PROGRAM_DIR");
    platform::SetProgramDirOverride(program_);
}

TempEnvironment::~TempEnvironment()
{
    platform::SetProgramDirOverride("");
    for (const auto& [name, value] : savedEnv_) {
        if (value.empty())
            ::unsetenv(name.c_str());
        else
            ::setenv(name.c_str(), value.c_str() + 1, 1);
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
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
            fs::copy(p, fs::path(program_) / p.filename(),
                     fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        else if (p.extension() == ".ini" || p.extension() == ".dat")
            fs::copy_file(p, fs::path(program_) / p.filename(), fs::copy_options::overwrite_existing);
    }
}

ScriptedMessageBoxes::ScriptedMessageBoxes()
{
    previous_ = platform::SetMessageBoxHandler([this](const platform::MessageBoxRequest& r) {
        shown_.push_back(r);
        if (answers_.empty())
            return platform::DefaultButton(r.type);
        int a = answers_.front();
        answers_.pop_front();
        return a;
    });
}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    platform::SetMessageBoxHandler(previous_);
}

std::vector<UINT> ScriptedMessageBoxes::ShownIds() const
{
    std::vector<UINT> ids;
    for (const auto& r : shown_)
        ids.push_back(r.stringId);
    return ids;
}

} // namespace testing_support
