// The side button bar: its layout on two screen sizes, the keys its buttons
// post through the engine's input, the jump throttle, the fly repeats and
// every way they end, the rows, the return button by map kind and the blink.
#include "UiFixture.h"

#include "core/plug/Plug.h"
#include "contracts/I_CameraEx.h"
#include "ui/hud/SettingPanel.h"
#include "widgets/ORButton.h"
#include "widgets/UIButton.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace uitest {
namespace {

// Tests the side bar, SettingPanel, with synthetic touches and a clock moved by hand. Touches go
// to the bar's eventTouch; panel buttons answer by posting a key through the engine, where a
// recording handler picks it up, while jump and fly buttons call the published camera, replaced
// here by this counter. Repeats and throttles run on the shared timers, so they move only when
// runFor advances the clock. The layout test opens an engine for each screen size, and the last
// test drives the bar through the whole UI.
class CountingCamera : public I_CameraEx {
public:
    int jumps = 0, ups = 0, downs = 0;
    void start() override {}
    void setMoveMode(int) override {}
    // A constant answer: in these tests setFlyState decides whether the fly buttons show, not the
    // camera's mode.
    int getMoveMode() override { return MoveFly; }
    void jump() override { ++jumps; }
    void flyDown() override { ++downs; }
    void flyUp() override { ++ups; }
    int toggleFly() override { return 0; }
    void LeapNewMap(pos_t<int>) override {}
    void onLeapMapDone() override {}
    void placeAt(pos_t<int>) override {}
};

// A missing button gives a default rectangle, so a layout check fails with numbers to read and
// does not crash.
Rect2D rectOf(UIButton* b) { return b ? b->getRect() : Rect2D{}; }

// As an array the four edges compare in one EXPECT_EQ and are printed when they differ.
std::array<int, 4> box(Rect2D r) { return {r.x1, r.y1, r.x2, r.y2}; }

// Dividing by 2.0f keeps the half pixel: edges 10 and 83 give 46.5.
float midX(UIButton* b) { return (rectOf(b).x1 + rectOf(b).x2) / 2.0f; }
float midY(UIButton* b) { return (rectOf(b).y1 + rectOf(b).y2) / 2.0f; }

class SideBarTest : public widgettest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        cameraScope_ = std::make_unique<ScopedPublish>(svc::CameraEx, static_cast<I_CameraEx*>(&camera_));
        // Records presses as well as releases, so a test can tell that a button posted a release
        // and nothing else.
        block_.eventReceiver->regKeyEvent([this](const xEvent::xKeyInput& k) {
            keys_.push_back({k.Key, k.PressedDown});
            return false;
        });
        bar_ = std::make_unique<SettingPanel>();
        bar_->start();
        bar_->setVisible(true);
        bar_->initButtonVisible();
    }
    void TearDown() override
    {
        // The bar goes first, while the camera, the timers and the engine it uses are still there.
        bar_.reset();
        cameraScope_.reset();
        WidgetTest::TearDown();
    }
    // Small steps let a 50 ms repeat fire once in each period, where one big jump of the clock
    // might not. Time moves in whole steps of 10 ms: runFor(25) advances 30.
    void runFor(int ms)
    {
        for (int t = 0; t < ms; t += 10) {
            clock_.advanceMs(10);
            timers_.update();
        }
    }
    // Press and lift fall on the same spot with no time between them, so no timer runs during a
    // tap.
    void tap(UIButton* b)
    {
        bar_->eventTouch(true, midX(b), midY(b));
        bar_->eventTouch(false, midX(b), midY(b));
    }

    CountingCamera camera_;
    std::unique_ptr<ScopedPublish> cameraScope_;
    std::vector<std::pair<int, bool>> keys_;
    std::unique_ptr<SettingPanel> bar_;
};

class SideBarLayoutTest : public EngineFixture {};

