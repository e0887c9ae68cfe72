// The timer factory module "TimerFactory": two timer groups and the pending
// one-shot delayed calls, all run by polling on the main thread.
#pragma once

#include "core/timer/I_TimerFactory.h"
#include "core/timer/TimerGroup.h"
#include "core/util/high_resolution_timer.h"

#include <vector>

class TimerFactory : public I_TimerFactory {
public:
    TimerFactory() = default;
    ~TimerFactory() override = default;
    TimerFactory(const TimerFactory&) = delete;
    TimerFactory& operator=(const TimerFactory&) = delete;

    std::shared_ptr<I_Timer> createTimer() override;
    std::shared_ptr<I_Timer> createTimerB() override;
    void update() override;
    void updateB() override;
    int addDelayCall(std::function<void()> fn, int delayMs) override;
    void cancelDelayCall(int id) override;

    std::size_t pendingDelayCalls() const { return delayed_.size(); }
    // Repeating timers made and not removed, of both groups.
    std::size_t timerCount() const { return groupA_->size() + groupB_->size(); }

    // The delayed-call pass counter is the whole process's: tests start from
    // it at 0, so the next six busy updates scan and the seventh skips.
    static void resetPassCounter();

private:
    struct DelayCall {
        int id;
        util::high_resolution_timer stopwatch;
        int delayMs;
        std::function<void()> callback;
    };

    std::shared_ptr<TimerGroup> groupA_ = std::make_shared<TimerGroup>();
    std::shared_ptr<TimerGroup> groupB_ = std::make_shared<TimerGroup>();
    std::vector<DelayCall> delayed_;
};
