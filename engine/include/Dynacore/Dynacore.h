#pragma once
// Entry point of the MD engine library and the callbacks it calls back.
//
// The host (the run-progress program) exports the callbacks by name from
// its executable (link it with -rdynamic); the engine finds them with
// dlsym(RTLD_DEFAULT, ...) when MDMAIN starts. A callback the host does not
// export is treated as doing nothing (iscanceled and isdisplayed answer 0,
// a data block is freed by the engine).
#include "platform/GlobalMemory.h"

#include <cstdint>

#pragma GCC visibility push(default)

extern "C" {

// Runs {name}.exp from the current folder; returns when the run has ended,
// with one of the results below. Before it returns with a failure it calls
// onfailure with the sentence that says why (also when the run's files
// could not take it, and when another live run holds the name: then no
// file of the name is touched).
int MDMAIN(const char* name, int length);

// Checks the engine input at path as MDMAIN checks it before a run starts,
// without running it and without touching any file: 0 when MDMAIN would
// start the run, 1 when it refuses the input, and why then receives the
// sentence MDMAIN would write into the error file (cut to whyLength - 1
// bytes and ended by a zero byte). A caller that is about to remove the
// outputs of an earlier run learns first whether the new one can run.
int MDCHECKINPUT(const char* path, char* why, int whyLength);
using CheckInputFn = int (*)(const char*, char*, int);

using SetMaxStepFn = int (*)(int);
using SetCurrStepFn = int (*)(int);
using IsCanceledFn = int (*)();
using IsDisplayedFn = int (*)();
using OnDataChangeFn = std::int32_t (*)(HGLOBAL);
using OnDataRemainFn = void (*)();
using OnFailureFn = void (*)(const char* why);
}

namespace velt::engine {
// MDMAIN's results.
inline constexpr int kRunEndedNormally = 0;
inline constexpr int kRunFailed = 1;
inline constexpr int kRunCancelled = 2;
} // namespace velt::engine

#pragma GCC visibility pop
