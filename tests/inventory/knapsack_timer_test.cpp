// The desktop inventory's crafting timers: one-shot events on the monotonic
// clock, cancelled by group, and a tick that survives events adding and
// cancelling events.
#include "core/plug/Plug.h"
#include "core/timer/TimerFactory.h"
#include "inventory/KnapsackTimerEventManager.h"
#include "support/ManualClock.h"
#include "support/ScopedPublish.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class CraftTimers : public ::testing::Test {
protected:
    // Records "group:id" of every event run.
    std::function<void(int)> rec(int group)
    {
        return [this, group](int id) { ran.push_back(std::to_string(group) + ":" + std::to_string(id)); };
    }
    void tickAfter(int ms)
    {
        clock.advanceMs(ms);
        timers.tick();
    }

    testsupport::ManualClock clock;
    KnapsackTimerEventManager timers{1000};
    std::vector<std::string> ran;
};

TEST_F(CraftTimers, AnEventRunsOnceAtTheFirstTickAfterItsDelayInTheOrderAdded)
{
    timers.addEvent(rec(0), 2000, 1, 0);
    timers.addEvent(rec(0), 1000, 2, 0); // due earlier, added later
    timers.addEvent(rec(0), 1000, 3, 0);
    timers.addEvent(rec(0), 0, 4, 0);
    timers.addEvent(rec(0), -5, 5, 0); // never
    struct Step {
        int advanceMs;
        std::vector<std::string> ran;
    };
    const Step steps[] = {
        {0, {}},                          // nothing has more than 0 ms behind it
        {1, {"0:4"}},                     // delay 0: the next tick
        {999, {"0:4"}},                   // exactly 1000 ms is not more than the delay
        {1, {"0:4", "0:2", "0:3"}},       // same delay: the order they were added
        {999, {"0:4", "0:2", "0:3"}},     // exactly 2000 ms
        {1, {"0:4", "0:2", "0:3", "0:1"}}, //
        {1000000, {"0:4", "0:2", "0:3", "0:1"}},
    };
    for (const Step& s : steps) {
        tickAfter(s.advanceMs);
        EXPECT_EQ(s.ran, ran) << "after +" << s.advanceMs << " ms";
    }
    EXPECT_EQ(1u, timers.pending()) << "the negative delay stays pending";
    EXPECT_EQ(1, timers.currentId());
}

TEST_F(CraftTimers, RemoveGroupSparesTheCurrentIdInsideAndOutsideATick)
{
    // Inside: the burn-out (group 0, id 0) cancels the crafting events but
    // not the crafting's own end (group 1, id 0), which shares its id.
    timers.addEvent(
        [this](int id) {
            ran.push_back("0:" + std::to_string(id));
            timers.removeGroup(1);
        },
        100, 0, 0);
    for (int i = 1; i <= 10; ++i)
        timers.addEvent(rec(1), 200 + i, i, 1);
    timers.addEvent(rec(1), 300, 0, 1);
    tickAfter(101);
    EXPECT_EQ(std::vector<std::string>{"0:0"}, ran);
    EXPECT_EQ(1u, timers.pending());
    EXPECT_EQ(-1, timers.currentId());
    tickAfter(1000);
    EXPECT_EQ((std::vector<std::string>{"0:0", "1:0"}), ran);

    // Outside: after id 3 ran, the group's pending id 3 stays, the others go.
    ran.clear();
    timers.addEvent(rec(2), 10, 3, 2);
    timers.addEvent(rec(2), 5000, 3, 2);
    timers.addEvent(rec(2), 5000, 4, 2);
    timers.addEvent(rec(5), 5000, 4, 5); // another group
    tickAfter(11);
    EXPECT_EQ(3, timers.currentId());
    timers.removeGroup(2);
    EXPECT_EQ(-1, timers.currentId());
    tickAfter(5001);
    EXPECT_EQ((std::vector<std::string>{"2:3", "2:3", "5:4"}), ran);

    // Nothing pending: the current id stays.
    EXPECT_EQ(4, timers.currentId());
    timers.removeGroup(5);
    EXPECT_EQ(4, timers.currentId());
}

TEST_F(CraftTimers, EventsAddedOrCancelledByARunningEventWaitOrVanish)
{
    timers.addEvent(
        [this](int) {
            ran.push_back("first");
            timers.addEvent(rec(7), 0, 1, 7);      // waits for the next tick
            timers.removeGroup(3);                 // the later one of this tick does not run
        },
        0, 9, 0);
    timers.addEvent(rec(3), 0, 2, 3);
    tickAfter(1);
    EXPECT_EQ(std::vector<std::string>{"first"}, ran);
    tickAfter(1);
    EXPECT_EQ((std::vector<std::string>{"first", "7:1"}), ran);
    EXPECT_EQ(0u, timers.pending());
}

TEST_F(CraftTimers, TheWallClockDoesNotMatterAndDestroyingRunsNothing)
{
    testsupport::ManualWallClock wall;
    timers.addEvent(rec(0), 1000, 1, 0);
    wall.stepSeconds(-3600); // the time of day set back an hour
    tickAfter(1001);
    wall.stepSeconds(7200);
    wall.setFailing(true);
    timers.addEvent(rec(0), 1000, 2, 0);
    tickAfter(1001); // no time of day at all: the monotonic clock still runs
    EXPECT_EQ((std::vector<std::string>{"0:1", "0:2"}), ran);

    bool ranLate = false;
    {
        KnapsackTimerEventManager gone(1000);
        gone.addEvent([&](int) { ranLate = true; }, 0, 1, 0);
    }
    EXPECT_FALSE(ranLate);
}

TEST_F(CraftTimers, TheTimerFactoryTicksAStartedManagerEverySecond)
{
    TimerFactory factory;
    testsupport::ScopedPublish publish(svc::TimerFactory, static_cast<I_TimerFactory*>(&factory));
    KnapsackTimerEventManager started(1000);
    started.start();
    started.addEvent(rec(0), 1500, 1, 0);
    clock.advanceMs(1000);
    factory.update(); // the first tick: 1000 ms are not yet 1500
    EXPECT_TRUE(ran.empty());
    clock.advanceMs(1000);
    factory.update();
    EXPECT_EQ(std::vector<std::string>{"0:1"}, ran);
}

} // namespace