TEST_F(SideBarLayoutTest, ButtonsSitInColumnsFromTheRightEdgeOnEveryScreenSize)
{
    struct Case {
        int w, h;
        Rect2D row1col0, row1col1, row2col0, jump;
    };
    // At 1280 by 720 a button is 84 by 73 with gaps of 10. At 2048 by 1536 the factors are 1.6 and
    // 2.13; the smaller gives 134 by 116 after dropping fractions, while the gaps stay 10. The
    // jump button's distances from the edges do scale: 30 becomes 48, so its right edge is 2048 -
    // 48 = 2000, and 212 becomes 339.2, so its left edge is 1708.
    for (const Case& c : {Case{1280,
                               720,
                               {1186, 10, 1270, 83},
                               {1092, 10, 1176, 83},
                               {1186, 93, 1270, 166},
                               {1068, 508, 1250, 690}},
                          // 4:3: one factor for both axes, the smaller (1.6): the
                          // buttons keep their shapes, the jump button round.
                          Case{2048,
                               1536,
                               {1904, 10, 2038, 126},
                               {1760, 10, 1894, 126},
                               {1904, 136, 2038, 252},
                               {1708, 1196, 2000, 1488}}}) {
        // Reset first: the assignment alone would build the new engine while the old one still
        // lives.
        engine_.reset();
        engine_ = std::make_unique<gEngine>();
        ASSERT_TRUE(open(c.w, c.h));
        testsupport::ScopedPublish published(svc::gEngine, static_cast<I_gEngine*>(engine_.get()));
        SettingPanel bar;
        bar.start();
        EXPECT_EQ(box(c.row1col0), box(rectOf(bar.showButton()))) << c.w;
        // The show and hide buttons share one place, since only one of them is visible at a time.
        EXPECT_EQ(box(c.row1col0), box(rectOf(bar.hideButton()))) << c.w;
        EXPECT_EQ(box(c.row1col1), box(rectOf(bar.topButtons()[0]))) << c.w;  // chat
        EXPECT_EQ(box(c.row2col0), box(rectOf(bar.moreButtons()[0]))) << c.w; // ranking
        EXPECT_EQ(box(c.jump), box(rectOf(bar.jumpButton()))) << c.w;
        // Every button starts hidden.
        for (UIButton* b : bar.topButtons())
            EXPECT_FALSE(b->isVisible());
        EXPECT_FALSE(bar.jumpButton()->isVisible());
    }
}

TEST_F(SideBarTest, EachBarButtonPostsItsPanelsKeyAsOneKeyRelease)
{
    using K = SettingPanel;
    struct Case {
        UIButton* button;
        int key;
    };
    // The buttons in moreButtons() are hidden until this row is open.
    tap(bar_->showButton()); // the second row
    const auto& top = bar_->topButtons();
    const auto& more = bar_->moreButtons();
    // The chat button, top[0], is left out because it runs a hook and posts no key.
    for (const Case& c :
         {Case{top[1], K::KeyBag}, Case{top[2], K::KeyShop}, Case{top[3], K::KeyActivity},
          Case{more[0], K::KeyRanking}, Case{more[1], K::KeyFamily}, Case{more[2], K::KeySettings},
          Case{more[3], K::KeyHome}, Case{more[4], K::KeyTeam}, Case{more[5], K::KeyDungeon},
          Case{more[6], K::KeyFriends}, Case{bar_->returnButton(), K::KeyReturn},
          Case{bar_->onlineRewardButton(), K::KeyReward}, Case{bar_->signInButton(), K::KeySignIn}}) {
        keys_.clear();
        tap(c.button);
        // Fatal on a mismatch, because keys_[0] is read next.
        ASSERT_EQ(1u, keys_.size()) << c.key;
        EXPECT_EQ(c.key, keys_[0].first);
        EXPECT_FALSE(keys_[0].second) << "a release, as from a keyboard";
    }
    EXPECT_EQ(69, K::KeyBag); // E opens the bag
}

TEST_F(SideBarTest, TheChatButtonRunsItsHookAndNothingWithoutOne)
{
    int chats = 0;
    // No hook is set yet, so this tap must pass quietly; the count of 1 belongs to the second tap.
    tap(bar_->topButtons()[0]);
    bar_->onChat = [&] { ++chats; };
    tap(bar_->topButtons()[0]);
    EXPECT_EQ(1, chats);
    EXPECT_TRUE(keys_.empty());
}

TEST_F(SideBarTest, JumpsAreThrottledTo300Ms)
{
    struct Case {
        int gapMs, jumps;
    };
    // With a gap of 200 ms the second tap falls inside the 300 ms throttle and is dropped, leaving
    // 1 jump; with 400 ms both count.
    for (const Case& c : {Case{200, 1}, Case{400, 2}}) {
        runFor(400); // any earlier throttle has run out
        camera_.jumps = 0;
        tap(bar_->jumpButton());
        runFor(c.gapMs);
        tap(bar_->jumpButton());
        EXPECT_EQ(c.jumps, camera_.jumps) << c.gapMs << " ms apart";
    }
}

