#include "RunReport.h"

#include "Dynacore/EngineFiles.h"
#include "platform/File.h"

#include <cstdio>

void RunReport::Clear() const
{
    for (const char* tail : {EngineFiles::kStatusTail, EngineFiles::kWarningTail, EngineFiles::kErrorTail,
                             EngineFiles::kMessageTail})
        std::remove(Path(tail).c_str());
}

void RunReport::Append(const char* tail, const std::string& line) const
{
    std::string text;
    platform::ReadWholeFile(Path(tail), text);
    text += line;
    text += '\n';
    // A report that cannot be written has nowhere else to go; the run goes on.
    platform::WriteFileAtomically(Path(tail), text);
}

void RunReport::NormalEnd() const { Append(EngineFiles::kStatusTail, EngineFiles::kNormalEndMarker); }

void RunReport::Message(const std::string& text) const
{
    platform::WriteFileAtomically(Path(EngineFiles::kMessageTail), text);
}
