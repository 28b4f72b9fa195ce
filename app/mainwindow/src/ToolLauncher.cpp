#include "ToolLauncher.h"
#include "CommandIds.h"

#include "platform/MessageBox.h"
#include "platform/File.h"
#include "platform/Resources.h"
#include "platform/Process.h"
#include "platform/ui/HelpBook.h"

#include <algorithm>
#include <filesystem>

namespace velt::mainwin {

namespace {

constexpr ToolProgram kPrograms[] = {
    {ID_TRAJECTORY_VIEWER, "Atomscope.exe", true},
    {32801, "Gauge.exe", true},
    {32860, "Drift.exe", true},
    {32861, "Pair.exe", true},
    {32870, "Pelvane.exe", true},
    {32871, "Skerrin.exe", true},
    {32872, "Dovalt.exe", true},
    {32971, "Ombrel.exe", true},
    {32972, "Fenwold.exe", true},
    {33032, "Runmarl.exe", true},
    {33030, "Yarbock.exe", true},
    {32865, "Halvek.exe", false},
    {32866, "Brisane.exe", false},
    {32946, "Tobmir.exe", false},
    {32970, "Lisket.exe", false},
    {32981, "trelwin.exe", false},
    {32982, "yorrel.exe", false},
    {32983, "feldane.exe", false},
    {32984, "corvath.exe", false},
    {32979, "Ilvorn.exe", false},
    {33001, "Sorrelin.exe", false},
    {33029, "Wendamir.exe", false},
};

// The tutorial walks a first run step by step; the user guide is the help's
// contents page, which leads to every other page.
constexpr ToolDocument kDocuments[] = {
    {ID_TUTORIAL, "Tutorial/index.html", 1030},
    {ID_USER_GUIDE, "Help/Velt.html", 1031},
};

// Programs of the suite whose target names differ from the table's.
struct Renamed {
    const char* exe;
    const char* target;
};
constexpr Renamed kRenamed[] = {{"Pair.exe", "pair"}};

} // namespace

std::span<const ToolProgram> ToolPrograms()
{
    return kPrograms;
}

std::span<const ToolDocument> ToolDocuments()
{
    return kDocuments;
}

const ToolProgram* FindToolProgram(UINT id)
{
    const auto* it = std::find_if(std::begin(kPrograms), std::end(kPrograms), [id](const auto& p) { return p.id == id; });
    return it == std::end(kPrograms) ? nullptr : it;
}

const ToolDocument* FindToolDocument(UINT id)
{
    const auto* it =
        std::find_if(std::begin(kDocuments), std::end(kDocuments), [id](const auto& d) { return d.id == id; });
    return it == std::end(kDocuments) ? nullptr : it;
}

CString ProgramOf(const char* exe)
{
    for (const Renamed& r : kRenamed)
        if (CString(exe) == r.exe)
            return r.target;
    CString name(exe);
    if (name.GetLength() > 4 && name.Right(4).CompareNoCase(".exe") == 0)
        name = name.Left(name.GetLength() - 4);
    return name;
}

int LaunchToolPlain(const CString& programFolder, const char* exe)
{
    const std::string program = platform::ToNativePath((programFolder + "/" + ProgramOf(exe)).str());
    const platform::ProcessResult started =
        platform::StartDetachedProcess(program, {}, platform::ToNativePath(programFolder.str()));
    return started.started ? started.pid : -1;
}

bool OpenToolDocument(const CString& programFolder, const ToolDocument& document)
{
    const std::string path = platform::ToNativePath((programFolder + "/" + document.file).str());
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        platform::MessageBoxRequest box;
        box.stringId = document.missingMessage;
        box.text = platform::LoadResourceString(document.missingMessage);
        box.type = MB_OK | MB_ICONEXCLAMATION;
        platform::ShowMessageBox(box);
        return false;
    }
    platform::ui::ShowHelpPage(path);
    return true;
}

} // namespace velt::mainwin
