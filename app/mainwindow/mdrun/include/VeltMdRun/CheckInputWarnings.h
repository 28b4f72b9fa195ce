#pragma once
// The check run's messages with the warnings the input's own potentials
// give beside the engine's (which sees only the values, not the libraries
// they came from): put before the engine's closing count, which counts them.
#include "VeltDocument/CZepDoc.h"
#include "platform/CString.h"

#include <vector>

#pragma GCC visibility push(default)

namespace velt::mainwin {

// Puts the warnings before the engine's closing line ("Check finished with
// 2 warnings.") and adds them to its count; at
// the end when the engine wrote none (a check that failed).
void AddInputWarnings(std::vector<CString>& lines, const std::vector<CString>& warnings);
// The warnings of the document's potentials (velt::ff::CrossRowWarnings).
std::vector<CString> InputWarnings(const velt::doc::CZepDoc& doc);

} // namespace velt::mainwin

#pragma GCC visibility pop
