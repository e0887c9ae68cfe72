// The hurt flash and the death screen on the real engine over the null driver,
// driven by the hand-run clock: the flash's 500 ms, the countdown 15 .. 1, the
// revive choices or the Space picture by map type, what goes to the server,
// and that every way back to life ends the death timer.
#include "UiFixture.h"

#include "core/data/DataCenter.h"
#include "widgets/UIButton.h"

#include <gtest/gtest.h>

#include <cstring>

namespace uitest {
namespace {

constexpr int kSpace = 32;

std::string str(const Rect2D& r)
{
    return std::to_string(r.x1) + "," + std::to_string(r.y1) + " " + std::to_string(r.x2) + "," +
           std::to_string(r.y2);
}

class DeathScreenTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        dataScope_ = std::make_unique<ScopedPublish>(svc::DataCenter, static_cast<I_DataCenter*>(&data_));
        setMapType(0);
        owned_ = std::make_unique<ActorHurt>();
        owned_->shownHook = [this](bool shown) { shownCalls.push_back(shown); };
        owned_->start();
    }
    void TearDown() override
    {
        owned_.reset(); // its elements and timers go while the engine and the factory are there
        dataScope_.reset();
        UiTest::TearDown();
    }
    void setMapType(int type)
    {
        MapInitInfor info{};
        info.mapType = type;
        data_.setMapInitInfo(&info);
    }
    // One tick of the death timer.
    void tick() { runFor(1000); }
    void dieAndWaitForTheChoice()
    {
        screen().beginDeath();
        for (int i = 0; i < 16; ++i)
            tick();
    }
    // A press and a lift at the centre of a revive button.
    void tap(int button, bool liftInside = true)
    {
        UIButton* b = screen().reviveButtons().at(static_cast<std::size_t>(button));
        const Rect2D r = b->getImage()->getAbsoluteRect();
        const float x = (r.x1 + r.x2) / 2.0f, y = (r.y1 + r.y2) / 2.0f;
        screen().eventTouch(true, x, y);
        screen().eventTouch(false, liftInside ? x : 5.0f, liftInside ? y : 5.0f);
    }
    bool screenGone() const
    {
        return !screen().deadImage() && !screen().countdownImage() && !screen().spaceImage() &&
               !screen().chooserImage() && !screen().deathLabel() && screen().reviveButtons().empty();
    }

    DataCenter data_;
    std::unique_ptr<ScopedPublish> dataScope_;
    std::unique_ptr<ActorHurt> owned_;
    ActorHurt& screen() { return *owned_; }
    const ActorHurt& screen() const { return *owned_; }
    std::vector<bool> shownCalls;
};

TEST_F(DeathScreenTest, AHitFlashesOnlyForALivingPlayerInAReadyMap)
{
    block_.mapReady = false;
    screen().showHurt();
    EXPECT_EQ(nullptr, screen().hurtImage());
    block_.mapReady = true;
    screen().beginDeath();
    screen().showHurt();
    EXPECT_EQ(nullptr, screen().hurtImage());
    screen().reset();
    screen().showHurt();
    ASSERT_NE(nullptr, screen().hurtImage());
    EXPECT_TRUE(shown(screen().hurtImage()));
    EXPECT_EQ(1280, screen().hurtImage()->getRect().x2);
}

TEST_F(DeathScreenTest, TwoHitsMakeOneFlashThatEndsFiveHundredMillisecondsAfterTheLast)
{
    screen().showHurt();
    I_GUIImage* first = screen().hurtImage();
    runFor(100);
    screen().showHurt();
    EXPECT_EQ(first, screen().hurtImage());
    runFor(400); // 500 ms after the first hit, 400 after the second
    EXPECT_EQ(first, screen().hurtImage());
    runFor(200);
    EXPECT_EQ(nullptr, screen().hurtImage());
    runFor(1000); // the timer stopped: nothing more happens
    EXPECT_EQ(nullptr, screen().hurtImage());
}

