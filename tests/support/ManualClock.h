// A wall clock driven by hand: while one lives, every util stopwatch reads it,
// so timer tests advance time without sleeping.
#pragma once

#include "core/util/high_resolution_timer.h"

#include <memory>

namespace testsupport {

class ManualWallClock {
public:
    ManualWallClock() : now_(std::make_shared<util::WallTime>())
    {
        now_->sec = 1700000000;
        auto now = now_;
        auto failing = failing_;
        util::setWallClock([now, failing](util::WallTime& t) {
            if (*failing)
                return false;
            t = *now;
            return true;
        });
    }
    ~ManualWallClock() { util::setWallClock(nullptr); }
    ManualWallClock(const ManualWallClock&) = delete;
    ManualWallClock& operator=(const ManualWallClock&) = delete;

    void advanceUs(long long us)
    {
        long long total = now_->usec + us;
        now_->sec += total / 1000000;
        now_->usec = total % 1000000;
    }
    void advanceMs(long long ms) { advanceUs(ms * 1000); }
    void setFailing(bool failing) { *failing_ = failing; }

private:
    std::shared_ptr<util::WallTime> now_;
    std::shared_ptr<bool> failing_ = std::make_shared<bool>(false);
};

} // namespace testsupport
