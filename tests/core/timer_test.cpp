#include "core/plug/Plug.h"
#include "core/timer/TimerFactory.h"
#include "support/ManualClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <string>
#include <vector>

using testsupport::ManualClock;
using testsupport::ManualWallClock;

namespace {

// The delayed-call pass counter is shared by the whole process. Run updates on
// a throwaway factory with due calls until one update runs none: the counter
// is then back at 0, so the next six busy updates scan and the seventh skips.
void resetPassCounter(ManualClock& clock)
{
    TimerFactory f;
    int ran = 0;
    for (int i = 0; i < 8; ++i)
        f.addDelayCall([&] { ++ran; }, 0);
    clock.advanceUs(1);
    for (int i = 0; i < 8; ++i) {
        const int before = ran;
        f.update();
        if (ran == before)
            return;
    }
    FAIL() << "the pass counter never skipped";
}

} // namespace

TEST(Stopwatch, MeasuresTheMonotonicClockWhateverTheTimeOfDayDoes)
{
    ManualClock clock;
    ManualWallClock wall;
    util::high_resolution_timer sw;
    clock.advanceUs(1500250);
    wall.stepSeconds(-3600);
    EXPECT_DOUBLE_EQ(1.50025, sw.elapsed());
    sw.restart();
    wall.stepSeconds(7200);
    EXPECT_DOUBLE_EQ(0.0, sw.elapsed());
    wall.setFailing(true); // an unreadable time of day does not stop it either
    clock.advanceMs(2);
    EXPECT_DOUBLE_EQ(0.002, sw.elapsed());
    sw.restart();
    EXPECT_DOUBLE_EQ(0.0, sw.elapsed());
}

// On the real monotonic clock: the time of day set back an hour (by hand or
// NTP) after the timers started must not hold any of them back.
TEST(Timers, ATimeOfDaySetBackStallsNothing)
{
    ManualWallClock wall;
    TimerFactory f;
    util::high_resolution_timer sw;
    int ticks = 0, delayed = 0;
    auto t = f.createTimer();
    t->setInterval(1);
    t->setCallback([&] { ++ticks; }, "tick");
    t->start();
    f.addDelayCall([&] { ++delayed; }, 1);
    wall.stepSeconds(-3600);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((ticks < 2 || delayed < 1) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        f.update();
    }
    EXPECT_GE(ticks, 2);
    EXPECT_EQ(1, delayed);
    EXPECT_GT(sw.elapsed(), 0.001);
}

TEST(Timers, RunWhenTheirPeriodHasPassedMeasuredFromTheEndOfTheLastRun)
{
    ManualClock clock;
    TimerFactory f;
    int fast = 0, slow = 0;
    auto t0 = f.createTimer();
    t0->setCallback([&] { ++fast; }, "every update");
    t0->start();
    auto t100 = f.createTimer();
    t100->setInterval(100); // before setCallback: the entry takes it
    t100->setCallback(
        [&] {
            ++slow;
            clock.advanceMs(30);
        },
        "slow");
    t100->start();

    f.update();
    EXPECT_EQ(1, fast);
    EXPECT_EQ(0, slow);
    clock.advanceMs(99);
    f.update();
    EXPECT_EQ(0, slow);
    clock.advanceMs(1);
    f.update();
    EXPECT_EQ(1, slow); // its callback took 30 ms; the next period starts after it
    clock.advanceMs(99);
    f.update();
    EXPECT_EQ(1, slow);
    clock.advanceMs(1);
    f.update();
    EXPECT_EQ(2, slow);
    EXPECT_EQ(5, fast);

    clock.advanceMs(1000); // a late update runs a timer once, never to catch up
    f.update();
    EXPECT_EQ(3, slow);
}

TEST(Timers, DoNothingUntilTheyHaveACallbackAndAreStarted)
{
    ManualClock clock;
    TimerFactory f;
    int runs = 0;
    auto noCallback = f.createTimer();
    noCallback->start();
    auto notStarted = f.createTimer();
    notStarted->setCallback([&] { ++runs; }, "idle");
    auto emptyCallback = f.createTimer();
    emptyCallback->setCallback(std::function<void()>(), "empty");
    emptyCallback->start();
    clock.advanceMs(10);
    f.update();
    EXPECT_EQ(0, runs);

    notStarted->start();
    f.update();
    EXPECT_EQ(1, runs);
}

TEST(Timers, StartAndStopRestartThePeriodAndSetIntervalRetimes)
{
    ManualClock clock;
    TimerFactory f;
    int runs = 0;
    auto t = f.createTimer();
    t->setCallback([&] { ++runs; }, "t");
    t->setInterval(100);
    t->start();
    clock.advanceMs(90);
    t->start(); // restarts the period
    clock.advanceMs(90);
    f.update();
    EXPECT_EQ(0, runs);
    t->stop();
    clock.advanceMs(10);
    t->start();
    clock.advanceMs(99);
    f.update();
    EXPECT_EQ(0, runs);
    clock.advanceMs(1);
    f.update();
    EXPECT_EQ(1, runs);

    t->setInterval(20); // the running stopwatch is kept
    clock.advanceMs(20);
    f.update();
    EXPECT_EQ(2, runs);
}

