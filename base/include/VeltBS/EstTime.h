#pragma once
// A stopwatch with millisecond resolution: one interval (Start, Stop) or a
// sum of several (Start, ContStop, Start, ContStop ...).
#include "platform/CString.h"

#include <cstdint>

#pragma GCC visibility push(default)

namespace velt::base {

class EstTime {
public:
    // A wall-clock time stamp: seconds since 1970 and milliseconds.
    struct TimeStamp {
        std::int64_t time = 0;
        unsigned short millitm = 0;
        short timezone = 0;
        short dstflag = 0;
    };
    using Clock = TimeStamp (*)();

    EstTime();
    EstTime(const EstTime&) = default;
    EstTime& operator=(const EstTime&) = default;
    virtual ~EstTime();

    // Seconds and milliseconds to 0; the time stamps are kept.
    void Init();
    void Start();
    void Stop();
    // Adds the interval since the last Start.
    void ContStop();
    long GetSec() const { return m_seconds; }
    long GetMilliSec() const { return m_milliseconds; }
    // "<s> Sec <ms> MilliSec"
    CString GetAscTime() const;

    // Replaces the clock (tests); null restores the system clock. Returns
    // the previous one.
    static Clock SetClock(Clock clock);

private:
    TimeStamp m_start;
    TimeStamp m_stop;
    long m_seconds = 0;
    long m_milliseconds = 0;
};

} // namespace velt::base

#pragma GCC visibility pop
