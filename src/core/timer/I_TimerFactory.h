// Timers for the main thread: repeating named timers and one-shot delayed
// calls. Nothing runs by itself: the owner polls `update` (the shared factory
// "TimerFactory" once per frame), and every callback runs inside that poll.
#pragma once

#include <functional>
#include <memory>

// One repeating timer. Does nothing until it has a callback and is started;
// dropping the last shared pointer removes it. Release every timer before the
// factory that made it.
class I_Timer {
public:
    // Registers the callback; an empty function is ignored. Calling it again
    // registers a further entry, and the timer then controls only the new one.
    virtual void setCallback(std::function<void()> fn, const char* name) = 0;
    virtual void setInterval(int ms) = 0;
    // Both restart the period.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void remove() = 0;

protected:
    ~I_Timer() = default; // owned only by the shared pointer that made it
};

class I_TimerFactory {
public:
    // A stopped timer in the main group, run by `update`.
    virtual std::shared_ptr<I_Timer> createTimer() = 0;
    // A stopped timer in the second group, run only by `updateB`.
    virtual std::shared_ptr<I_Timer> createTimerB() = 0;
    // Runs the due timers of the main group, then at most one due delayed call.
    virtual void update() = 0;
    virtual void updateB() = 0;
    // Runs `fn` once, in a later `update`, after `delayMs` milliseconds.
    // Ids are unique in the process.
    virtual int addDelayCall(std::function<void()> fn, int delayMs) = 0;
    // Unknown, cancelled or already-run ids are ignored.
    virtual void cancelDelayCall(int id) = 0;
    virtual ~I_TimerFactory() = default;
};
