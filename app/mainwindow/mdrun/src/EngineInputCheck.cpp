/*
 * Asks the engine's own check, ahead of a run, whether it would refuse an input. Refuses writes
 * the input's bytes into a trial folder, converts them there and hands the converted file to Of,
 * which calls a function loaded from the engine library. When the check cannot be made, the user
 * is told and the input counts as refused; the one exception is a restart file that an earlier run
 * has yet to write.
 */
#include "VeltMdRun/EngineInputCheck.h"

#include "Dynacore/Dynacore.h"
#include "VeltMdRun/MdRunRoad.h"
#include "VeltMdRun/TrialFolder.h"

#include "platform/MessageBox.h"
#include "VeltDB/KesEnv.h"
#include "VeltDocument/CZepDoc.h"
#include "VeltDocument/CnvExp.h"
#include "VeltDocument/ZepText.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

using velt::db::KesEnv;

namespace velt::mainwin {

namespace {

// The engine library lies beside the suite's libraries, as the run-progress
// program that links it finds it; loaded once, on the first run, and kept.
// Named by its path: a library's search path is not the caller's under the
// sanitizers' dlopen.
std::string EngineLibraryPath()
{
    // The address of a function of the suite tells which library file it was loaded from. If that
    // fails, the bare name leaves the search to dlopen.
    Dl_info info {};
    if (::dladdr(reinterpret_cast<void*>(&doc::IntText), &info) == 0 || !info.dli_fname)
        return "libDynacore.so";
    return (std::filesystem::path(info.dli_fname).parent_path() / "libDynacore.so").string();
}

CheckInputFn EngineEntry(std::string& why)
{
    static std::once_flag once;
    static CheckInputFn entry = nullptr;
    static std::string failure;
    // Both outcomes are kept: after a failed load, later calls return null and the same reason
    // without trying again.
    std::call_once(once, [] {
        void* library = ::dlopen(EngineLibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library)
            entry = reinterpret_cast<CheckInputFn>(::dlsym(library, "MDCHECKINPUT"));
        if (!entry) {
            // dlerror gives null when no error is pending, hence the text of our own.
            const char* error = ::dlerror();
            failure = error ? error : "libDynacore.so has no MDCHECKINPUT";
        }
    });
    why = failure;
    return entry;
}

} // namespace

EngineInputCheck::Verdict EngineInputCheck::Of(const std::string& expPath)
{
    Verdict v;
    const CheckInputFn check = EngineEntry(v.why);
    if (!check)
        return v;
    // Set only once the engine can be asked, so a caller must look at checked before it trusts
    // refused.
    v.checked = true;
    char why[4096] = "";
    v.refused = check(expPath.c_str(), why, static_cast<int>(sizeof why)) != 0;
    v.why = v.refused ? why : "";
    return v;
}

bool EngineInputCheck::Refuses(const Input& input, const MdRunRequest::BoxShower& show)
{
    const CString zepTail = KesEnv::GetTail(KesEnv::TAIL_ZEP);
    // Has to live until the end of the function: the conversion and the engine's check both work
    // on files in it.
    TrialFolder trial;
    CString cause;
    if (!trial.Made())
        cause = trial.Cause();
    else
        trial.WriteFile(input.name + zepTail, input.zepBytes, cause);
    if (!cause.IsEmpty()) {
        show(kMsgNoEngine, doc::ZepText(kMsgNoEngine, {input.name, "no folder for its engine input: " + cause}),
             MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    doc::CnvExp cnv;
    cnv.SetItem7202Value(input.item7202);
    cnv.SetRunMode(0);
    cnv.SetTakeOverField(input.takeOver);
    const int code =
        cnv.Convert(input.name, trial.Path(), input.restartFolder, KesEnv::GetDir(KesEnv::DIR_POTLIB), zepTail,
                    KesEnv::GetTail(KesEnv::TAIL_EXP), KesEnv::GetTail(KesEnv::TAIL_RST), "functype.dat");
    if (code == doc::CnvExp::kRestartUnreadable) {
        // The run it continues may be one the chain runs first: its restart
        // file comes with it, and the engine checks this input at its run.
        CString previous;
        // Passed without a box only if the previous run's name can be read, is not empty and has
        // no restart file yet. If that file exists but cannot be read, the code falls through to
        // the box for a failed conversion.
        if (doc::CZepDoc::ReadPreviousRunName(trial.Path() + "/" + input.name + zepTail, previous) == 0 &&
            !previous.IsEmpty() &&
            !doc::CZepDoc::RunFileExists(input.restartFolder, previous, KesEnv::GetTail(KesEnv::TAIL_RST)))
            return false;
    }
    if (code != 0) {
        show(MdRunRoad::kMsgConvertFailed,
             doc::WithDetail(doc::ZepText(MdRunRoad::kMsgConvertFailed, {input.name, doc::IntText(code)}),
                             cnv.GetErrorText()),
             MB_OK);
        return true;
    }
    const Verdict verdict = Of((trial.Path() + "/" + input.name + KesEnv::GetTail(KesEnv::TAIL_EXP)).str());
    if (!verdict.checked) {
        show(kMsgNoEngine, doc::ZepText(kMsgNoEngine, {input.name, verdict.why.c_str()}), MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    if (!verdict.refused)
        return false;
    show(kMsgRefused, doc::ZepText(kMsgRefused, {input.name, verdict.why.c_str()}), MB_OK | MB_ICONEXCLAMATION);
    return true;
}

} // namespace velt::mainwin
