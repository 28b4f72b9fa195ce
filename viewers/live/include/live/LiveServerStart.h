#pragma once
// How Atomscope and Gauge offer their live data objects: the class is
// registered at every start; "/RegServer" ends the start after that; a
// start for embedding serves live objects (no main window) until the last
// one is released; any other start is the program's normal one and offers
// none.
#include "live/CDataObjImpl.h"
#include "platform/ui/LocalServerHost.h"

#include <memory>

namespace velt::live {

struct LiveServerClass {
    const char* name;
    const char* classId;
};

inline constexpr LiveServerClass kAtomscopeLiveClass {"Atomscope.DataObjImpl",
                                                      "{C41E6CE4-F22F-11D4-A250-00D0B75253B4}"};
inline constexpr LiveServerClass kGaugeLiveClass {"Gauge.DataObjImpl", "{96E050E0-A8E3-4315-8B88-3175E9A7857C}"};

enum class LiveStart {
    Registered, // "/RegServer": the program ends now
    Serving, // embedding: run the event loop; it ends after the last object
    Normal, // the program's own start
    Failed // embedding, but the socket could not be served (message on stderr)
};

// True for exactly the switch (any case, '-' or '/').
bool IsSwitch(const char* argument, const char* name);

// The application object must exist (the host quits it after the last
// object). host keeps the server while the program serves.
LiveStart StartLiveServer(int argc, char** argv, const LiveServerClass& cls, LiveWindowFactory factory,
                          std::unique_ptr<platform::ui::LocalServerHost>& host);

} // namespace velt::live
