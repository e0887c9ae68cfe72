// Where the SDK's work runs: the main thread, reached through the client's
// main-thread task queue, and repeating timers on worker threads (the code
// countdown ticks there and hands every change to the main thread). Tests and
// the headless screen host use ManualDispatch, whose clock moves by hand.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace sdk {

class I_RepeatingTimer {
public:
    // No tick starts after this returns, except one already running.
    virtual void cancel() = 0;
    virtual ~I_RepeatingTimer() = default;
};

class I_Dispatch {
public:
    // Runs `fn` on the main thread after what is queued before it.
    virtual void toMain(std::function<void()> fn) = 0;
    // Runs `fn` once on the main thread after `delayMs` (notices that stay a
    // second, work after an animation). Call it on the main thread.
    virtual void afterOnMain(int delayMs, std::function<void()> fn) = 0;
    // Calls `tick` on a worker at once, then every `intervalMs`, until cancelled.
    virtual std::shared_ptr<I_RepeatingTimer> repeatOnWorker(int intervalMs, std::function<void()> tick) = 0;
    virtual ~I_Dispatch() = default;
};

// Worker threads, one per timer, on the steady clock; main-thread work goes
// to the poster (by default the engine block's postTask; without an engine
// block it is dropped, as there is no main loop to run it). Delayed main
// work uses the core's "TimerFactory" when it is published.
class ThreadDispatch : public I_Dispatch {
public:
    using Poster = std::function<void(std::function<void()>)>;
    explicit ThreadDispatch(Poster post = {});
    void toMain(std::function<void()> fn) override;
    void afterOnMain(int delayMs, std::function<void()> fn) override;
    std::shared_ptr<I_RepeatingTimer> repeatOnWorker(int intervalMs, std::function<void()> tick) override;

private:
    Poster post_;
};

// Nothing runs by itself: advanceMs fires the timers that fall due (on the
// calling thread, standing for the worker), runMain runs the main-thread queue.
class ManualDispatch : public I_Dispatch {
public:
    void toMain(std::function<void()> fn) override;
    // Queued for the main thread once advanceMs reaches its time.
    void afterOnMain(int delayMs, std::function<void()> fn) override;
    std::shared_ptr<I_RepeatingTimer> repeatOnWorker(int intervalMs, std::function<void()> tick) override;

    // Moves the clock on, firing every due tick in time order (those due now first).
    void advanceMs(std::int64_t ms);
    // Runs queued main-thread work, and what it queues, until none is left; the count run.
    int runMain();
    std::size_t pendingMain() const;
    std::size_t activeTimers() const;
    std::int64_t nowMs() const { return nowMs_; }

private:
    struct Entry;
    struct Delayed {
        std::int64_t dueMs;
        std::uint64_t order;
        std::function<void()> fn;
    };
    std::vector<std::shared_ptr<Entry>> timers_;
    std::vector<Delayed> delayed_;
    std::uint64_t nextOrder_ = 0;
    std::deque<std::function<void()>> main_;
    mutable std::mutex mutex_;
    std::int64_t nowMs_ = 0;
};

// The process's dispatch: the one set by setDispatch, else a ThreadDispatch
// posting to the engine block's queue.
std::shared_ptr<I_Dispatch> dispatch();
void setDispatch(std::shared_ptr<I_Dispatch> d);

// Work that needs a running main loop (anything that waits for a reply on the
// main queue): runs at once when there is one (a dispatch set by setDispatch
// counts as one), else waits for mainLoopStarted. Main thread only.
void whenMainLoopRuns(std::function<void()> fn);
// The client driver's main-thread queue runs from now on: runs what waited.
void mainLoopStarted();

} // namespace sdk
