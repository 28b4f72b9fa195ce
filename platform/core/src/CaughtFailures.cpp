#include "platform/CaughtFailures.h"

#include <utility>

namespace platform {

namespace {

CaughtFailureObserver& Observer()
{
    static CaughtFailureObserver observer;
    return observer;
}

} // namespace

CaughtFailureObserver SetCaughtFailureObserver(CaughtFailureObserver observer)
{
    return std::exchange(Observer(), std::move(observer));
}

void NoteCaughtFailure(const std::string& cause)
{
    if (Observer())
        Observer()(cause);
}

} // namespace platform
