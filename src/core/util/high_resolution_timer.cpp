#include "core/util/high_resolution_timer.h"

#include <stdexcept>
#include <sys/time.h>

namespace util {
namespace {

WallClock& clockSlot()
{
    static WallClock clock;
    return clock;
}

} // namespace

void setWallClock(WallClock clock) { clockSlot() = std::move(clock); }

bool readWallClock(WallTime& now)
{
    const WallClock& clock = clockSlot();
    if (clock)
        return clock(now);
    timeval tv{};
    if (::gettimeofday(&tv, nullptr) != 0)
        return false;
    now.sec = tv.tv_sec;
    now.usec = tv.tv_usec;
    return true;
}

high_resolution_timer::high_resolution_timer() { restart(); }

void high_resolution_timer::restart()
{
    if (!readWallClock(start_))
        throw std::runtime_error("Couldn't initialize start_time");
}

double high_resolution_timer::elapsed() const
{
    WallTime now;
    if (!readWallClock(now))
        throw std::runtime_error("Couldn't get current time");
    return static_cast<double>(now.sec - start_.sec) +
           static_cast<double>(now.usec - start_.usec) / 1000000.0;
}

} // namespace util
