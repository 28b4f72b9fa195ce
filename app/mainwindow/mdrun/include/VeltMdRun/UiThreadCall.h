#pragma once
// Runs a call on the user-interface thread and waits for its answer: how a
// worker thread shows a message box. On the user-interface thread the call
// runs at once.
#include <functional>

namespace velt::mainwin {

int CallOnUiThread(const std::function<int()>& call);

} // namespace velt::mainwin
