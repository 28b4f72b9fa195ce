#pragma once
// A scripted stand-in for the engine library: it reaches the host's
// callbacks by name, as the engine does, and sends small live blocks.
#include "platform/GlobalMemory.h"

#include <cstdint>
#include <functional>
#include <string>

namespace fake_engine {

struct Callbacks {
    int (*setMaxStep)(int) = nullptr;
    int (*setCurrStep)(int) = nullptr;
    int (*isCanceled)() = nullptr;
    int (*isDisplayed)() = nullptr;
    std::int32_t (*onDataChange)(HGLOBAL) = nullptr;
    void (*onDataRemain)() = nullptr;
    void (*onFailure)(const char*) = nullptr; // not one of the six
    bool Complete() const;
};

// The callbacks exported by this executable; all null when not exported.
Callbacks Find();

// A block of two three-atom molecules at this current step (without kinds
// or atoms when withKinds is false), in a memory block the receiver owns.
HGLOBAL MakeBlock(int currentStep, int stepCount = 100, bool withKinds = true);

// A script command the host program adds: true when it took the command.
using ExtraCommand = std::function<bool(const std::string& command, const std::string& arg)>;

// Runs the script of $VELT_FAKE_ENGINE_SCRIPT, one command a line:
//   max N | step N | block N | emptyblock N (no kinds) | remain |
//   touch PATH | waitfile PATH |
//   waitcancel | record PATH (appends name, length, folder, isdisplayed,
//   iscanceled) | fail TEXT (tells onfailure TEXT; the engine then answers
//   that the run failed); any other command goes to extra.
int RunScript(const char* name, int length, const ExtraCommand& extra = {});

// Waits (bounded) until the file exists.
bool WaitForFile(const std::string& path, int seconds = 60);

} // namespace fake_engine
