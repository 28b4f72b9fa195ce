// Starts a real run through Runwatch as the main program does and grabs
// the screen while its progress dialog shows:
//   RunwatchScreenshot <Runwatch program> <picture.png>
// Run it under a display (xvfb-run -a). Works in a private folder with its
// own registry and socket folder.
#include "VeltDB/EngineFiles.h"
#include "ExpBuilder.h"
#include "platform/LocalServer.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <Runwatch program> <picture.png>\n", argv[0]);
        return 2;
    }
    char root[] = "/tmp/velt-shot-XXXXXX";
    if (!::mkdtemp(root))
        return 1;
    const std::string base = root;
    for (const char* d : {"/run", "/config", "/runs"})
        std::filesystem::create_directories(base + d);
    std::filesystem::permissions(base + "/run", std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", (base + "/run").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    platform::RegisterServerClass({"Runwatch.DataObjImpl", "{771F923E-A62B-4DF3-BB73-4FA89A314620}",
                                   std::filesystem::absolute(argv[1]).string()});
    // Liquid argon, 2048 atoms, long enough to watch.
    WriteExp(base + "/runs/argon" + velt::db::EngineFiles::kInputTail, ArgonLiquid(8, 1, 4000, 100, 2.0, 90.0));

    QApplication app(argc, argv);
    std::unique_ptr<platform::LocalObject> runwatch;
    if (platform::LocalObject::Create("Runwatch.DataObjImpl", platform::ServerUse::Single, runwatch) !=
        platform::S_OK) {
        std::fprintf(stderr, "cannot start %s\n", argv[1]);
        return 1;
    }
    const std::string request = base + "/runs/argon";
    runwatch->SetAnswerTimeout(-1); // the answer comes when the run has ended
    auto run = std::async(std::launch::async, [&] {
        return runwatch->SetData("3DKesZepData2", platform::Medium::File,
                                 {reinterpret_cast<const std::uint8_t*>(request.data()), request.size()});
    });
    // Wait for the run to be under way and the timer to have ticked a few times.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const std::string status = base + "/runs/argon" + velt::db::EngineFiles::kStatusTail;
    while (!std::filesystem::exists(status) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    const bool saved = shot.save(QString::fromLocal8Bit(argv[2]), "PNG");
    std::printf("%s %s (%dx%d)\n", saved ? "saved" : "could not save", argv[2], shot.width(), shot.height());
    std::printf("run answered %#x\n", static_cast<unsigned>(run.get()));
    std::filesystem::remove_all(base);
    return saved ? 0 : 1;
}