TEST(Timers, CallbacksMayChangeTheirGroupDuringThePass)
{
    ManualClock clock;
    TimerFactory f;
    std::vector<std::string> order;
    std::shared_ptr<I_Timer> a = f.createTimer(), b = f.createTimer(), c = f.createTimer(), d = f.createTimer(),
                             born;
    // a removes itself and the later c; b creates and starts a timer with
    // interval 0, which must wait for the next pass; d removes the earlier b.
    a->setCallback(
        [&] {
            order.push_back("a");
            a->remove();
            c->remove();
        },
        "a");
    b->setCallback(
        [&] {
            order.push_back("b");
            if (!born) {
                born = f.createTimer();
                born->setCallback([&] { order.push_back("born"); }, "born");
                born->start();
            }
        },
        "b");
    c->setCallback([&] { order.push_back("c"); }, "c");
    d->setCallback(
        [&] {
            order.push_back("d");
            b->remove();
        },
        "d");
    for (auto* t : {&a, &b, &c, &d})
        (*t)->start();

    f.update();
    EXPECT_EQ((std::vector<std::string>{"a", "b", "d"}), order);
    order.clear();
    f.update();
    EXPECT_EQ((std::vector<std::string>{"d", "born"}), order);

    // A callback that drops the last owner of its own timer finishes normally.
    auto self = f.createTimer();
    int selfRuns = 0;
    self->setCallback(
        [&] {
            ++selfRuns;
            self.reset();
            order.push_back("self");
        },
        "self");
    self->start();
    order.clear();
    f.update();
    f.update();
    EXPECT_EQ(1, selfRuns);
    EXPECT_EQ((std::vector<std::string>{"d", "born", "self", "d", "born"}), order);
}

TEST(Timers, GroupBRunsOnlyInUpdateB)
{
    ManualClock clock;
    TimerFactory f;
    int a = 0, b = 0;
    auto ta = f.createTimer();
    ta->setCallback([&] { ++a; }, "a");
    ta->start();
    auto tb = f.createTimerB();
    tb->setCallback([&] { ++b; }, "b");
    tb->start();
    f.update();
    EXPECT_EQ(1, a);
    EXPECT_EQ(0, b);
    f.updateB();
    EXPECT_EQ(1, a);
    EXPECT_EQ(1, b);
}

TEST(DelayCalls, RunOncePerUpdateInOrderOfAdditionWhenStrictlyDue)
{
    ManualClock clock;
    resetPassCounter(clock);
    TimerFactory f;
    std::vector<int> ran;
    f.addDelayCall([&] { ran.push_back(1); }, 10);
    f.addDelayCall([&] { ran.push_back(2); }, 0);
    f.addDelayCall([&] { ran.push_back(3); }, 5);
    f.update(); // no time has passed: delay 0 is not yet due
    EXPECT_TRUE(ran.empty());
    clock.advanceUs(1);
    f.update();
    EXPECT_EQ(std::vector<int>{2}, ran);
    clock.advanceMs(10); // both left are due now: one per update, earlier-added first
    f.update();
    f.update();
    EXPECT_EQ((std::vector<int>{2, 1, 3}), ran);
    EXPECT_EQ(0u, f.pendingDelayCalls());
}

TEST(DelayCalls, EverySeventhBusyUpdateSkipsAcrossFactories)
{
    ManualClock clock;
    resetPassCounter(clock);
    TimerFactory f1, f2;
    int ran = 0;
    for (int i = 0; i < 10; ++i) {
        f1.addDelayCall([&] { ++ran; }, 0);
        f2.addDelayCall([&] { ++ran; }, 0);
    }
    clock.advanceUs(1);
    std::vector<int> perUpdate;
    for (int i = 0; i < 8; ++i) {
        const int before = ran;
        (i % 2 ? f2 : f1).update();
        perUpdate.push_back(ran - before);
    }
    EXPECT_EQ((std::vector<int>{1, 1, 1, 1, 1, 1, 0, 1}), perUpdate);
}

TEST(DelayCalls, IdsRiseAcrossFactoriesAndCancelOnlyTouchesPendingCalls)
{
    ManualClock clock;
    resetPassCounter(clock);
    TimerFactory f1, f2;
    const int a = f1.addDelayCall([] {}, 0);
    const int b = f2.addDelayCall([] {}, 0);
    const int c = f1.addDelayCall([] {}, 0);
    EXPECT_GT(a, 0);
    EXPECT_EQ(a + 1, b);
    EXPECT_EQ(b + 1, c);

    int ran = 0;
    const int first = f1.addDelayCall([&] { ran += 1; }, 0);
    const int second = f1.addDelayCall([&] { ran += 10; }, 0);
    f1.cancelDelayCall(a);
    f1.cancelDelayCall(c);
    f1.cancelDelayCall(first);
    f1.cancelDelayCall(b); // pending in another factory: not this one's
    f1.cancelDelayCall(9999999);
    EXPECT_EQ(1u, f1.pendingDelayCalls());
    EXPECT_EQ(1u, f2.pendingDelayCalls());
    clock.advanceUs(1);
    f1.update();
    EXPECT_EQ(10, ran);
    f1.cancelDelayCall(second); // already ran
    f1.update();
    EXPECT_EQ(10, ran);
}

