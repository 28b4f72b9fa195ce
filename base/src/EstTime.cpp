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
    seconds_ = 0;
    milliseconds_ = 0;
}

void EstTime::Start()
{
    start_ = currentClock.load()();
}

void EstTime::Stop()
{
    stop_ = currentClock.load()();
    seconds_ = static_cast<long>(stop_.time - start_.time);
    milliseconds_ = static_cast<long>(stop_.millitm) - static_cast<long>(start_.millitm);
    if (milliseconds_ < 0) {
        milliseconds_ += 1000;
        seconds_ -= 1;
    }
}

void EstTime::ContStop()
{
    stop_ = currentClock.load()();
    seconds_ += static_cast<long>(stop_.time - start_.time);
    milliseconds_ += static_cast<long>(stop_.millitm) - static_cast<long>(start_.millitm);
    if (milliseconds_ < 0) {
        milliseconds_ += 1000;
        seconds_ -= 1;
    } else if (milliseconds_ >= 1000) {
        milliseconds_ -= 1000;
        seconds_ += 1;
    }
}

CString EstTime::GetAscTime() const
{
    CString s;
    s.Format("%ld Sec %ld MilliSec", seconds_, milliseconds_);
    return s;
}

EstTime::Clock EstTime::SetClock(Clock clock)
{
    return currentClock.exchange(clock ? clock : &SystemNow);
}

} // namespace velt::base