TEST_F(SideBarTest, HoldingFlyUpRepeatsEvery50MsWhileTheFingerStaysOnTheButton)
{
    bar_->setFlyState(true);
    JumpButton* up = bar_->flyUpButton();
    ASSERT_TRUE(up->isVisible());
    bar_->eventTouch(true, midX(up), midY(up));
    runFor(500);
    // 500 ms at 50 ms each is 10 calls; one either way allows for when the first one fires.
    EXPECT_GE(camera_.ups, 9);
    EXPECT_LE(camera_.ups, 11);
    // Moves on the button keep it going rather than restarting the period each time.
    for (int i = 0; i < 10; ++i) {
        // A move is another touch with the finger down, here shifting by one pixel. The moves come
        // 10 ms apart, so if each restarted the 50 ms period it would never run out. Over 100 ms
        // two more calls are due, which lifts the lower bound from 9 to 11.
        bar_->eventTouch(true, midX(up) + (i % 2), midY(up));
        runFor(10);
    }
    EXPECT_GE(camera_.ups, 11);
    bar_->eventTouch(false, midX(up), midY(up));
    const int ups = camera_.ups;
    // Ten periods long: a repeat still alive would show in the count.
    runFor(500);
    EXPECT_EQ(ups, camera_.ups);
}

TEST_F(SideBarTest, AFlyRepeatEndsOnAnyLiftASlideOffHidingTheBarAndTheEndOfFlying)
{
    struct Case {
        const char* what;
        std::function<void(SettingPanel&, JumpButton*)> end;
    };
    // A lift ends the repeat wherever it lands, here in the middle of the screen. The slide is a
    // touch still down but 300 pixels to the left of the button. The last two cases end it with no
    // touch at all.
    const Case cases[] = {
        {"lift elsewhere", [](SettingPanel& b, JumpButton*) { b.eventTouch(false, 640, 360); }},
        {"slide off", [](SettingPanel& b, JumpButton* d) { b.eventTouch(true, midX(d) - 300, midY(d)); }},
        {"bar hidden", [](SettingPanel& b, JumpButton*) { b.setVisible(false); }},
        {"flying ends", [](SettingPanel& b, JumpButton*) { b.setFlyState(false); }},
    };
    for (const Case& c : cases) {
        // Earlier cases hide the bar or end the flying, so both are set again each time round.
        bar_->setVisible(true);
        bar_->setFlyState(true);
        JumpButton* down = bar_->flyDownButton();
        bar_->eventTouch(true, midX(down), midY(down));
        runFor(100);
        ASSERT_GT(camera_.downs, 0) << c.what;
        c.end(*bar_, down);
        // Checked before the clock moves: the repeat must stop at once, not at its next period.
        EXPECT_FALSE(bar_->flyDownRepeating()) << c.what;
        const int downs = camera_.downs;
        runFor(500);
        EXPECT_EQ(downs, camera_.downs) << c.what;
        // Three of the four cases never lift the finger; this lift keeps it from counting as down
        // in the next case.
        bar_->eventTouch(false, 640, 360);
        camera_.downs = 0;
    }
}

TEST_F(SideBarTest, ShowingCollapsesTheSecondRowAndFlyButtonsNeedBothFlyingAndAShownBar)
{
    tap(bar_->showButton());
    EXPECT_TRUE(bar_->moreButtons()[0]->isVisible());
    EXPECT_TRUE(bar_->hideButton()->isVisible());
    EXPECT_FALSE(bar_->showButton()->isVisible());
    tap(bar_->hideButton());
    EXPECT_FALSE(bar_->moreButtons()[0]->isVisible());
    EXPECT_TRUE(bar_->showButton()->isVisible());

    tap(bar_->showButton());
    // The bar is already shown, yet showing it again still folds the second row.
    bar_->setVisible(true);
    for (UIButton* b : bar_->moreButtons())
        EXPECT_FALSE(b->isVisible());

    struct Case {
        bool shown, flying, flyButtons;
    };
    // The second case sets flying on a hidden bar, which must not bring the fly buttons out. The
    // jump button follows the bar alone.
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        bar_->setVisible(c.shown);
        bar_->setFlyState(c.flying);
        EXPECT_EQ(c.flyButtons, bar_->flyUpButton()->isVisible()) << c.shown << c.flying;
        EXPECT_EQ(c.flyButtons, bar_->flyDownButton()->isVisible()) << c.shown << c.flying;
        EXPECT_EQ(c.shown, bar_->jumpButton()->isVisible());
    }
}

