#include "FuzzBodies.h"

#include "analysis/AnalysisCondition.h"
#include "analysis/SimReader.h"

#include <cstdio>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace velt::analysis::fuzz {

int FuzzSimReader(const std::uint8_t* data, std::size_t size)
{
    // The reader opens a path: the input goes into an anonymous file.
    const int fd = ::memfd_create("sim", 0);
    if (fd < 0)
        return 0;
    if (size > 0 && ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        ::close(fd);
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    {
        SimReader reader(path.c_str());
        if (reader.ReadHeader() == SIM_OK)
            for (int frame = 0; frame < 64 && reader.ReadStep() == SIM_OK; ++frame) {
            }
    }
    ::close(fd);
    return 0;
}

int FuzzCondition(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int kind : {COND_PAR, COND_INT, COND_MSD, COND_VOR, COND_VCF, COND_SFF, COND_VSC, COND_RCF}) {
        AnalysisCondition holder("fuzz");
        holder.Create(kind);
        ConditionRecord* record = holder.Get();
        record->Parse(text);
        record->Validate();
        record->LastFrameNeeded();
    }
    ParCondition par("fuzz.ipar");
    par.Parse(text);
    ParCondition again("again.ipar");
    again.Parse(FormatCondition(ParConditionText{par.firstFrame, par.lastFrame, par.frameInterval, par.rMax,
                                                 par.deltaR, par.periodic, par.trajectoryPath, par.parPath,
                                                 par.rinPath}));
    return 0;
}

} // namespace velt::analysis::fuzz
