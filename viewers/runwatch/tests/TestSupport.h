#pragma once
// What the Runwatch tests share: a private home with its own socket folder,
// the stub viewers registered for the viewer classes, their log, and
// bounded waits.
#include "testing/TestEnvironment.h"

#include <functional>
#include <string>
#include <vector>

namespace runwatch_test {

struct ViewerEvent {
    std::string className;
    int pid = 0;
    int window = 0;
    std::string what;
    int step = 0;
};

class LiveEnvironment {
public:
    LiveEnvironment();
    ~LiveEnvironment();

    testing_support::TempEnvironment env;
    std::string runtime;
    std::string viewerLog;

    std::vector<ViewerEvent> ViewerEvents() const;
    // Events of one kind ("read", "destroy" ...), in order.
    std::vector<ViewerEvent> Events(const std::string& what) const;

private:
    std::vector<std::pair<std::string, std::string>> m_saved;
};

// Polls until the condition holds; false after the bound.
bool WaitUntil(const std::function<bool()>& condition, int seconds = 60);
// True once the process has ended (and was collected).
bool ProcessEnded(int pid, int seconds = 60);

} // namespace runwatch_test
