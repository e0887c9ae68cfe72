/*
 * Keeps one-shot events in a list and runs the due ones from a repeating timer. start() ties the
 * timer to tick(), addEvent stamps an event with the current time, and tick() compares that stamp
 * with the clock. The done marks, ticking_ and currentId_ let the event functions add and cancel
 * events while the list is being walked.
 */
#include "inventory/KnapsackTimerEventManager.h"

#include "core/plug/Plug.h"
#include "core/timer/I_TimerFactory.h"
#include "core/util/high_resolution_timer.h"

#include <algorithm>

KnapsackTimerEventManager::KnapsackTimerEventManager(int tickMs) : tickMs_(tickMs) {}

KnapsackTimerEventManager::~KnapsackTimerEventManager()
{
    timer_.reset(); // unregisters the tick before the events go
}

void KnapsackTimerEventManager::start()
{
    timer_.reset();
    I_TimerFactory* factory = Plug::find(svc::TimerFactory);
    if (!factory)
        return;
    timer_ = factory->createTimer();
    if (!timer_)
        return;
    timer_->setInterval(tickMs_);
    timer_->setCallback([this] { tick(); }, "");
    timer_->start();
}

void KnapsackTimerEventManager::addEvent(std::function<void(int)> fn, int delayMs, int id, int group)
{
    TimerEvent e;
    e.fn = std::move(fn);
    e.startMs = util::steadyMillis();
    e.delayMs = delayMs;
    e.id = id;
    e.group = group;
    events_.push_back(std::move(e));
}

void KnapsackTimerEventManager::removeGroup(int group)
{
    if (pending() == 0)
        return;
    for (auto it = events_.begin(); it != events_.end();) {
        // The id is compared, not the event: other pending events of the group that share the
        // current id stay too.
        if (!it->done && it->group == group && it->id != currentId_) {
            if (ticking_) {
                it->done = true; // the walk erases it
                ++it;
            } else {
                it = events_.erase(it);
            }
        } else {
            ++it;
        }
    }
    currentId_ = -1;
}

void KnapsackTimerEventManager::tick()
{
    if (ticking_)
        return;
    ticking_ = true;
    const std::int64_t now = util::steadyMillis();
    // Elements of a std::list stay where they are while others are added or
    // marked, so the walk survives what the functions do.
    for (auto it = events_.begin(); it != events_.end(); ++it) {
        if (it->done)
            continue;
        const std::int64_t elapsed = now - it->startMs;
        // As unsigned, a delay of -1 is huge and never falls due; with 1000, an elapsed 1000 waits
        // and 1001 runs. An event added during this walk starts no earlier than now, so it waits
        // even with delay 0.
        if (elapsed < 0 || std::uint64_t(elapsed) <= std::uint64_t(it->delayMs))
            continue;
        currentId_ = it->id;
        const auto fn = it->fn; // the function may cancel its own group
        // Marked before the call, so pending() and removeGroup pass over the event while its
        // function runs.
        it->done = true;
        if (fn)
            fn(it->id);
    }
    events_.remove_if([](const TimerEvent& e) { return e.done; });
    ticking_ = false;
}

std::size_t KnapsackTimerEventManager::pending() const
{
    return std::size_t(std::count_if(events_.begin(), events_.end(), [](const TimerEvent& e) { return !e.done; }));
}
