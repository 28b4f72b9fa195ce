#pragma once
// What the condition dialogs accept, one rule for every source of condition
// values: the dialogs themselves, condition templates and the document's
// items.
#include "platform/CString.h"

#pragma GCC visibility push(default)

namespace velt::db {
class DbItem;
}

namespace velt::doc {

constexpr int kLeastTotalSteps = 2;
constexpr int kLeastFirstOutputStep = 1;
constexpr int kLeastOutputInterval = 1;

// Empty when the item's value is one the dialogs accept, else a sentence
// naming the item and its value ("First output step: -5 is below 1.").
CString ConditionItemFault(const velt::db::DbItem& item);

// The output stepping as a whole: at least the least values above, the
// first output step below the total, and the steps after it whole intervals.
enum class SteppingFault { none, totalTooSmall, firstTooSmall, intervalTooSmall, firstNotBelowTotal, notMultiple };
SteppingFault CheckStepping(int total, int first, int interval);

} // namespace velt::doc

#pragma GCC visibility pop
