/*
 * Runs the SDK's work on the main thread, after a delay or on a repeating worker. ThreadDispatch
 * does it with the engine's task queue, the core's timers and detached threads; ManualDispatch
 * keeps queues and a clock that move when advanceMs and runMain are called. dispatch() gives the
 * set override, else one shared ThreadDispatch. Calls that need the main loop wait in a list until
 * mainLoopStarted runs them.
 */
#include "sdk/core/Dispatch.h"

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/timer/I_TimerFactory.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <thread>

namespace sdk {
namespace {

// Shared by the caller's handle and the worker thread, so either may let go first; the condition
// variable lets cancel end a wait early.
class WorkerTimer : public I_RepeatingTimer {
public:
    void cancel() override
    {
        std::lock_guard<std::mutex> lock(mutex);
        cancelled = true;
        wake.notify_all();
    }

    std::mutex mutex;
    std::condition_variable wake;
    bool cancelled = false;
};

// With no engine block or postTask the function is dropped, not kept; whenMainLoopRuns is what
// holds work back until then.
void postToEngine(std::function<void()> fn)
{
    PlugContext* ctx = Plug::context();
    EngineBlock* block = ctx ? ctx->engineBlock : nullptr;
    if (block && block->postTask)
        block->postTask(std::move(fn));
}

std::mutex g_mutex;
std::shared_ptr<I_Dispatch> g_override;

} // namespace

ThreadDispatch::ThreadDispatch(Poster post) : post_(post ? std::move(post) : Poster(postToEngine)) {}

void ThreadDispatch::toMain(std::function<void()> fn) { post_(std::move(fn)); }

void ThreadDispatch::afterOnMain(int delayMs, std::function<void()> fn)
{
    if (auto* timers = Plug::find(svc::TimerFactory)) {
        timers->addDelayCall(std::move(fn), std::max(0, delayMs));
        return;
    }
    // Without the core's timers: wait on a worker, then queue it.
    Poster post = post_;
    // Works on a copy of the poster, so the detached thread does not depend on this object living
    // through the delay.
    std::thread([post, delayMs, fn = std::move(fn)]() mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(0, delayMs)));
        post(std::move(fn));
    }).detach();
}

std::shared_ptr<I_RepeatingTimer> ThreadDispatch::repeatOnWorker(int intervalMs, std::function<void()> tick)
{
    auto timer = std::make_shared<WorkerTimer>();
    // The thread keeps the timer's state; cancel only flags it, so a tick may
    // cancel its own timer.
    std::thread([timer, intervalMs, tick = std::move(tick)] {
        // The first tick is due at once. Later due times are counted from the previous due time,
        // not from the end of the tick: at 1000 ms, a tick that takes 300 ms is followed by a wait
        // of 700, and late ticks run back to back until caught up.
        auto due = std::chrono::steady_clock::now();
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(timer->mutex);
                timer->wake.wait_until(lock, due, [&] { return timer->cancelled; });
                if (timer->cancelled)
                    return;
            }
            // Runs unlocked, since cancel takes the same mutex; a tick already running when cancel
            // comes is finished.
            tick();
            due += std::chrono::milliseconds(std::max(1, intervalMs));
        }
    }).detach();
    return timer;
}

struct ManualDispatch::Entry : I_RepeatingTimer {
    void cancel() override { cancelled = true; }
    std::int64_t dueMs = 0;
    std::int64_t intervalMs = 1;
    std::function<void()> tick;
    bool cancelled = false;
};

void ManualDispatch::toMain(std::function<void()> fn)
{
    std::lock_guard<std::mutex> lock(mutex_);
    main_.push_back(std::move(fn));
}

void ManualDispatch::afterOnMain(int delayMs, std::function<void()> fn)
{
    std::lock_guard<std::mutex> lock(mutex_);
    delayed_.push_back({nowMs_ + std::max(0, delayMs), nextOrder_++, std::move(fn)});
}

std::shared_ptr<I_RepeatingTimer> ManualDispatch::repeatOnWorker(int intervalMs, std::function<void()> tick)
{
    auto e = std::make_shared<Entry>();
    e->dueMs = nowMs_;
    e->intervalMs = std::max(1, intervalMs);
    e->tick = std::move(tick);
    std::lock_guard<std::mutex> lock(mutex_);
    timers_.push_back(e);
    return e;
}

void ManualDispatch::advanceMs(std::int64_t ms)
{
    const std::int64_t target = nowMs_ + std::max<std::int64_t>(0, ms);
    for (;;) {
        std::shared_ptr<Entry> next;
        std::function<void()> due;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Done on each round, so a timer cancelled by a tick does not tick again within the
            // same advance.
            timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [](const auto& e) { return e->cancelled; }),
                          timers_.end());
            for (const auto& e : timers_)
                if (e->dueMs <= target && (!next || e->dueMs < next->dueMs))
                    next = e;
            // A delayed call due no later than the next tick goes to the main queue first.
            auto d = std::min_element(delayed_.begin(), delayed_.end(), [](const Delayed& a, const Delayed& b) {
                return a.dueMs != b.dueMs ? a.dueMs < b.dueMs : a.order < b.order;
            });
            if (d != delayed_.end() && d->dueMs <= target && (!next || d->dueMs <= next->dueMs)) {
                nowMs_ = std::max(nowMs_, d->dueMs);
                main_.push_back(std::move(d->fn));
                delayed_.erase(d);
                continue;
            }
        }
        if (!next)
            break;
        // For a 1000 ms timer made at 0, advanceMs(2500) ticks at 0, 1000 and 2000; the clock then
        // ends at 2500 with the next tick due at 3000.
        nowMs_ = std::max(nowMs_, next->dueMs);
        next->dueMs += next->intervalMs;
        // Runs without the lock, so it may call toMain or add timers.
        next->tick();
    }
    nowMs_ = target;
}

// Functions queued by the ones that run are run too, in the same call.
int ManualDispatch::runMain()
{
    int ran = 0;
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (main_.empty())
                return ran;
            fn = std::move(main_.front());
            main_.pop_front();
        }
        if (fn)
            fn();
        ++ran;
    }
}

std::size_t ManualDispatch::pendingMain() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return main_.size();
}

std::size_t ManualDispatch::activeTimers() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::count_if(timers_.begin(), timers_.end(), [](const auto& e) { return !e->cancelled; });
}

std::shared_ptr<I_Dispatch> dispatch()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_override)
        return g_override;
    static auto threads = std::make_shared<ThreadDispatch>();
    return threads;
}

void setDispatch(std::shared_ptr<I_Dispatch> d)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_override = std::move(d);
}

namespace {

// Has no lock, so adding and draining must happen on one thread.
std::vector<std::function<void()>>& waitingForLoop()
{
    static std::vector<std::function<void()>> waiting;
    return waiting;
}

bool mainLoopRuns()
{
    {
        // An override counts as a running loop, so calls then run at once without an engine.
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_override)
            return true;
    }
    PlugContext* ctx = Plug::context();
    return ctx && ctx->engineBlock && ctx->engineBlock->postTask;
}

} // namespace

void whenMainLoopRuns(std::function<void()> fn)
{
    if (!fn)
        return;
    if (mainLoopRuns())
        fn();
    else
        waitingForLoop().push_back(std::move(fn));
}

void mainLoopStarted()
{
    std::vector<std::function<void()>> due;
    // Swapped out first: a function that calls whenMainLoopRuns again may add to the list, which
    // must not grow while it is walked.
    due.swap(waitingForLoop());
    for (auto& fn : due)
        fn();
}

} // namespace sdk
