/*
 * Measures elapsed time between two stamps of a clock that is shared by the whole process and can
 * be replaced. Start takes the first stamp; Stop overwrites the elapsed time, while ContStop adds
 * to it, so Start and ContStop pairs build up a total.
 */
#include "VeltBS/EstTime.h"

#include <atomic>
#include <chrono>

namespace velt::base {

namespace {

EstTime::TimeStamp SystemNow()
{
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
    EstTime::TimeStamp t;
    t.time = ms / 1000;
    t.millitm = static_cast<unsigned short>(ms % 1000);
    return t;
}

std::atomic<EstTime::Clock> currentClock {&SystemNow};

} // namespace

EstTime::EstTime()
{
    Init();
}

EstTime::~EstTime() = default;

void EstTime::Init()
{
    m_seconds = 0;
    m_milliseconds = 0;
}

void EstTime::Start()
{
    m_start = currentClock.load()();
}

void EstTime::Stop()
{
    m_stop = currentClock.load()();
    m_seconds = static_cast<long>(m_stop.time - m_start.time);
    m_milliseconds = static_cast<long>(m_stop.millitm) - static_cast<long>(m_start.millitm);
    // Borrows a second: 10 s 900 ms to 12 s 100 ms gives 2 and -800, stored as 1 and 200.
    if (m_milliseconds < 0) {
        m_milliseconds += 1000;
        m_seconds -= 1;
    }
}

void EstTime::ContStop()
{
    m_stop = currentClock.load()();
    m_seconds += static_cast<long>(m_stop.time - m_start.time);
    m_milliseconds += static_cast<long>(m_stop.millitm) - static_cast<long>(m_start.millitm);
    // A total of 0 to 999 plus a difference of -999 to 999 needs at most one carry.
    if (m_milliseconds < 0) {
        m_milliseconds += 1000;
        m_seconds -= 1;
    } else if (m_milliseconds >= 1000) {
        m_milliseconds -= 1000;
        m_seconds += 1;
    }
}

CString EstTime::GetAscTime() const
{
    CString s;
    s.Format("%ld Sec %ld MilliSec", m_seconds, m_milliseconds);
    return s;
}

// Returns the replaced clock so that a caller can restore it; null selects the system clock.
EstTime::Clock EstTime::SetClock(Clock clock)
{
    return currentClock.exchange(clock ? clock : &SystemNow);
}

} // namespace velt::base
