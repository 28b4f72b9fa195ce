#pragma once
// The suite's other programs and documents, started from the main view:
// viewers and front ends with the document's trajectory, tools without
// arguments, the tutorial and the user guide with the desktop's handler.
// All lie in the program folder; nothing is waited for or watched.
#include "platform/CString.h"
#include "platform/Types.h"

#include <span>

namespace velt::mainwin {

struct ToolProgram {
    UINT id;
    const char* exe; // the name the command table gives the program
    bool withTrajectory;
};

struct ToolDocument {
    UINT id;
    const char* file; // inside the program folder
    UINT missingMessage;
};

std::span<const ToolProgram> ToolPrograms();
std::span<const ToolDocument> ToolDocuments();
const ToolProgram* FindToolProgram(UINT id);
const ToolDocument* FindToolDocument(UINT id);

// The program file of a tool name: the name without ".exe", by the suite's
// target names ("Pair.exe" is "pair").
CString ProgramOf(const char* exe);

// Starts the program of exe in the program folder, without arguments, in
// that folder. The process id, or -1 when it could not start.
int LaunchToolPlain(const CString& programFolder, const char* exe);

// Opens the document in the browser; a missing file shows its message
// instead, and a browser that does not start says so with the page's path.
// False when it was missing.
bool OpenToolDocument(const CString& programFolder, const ToolDocument& document);

} // namespace velt::mainwin
