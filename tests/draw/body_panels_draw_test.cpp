// The status panel and the death screen drawn by OpenGL (under Xvfb) with the
// built pictures: the three bars at their share of the width in their
// colours, the attribute popup, the hurt flash at the screen's edge, the
// countdown over the darkened screen and the revive choices. Screenshots go
// to test-output/ (status_panel.png, hurt_flash.png, death_countdown.png,
// death_choices.png).
#include "PanelDraw.h"

#include "engine/gui/I_GUIImage.h"
#include "support/ManualClock.h"
#include "ui/hud/ActorHurt.h"
#include "ui/hud/Avatar.h"
#include "widgets/UIButton.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstdlib>
#include <string>

using namespace irr;

namespace {

// Signed channels, so that differences between two colours can go below zero without wrapping.
struct Colour {
    int r, g, b;
};

// A test changes a panel, takes a picture with snap() and reads its pixels with at(); a later
// change shows only after another snap(). seconds() moves a manual clock, so countdowns need no
// real waiting.
class BodyPanelsDraw : public drawtest::PanelDraw {
protected:
    BodyPanelsDraw() : PanelDraw(L"body panels") {}
    void SetUp() override
    {
        block_.mapReady = true;
        PanelDraw::SetUp();
        block_.engine = &engine_;
    }
    void TearDown() override
    {
        if (shot_)
            shot_->drop();
        PanelDraw::TearDown();
    }
    void snap(const char* name)
    {
        if (shot_)
            shot_->drop();
        shot_ = shoot(name, 2);
        ASSERT_NE(nullptr, shot_);
    }
    Colour at(int x, int y) const
    {
        const video::SColor c = shot_->getPixel(static_cast<u32>(x), static_cast<u32>(y));
        return {int(c.getRed()), int(c.getGreen()), int(c.getBlue())};
    }
    // The colour tests overlap: 230,140,30 passes both reddish and amber, so each is used only
    // where its own bar or button is expected.
    static bool reddish(Colour c) { return c.r > 150 && c.r > c.g + 60 && c.r > c.b + 60; }
    static bool amber(Colour c) { return c.r > 180 && c.g > 110 && c.b < 100 && c.r > c.b + 100; }
    static bool bluish(Colour c) { return c.b > 150 && c.b > c.r + 60; }
    static std::string str(Colour c)
    {
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    }
    // Goes second by second with a timer update after each step; one jump of n seconds would give
    // the timers a single update.
    void seconds(int n)
    {
        for (int i = 0; i < n; ++i) {
            clock_.advanceMs(1000);
            timers_.update();
        }
    }

    // Every interval reads it from before the window opens.
    testsupport::ManualClock clock_;
    // The latest picture, held by one reference that snap() or TearDown() drops; null until the
    // first snap().
    video::IImage* shot_ = nullptr;
};

TEST_F(BodyPanelsDraw, TheStatusPanelDrawsItsBarsAtTheirShareAndThePopupOverTheMiddle)
{
    Avatar panel;
    panel.create();
    panel.setVisible(true);
    panel.setName(L"小明");
    panel.setLevel(12);
    // A full bar is 90 pixels wide: 70 of 100 gives 63, and 84 + 63 = 147.
    panel.setHp(70);     // 84 .. 147
    panel.setHunger(40); // 85 .. 121
    panel.setThirst(90); // 85 .. 166
    panel.setFlyState(true, true);
    panel.showFlyTime(4, 30);
    snap("status_panel.png");

    // The two points lie on either side of the bar's end at 147; a full bar would reach 174 and
    // redden 160 as well.
    EXPECT_TRUE(reddish(at(100, 29))) << str(at(100, 29));
    EXPECT_FALSE(reddish(at(160, 29))) << "past 70 of 100: " << str(at(160, 29));
    EXPECT_TRUE(amber(at(100, 49))) << str(at(100, 49));
    EXPECT_FALSE(amber(at(140, 49))) << "past 40 of 100: " << str(at(140, 49));
    EXPECT_TRUE(bluish(at(150, 69))) << str(at(150, 69));

    panel.openPopup();
    snap("status_popup.png");
    const Rect2D popup = panel.popup()->getRect();
    // (1280 - 381) / 2 is 449.5, cut to 449.
    EXPECT_EQ(449, popup.x1); // 381 x 349 centred on 1280 x 720
    EXPECT_TRUE(reddish(at(popup.x2 - 32, popup.y1 + 20)))
        << "close button: " << str(at(popup.x2 - 32, popup.y1 + 20));
    panel.closePopup();
}

TEST_F(BodyPanelsDraw, TheHurtFlashReddensTheEdgesAndTheDeathScreenCountsDownToTheChoices)
{
    ActorHurt screen;
    screen.start();
    snap("before_hurt.png");
    // Taken before the flash as the base for both later checks; the one in the middle relies on
    // the two points starting with nearly the same red.
    const Colour edgeBefore = at(8, 8);
    screen.showHurt();
    snap("hurt_flash.png");
    EXPECT_GT(at(8, 8).r, edgeBefore.r + 60) << str(at(8, 8));
    const Colour middle = at(640, 360);
    EXPECT_LT(std::abs(middle.r - edgeBefore.r), 30) << "the middle stays clear: " << str(middle);
    // One second ends the flash, so its red cannot tint the pictures of the death screen.
    seconds(1);
    EXPECT_EQ(nullptr, screen.hurtImage());

    screen.setDeathText(L"你饿死了！ ");
    screen.beginDeath();
    snap("after_hurt.png");
    // Read after beginDeath() but before the test moves the clock on: the undarkened base for the
    // same pixel a second later.
    const Colour alive = at(40, 650);
    seconds(1);
    snap("death_countdown.png");
    const Colour dark = at(40, 650);
    // The three channels together must fall by more than 50.
    EXPECT_LT(dark.r + dark.g + dark.b, alive.r + alive.g + alive.b - 50) << "darkened: " << str(dark);
    EXPECT_GE(dark.r, dark.g) << "and reddened: " << str(dark);
    // The number's white ring around the middle of the lower half.
    int white = 0;
    // Scans 280 pixels of one row, centred on x = 640; five white ones are enough, so the digit's
    // exact shape does not matter.
    for (int x = 500; x < 780; ++x) {
        const Colour c = at(x, 400);
        white += (c.r > 200 && c.g > 200 && c.b > 200) ? 1 : 0;
    }
    EXPECT_GT(white, 4) << "the countdown number shows";

    // With the second above, 16 seconds have passed since beginDeath(), and the choices have
    // replaced the wait.
    seconds(15);
    // Stops the test on a wrong count; with no buttons the loop below would check nothing.
    ASSERT_EQ(4u, screen.reviveButtons().size());
    snap("death_choices.png");
    for (UIButton* b : screen.reviveButtons()) {
        // The absolute rectangle is in window pixels, as the picture is, so the probe lands 10
        // pixels inside the button's corner.
        const Rect2D r = b->getImage()->getAbsoluteRect();
        const Colour c = at(r.x1 + 10, r.y1 + 10);
        EXPECT_TRUE(amber(c)) << "button at " << r.x1 << "," << r.y1 << ": " << str(c);
    }
    screen.reset();
}

} // namespace
