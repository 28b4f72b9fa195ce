#include "platform/RefusedRegistrations.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace platform {

namespace {

std::mutex refusedLock;

std::vector<std::string>& Refused()
{
    static std::vector<std::string> r;
    return r;
}

} // namespace

void NoteRefusedRegistration(std::string what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    std::lock_guard<std::mutex> g(refusedLock);
    Refused().push_back(std::move(what));
}

std::vector<std::string> RefusedRegistrations()
{
    std::lock_guard<std::mutex> g(refusedLock);
    return Refused();
}

std::vector<std::string> TakeRefusedRegistrations()
{
    std::lock_guard<std::mutex> g(refusedLock);
    return std::exchange(Refused(), {});
}

} // namespace platform
