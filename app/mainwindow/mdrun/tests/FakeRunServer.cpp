// A stand-in for the run-progress program on the same socket protocol:
// records each run request and, as its script says, writes the files a run
// leaves, then answers. Environment:
//   VELT_FAKE_RUN_LOG     file to which each request is appended, one line:
//                         format, medium and text (a tab written as "\t")
//   VELT_FAKE_RUN_SCRIPT  lines "name word ...", "*" for any name; words:
//                         marker (a status file with the normal-end text),
//                         sts (a status file without it), inputrefused (a
//                         status file that says the engine refused the input), rst (a whole
//                         restart file of the run's name, of the argon
//                         input's cell), msg,
//                         sim=<file to copy>, hold (wait until
//                         {folder}/{name}.release exists), fail (answer
//                         E_FAIL with the text of kFailure), refuse (end
//                         without answering)
#include "ArgonRestart.h"
#include "platform/LocalServer.h"
#include "VeltDB/EngineFiles.h"
#include "VeltDB/RestartFile.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

std::string Env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

std::vector<std::string> ScriptFor(const std::string& name)
{
    std::ifstream in(Env("VELT_FAKE_RUN_SCRIPT"));
    std::string line;
    std::vector<std::string> fallback;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string who, word;
        words >> who;
        std::vector<std::string> actions;
        while (words >> word)
            actions.push_back(word);
        if (who == name)
            return actions;
        if (who == "*")
            fallback = actions;
    }
    return fallback;
}

constexpr char kFailure[] = "The MD engine stopped unexpectedly: a fake failure.";

void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

platform::HRESULT Serve(const platform::DataRequest& request)
{
    std::string text(request.bytes.begin(), request.bytes.end());
    {
        std::string shown;
        for (char c : text)
            shown += c == '\t' ? std::string("\\t") : std::string(1, c);
        std::ofstream(Env("VELT_FAKE_RUN_LOG"), std::ios::app)
            << request.format << '|' << static_cast<int>(request.medium) << '|' << shown << '\n';
    }
    const std::size_t tab = text.find('\t');
    const std::string base = text.substr(0, tab);
    const std::size_t slash = base.rfind('/');
    if (slash == std::string::npos)
        return platform::E_FAIL;
    const std::string folder = base.substr(0, slash);
    const std::string name = base.substr(slash + 1);
    const std::string stem = folder + "/" + name;
    for (const std::string& word : ScriptFor(name)) {
        if (word == "marker")
            Write(stem + ".sts", std::string("start\n") + velt::db::EngineFiles::kNormalEndMarker + "\n");
        else if (word == "sts")
            Write(stem + ".sts", "start\ncancelled\n");
        else if (word == "inputrefused")
            Write(stem + ".sts", "MD run of " + name + " " + velt::db::EngineFiles::kInputRefusedMarker + "\n");
        else if (word == "rst") {
            const auto bytes = velt::db::RestartFile::Write(mdrun_test::ArgonRestart(1000), name);
            Write(stem + ".rst", std::string(bytes.begin(), bytes.end()));
        }
        else if (word == "msg")
            Write(stem + ".msg", "10\n20\n30\n0.5 1\n2.5 0\n9.5 1\n30 1\n0.25 1\n");
        else if (word.rfind("sim=", 0) == 0)
            std::filesystem::copy_file(word.substr(4), stem + ".sim",
                                       std::filesystem::copy_options::overwrite_existing);
        else if (word == "hold")
            for (int i = 0; i < 6000 && !std::filesystem::exists(stem + ".release"); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        else if (word == "fail")
            return platform::E_FAIL;
        else if (word == "refuse")
            std::_Exit(3);
    }
    return platform::S_OK;
}

} // namespace

int main()
{
    const std::string cls = Env("VELT_FAKE_RUN_CLASS").empty() ? "Runwatch.DataObjImpl" : Env("VELT_FAKE_RUN_CLASS");
    platform::LocalListener listener;
    std::string error;
    if (!listener.Listen(platform::ServerSocketName(cls, platform::ServerUse::Single), error))
        return 1;
    pollfd p {listener.Fd(), POLLIN, 0};
    int fd = -1;
    for (int waited = 0; fd < 0 && waited < 30000; waited += 50)
        if (::poll(&p, 1, 50) > 0)
            fd = listener.Accept();
    listener.Close();
    if (fd < 0)
        return 2;
    platform::DataRequest request;
    if (platform::LocalListener::ReadRequest(fd, request)) {
        const platform::HRESULT hr = Serve(request);
        platform::LocalListener::WriteAnswer(fd, hr, hr == platform::S_OK ? "" : kFailure);
    }
    ::close(fd);
    return 0;
}
