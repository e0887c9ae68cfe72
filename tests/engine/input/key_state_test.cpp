#include "core/EngineBlock.h"
#include "engine/input/KeyState.h"
#include "core/plug/Plug.h"
#include "engine/EventReceiver.h"
#include "support/ManualClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <string>
#include <vector>

namespace {

struct KeyStateTest : ::testing::Test {
    // Steps the hand-driven clock every stopwatch reads.
    struct Now {
        testsupport::ManualWallClock clock;
        Now& operator+=(double seconds)
        {
            clock.advanceUs(static_cast<long long>(seconds * 1e6 + 0.5));
            return *this;
        }
    };

    xEvent::xKeyInput key(int code, bool down)
    {
        xEvent::xKeyInput k;
        k.Key = code;
        k.PressedDown = down;
        return k;
    }

    Now now; // before keys: its stopwatches start on this clock
    KeyState keys;
};

} // namespace

TEST(KeyStateModule, IsRegistered)
{
    EXPECT_TRUE(testsupport::isRegistered("KeyState"));
}

TEST_F(KeyStateTest, CommandsSplitAtTheFirstComma)
{
    std::vector<std::wstring> seen;
    for (const wchar_t* name : {L"goto", L"fps", L"a", L""})
        keys.regKeyCmd(name, [&seen, name](const wchar_t* args) { seen.push_back(std::wstring(name) + L"|" + args); });
    keys.regKeyCmd(L"goto", [&seen](const wchar_t* args) { seen.push_back(std::wstring(L"goto2|") + args); });
    keys.regKeyCmd(nullptr, [&seen](const wchar_t*) { seen.push_back(L"null"); });

    const struct {
        const wchar_t* text;
        std::vector<std::wstring> expected;
    } cases[] = {
        {L"goto,12|3|40", {L"goto|12|3|40", L"goto2|12|3|40"}}, // both handlers, in order
        {L"fps", {L"fps|fps"}},                                  // no comma: the whole text twice
        {L"a,b,c", {L"a|b,c"}},
        {L",x", {L"|x"}}, // the empty name
        {L"", {L"|"}},
        {L"nobody,1", {}},
    };
    for (const auto& c : cases) {
        seen.clear();
        keys.sendKeyCmd(c.text);
        EXPECT_EQ(c.expected, seen) << std::string(c.text, c.text + std::wcslen(c.text));
    }
    seen.clear();
    keys.sendKeyCmd(nullptr);
    EXPECT_TRUE(seen.empty());
}

// Chat text runs commands only when typed here, with "c/" and the developer
// setting on (off by default).
TEST_F(KeyStateTest, TypedCommandsNeedTheDeveloperSetting)
{
    std::vector<std::wstring> seen;
    keys.regKeyCmd(L"goto", [&](const wchar_t* a) { seen.push_back(a); });
    EXPECT_FALSE(keys.sendTypedCmd(L"c/goto,1|2|3"));
    EXPECT_TRUE(seen.empty());

    keys.setTypedCommandsAllowed(true);
    EXPECT_FALSE(keys.sendTypedCmd(L"hello"));
    EXPECT_FALSE(keys.sendTypedCmd(L"c/"));
    EXPECT_FALSE(keys.sendTypedCmd(nullptr));
    EXPECT_TRUE(keys.sendTypedCmd(L"c/goto,1|2|3"));
    EXPECT_EQ(std::vector<std::wstring>{L"1|2|3"}, seen);
}

