// The code-request button's countdown: ticks on a worker, changes on the main
// thread, "(60)秒" down to "(01)秒", then "重新获取" again.
#include "core/CoreFixtures.h"
#include "sdk/core/ButtonCountdown.h"
#include "core/timer/TimerFactory.h"
#include "sdk/core/Dispatch.h"
#include "support/ManualClock.h"
#include "support/ScopedPublish.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>

using namespace sdk;

namespace {

// All four properties are checked together, because a button that shows the seconds but can still
// be pressed would let the player ask for another code.
bool counting(const Button& b, const std::string& title)
{
    return b.title() == title && !b.userInteractionEnabled && b.backgroundColor == Color::lightGray() &&
           b.titleFont == Font{16};
}

// The title afterwards is a fixed text and not the one the button had before, so a button that
// began as "获取验证码" still has to end as "重新获取".
bool restored(const Button& b)
{
    return b.title() == "重新获取" && b.userInteractionEnabled &&
           b.backgroundColor == Color::rgb255(0, 134, 218) && b.titleColor() == Color::white();
}

} // namespace

TEST(ButtonCountdown, CountsDownSixtySecondsOnAManualClock)
{
    // The manual dispatch splits each tick in two: advanceMs() fires the timers, and runMain()
    // runs what they queued for the main thread. Leaving out runMain() leaves the button as it
    // was.
    auto d = std::make_shared<ManualDispatch>();
    auto b = std::make_shared<Button>();
    b->setTitle("获取验证码", ControlState::Normal);
    ButtonCountdown::buttonCountDown(b, 60, d);

    d->advanceMs(0); // the first tick fires at once, on the worker
    EXPECT_EQ("获取验证码", b->title()); // the button changes only on the main thread
    d->runMain();
    EXPECT_TRUE(counting(*b, "(60)秒"));

    d->advanceMs(1000);
    d->runMain();
    EXPECT_TRUE(counting(*b, "(59)秒"));
    // The clock now stands at 50000 ms, so 60 - 50 gives "(10)". Another 9000 ms gives "(01)",
    // which must hold through 59999 ms. The tick at 60000 ms restores the button, so "(00)" is
    // never shown.
    d->advanceMs(49000);
    d->runMain();
    EXPECT_TRUE(counting(*b, "(10)秒"));
    d->advanceMs(9000);
    d->runMain();
    EXPECT_TRUE(counting(*b, "(01)秒"));
    d->advanceMs(999);
    d->runMain();
    EXPECT_TRUE(counting(*b, "(01)秒"));

    d->advanceMs(1);
    d->runMain();
    EXPECT_TRUE(restored(*b));
    EXPECT_EQ(0u, d->activeTimers());
    // The test's own pointer must be the last one: a finished timer or queued task that still held
    // the button would keep it alive after its screen has gone.
    EXPECT_EQ(1, b.use_count()); // no longer held
}

TEST(ButtonCountdown, ZeroSecondsRestoresOnTheFirstTickAndTwoCountdownsRunSideBySide)
{
    auto d = std::make_shared<ManualDispatch>();
    auto b = std::make_shared<Button>();
    ButtonCountdown::buttonCountDown(b, 0, d);
    d->advanceMs(0);
    d->runMain();
    EXPECT_TRUE(restored(*b));
    EXPECT_EQ(0u, d->activeTimers());

    auto c = std::make_shared<Button>();
    ButtonCountdown::buttonCountDown(c, 3, d);
    // The first countdown ticks at 0 and 1000 ms, but the main queue isn't run yet, so "(03)" and
    // "(02)" are still waiting when the second countdown starts at 1500 ms and queues its own
    // "(03)" behind them.
    d->advanceMs(1500);
    ButtonCountdown::buttonCountDown(c, 3, d);
    d->advanceMs(0);
    EXPECT_EQ(2u, d->activeTimers());
    d->runMain();
    EXPECT_TRUE(counting(*c, "(03)秒")); // the second one's first tick came last
    d->advanceMs(600);                   // the first one's third tick
    d->runMain();
    EXPECT_TRUE(counting(*c, "(01)秒"));
    // At 3100 ms the second countdown's "(02)" from 2500 ms and the first one's restore from 3000
    // ms have both been queued. They run in that order, so the button ends restored although the
    // second is still counting. Its last ticks, at 3500 and 4500 ms, follow in the next advance.
    d->advanceMs(1000);
    d->runMain();
    EXPECT_TRUE(restored(*c)); // the first has ended
    d->advanceMs(5000);
    d->runMain();
    EXPECT_TRUE(restored(*c));
    EXPECT_EQ(0u, d->activeTimers());
}

