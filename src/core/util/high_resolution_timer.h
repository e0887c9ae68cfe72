// A wall-clock stopwatch (seconds and microseconds, as the time-of-day call
// gives them) used by timers, key bindings, frame pacing and game logic.
// The clock it reads is process-wide and can be replaced, so tests drive time
// by hand instead of sleeping.
#pragma once

#include <cstdint>
#include <functional>

namespace util {

struct WallTime {
    std::int64_t sec = 0;
    std::int64_t usec = 0;
};

// Fills `now`; false when the clock cannot be read.
using WallClock = std::function<bool(WallTime& now)>;

// Replaces the clock every stopwatch reads; an empty function restores the
// system's time of day. Main thread only (tests install theirs before use).
void setWallClock(WallClock clock);
bool readWallClock(WallTime& now);

class high_resolution_timer {
public:
    // Started at construction.
    high_resolution_timer();

    // Throws std::runtime_error "Couldn't initialize start_time" when the
    // clock cannot be read.
    void restart();
    // Seconds since the last restart, microsecond resolution. Throws
    // std::runtime_error "Couldn't get current time" when the clock fails.
    double elapsed() const;

private:
    WallTime start_;
};

} // namespace util
