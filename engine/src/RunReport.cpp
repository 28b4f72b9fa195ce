#include "RunReport.h"

#include "VeltDB/EngineFiles.h"
#include "platform/File.h"
#include "platform/NumericLocale.h"
#include "platform/TextLines.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velt::engine {

void RunReport::Clear() const
{
    if (silent)
        return;
    for (const char* tail :
         {velt::db::EngineFiles::kStatusTail, velt::db::EngineFiles::kWarningTail, velt::db::EngineFiles::kErrorTail, velt::db::EngineFiles::kMessageTail})
        std::remove(Path(tail).c_str());
}

void RunReport::ContinueEarlier() const
{
    const std::string separator = SeparatorLine();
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

namespace {

// The lines of the status text that belong to this run: those after its
// separator when an earlier run's lines were kept, else all.
std::vector<std::string> RunLines(const std::string& text, const std::string& separator)
{
    std::vector<std::string> lines;
    for (const std::string_view line : platform::SplitLines(text)) {
        if (line == separator)
            lines.clear();
        else
            lines.emplace_back(line);
    }
    return lines;
}

bool StartsWith(const std::string& line, const std::string& head)
{
    return line.compare(0, head.size(), head) == 0;
}

} // namespace

bool RunReport::HasClosingLine(const std::string& statusText) const
{
    // Every way a run of this engine ends writes one of these.
    const std::string heads[] = {velt::db::EngineFiles::kNormalEndMarker,
                                 "MD run of " + name + " stopped",
                                 "MD run of " + name + " cancelled",
                                 "MD run cancelled at step",
                                 "Estimate run of " + name + " finished",
                                 "Check run of " + name + " finished"};
    for (const std::string& line : RunLines(statusText, SeparatorLine()))
        for (const std::string& head : heads)
            if (StartsWith(line, head))
                return true;
    return false;
}

bool RunReport::HasStartLine(const std::string& statusText) const
{
    for (const std::string& line : RunLines(statusText, SeparatorLine()))
        if (StartsWith(line, "MD run of " + name + " started"))
            return true;
    return false;
}

bool RunReport::CloseIfOpen(const std::string& why) const
{
    std::string text;
    platform::ReadWholeFile(Path(velt::db::EngineFiles::kStatusTail), text, velt::db::EngineFiles::kReportLimit);
    if (HasClosingLine(text))
        return false;
    Error(why);
    Status("MD run of " + name + " stopped: " + why);
    return true;
}

bool RunReport::Append(const char* tail, const std::string& line) const
{
    if (silent)
        return true;
    // Appended where the report ends, in one write: the lines before it stay
    // as they are whatever this write meets, and what cannot be opened as a
    // regular file (a FIFO, a folder) is refused, never replaced.
    const std::string path = Path(tail);
    const std::string text = platform::WithoutNegativeZero(line) + '\n';
    CFileException e;
    const int fd = platform::OpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT, &e);
    bool written = fd >= 0;
    struct stat before { };
    if (written && ::fstat(fd, &before) != 0)
        before.st_size = -1;
    if (written) {
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                e = n < 0 ? CFileException::FromErrno(errno, path.c_str())
                          : CFileException(CFileException::diskFull, -1, path.c_str());
                written = false;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        // A line that did not go in whole goes out again, and a file that
        // held nothing before it (a full disk takes a new file's name but
        // not its first line) is not left empty: an empty report says nothing.
        if (!written && before.st_size >= 0 && ::ftruncate(fd, before.st_size) == 0 && before.st_size == 0)
            ::unlink(path.c_str());
        if (::close(fd) != 0 && written) {
            e = CFileException::FromErrno(errno, path.c_str());
            written = false;
        }
    }
    if (written)
        return true;
    lastWriteError = "Cannot write " + e.Describe().str(); // the error names the file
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
    // A value rounded to zero is written without a sign ("Total charge: 0.000000 e").
    if (platform::WriteFileAtomically(Path(velt::db::EngineFiles::kMessageTail), platform::WithoutNegativeZero(text),
                                      &error))
        return true;
    Error("Cannot write " + error); // the error names the file
    return false;
}

} // namespace velt::engine
