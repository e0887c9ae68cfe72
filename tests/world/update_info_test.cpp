// The player-state updates: a camera reading every 50 ms becomes message 7
// when anything in it changed.
#include "core/timer/TimerFactory.h"
#include "world/UpdateInfo.h"
#include "support/ManualClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// Drives UpdateInfo on a clock moved by hand. Each tick advances one interval and runs the timers;
// a due reading takes pos and rot through the first callback, and a changed record goes to the
// second, which copies it into sent. Tests alter pos, rot or the state between ticks and compare
// the eight words: word 1 is the state, 2 to 4 the position, 6 the turned yaw. info comes last
// because it uses the timers and the fields above it.
struct Rig {
    testsupport::ManualClock clock;
    TimerFactory timers;
    float pos[3] = {0, 0, 0};
    float rot[3] = {0, 0, 0};
    std::vector<std::array<std::int32_t, 8>> sent;
    UpdateInfo info{&timers,
                    [this](float p[3], float r[3]) {
                        std::memcpy(p, pos, sizeof pos);
                        std::memcpy(r, rot, sizeof rot);
                        return true;
                    },
                    [this](const void* rec) {
                        std::array<std::int32_t, 8> v;
                        std::memcpy(v.data(), rec, 32);
                        sent.push_back(v);
                        return true;
                    }};

    void tick()
    {
        // The clock moves first, so the timer is due when the factory looks.
        clock.advanceMs(UpdateInfo::kIntervalMs);
        timers.update();
    }
};

} // namespace

TEST(UpdateInfo, TheRecordTruncatesTowardZeroAndTurnsTheYaw)
{
    const float pos[3] = {150.7f, 30.2f, -20.9f};
    const float rot[3] = {0, 45.9f, 0};
    // The yaw is cut before it is turned by 90: 45.9 becomes 45, then -45. Turning first would
    // give -44.1 and so -44.
    EXPECT_EQ((std::array<std::int32_t, 8>{0, 4, 150, 30, -20, 0, -45, 0}), UpdateInfo::record(pos, rot, 4));
}

TEST(UpdateInfo, SendsOnlyWhenSomethingChangedAndOnlyWhileStarted)
{
    Rig r;
    r.pos[0] = 10, r.pos[2] = 10;
    r.tick();
    EXPECT_TRUE(r.sent.empty()); // not started
    r.info.startTimer();
    r.tick();
    ASSERT_EQ(1u, r.sent.size());
    EXPECT_EQ(2, r.sent[0][1]); // x and z both changed: moving
    r.tick();
    r.tick();
    r.tick();
    r.tick(); // four still ticks: back to standing
    // Four still ticks add one message, the change of state from 2 to 1.
    ASSERT_EQ(2u, r.sent.size());
    EXPECT_EQ(1, r.sent[1][1]);
    r.tick();
    EXPECT_EQ(2u, r.sent.size()); // nothing changed, nothing sent

    r.rot[1] = 100; // turning on the spot
    r.tick();
    ASSERT_EQ(3u, r.sent.size());
    // Yaw 100 less 90 is 10; the state stays 1, since turning is not moving.
    EXPECT_EQ((std::array<std::int32_t, 8>{0, 1, 10, 0, 10, 0, 10, 0}), r.sent[2]);

    r.info.setState2(4); // a swing while standing: sent once
    r.tick();
    r.tick();
    ASSERT_EQ(4u, r.sent.size());
    EXPECT_EQ(4, r.sent[3][1]);

    r.info.stopTimer();
    r.pos[0] = 50, r.pos[2] = 50;
    r.tick();
    EXPECT_EQ(4u, r.sent.size());
}

TEST(UpdateInfo, AChangeOfXOrZIsMovingAndAHeightChangeAloneIsNot)
{
    struct Case {
        const char* what;
        float dx, dy, dz;
        int state;
    };
    const Case cases[] = {
        {"along x", 10, 0, 0, 2},
        {"along z", 0, 0, -10, 2},
        {"diagonal", 10, 0, 10, 2},
        {"up only", 0, 50, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A new rig for each case, so no position or state carries over.
        Rig r;
        // Starts from standing, so the height-only case shows that the state is left at 1.
        r.info.setState(1);
        r.info.startTimer();
        std::vector<int> states;
        for (int i = 1; i <= 3; ++i) {
            r.pos[0] += k.dx, r.pos[1] += k.dy, r.pos[2] += k.dz;
            r.tick();
            // -1 stands for nothing sent yet, so a missing first message fails the comparison.
            states.push_back(r.sent.empty() ? -1 : r.sent.back()[1]);
        }
        EXPECT_EQ(std::vector<int>(3, k.state), states);
        EXPECT_EQ(3u, r.sent.size()); // the new position goes out every tick
    }
}
