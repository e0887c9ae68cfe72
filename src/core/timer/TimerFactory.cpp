#include "core/timer/TimerFactory.h"

#include "core/plug/Plug.h"

#include <algorithm>

namespace {

// Shared by every factory: ids are unique in the process, and the pass counter
// lets delayed calls skip every seventh busy update (which also bounds updates
// nested inside delayed calls).
int g_nextDelayCallId = 1;
int g_delayPassCounter = 0;

} // namespace

std::shared_ptr<I_Timer> TimerFactory::createTimer() { return std::make_shared<Timer>(groupA_); }

std::shared_ptr<I_Timer> TimerFactory::createTimerB() { return std::make_shared<Timer>(groupB_); }

void TimerFactory::update()
{
    groupA_->run();
    if (delayed_.empty())
        return;
    if (g_delayPassCounter >= 6) {
        g_delayPassCounter = 0;
        return;
    }
    ++g_delayPassCounter;

    auto due = std::find_if(delayed_.begin(), delayed_.end(), [](const DelayCall& c) {
        return c.stopwatch.elapsed() * 1000.0 > static_cast<double>(c.delayMs);
    });
    if (due == delayed_.end())
        return;
    // Leave the list before running, so the call may add or cancel calls freely.
    std::function<void()> fn = std::move(due->callback);
    delayed_.erase(due);
    if (fn)
        fn();
}

void TimerFactory::updateB() { groupB_->run(); }

void TimerFactory::resetPassCounter() { g_delayPassCounter = 0; }

int TimerFactory::addDelayCall(std::function<void()> fn, int delayMs)
{
    const int id = g_nextDelayCallId++;
    delayed_.push_back(DelayCall{id, util::high_resolution_timer(), delayMs, std::move(fn)});
    return id;
}

void TimerFactory::cancelDelayCall(int id)
{
    auto it = std::find_if(delayed_.begin(), delayed_.end(), [id](const DelayCall& c) { return c.id == id; });
    if (it != delayed_.end())
        delayed_.erase(it);
}

PLUG_REGISTER_MODULE(TimerFactory, I_TimerFactory)
