#pragma once
// Opening trajectories into Gauge's slots: slots fill from 1 upwards; when
// they would overflow the user is asked whether to clear them (message
// 5101); more files chosen at once than there are slots are refused
// (message 5100). A file that does not load is reported and the next file
// takes its slot.
#include "gauge/GaugeDoc.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velt::gauge {

struct OpenHooks {
    std::function<bool()> askClear; // message 5101; true for Yes
    std::function<void()> tooMany; // message 5100
    std::function<void()> closeAll; // the close-all-files command
    std::function<void(const std::string&)> failed; // a file that did not load
    std::function<void()> loaded = nullptr; // after each file that loaded (may be empty)
};

// The open command: choose runs the open dialog (nullopt when cancelled).
// Answers the number of files loaded.
int OpenFiles(CGaugeDoc& doc, const std::function<std::optional<std::vector<std::string>>()>& choose,
              const OpenHooks& hooks);

// One file (command line, recent files, dropped files): with every slot in
// use the user is asked first. True when the file loaded.
bool OpenDocumentFile(CGaugeDoc& doc, const std::string& path, const OpenHooks& hooks);

} // namespace velt::gauge