TEST_F(SideBarTest, TheReturnButtonFollowsTheMapKindAndAKindBeforeTheFirstShowWaitsForIt)
{
    EXPECT_TRUE(bar_->returnButton()->isVisible());
    EXPECT_TRUE(bar_->returnsToWorld());
    // The flag changes where the button leads, not whether it shows; setReturnVisible decides
    // that.
    bar_->setReturnButton(false); // a dungeon copy
    EXPECT_TRUE(bar_->returnButton()->isVisible());
    EXPECT_FALSE(bar_->returnsToWorld());
    bar_->setReturnVisible(false); // the main world
    EXPECT_FALSE(bar_->returnButton()->isVisible());
    bar_->setVisible(false);
    bar_->setVisible(true);
    EXPECT_FALSE(bar_->returnButton()->isVisible()) << "the wish outlives a hide";

    // These two bars are started but not yet shown, so the map kind arrives first and must be kept
    // until setVisible(true).
    SettingPanel fresh;
    fresh.start();
    fresh.setReturnVisible(false); // the main world, before the camera starts
    fresh.setVisible(true);
    EXPECT_FALSE(fresh.returnButton()->isVisible());
    SettingPanel dungeon;
    dungeon.start();
    dungeon.setReturnButton(false);
    dungeon.setVisible(true);
    EXPECT_TRUE(dungeon.returnButton()->isVisible());
    EXPECT_FALSE(dungeon.returnsToWorld());
    // The leave-dungeon button still posts N.
    keys_.clear();
    // A lift with no press before it is enough, since the key is posted on the lift.
    dungeon.eventTouch(false, midX(dungeon.returnButton()), midY(dungeon.returnButton()));
    ASSERT_EQ(1u, keys_.size());
    EXPECT_EQ(SettingPanel::KeyReturn, keys_[0].first);
}

TEST_F(SideBarTest, BlinkStartsOnceAndStoppingANonBlinkingButtonDoesNothing)
{
    bar_->setOnlineRewardBlink(false);
    EXPECT_FALSE(bar_->onlineRewardButton()->isBlinking());
    bar_->setOnlineRewardBlink(true);
    bar_->setOnlineRewardBlink(true);
    EXPECT_TRUE(bar_->onlineRewardButton()->isBlinking());
    // Starts do not add up: one stop ends the blink after two starts.
    bar_->setOnlineRewardBlink(false);
    EXPECT_FALSE(bar_->onlineRewardButton()->isBlinking());
    bar_->setSignInBlink(true);
    EXPECT_TRUE(bar_->signInButton()->isBlinking());
    // The two buttons blink independently of each other.
    EXPECT_FALSE(bar_->onlineRewardButton()->isBlinking());
}

// The bar in the UI: shown at camera start with the jump button, fed the fly
// state and the map kind, and expanded beside the exit dialog.
TEST_F(UiTest, TheScreensSideBarFollowsCameraStartFlyingMapsAndTheExitDialog)
{
    ui_->start();
    SettingPanel* bar = ui_->sideBar();
    ASSERT_NE(nullptr, bar);
    // Starting the UI builds the bar but leaves it hidden; entering the map shows it.
    EXPECT_FALSE(bar->jumpButton()->isVisible());
    enterMap();
    EXPECT_TRUE(bar->jumpButton()->isVisible());
    EXPECT_TRUE(bar->topButtons()[0]->isVisible());
    ui_->setFlyState(true, true);
    EXPECT_TRUE(bar->flyUpButton()->isVisible());
    // The second argument carries the flying state: with false the fly buttons go although the
    // first stays true.
    ui_->setFlyState(true, false);
    EXPECT_FALSE(bar->flyUpButton()->isVisible());

    MapInitInfor info{};
    // Kind 2 keeps the return button but no longer leads to the world; kind 0, further down, hides
    // it.
    info.mapType = 2;
    ui_->onMapInit(&info);
    EXPECT_FALSE(bar->returnsToWorld());
    info.mapType = 0;
    ui_->onMapInit(&info);
    EXPECT_FALSE(bar->returnButton()->isVisible());

    ui_->eventKey(release(27)); // Esc: the exit dialog with the bar expanded
    EXPECT_TRUE(bar->moreButtons()[0]->isVisible());
    ui_->eventKey(release(27)); // closed: the bar as it was, its second row folded
    EXPECT_FALSE(bar->moreButtons()[0]->isVisible());
    EXPECT_TRUE(bar->topButtons()[0]->isVisible());
    EXPECT_TRUE(bar->jumpButton()->isVisible());
}

} // namespace
} // namespace uitest
