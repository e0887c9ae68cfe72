/*
 * Backs each clock with a replaceable function slot: a read calls the installed function if there
 * is one and otherwise asks the system. The stopwatch stores a start reading and subtracts it, so
 * swapping the monotonic clock during a measurement mixes two time bases.
 */
#include "core/util/high_resolution_timer.h"

#include <chrono>
#include <sys/time.h>

namespace util {
namespace {

// A local static is built on first call, so even a stopwatch constructed during static
// initialisation finds a usable slot.
SteadyClock& steadySlot()
{
    static SteadyClock clock;
    return clock;
}

WallClock& wallSlot()
{
    static WallClock clock;
    return clock;
}

} // namespace

void setSteadyClock(SteadyClock clock) { steadySlot() = std::move(clock); }

std::int64_t steadyMicros()
{
    const SteadyClock& clock = steadySlot();
    if (clock)
        return clock();
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t steadyMillis() { return steadyMicros() / 1000; }

void setWallClock(WallClock clock) { wallSlot() = std::move(clock); }

bool readWallClock(WallTime& now)
{
    const WallClock& clock = wallSlot();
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

void high_resolution_timer::restart() { startUs_ = steadyMicros(); }

double high_resolution_timer::elapsed() const
{
    return static_cast<double>(steadyMicros() - startUs_) / 1000000.0;
}

} // namespace util
