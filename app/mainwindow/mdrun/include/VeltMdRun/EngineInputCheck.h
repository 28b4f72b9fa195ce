#pragma once
// The engine's own checks on an input before a run removes the outputs of
// the last one: the input is converted as the run would convert it, in a
// folder of its own, and the engine library says whether it would run it
// (its entry MDCHECKINPUT, the one place that holds the engine's bounds).
// A refused input costs nothing: nothing is run, saved or removed.
#include "VeltMdRun/MdRunRequest.h"

#include "platform/CString.h"

#include <string>

namespace velt::mainwin {

class EngineInputCheck {
public:
    // The engine's verdict on the engine input at expPath.
    struct Verdict {
        bool checked = false; // false: the engine could not be asked (why says why)
        bool refused = false;
        std::string why; // the engine's sentence, naming the value and its bound
    };
    static Verdict Of(const std::string& expPath);

    // What the run would convert: the bytes of {name}.zep, the folder of the
    // restart file a continuation goes on from, and the converter's run
    // settings.
    struct Input {
        std::string zepBytes;
        CString name;
        CString restartFolder;
        int item7202 = 1;
        int takeOver = 0;
    };
    // True, after a box that names the run and why, when the input would
    // not run: the conversion fails, the engine refuses it, or the engine
    // cannot be asked. A continuation whose previous run is still to be run
    // (its restart file is not there yet) is left to the engine's check at
    // its own run.
    static bool Refuses(const Input& input, const MdRunRequest::BoxShower& show);

    // The engine refused the run before it started (name, its sentence).
    static constexpr UINT kMsgRefused = 8500;
    // The engine library could not be loaded to ask it (name, why).
    static constexpr UINT kMsgNoEngine = 8502;
};

} // namespace velt::mainwin
