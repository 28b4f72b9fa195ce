#pragma once
// Entry point of the MD engine library and the callbacks it calls back.
//
// The host (the run-progress program) exports the six callbacks by name
// from its executable (link it with -rdynamic); the engine finds them with
// dlsym(RTLD_DEFAULT, ...) when MDMAIN starts. A callback the host does not
// export is treated as doing nothing (iscanceled and isdisplayed answer 0,
// a data block is freed by the engine).
#include "platform/GlobalMemory.h"

#include <cstdint>

#pragma GCC visibility push(default)

extern "C" {

// Runs {name}.exp from the current folder; returns when the run has ended.
// 0 after a normal end, 1 otherwise (the host does not use the result).
int MDMAIN(const char* name, int length);

using SetMaxStepFn = int (*)(int);
using SetCurrStepFn = int (*)(int);
using IsCanceledFn = int (*)();
using IsDisplayedFn = int (*)();
using OnDataChangeFn = std::int32_t (*)(HGLOBAL);
using OnDataRemainFn = void (*)();
}

#pragma GCC visibility pop
