#include "core/EngineBlock.h"
#include "engine/input/KeyState.h"
#include "core/plug/Plug.h"
#include "engine/EventReceiver.h"
#include "support/ManualClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct KeyStateTest : ::testing::Test {
    // Steps the hand-driven clock every stopwatch reads.
    struct Now {
        testsupport::ManualClock clock;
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

TEST_F(KeyStateTest, CommandsSplitAtTheFirstComma)
{
    std::vector<std::wstring> seen;
    for (const wchar_t* name : {L"goto", L"fps", L"a", L""})
        keys.regKeyCmd(name,
                       [&seen, name](const wchar_t* args) { seen.push_back(std::wstring(name) + L"|" + args); });
    keys.regKeyCmd(L"goto", [&seen](const wchar_t* args) { seen.push_back(std::wstring(L"goto2|") + args); });
    keys.regKeyCmd(nullptr, [&seen](const wchar_t*) { seen.push_back(L"null"); });

    const struct {
        const wchar_t* text;
        std::vector<std::wstring> expected;
    } cases[] = {
        {L"goto,12|3|40", {L"goto|12|3|40", L"goto2|12|3|40"}}, // both handlers, in order
        {L"fps", {L"fps|fps"}},                                 // no comma: the whole text twice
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

TEST_F(KeyStateTest, CombinationsFollowTheKeysHeld)
{
    int up = 0, held = 0, mixed = 0;
    keys.regKeyCombo([&] { ++up; }, true, 16, false, 0, true, 0, true, 0, true, 0.5);
    keys.regKeyCombo([&] { ++held; }, true, 16, true, 0, false, 0, false, 0, false, 0);
    keys.regKeyCombo([&] { ++mixed; }, true, 32, true, 17, false, 0, false, 0, false, 0);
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
    EXPECT_EQ(0, held) << "nothing is held yet";
    EXPECT_EQ(0, mixed);

    // The window names the shift key's side; a binding on Shift takes either.
    keys.onKey(key(161, true));
    EXPECT_TRUE(keys.isKeyDown(16));
    now += 1;
    keys.onUserEvent(1, 0);
    keys.onUserEvent(1, 0);
    EXPECT_EQ(2, held) << "every poll while held";
    EXPECT_EQ(2, up) << "a binding that wants Shift up waits";
    keys.onKey(key(161, false));
    EXPECT_FALSE(keys.isKeyDown(16));
    keys.onUserEvent(1, 0);
    EXPECT_EQ(2, held);
    EXPECT_EQ(3, up);

    // Space with Control up fires; the left Control held stops it.
    keys.onKey(key(32, true));
    keys.onUserEvent(1, 0);
    EXPECT_EQ(1, mixed);
    keys.onKey(key(162, true));
    keys.onUserEvent(1, 0);
    EXPECT_EQ(1, mixed);
    keys.onKey(key(162, false));
    keys.onUserEvent(1, 0);
    EXPECT_EQ(2, mixed);
}

// A press counts at the next poll however soon it is let go, and each press
// once: the events between polls, then what each poll reads.
TEST_F(KeyStateTest, EveryPressIsReadByAPoll)
{
    EngineBlock block;
    EngineBlock* old = Plug::context()->engineBlock;
    Plug::context()->engineBlock = &block;
    keys.init();
    std::string reads;
    bool fired = false;
    keys.regKeyCombo([&] { fired = true; }, true, 32, true, 0, false, 0, false, 0, false, 0);
    keys.regKeyCombo([&] { fired = true; }, true, 16, true, 0, false, 0, false, 0, false, 0);

    const struct {
        const char* what;
        const char* events; // d / u Space down / up, D / U the right Shift, | a poll
        const char* wanted; // per poll: 1 read as down, 0 up
        bool typing = false;
    } cases[] = {
        {"an instant tap", "du||", "10"},
        {"a tap across frames", "d||u||", "1100"},
        {"held, with the key's repeats", "d|d|d|u|", "1110"},
        {"two taps before one poll", "dudu|||", "110"},
        {"a tap, then held", "dud||u|", "110"},
        {"a tap of one side of Shift", "DU||", "10"},
        {"a tap while a field has the keyboard", "du|du|", "00", true},
    };
    for (const auto& c : cases) {
        block.textInputActive = c.typing;
        reads.clear();
        for (const char* e = c.events; *e; ++e) {
            switch (*e) {
            case 'd':
            case 'u':
                keys.onKey(key(32, *e == 'd'));
                break;
            case 'D':
            case 'U':
                keys.onKey(key(161, *e == 'D'));
                break;
            default:
                fired = false;
                keys.onUserEvent(1, 0);
                reads += fired ? '1' : '0';
            }
        }
        EXPECT_EQ(c.wanted, reads) << c.what;
        EXPECT_FALSE(keys.isKeyDown(32) || keys.isKeyDown(16)) << c.what << ": all let go, all read";
    }
    Plug::context()->engineBlock = old;
}

TEST_F(KeyStateTest, KeysLetGoWhileAFieldTypesReadAsUp)
{
    EngineBlock block;
    EngineBlock* old = Plug::context()->engineBlock;
    Plug::context()->engineBlock = &block;
    keys.init();
    keys.onKey(key(32, true));
    keys.onUserEvent(1, 0);
    EXPECT_TRUE(keys.isKeyDown(32));
    // The field takes the keyboard: its release never reaches the game.
    block.textInputActive = true;
    keys.onUserEvent(1, 0);
    block.textInputActive = false;
    EXPECT_FALSE(keys.isKeyDown(32));
    Plug::context()->engineBlock = old;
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
    receiver.regKeyEvent([&](const xEvent::xKeyInput&) {
        ++otherKeyHandler;
        return false;
    });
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

// Intervals follow the monotonic clock: setting the time of day back or ahead
// (by hand or NTP) neither stalls a combination nor stretches or shrinks the
// double-press window.
TEST_F(KeyStateTest, TheTimeOfDayMovesNoKeyTiming)
{
    testsupport::ManualWallClock wall;
    int combo = 0;
    keys.regKeyCombo([&] { ++combo; }, true, 16, false, 0, false, 0, false, 0, false, 0.5);
    keys.onUserEvent(1, 0);
    wall.stepSeconds(-3600);
    now += 0.5;
    keys.onUserEvent(1, 0);
    EXPECT_EQ(2, combo);

    int fired = 0;
    keys.regDoubleKey([&] { ++fired; }, 87);
    const struct {
        long long wallStepSeconds;
        double seconds; // between the release and the second press
        int fires;
    } cases[] = {
        {-3600, 0.5, 0},  // half a second is too late, whatever the time of day says
        {+3600, 0.05, 1}, // and a twentieth is in time
    };
    for (const auto& c : cases) {
        fired = 0;
        keys.onKey(key(87, true));
        keys.onKey(key(87, false));
        wall.stepSeconds(c.wallStepSeconds);
        now += c.seconds;
        keys.onKey(key(87, true));
        EXPECT_EQ(c.fires, fired) << c.wallStepSeconds;
        keys.onKey(key(87, false)); // back to idle for the next case
        now += 1.0;
        keys.onKey(key(87, true));
        keys.onKey(key(87, false));
    }
}

namespace {

// Runs `fn` on a thread of its own; false when it has not finished within a
// generous deadline (a deadlock). The thread is then left blocked, so whatever
// it uses must outlive the test.
bool finishes(std::function<void()> fn)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    std::thread t([fn = std::move(fn), done] {
        fn();
        done->set_value();
    });
    if (finished.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        t.detach();
        return false;
    }
    t.join();
    return true;
}

} // namespace

// Handlers run outside the tables' locks: a command handler may send and
// register commands, a combination may register combinations and a double key
// may register double keys.
TEST(KeyStateHandlers, MayUseTheTablesThemselves)
{
    testsupport::ManualClock clock;
    // Left alive when a call deadlocks: the blocked thread still holds it.
    auto* keys = new KeyState;
    auto log = std::make_shared<std::vector<std::wstring>>();
    keys->regKeyCmd(L"goto", [keys, log](const wchar_t* args) {
        log->push_back(std::wstring(L"goto ") + args);
        keys->regKeyCmd(L"tip", [log](const wchar_t* a) { log->push_back(std::wstring(L"tip ") + a); });
        keys->sendKeyCmd(L"tip,arrived");
    });
    auto combos = std::make_shared<int>(0);
    keys->regKeyCombo(
        [keys, combos] {
            ++*combos;
            keys->regKeyCombo([combos] { *combos += 10; }, true, 17, false, 0, false, 0, false, 0, false, 0);
        },
        true, 16, false, 0, false, 0, false, 0, false, 1000);
    auto doubles = std::make_shared<int>(0);
    keys->regDoubleKey(
        [keys, doubles] {
            ++*doubles;
            keys->regDoubleKey([doubles] { *doubles += 10; }, 87);
        },
        87);

    xEvent::xKeyInput press, release;
    press.Key = release.Key = 87;
    press.PressedDown = true;
    release.PressedDown = false;
    const bool ok = finishes([&] {
        keys->sendKeyCmd(L"goto,1|2|3");
        keys->onUserEvent(1, 0); // the combination added now waits for the next poll
        keys->onUserEvent(1, 0);
        for (const auto* e : {&press, &release, &press, &press, &release, &press})
            keys->onKey(*e);
    });
    ASSERT_TRUE(ok) << "a handler that uses its own table deadlocked";
    EXPECT_EQ((std::vector<std::wstring>{L"goto 1|2|3", L"tip arrived"}), *log);
    EXPECT_EQ(11, *combos);
    EXPECT_EQ(12, *doubles); // 1, then 1 + 10: the second double press runs the added callback too
    delete keys;
}
