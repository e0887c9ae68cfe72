// The crafting timers of the desktop inventory: one-shot events, each with a
// delay, an id handed to its function and a group by which a set of them is
// cancelled. A repeating timer of "TimerFactory" ticks the manager; a tick
// runs every event whose delay has passed on the monotonic clock
// (util::steadyMillis, which tests replace). Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>

class I_Timer;

class KnapsackTimerEventManager {
public:
    explicit KnapsackTimerEventManager(int tickMs);
    ~KnapsackTimerEventManager();
    KnapsackTimerEventManager(const KnapsackTimerEventManager&) = delete;
    KnapsackTimerEventManager& operator=(const KnapsackTimerEventManager&) = delete;

    // Makes and starts the repeating timer (again: the earlier one is released).
    void start();
    // The event runs at the first tick after more than delayMs have passed;
    // a negative delay never runs.
    void addEvent(std::function<void(int)> fn, int delayMs, int id, int group);
    // Cancels the group's pending events except one whose id is the current
    // id (the event running now, or the one run last); the current id then
    // becomes -1. Nothing pending: nothing changes.
    void removeGroup(int group);
    // Runs the due events in the order they were added. Their functions may
    // add and cancel events: those added wait for a later tick, those
    // cancelled do not run.
    void tick();

    int currentId() const { return currentId_; }
    std::size_t pending() const;
    int tickMs() const { return tickMs_; }

private:
    struct TimerEvent {
        std::function<void(int)> fn;
        std::int64_t startMs = 0;
        std::int64_t delayMs = 0;
        std::int32_t id = 0;
        std::int32_t group = 0;
        bool done = false; // run or cancelled during a tick, erased after it
    };

    int tickMs_;
    int currentId_ = -1;
    bool ticking_ = false;
    std::list<TimerEvent> events_;
    std::shared_ptr<I_Timer> timer_;
};
