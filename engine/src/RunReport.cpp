#include "RunReport.h"

#include "VeltDB/EngineFiles.h"
#include "platform/File.h"

#include <cstdio>

namespace velt::engine {

void RunReport::Clear() const
{
    if (silent)
        return;
    for (const char* tail :
         {velt::db::EngineFiles::kStatusTail, velt::db::EngineFiles::kWarningTail, velt::db::EngineFiles::kErrorTail, velt::db::EngineFiles::kMessageTail})
        std::remove(Path(tail).c_str());
}

void RunReport::ContinueEarlier(const std::string& separator) const
{
    if (silent)
        return;
    for (const char* tail : {velt::db::EngineFiles::kErrorTail, velt::db::EngineFiles::kMessageTail})
        std::remove(Path(tail).c_str());
    std::string text;
    if (platform::ReadWholeFile(Path(velt::db::EngineFiles::kStatusTail), text, velt::db::EngineFiles::kReportLimit)) {
        const std::string marker = velt::db::EngineFiles::kNormalEndMarker;
        for (auto at = text.find(marker); at != std::string::npos; at = text.find(marker, at))
            text.replace(at, marker.size(), "(The earlier run ended normally.)");
        platform::WriteFileAtomically(Path(velt::db::EngineFiles::kStatusTail), text);
    }
    Status(separator);
    std::string warnings;
    if (platform::ReadWholeFile(Path(velt::db::EngineFiles::kWarningTail), warnings,
                                velt::db::EngineFiles::kReportLimit) &&
        !warnings.empty())
        Warning(separator);
}

bool RunReport::Append(const char* tail, const std::string& line) const
{
    if (silent)
        return true;
    std::string text;
    platform::ReadWholeFile(Path(tail), text, velt::db::EngineFiles::kReportLimit);
    text += line;
    text += '\n';
    std::string error;
    if (platform::WriteFileAtomically(Path(tail), text, &error))
        return true;
    lastWriteError = "Cannot write " + error; // the error names the file
    std::fprintf(stderr, "Dynacore: %s: %s\n", lastWriteError.c_str(), line.c_str());
    return false;
}

void RunReport::Error(const std::string& line) const
{
    lastError = line;
    Append(velt::db::EngineFiles::kErrorTail, line);
}

bool RunReport::NormalEnd() const
{
    return Append(velt::db::EngineFiles::kStatusTail, velt::db::EngineFiles::kNormalEndMarker);
}

bool RunReport::Message(const std::string& text) const
{
    if (silent)
        return true;
    std::string error;
    if (platform::WriteFileAtomically(Path(velt::db::EngineFiles::kMessageTail), text, &error))
        return true;
    Error("Cannot write " + error); // the error names the file
    return false;
}

} // namespace velt::engine