TEST_F(KeyStateTest, CombinationsFireOnlyWhenEveryWantedKeyIsUp)
{
    int up = 0, held = 0, mixed = 0;
    keys.regKeyCombo([&] { ++up; }, true, 16, false, 0, true, 0, true, 0, true, 0.5);
    keys.regKeyCombo([&] { ++held; }, true, 16, true, 0, false, 0, false, 0, false, 0);
    keys.regKeyCombo([&] { ++mixed; }, true, 32, false, 17, true, 0, false, 0, false, 0);
    keys.regKeyCombo([&] { ++held; }, true, 0, false, 0, false, 0, false, 0, false, 0); // key1 0: nothing

    keys.onUserEvent(2, 0); // only user event 1 polls
    EXPECT_EQ(0, up);
    keys.onUserEvent(1, 0); // the first poll does not wait for the interval
    EXPECT_EQ(1, up);
    now += 0.4;
    keys.onUserEvent(1, 0);
    EXPECT_EQ(1, up);
    now += 0.1;
    keys.onUserEvent(1, 0);
    EXPECT_EQ(2, up);
    EXPECT_EQ(0, held);  // no key ever reads as held on this platform
    EXPECT_EQ(0, mixed);
    EXPECT_FALSE(keys.isKeyDown(16));
}

TEST_F(KeyStateTest, DoubleKeyWithinATenthOfASecond)
{
    int fired = 0;
    keys.regDoubleKey([&] { ++fired; }, 87);
    keys.regDoubleKey([&] { ++fired; }, 87);
    keys.regDoubleKey([&] { fired += 100; }, 0); // key 0: nothing

    // Press, release, press within 0.1 s: both callbacks once.
    keys.onKey(key(87, true));
    now += 0.03;
    keys.onKey(key(87, false));
    now += 0.05;
    keys.onKey(key(87, true));
    EXPECT_EQ(2, fired);

    // Second press 0.15 s after the first: nothing, the key is idle again, and
    // only the press after that starts a new sequence.
    keys.onKey(key(87, false)); // idle: a release changes nothing
    keys.onKey(key(87, true));
    now += 0.05;
    keys.onKey(key(87, false));
    now += 0.10;
    keys.onKey(key(87, true));
    EXPECT_EQ(2, fired);
    keys.onKey(key(87, true)); // new first press
    keys.onKey(key(87, false));
    keys.onKey(key(87, true));
    EXPECT_EQ(4, fired);

    // Key repeat while held restarts the wait.
    keys.onKey(key(87, true));
    now += 0.5;
    keys.onKey(key(87, true));
    keys.onKey(key(87, false));
    now += 0.05;
    keys.onKey(key(87, true));
    EXPECT_EQ(6, fired);

    keys.onKey(key(65, true)); // a key without an entry
    keys.onKey(key(65, true));
    EXPECT_EQ(6, fired);
}

TEST_F(KeyStateTest, InitHooksTheEngineInput)
{
    EventReceiver receiver;
    EngineBlock block;
    block.eventReceiver = &receiver;
    EngineBlock* old = Plug::context()->engineBlock;
    Plug::context()->engineBlock = &block;

    int combo = 0, dbl = 0;
    keys.regKeyCombo([&] { ++combo; }, true, 16, false, 0, false, 0, false, 0, false, 0); // before init: kept
    keys.regDoubleKey([&] { ++dbl; }, 32);
    keys.init();
    keys.init(); // a second init hooks nothing twice

    irr::SEvent e;
    e.EventType = irr::EET_USER_EVENT;
    e.UserEvent.UserData1 = 1;
    e.UserEvent.UserData2 = 0;
    receiver.OnEvent(e);
    EXPECT_EQ(1, combo);

    int otherKeyHandler = 0;
    receiver.regKeyEvent([&](const xEvent::xKeyInput&) { ++otherKeyHandler; return false; });
    irr::SEvent k;
    k.EventType = irr::EET_KEY_INPUT_EVENT;
    k.KeyInput.Key = irr::KEY_SPACE;
    k.KeyInput.Char = L' ';
    k.KeyInput.Shift = false;
    k.KeyInput.Control = false;
    for (bool down : {true, false, true}) {
        k.KeyInput.PressedDown = down;
        receiver.OnEvent(k);
    }
    EXPECT_EQ(1, dbl);
    EXPECT_EQ(3, otherKeyHandler);
    Plug::context()->engineBlock = old;
}

TEST_F(KeyStateTest, ShutdownEndsTheProcessWithStatusZero)
{
    EXPECT_EXIT(
        {
            keys.init();
            keys.sendKeyCmd(L"shutdown");
        },
        ::testing::ExitedWithCode(0), "");
}
