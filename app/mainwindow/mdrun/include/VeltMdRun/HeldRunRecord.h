#pragma once
// The MD run the main program held when it ended without its user's
// choosing (a shutdown, a logout, its display gone): recorded at that end,
// while the run-progress program ends the run keeping a restart file where
// it stops, and said at the next start, with whether and from which step
// the run can be continued.
#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>
#include <string>

namespace velt::mainwin {

class HeldRunRecord {
public:
    // Messages: the run can be continued from its restart file's step (the
    // input's name, its folder, the program, the step, the input's file),
    // with its buttons; it cannot (the input's name, its folder, the program).
    static constexpr UINT kMsgContinuable = 8410;
    static constexpr UINT kOpenInput = 8411;
    static constexpr UINT kNotNow = 8412;
    static constexpr UINT kMsgNotContinuable = 8413;

    // Records the run {folder}/{name} for program's next start.
    static void Record(const std::string& program, const CString& folder, const CString& name);
    // Says of each run recorded for program that has stopped where it
    // stopped, a box each, naming the program by its title; open is given
    // the input of a run the user chooses to open. A run still going stays on
    // the record; one that has ended normally leaves it without a word.
    static void Tell(const std::string& program, const CString& title,
                     const std::function<void(const CString& input)>& open);
};

} // namespace velt::mainwin