TEST_F(DeathScreenTest, TheCountdownShowsFifteenToOneThenTheFourChoicesOnTheMainWorld)
{
    screen().setDeathText(L"eaten by a zombie");
    screen().beginDeath();
    EXPECT_TRUE(screen().isDead());
    EXPECT_EQ(nullptr, screen().deadImage()); // nothing drawn before the first tick
    for (int shownNumber = 15; shownNumber >= 1; --shownNumber) {
        tick();
        ASSERT_NE(nullptr, screen().countdownImage()) << shownNumber;
        EXPECT_EQ(shownNumber - 1, screen().countdown());
        EXPECT_FALSE(screen().reviveReady());
        ASSERT_NE(nullptr, screen().deathLabel());
        EXPECT_STREQ(shownNumber >= 10 ? L"eaten by a zombie" : L"drowned", screen().deathLabel()->getText());
        if (shownNumber == 10)
            screen().setDeathText(L"drowned"); // shows from the next tick on
    }
    EXPECT_STREQ(L"drowned", screen().deathLabel()->getText());
    tick();
    EXPECT_TRUE(screen().reviveReady());
    EXPECT_EQ(nullptr, screen().countdownImage());
    EXPECT_EQ(nullptr, screen().spaceImage());
    ASSERT_NE(nullptr, screen().chooserImage());
    // 311 x 480 centred on the 1280 x 720 screen.
    const std::string box = str(screen().chooserImage()->getRect());
    EXPECT_EQ("484,120 795,600", box);
    ASSERT_EQ(4u, screen().reviveButtons().size());
    EXPECT_EQ("82,366 227,438", str(screen().reviveButtons()[3]->getRect()));
    // The choice waits: no further ticks change it.
    runFor(5000);
    EXPECT_EQ(box, str(screen().chooserImage()->getRect()));
    EXPECT_EQ(0, screen().countdown());
}

TEST_F(DeathScreenTest, OtherMapsAskForSpaceAndTouchesSendNothing)
{
    for (int type : {1, 2, 3}) {
        SCOPED_TRACE(type);
        setMapType(type);
        net_.commands.clear();
        dieAndWaitForTheChoice();
        ASSERT_NE(nullptr, screen().spaceImage());
        EXPECT_EQ(nullptr, screen().chooserImage());
        EXPECT_TRUE(screen().reviveButtons().empty());
        EXPECT_FALSE(screen().eventTouch(true, 640, 360));
        EXPECT_FALSE(screen().eventTouch(false, 640, 360));
        EXPECT_TRUE(net_.commands.empty());

        xEvent::xKeyInput key{};
        key.Key = 65;
        EXPECT_FALSE(screen().takeKey(key)); // not Space: not used
        key.Key = kSpace;
        key.PressedDown = true;
        EXPECT_FALSE(screen().takeKey(key)); // the press does nothing
        key.PressedDown = false;
        EXPECT_TRUE(screen().takeKey(key));
        ASSERT_EQ(1u, net_.commands.size());
        EXPECT_EQ(L"重生", net_.commands[0].first);
        EXPECT_EQ(L"(none)", net_.commands[0].second);
        EXPECT_FALSE(screen().isDead());
        EXPECT_TRUE(screenGone());
        EXPECT_FALSE(screen().takeKey(key)); // once
    }
}

