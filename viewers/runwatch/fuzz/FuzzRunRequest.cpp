// Fuzz target of the run request's parser: any text gives a run folder, a
// bare input name and a mode, or a refusal.
#include "RunRequest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto request = velt::runwatch::ParseRunRequest(text);
    if (!request)
        return 0;
    // The name is one file name of the folder, and the text holds both.
    if (request->name.empty() || request->name.find('/') != std::string::npos || request->folder.empty() ||
        text.find(request->name) == std::string::npos)
        std::abort();
    return 0;
}
