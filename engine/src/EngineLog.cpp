#include "EngineLog.h"

#include "platform/NumericLocale.h"
#include "platform/TextLines.h"

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace velt::engine {

std::string LastLammpsError(std::string_view log)
{
    std::string_view last;
    for (const std::string_view line : platform::SplitLines(log))
        if (line.substr(0, 5) == "ERROR")
            last = line;
    return std::string(last);
}

std::string LastTextLine(std::string_view log)
{
    std::string_view last;
    for (const std::string_view line : platform::SplitLines(log))
        if (line.find_first_not_of(" \t-") != std::string_view::npos)
            last = line;
    return std::string(last);
}

namespace {

bool StartsWith(std::string_view s, std::string_view prefix)
{
    return s.substr(0, prefix.size()) == prefix;
}

// The number after key in text; -1 when there is none.
long long NumberAfter(std::string_view text, std::string_view key)
{
    const auto at = text.find(key);
    if (at == std::string_view::npos)
        return -1;
    long long n = 0;
    bool any = false;
    for (std::size_t i = at + key.size(); i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (n > 1'000'000'000'000'000LL)
            return -1;
        n = n * 10 + (text[i] - '0');
        any = true;
    }
    return any ? n : -1;
}

} // namespace

LammpsFailure ReadLammpsFailure(std::string_view line)
{
    LammpsFailure f;
    // "ERROR: text (src/file.cpp:123)" or "ERROR on proc 3: text (...)".
    if (StartsWith(line, "ERROR")) {
        const auto colon = line.find(": ");
        line.remove_prefix(colon == std::string_view::npos ? line.size() : colon + 2);
    }
    if (!line.empty() && line.back() == ')') {
        const auto open = line.rfind(" (");
        if (open != std::string_view::npos && line.find(".cpp:", open) != std::string_view::npos)
            line = line.substr(0, open);
    }
    f.text = std::string(line);
    if (StartsWith(line, "Lost atoms")) {
        f.kind = LammpsFailure::Kind::AtomsLost;
        f.original = NumberAfter(line, "original ");
        f.current = NumberAfter(line, "current ");
    } else if (StartsWith(line, "Out of range atoms")) {
        f.kind = LammpsFailure::Kind::OutOfRange;
    } else if (StartsWith(line, "Non-numeric atom coords")) {
        f.kind = LammpsFailure::Kind::NonNumeric;
    } else if (StartsWith(line, "Non-numeric") || StartsWith(line, "Too many neighbor bins") ||
               (StartsWith(line, "Fix n") && line.find("too far in one step") != std::string_view::npos)) {
        f.kind = LammpsFailure::Kind::CellRanAway;
    } else {
        for (std::string_view term : {"Bond atoms", "Angle atoms", "Dihedral atoms", "Improper atoms", "Shake atoms",
                                      "Rattle atoms"})
            if (StartsWith(line, term) && line.find("missing") != std::string_view::npos)
                f.kind = LammpsFailure::Kind::BondedAtomsMissing;
    }
    return f;
}

std::string RunFailureText(const LammpsFailure& f, long long step, int totalSteps, const std::string& likelyCause)
{
    const std::string when = step < 0 ? "The MD run stopped during its set-up"
                                      : platform::FormatC("The MD run stopped after step %lld of %d", step, totalSteps);
    std::string what;
    switch (f.kind) {
    case LammpsFailure::Kind::AtomsLost:
        what = f.original > f.current && f.current >= 0
            ? platform::FormatC("atoms moved so far in one step that %lld of its %lld atoms left the cell",
                                f.original - f.current, f.original)
            : "atoms moved so far in one step that some left the cell";
        break;
    case LammpsFailure::Kind::OutOfRange:
        what = "atoms moved so far in one step that they left the reach of the long-range Coulomb solver";
        break;
    case LammpsFailure::Kind::NonNumeric:
        what = "the forces grew without bound and the atoms' positions are no longer numbers";
        break;
    case LammpsFailure::Kind::CellRanAway:
        what = "the forces grew without bound, and with them the pressure, which moved the cell too far in one step";
        break;
    case LammpsFailure::Kind::BondedAtomsMissing:
        what = "atoms of one bonded term or constraint moved so far apart in one step that the term lost them";
        break;
    case LammpsFailure::Kind::Other:
        what = "the engine met an error it does not know";
        break;
    }
    return when + ": " + what + "." + (likelyCause.empty() ? "" : " The likely cause: " + likelyCause);
}

StepMark::StepMark(const std::string& folder)
{
    const std::string path = folder + "/" + kStepMarkFile;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (::ftruncate(fd, sizeof(long long)) == 0) {
        void* p = ::mmap(nullptr, sizeof(long long), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (p != MAP_FAILED)
            mark = static_cast<long long*>(p);
    }
    ::close(fd);
    Set(-1);
}

StepMark::~StepMark()
{
    if (mark)
        ::munmap(mark, sizeof(long long));
}

void StepMark::Set(long long step)
{
    // A shared mapping of a file: the page stays when the process ends.
    if (mark)
        std::atomic_ref<long long>(*mark).store(step, std::memory_order_relaxed);
}

long long StepMark::Read(const std::string& folder)
{
    const std::string path = folder + "/" + kStepMarkFile;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    long long step = -1;
    if (::read(fd, &step, sizeof step) != static_cast<ssize_t>(sizeof step))
        step = -1;
    ::close(fd);
    return step;
}

std::string EngineEndedText(long long step, int totalSteps, const std::string& how)
{
    if (step < 0)
        return "The MD engine stopped unexpectedly during the run's set-up (" + how + ").";
    return platform::FormatC("The MD engine stopped unexpectedly after step %lld of %d (%s).", step, totalSteps,
                             how.c_str());
}

std::string StoppedAtStepText(long long step, int totalSteps, const std::string& error)
{
    return platform::FormatC("The MD run stopped at step %lld of %d: ", step, totalSteps) + error;
}

std::string KeptAfterStopText(int storedSteps, int restartStep, int totalSteps, bool supplyRun)
{
    std::string text = storedSteps == 1 ? std::string("The trajectory keeps 1 whole stored step")
        : storedSteps > 0               ? platform::FormatC("The trajectory keeps %d whole stored steps", storedSteps)
                                        : std::string("The trajectory keeps no whole stored step");
    if (supplyRun)
        return text + "; a run that supplies molecules cannot be continued, only run again.";
    // A run that failed only in recording its end has all its steps.
    if (restartStep >= totalSteps)
        return text + platform::FormatC("; its restart file holds its last step, %d.", restartStep);
    if (restartStep >= 0)
        return text +
            platform::FormatC("; the run can be continued from step %d, where its restart file was "
                              "written (the Continue button, or MD > Prepare Continuation).",
                              restartStep);
    return text + "; the run wrote no restart file and cannot be continued from where it stopped: run it again" +
        (storedSteps > 0 ? ", or start anew from its last stored step (Prepare Continuation, \"Take over the last "
                           "configuration\")."
                         : ".");
}

} // namespace velt::engine