TEST_F(DeathScreenTest, EachReviveButtonSendsItsModeOnALiftInside)
{
    const wchar_t* const modes[] = {L"原地复活", L"返回家园", L"返回坐标点", L"随机复活"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        net_.commands.clear();
        shownCalls.clear();
        dieAndWaitForTheChoice();
        tap(i, false);
        EXPECT_TRUE(net_.commands.empty()) << "a lift outside sends nothing";
        tap(i);
        ASSERT_EQ(1u, net_.commands.size());
        EXPECT_EQ(L"重生", net_.commands[0].first);
        EXPECT_EQ(modes[i], net_.commands[0].second);
        if (i == 1) {
            // Home: the screen goes at once and the camera gets its input back.
            EXPECT_FALSE(screen().isDead());
            EXPECT_TRUE(screenGone());
            EXPECT_EQ(std::vector<bool>{false}, shownCalls);
        } else {
            // The screen stays until the world's revive; a second tap asks again.
            EXPECT_TRUE(screen().isDead());
            ASSERT_NE(nullptr, screen().chooserImage());
            tap(i);
            EXPECT_EQ(2u, net_.commands.size());
            EXPECT_TRUE(shownCalls.empty());
            screen().reset();
            EXPECT_TRUE(screenGone());
        }
    }
}

// Every way back to life stops the death timer: none of them may let a tick
// redraw the screen over a living player or count below zero.
TEST_F(DeathScreenTest, NoWayBackToLifeLeavesTheDeathTimerRunning)
{
    enum Way { ResetCounting, ResetChoosing, Home, Space };
    for (Way way : {ResetCounting, ResetChoosing, Home, Space}) {
        SCOPED_TRACE(way);
        setMapType(way == Space ? 1 : 0);
        screen().beginDeath();
        for (int i = 0; i < (way == ResetCounting ? 3 : 16); ++i)
            tick();
        if (way == Home) {
            tap(1);
        } else if (way == Space) {
            xEvent::xKeyInput key{};
            key.Key = kSpace;
            key.PressedDown = false;
            ASSERT_TRUE(screen().takeKey(key));
        } else {
            screen().reset();
        }
        EXPECT_FALSE(screen().deathTimerRunning());
        for (int i = 0; i < 20; ++i) {
            tick();
            ASSERT_TRUE(screenGone()) << "redrawn " << i + 1 << " s after the revive";
            ASSERT_EQ(-1, screen().countdown());
        }
        EXPECT_FALSE(screen().isDead());
    }
}

TEST_F(DeathScreenTest, DyingAgainDuringTheCountdownStartsItOverAtFifteen)
{
    screen().beginDeath();
    for (int i = 0; i < 6; ++i)
        tick();
    EXPECT_EQ(9, screen().countdown());
    screen().beginDeath();
    tick();
    EXPECT_EQ(14, screen().countdown());
    for (int i = 0; i < 15; ++i)
        tick();
    EXPECT_TRUE(screen().reviveReady());
    EXPECT_EQ(4u, screen().reviveButtons().size());
}

// The screen behind the UI module's operations and input routing.
TEST_F(DeathScreenTest, TheUiForwardsDeathHurtAndReviveToTheScreen)
{
    ui_->start();
    enterMap();
    ActorHurt* death = ui_->deathScreen();
    ASSERT_NE(nullptr, death);
    ui_->showHurt();
    EXPECT_NE(nullptr, death->hurtImage());
    ui_->setDeathText(L"fell");
    ui_->onPlayerAttr(L"hp", L"0");
    EXPECT_TRUE(ui_->isDead());
    runFor(1000);
    ASSERT_NE(nullptr, death->deathLabel());
    EXPECT_STREQ(L"fell", death->deathLabel()->getText());
    ui_->onRevive();
    EXPECT_FALSE(ui_->isDead());
    EXPECT_EQ(nullptr, death->deadImage());

    // On a home map the Space key reaches the screen through the UI's keys.
    setMapType(1);
    ui_->onPlayerAttr(L"hp", L"-3");
    runFor(16000);
    ASSERT_NE(nullptr, death->spaceImage());
    EXPECT_TRUE(ui_->eventKey(release(kSpace)));
    EXPECT_FALSE(ui_->isDead());
    ASSERT_FALSE(net_.commands.empty());
    EXPECT_EQ(L"重生", net_.commands.back().first);
}

} // namespace
} // namespace uitest
