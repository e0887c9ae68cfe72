// Time for the program. Every interval (timers, delayed calls, key bindings,
// frame pacing, game logic) is measured on a monotonic clock, which setting the
// time of day (by hand or by NTP) never moves; the time of day is kept for the
// places that show or send a real date. Both clocks are process-wide and can
// be replaced, so tests drive time by hand instead of sleeping.
#pragma once

#include <cstdint>
#include <functional>

namespace util {

// Microseconds on the monotonic clock; only differences mean anything.
using SteadyClock = std::function<std::int64_t()>;

// Replaces the monotonic clock; an empty function restores
// std::chrono::steady_clock. Main thread only (tests install theirs before use).
void setSteadyClock(SteadyClock clock);
std::int64_t steadyMicros();
std::int64_t steadyMillis();

struct WallTime {
    std::int64_t sec = 0;
    std::int64_t usec = 0;
};

// Fills `now`; false when the clock cannot be read.
using WallClock = std::function<bool(WallTime& now)>;

// Replaces the time of day; an empty function restores the system's.
// Main thread only, as above. Never use it to measure an interval.
void setWallClock(WallClock clock);
bool readWallClock(WallTime& now);

// A stopwatch on the monotonic clock.
class high_resolution_timer {
public:
    // Started at construction.
    high_resolution_timer();

    void restart();
    // Seconds since the last restart, microsecond resolution.
    double elapsed() const;

private:
    std::int64_t startUs_ = 0;
};

} // namespace util
