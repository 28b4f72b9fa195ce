/*
 * Keeps word of runs that were going when the program ended, and tells the user at a later start.
 * Record stores one entry per run, its folder and name joined by a slash. Tell goes through the
 * entries, leaves those whose run still holds its lock, and forgets the others before it looks at
 * how they ended.
 */
#include "VeltMdRun/HeldRunRecord.h"

#include "VeltDB/KesEnv.h"
#include "VeltDB/RunLock.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/ZepText.h"
#include "platform/MessageBox.h"
#include "platform/NextStartRecord.h"
#include "platform/Resources.h"

#include <cstdio>

namespace velt::mainwin {

namespace {

// One entry per run, named by its folder and name.
constexpr char kRuns[] = "Runs";

} // namespace

void HeldRunRecord::Record(const std::string& program, const CString& folder, const CString& name)
{
    std::string why;
    if (!platform::RecordForNextStart(program, kRuns, (folder + "/" + name).str(), "", why))
        std::fprintf(stderr, "The run %s in %s stopped with the program; %s.\n", name.GetString(), folder.GetString(),
                     why.c_str());
}

void HeldRunRecord::Tell(const std::string& program, const CString& title,
                         const std::function<void(const CString& input)>& open)
{
    for (const platform::RecordedEntry& entry : platform::RecordedForNextStart(program, kRuns)) {
        const CString path = entry.name.c_str();
        // The last slash parts folder and name: "/data/a" gives "/data" and "a". For "/a" the
        // slash is at 0 and the folder becomes "/", not an empty text.
        const int slash = path.ReverseFind('/');
        const CString folder = slash > 0 ? path.Left(slash) : CString("/");
        const CString name = path.Mid(slash + 1);
        // Still going (its progress window says how it ends): a later start tells.
        if (velt::db::RunLock::IsHeld(folder.str(), name.str()))
            continue;
        // Forgotten before any box is shown, so a run is not told of again even if the program
        // ends while its box is open.
        platform::ForgetForNextStart(program, kRuns, entry.name);
        if (name.IsEmpty() || velt::doc::CZepDoc::RunEndedNormally(folder, name))
            continue;
        const int step = velt::doc::CZepDoc::StoppedRunRestartStep(folder, name);
        platform::MessageBoxRequest box;
        // A negative step means there is nothing to continue from, so the box only informs.
        if (step < 0) {
            box.stringId = kMsgNotContinuable;
            box.text = velt::doc::ZepText(kMsgNotContinuable, {name, folder, title});
            box.type = MB_OK | MB_ICONINFORMATION;
            platform::ShowMessageBox(box);
            continue;
        }
        const CString input = folder + "/" + name + velt::db::KesEnv::GetTail(velt::db::KesEnv::TAIL_ZEP);
        box.stringId = kMsgContinuable;
        box.text = velt::doc::ZepText(kMsgContinuable, {name, folder, title, velt::doc::IntText(step), input});
        box.type = MB_YESNO | MB_ICONINFORMATION;
        box.buttons = {platform::LoadResourceString(kOpenInput), platform::LoadResourceString(kNotNow)};
        if (platform::ShowMessageBox(box) == IDYES && open)
            open(input);
    }
}

} // namespace velt::mainwin
