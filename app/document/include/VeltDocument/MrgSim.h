#pragma once
// Joins a continuation run's trajectory to the trajectory of the run it
// continues: the merged file covers both runs and takes the new run's name.
// The previous run counts up to the step its restart file holds (the step
// the continuation went on from): stored steps after it, left by a run that
// stopped after its last restart file, are dropped, and the continuation's
// steps take their place. A previous run that stopped was never merged with
// the run it continued: that one is joined too, and so on back to a merged
// trajectory or the chain's first run.
// The previous trajectory is only read; the new one is replaced in one
// rename once the merged file is complete and on disk.
#include "platform/CString.h"

#include <cstdint>
#include <string>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::db {
class KesDbSim;
}

namespace velt::doc {

class MrgSim {
public:
    enum Result {
        kMerged = 0, // or the input continues no run
        kCannotOpenInput = 1,
        kCannotReadInput = 2, // also a previous-run name that is no plain file name
        kCannotOpenSim = 3,
        kCannotReadSim = 4, // also trajectories that do not fit together
        kCannotOpenTemp = 5,
        kCannotWriteTemp = 6,
        kCannotRemoveSim = 7, // kept for callers; the replacing rename never removes first
        kCannotRename = 8,
    };
    // Bytes copied at a time.
    static constexpr std::int64_t kBlockBytes = 52428800;

    MrgSim() = default;
    virtual ~MrgSim() = default;
    MrgSim(const MrgSim&) = delete;
    MrgSim& operator=(const MrgSim&) = delete;

    // Merges {outFolder}/{previous}{simTail} and {outFolder}/{name}{simTail}
    // into {outFolder}/{name}{simTail}, where previous is the name stored in
    // {inFolder}/{name}{zepTail}; the merged file is written to a temporary
    // file beside it, flushed to disk, and renamed over it (tmpTail is kept
    // for callers and no longer names that file). Two merges of one name
    // must not run at the same time.
    int Merge(const char* name, const char* inFolder, const char* outFolder, const char* zepTail, const char* simTail,
              const char* tmpTail);
    // Before the continuation {name} runs: whether the earlier runs'
    // trajectories that its merge will join read whole as far as the merge
    // takes them. kMerged when they do (or the input continues no run);
    // else the result the merge would end with, and the error text names
    // the trajectory and says which of its stored steps are whole.
    int CheckJoinable(const char* name, const char* inFolder, const char* outFolder, const char* zepTail,
                      const char* simTail);
    CString GetErrorText() const { return m_errorText; }

private:
    // The earlier runs whose trajectories the merge of {name} joins, oldest
    // first, and the error text and result of a failure.
    int EarlierRuns(const char* name, const char* inFolder, const char* outFolder, const char* zepTail,
                    const char* simTail, std::vector<CString>& runs);
    struct OlderRun {
        std::string path; // its trajectory
        std::int32_t restartStep; // the step of its restart file, -1 without one
    };
    // Joins the earlier runs' trajectories, oldest first, and the new one.
    // 0, or 2 (an earlier one unreadable or unfit; failedRun is its index),
    // -2 (new unreadable or not of the earlier ones' kind), 3 (a write
    // failed).
    // fdB reads the new trajectory pathB, opened once by the caller.
    int MergeFiles(const std::vector<OlderRun>& older, const char* pathB, int fdB, int out, int& failedRun);
    // The source's steps from its header to end.
    int CopySteps(const velt::db::KesDbSim& source, int in, int out, std::int64_t end, int readFailure);
    int ConvertSteps(const velt::db::KesDbSim& source, int in, int out, const velt::db::KesDbSim& layout, int steps);

    CString m_errorText;
    char m_previousName[257] = {};
};

} // namespace velt::doc

#pragma GCC visibility pop