TEST(ButtonCountdown, TicksOnAWorkerThreadAndChangesThroughTheMainQueue)
{
    // The engine block's task queue, as the client driver runs it.
    coretest::ScopedEngineBlock engine;
    // The mutex guards both the queue and offMain, which the posting thread writes and this thread
    // reads.
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<void()>> queue;
    const auto mainThread = std::this_thread::get_id();
    bool offMain = false;
    engine.block.postTask = [&](std::function<void()> task) {
        std::lock_guard<std::mutex> lock(m);
        // The flag stays set once any post came from another thread, so one worker tick is enough
        // to prove it.
        offMain = offMain || std::this_thread::get_id() != mainThread;
        queue.push_back(std::move(task));
        cv.notify_all();
    };

    auto b = std::make_shared<Button>();
    // One second gives two changes, "(01)秒" at once and the restore a second later, which keeps
    // this real-time test short.
    ButtonCountdown::buttonCountDown(b, 1, std::make_shared<ThreadDispatch>());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!restored(*b) && std::chrono::steady_clock::now() < deadline) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(m);
            // The wait ends at the deadline even if nothing was posted, and the empty queue then
            // breaks the loop, so a countdown that stalls fails the test instead of hanging it.
            cv.wait_until(lock, deadline, [&] { return !queue.empty(); });
            if (queue.empty())
                break;
            task = std::move(queue.front());
            queue.pop_front();
        }
        // The task runs after the lock is released. The mutex isn't recursive, so a task that
        // posted another one would otherwise deadlock.
        task();
        if (b->title() == "(01)秒") {
            EXPECT_FALSE(b->userInteractionEnabled);
        }
    }
    EXPECT_TRUE(restored(*b));
    std::lock_guard<std::mutex> lock(m);
    EXPECT_TRUE(offMain);
}

TEST(SdkDispatch, DelayedMainWorkRunsWhenItsTimeComesInOrder)
{
    ManualDispatch d;
    std::vector<std::string> ran;
    // Work with a delay, even a delay of 0, becomes ready only when the clock is advanced, while
    // toMain() work is ready for the next runMain(). That is why "queued" comes first although it
    // was handed over last.
    d.afterOnMain(1000, [&] { ran.push_back("notice gone"); });
    d.afterOnMain(0, [&] { ran.push_back("at once"); });
    d.toMain([&] { ran.push_back("queued"); });
    d.runMain();
    EXPECT_EQ((std::vector<std::string>{"queued"}), ran);
    d.advanceMs(0);
    d.runMain();
    d.advanceMs(999);
    d.runMain();
    EXPECT_EQ((std::vector<std::string>{"queued", "at once"}), ran);
    d.advanceMs(1);
    d.runMain();
    EXPECT_EQ((std::vector<std::string>{"queued", "at once", "notice gone"}), ran);

    // On the client, delayed work goes through the core's main-thread timers.
    testsupport::ManualClock clock;
    TimerFactory::resetPassCounter();
    TimerFactory timers;
    testsupport::ScopedPublish published(svc::TimerFactory, &timers);
    // The task function given here fails the test if it is called, so the delayed work has to
    // arrive through the published timer factory.
    ThreadDispatch threads([](std::function<void()>) { FAIL() << "not through the task queue"; });
    bool done = false;
    threads.afterOnMain(500, [&] { done = true; });
    clock.advanceMs(499);
    timers.update();
    EXPECT_FALSE(done);
    clock.advanceMs(2); // the core's delayed calls run once more than the delay has passed
    timers.update();
    EXPECT_TRUE(done);
}