TEST(DelayCalls, ACallMayAddCancelAndUpdateFromInside)
{
    ManualClock clock;
    resetPassCounter(clock);
    TimerFactory f;
    std::vector<std::string> ran;
    int selfId = 0;
    selfId = f.addDelayCall(
        [&] {
            ran.push_back("outer");
            f.cancelDelayCall(selfId); // already out of the list: nothing happens
            f.addDelayCall([&] { ran.push_back("inner"); }, 0);
        },
        0);
    clock.advanceUs(1);
    f.update();
    EXPECT_EQ(std::vector<std::string>{"outer"}, ran); // never in the same update
    clock.advanceUs(1);
    f.update();
    EXPECT_EQ((std::vector<std::string>{"outer", "inner"}), ran);

    // A delayed call that updates its own factory again: each nested update
    // counts as the next busy update, so the nesting ends at the seventh.
    resetPassCounter(clock);
    int depth = 0;
    std::function<void()> nest = [&] {
        ++depth;
        f.addDelayCall(nest, 0);
        clock.advanceUs(1);
        f.update();
    };
    f.addDelayCall(nest, 0);
    clock.advanceUs(1);
    f.update();
    EXPECT_EQ(6, depth);

    // A timer callback may add delayed calls and stop its own timer; the call
    // it adds is not due in the same update.
    resetPassCounter(clock);
    TimerFactory h;
    auto t = h.createTimer();
    int delayedFromTimer = 0;
    t->setCallback(
        [&] {
            h.addDelayCall([&] { ++delayedFromTimer; }, 0);
            t->stop();
        },
        "adder");
    t->start();
    h.update();
    EXPECT_EQ(0, delayedFromTimer);
    clock.advanceUs(1);
    h.update();
    EXPECT_EQ(1, delayedFromTimer);
}

TEST(DelayCalls, DestroyingTheFactoryDropsPendingCallsUnrun)
{
    ManualClock clock;
    int ran = 0;
    {
        TimerFactory f;
        f.addDelayCall([&] { ++ran; }, 0);
    }
    EXPECT_EQ(0, ran);
}

TEST(Timers, ATimerThatOutlivesItsFactoryDoesNothing)
{
    ManualClock clock;
    auto first = std::make_shared<int>(0); // counts runs; its use count shows who keeps the callback
    std::shared_ptr<I_Timer> t;
    {
        TimerFactory f;
        t = f.createTimer();
        t->setCallback([first] { ++*first; }, "late");
        EXPECT_EQ(2, first.use_count());
    }
    EXPECT_EQ(1, first.use_count()) << "the callback went with its factory";
    t->setInterval(5);
    t->start();
    t->stop();
    t->remove();
    auto second = std::make_shared<int>(0);
    t->setCallback([second] { ++*second; }, "again");
    EXPECT_EQ(1, second.use_count()) << "nothing is left to keep a new callback";
    t.reset();
    EXPECT_EQ(0, *first);
    EXPECT_EQ(0, *second);
}

TEST(TimerFactoryModule, AnInstanceFromTheManagerRunsItsTimers)
{
    auto f = Plug::createPrivate(mod::TimerFactory);
    ASSERT_TRUE(f);
    ManualClock clock;
    int runs = 0;
    {
        auto t = f->createTimer();
        t->setCallback([&] { ++runs; }, "");
        t->start();
        f->update();
    }
    f->update(); // the timer was dropped, which removed it
    EXPECT_EQ(1, runs);
}

// The pass counter is the whole process's: an earlier test's busy updates
// would decide which update of the next test skips its delayed calls. Time
// driven by hand starts it where a fresh program has it, so a call due after
// 300 ms runs on the fourth update of 100 ms, whatever ran before.
TEST(DelayCalls, ManualTimeStartsThePassCounterAsAFreshProgramHasIt)
{
    for (int leftover = 0; leftover < 7; ++leftover) {
        SCOPED_TRACE(leftover);
        {
            ManualClock earlier; // an earlier test's updates, each with a call pending
            TimerFactory f;
            f.addDelayCall([] {}, 1000000);
            for (int i = 0; i < leftover; ++i)
                f.update();
        }
        ManualClock clock;
        TimerFactory f;
        bool ran = false;
        f.addDelayCall([&] { ran = true; }, 300);
        for (int i = 0; i < 4; ++i) {
            clock.advanceMs(100);
            f.update();
        }
        EXPECT_TRUE(ran);
    }
}
