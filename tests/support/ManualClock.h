// Clocks driven by hand. While a ManualClock lives, every interval (stopwatches,
// timers, delayed posts, ...) reads it, so tests advance time without
// sleeping. A ManualWallClock stands in for the time of day, which may be
// stepped either way as a user or NTP would.
#pragma once

#include "core/timer/TimerFactory.h"
#include "core/util/high_resolution_timer.h"

#include <cstdint>
#include <memory>

namespace testsupport {

class ManualClock {
public:
    // Time driven by hand also starts the timer factories' process-wide
    // delayed-call pass counter where a fresh program has it: an earlier
    // test's updates would otherwise decide which update skips the delayed
    // calls.
    ManualClock()
    {
        auto now = now_;
        util::setSteadyClock([now] { return *now; });
        TimerFactory::resetPassCounter();
    }
    ~ManualClock() { util::setSteadyClock(nullptr); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void advanceUs(long long us) { *now_ += us; }
    void advanceMs(long long ms) { advanceUs(ms * 1000); }

private:
    // Far from zero, as a machine's monotonic clock is some time after boot.
    std::shared_ptr<std::int64_t> now_ = std::make_shared<std::int64_t>(std::int64_t(86400) * 1000000);
};

class ManualWallClock {
public:
    ManualWallClock() : now_(std::make_shared<std::int64_t>(std::int64_t(1700000000) * 1000000))
    {
        auto now = now_;
        auto failing = failing_;
        util::setWallClock([now, failing](util::WallTime& t) {
            if (*failing)
                return false;
            t.sec = *now / 1000000;
            t.usec = *now % 1000000;
            return true;
        });
    }
    ~ManualWallClock() { util::setWallClock(nullptr); }
    ManualWallClock(const ManualWallClock&) = delete;
    ManualWallClock& operator=(const ManualWallClock&) = delete;

    // Negative steps set the time of day back.
    void stepUs(long long us) { *now_ += us; }
    void stepSeconds(long long s) { stepUs(s * 1000000); }
    void setFailing(bool failing) { *failing_ = failing; }

private:
    std::shared_ptr<std::int64_t> now_;
    std::shared_ptr<bool> failing_ = std::make_shared<bool>(false);
};

} // namespace testsupport
