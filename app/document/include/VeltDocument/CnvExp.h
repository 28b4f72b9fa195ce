#pragma once
// Turns a saved MD input document (.zep) into the MD engine's input (.exp):
// big-endian length-framed records, with the previous run's restart file
// appended unchanged for a continuation. Reads the .zep through the
// document's field walk into fields of its own, without the document
// object, so it can run on the batch queue's worker thread.
#include "platform/CString.h"

#include <cstdint>
#include <vector>

#pragma GCC visibility push(default)

namespace velt::doc {

class CnvExp {
public:
    CnvExp();
    virtual ~CnvExp();
    CnvExp(const CnvExp&) = delete;
    CnvExp& operator=(const CnvExp&) = delete;

    // Session values that are not stored in the .zep; set before Convert.
    // Item 7202 arrives in its stored form, +1 or -1.
    void SetItem7202Value(int value) { m_item7202 = value; }
    void SetRunMode(int mode) { m_runMode = mode; } // 0 normal, 1 estimate, 2 check
    void SetTakeOverField(int value) { m_takeOver = value; }
    int GetItem7202Value() const { return m_item7202; }
    int GetRunMode() const { return m_runMode; }
    int GetTakeOverField() const { return m_takeOver; }

    // Reads {inFolder}/{name}{zepTail} and {potLibFolder}/{functypeName},
    // writes {inFolder}/{name}{expTail} (through a temporary file, so a
    // failure leaves no partial file under that name) and, for a
    // continuation, appends {outFolder}/{previous run}{rstTail}.
    // 0 on success, else the failure code; GetErrorText gives the detail.
    int Convert(const char* name, const char* inFolder, const char* outFolder, const char* potLibFolder,
                const char* zepTail, const char* expTail, const char* rstTail, const char* functypeName);

    CString GetErrorText() const { return m_errorText; }

    // One expanded schedule point: the step, the value there, and whether
    // it repeats the value before it (skipped points do not reach the file).
    struct SchedulePoint {
        std::int32_t step;
        double value;
        bool skip;
        bool operator==(const SchedulePoint&) const = default;
    };
    struct ScheduleStage {
        std::int32_t steps;
        double value;
    };
    // Linear interpolation of the stages every `interval` steps from the
    // start value; each stage ends exactly on its own step count and value.
    // An interval below 1 gives no points (the converter refuses it first).
    static std::vector<SchedulePoint> ExpandSchedule(double start, int interval,
                                                     const std::vector<ScheduleStage>& stages);

    // Convert's code for a continuation whose restart file cannot be read.
    static constexpr int kRestartUnreadable = 8;

    // Limits of the engine's tables.
    static constexpr int kMaxStages = 150;
    static constexpr int kMaxFunctionKinds = 100;

private:
    CString m_errorText;
    int m_item7202 = 1;
    int m_runMode = 0;
    int m_takeOver = 0;
};

} // namespace velt::doc

#pragma GCC visibility pop
