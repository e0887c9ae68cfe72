// The direction pad and the control-scheme choice: the pad's keys and place,
// the first-start dialog, a stored choice applied silently, and the choice
// written to the user options.
#include "ui/controls/ControlsFixture.h"

#include "core/config/I_SaveOption.h"
#include "widgets/LightButton.h"
#include "widgets/UIButton.h"

using namespace controlstest;
using controls::KeyA;
using controls::KeyD;
using controls::KeyS;
using controls::KeyW;

namespace {

class Scheme : public ControlsTest {
protected:
    int storedMethod()
    {
        auto options = Plug::createPrivate(mod::SaveOption);
        const std::wstring path(userOptions_.begin(), userOptions_.end());
        return options && options->load(path.c_str()) ? options->getInt(L"set.operatorMethod") : -1;
    }
    // The centre of a widget's rectangle inside the dialog, on the screen.
    void tapInDialog(UIButton* b)
    {
        ASSERT_NE(nullptr, b);
        const Rect2D bg = controls->method().background()->getRect();
        const Rect2D r = b->getRect();
        const int x = bg.x1 + (r.x1 + r.x2) / 2, y = bg.y1 + (r.y1 + r.y2) / 2;
        down(x, y);
        up(x, y);
    }
};

TEST_F(Scheme, ThePadHoldsItsKeyWhilePressed)
{
    start(0);
    ASSERT_FALSE(controls->getControlMethod());
    ASSERT_FALSE(controls->method().visible());
    const struct {
        int x, y, key;
    } cases[] = {{222, 300, KeyW}, {222, 556, KeyS}, {94, 428, KeyA}, {350, 428, KeyD}};
    for (const auto& c : cases) {
        keys.clear();
        down(c.x, c.y);
        up(c.x, c.y);
        EXPECT_EQ((std::vector<Key>{{c.key, true}, {c.key, false}}), keys) << c.key;
    }
    EXPECT_TRUE(mice.empty()); // the pad took every touch
}

TEST_F(Scheme, TheUpButtonCoversItsDesignRectangle)
{
    start(0);
    const Rect2D r = controls->pad().buttons().at(0)->getRect();
    EXPECT_EQ(158, r.x1);
    EXPECT_EQ(236, r.y1);
    EXPECT_EQ(286, r.x2);
    EXPECT_EQ(364, r.y2);
}

TEST_F(Scheme, AHiddenPadLetsTouchesPass)
{
    start(1);
    EXPECT_FALSE(controls->pad().touchDown(true, 222, 300));
    EXPECT_FALSE(controls->pad().buttons().at(0)->isVisible());
    // With the stick scheme a point of the up button's is the stick's.
    down(222, 362);
    move(222, 302);
    EXPECT_EQ((std::vector<Key>{{KeyW, true}}), keys);
    up(222, 302);
}

TEST_F(Scheme, AFirstStartAsksAndTheChoiceIsSaved)
{
    std::vector<bool> panel, hud;
    std::vector<std::pair<std::wstring, int>> tips;
    std::ofstream(userOptions_) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<set><operatorMethod>3"
                                   "</operatorMethod></set>\n";
    controls = std::make_unique<OnScreenControls>();
    controls->panelHook = [&](bool open) { panel.push_back(open); };
    controls->hudHook = [&](bool visible) { hud.push_back(visible); };
    controls->tipHook = [&](const wchar_t* text, int ms, void*) { tips.emplace_back(text, ms); };
    controls->start();
    EXPECT_FALSE(controls->method().visible()) << "not over the loading bar";
    controls->onCameraStart();
    ASSERT_TRUE(controls->method().visible());
    EXPECT_EQ((std::vector<bool>{true}), panel);
    EXPECT_EQ((std::vector<bool>{false}), hud);

    // Confirming without a choice does nothing.
    tapInDialog(controls->method().okButton());
    EXPECT_TRUE(controls->method().visible());
    EXPECT_TRUE(tips.empty());

    // The choices light like radio buttons.
    LightButton* drag = controls->method().choice(0);
    LightButton* buttons = controls->method().choice(1);
    tapInDialog(buttons);
    EXPECT_EQ(ControlMethod::kPad, controls->method().method());
    tapInDialog(drag);
    EXPECT_EQ(ControlMethod::kStick, controls->method().method());
    EXPECT_TRUE(mice.empty()); // the open dialog takes every touch

    tapInDialog(controls->method().okButton());
    EXPECT_FALSE(controls->method().visible());
    EXPECT_TRUE(controls->getControlMethod());
    EXPECT_EQ(1, storedMethod());
    ASSERT_EQ(1u, tips.size());
    EXPECT_EQ(L"可以在游戏设置中进行操作模式修改", tips[0].first);
    EXPECT_EQ(2000, tips[0].second);
    EXPECT_EQ((std::vector<bool>{true, false}), panel);
    EXPECT_EQ((std::vector<bool>{false, true}), hud);

    // Hidden, it takes nothing.
    EXPECT_FALSE(controls->method().onTouch(true, 640, 360));
}

TEST_F(Scheme, ChoosingTheButtonsLightsTheirMarkOnly)
{
    start(3);
    LightButton* drag = controls->method().choice(0);
    LightButton* buttons = controls->method().choice(1);
    tapInDialog(drag);
    tapInDialog(buttons);
    // The lit mark is the third picture under the dialog: check through a press,
    // which a lit button takes and a dark one lets pass.
    const Rect2D bg = controls->method().background()->getRect();
    auto pressTaken = [&](LightButton* b) {
        const Rect2D r = b->getRect();
        const bool taken = b->eventTouch(true, float(bg.x1 + (r.x1 + r.x2) / 2), float(bg.y1 + (r.y1 + r.y2) / 2));
        b->showPressed(false);
        return taken;
    };
    EXPECT_TRUE(pressTaken(buttons));
    EXPECT_FALSE(pressTaken(drag));
    tapInDialog(controls->method().okButton());
    EXPECT_EQ(0, storedMethod());
    EXPECT_FALSE(controls->getControlMethod());
    EXPECT_TRUE(controls->pad().buttons().at(0)->isVisible());
}

TEST_F(Scheme, AStoredChoiceIsAppliedSilently)
{
    start(0);
    EXPECT_FALSE(controls->method().visible());
    EXPECT_EQ(nullptr, controls->method().background());
    EXPECT_FALSE(controls->getControlMethod());
    EXPECT_TRUE(controls->pad().buttons().at(3)->isVisible());
}

// The pad belongs to the game screen: hidden while the world loads, shown at
// the camera's start, hidden with the HUD (dialogs, options) and back with it.
TEST_F(Scheme, ThePadShowsFromTheCameraStartAndHidesWithTheHud)
{
    cameraStart = false;
    start(0);
    UIButton* upButton = controls->pad().buttons().at(0).get();
    EXPECT_FALSE(upButton->isVisible());
    EXPECT_FALSE(controls->pad().touchDown(true, 222, 300));
    controls->onCameraStart();
    EXPECT_TRUE(upButton->isVisible());
    controls->setHudShown(false);
    EXPECT_FALSE(upButton->isVisible());
    controls->setHudShown(true);
    EXPECT_TRUE(upButton->isVisible());
}

// Hidden while a button is held, the pad lets that key go; so does a finger
// sliding off the button.
TEST_F(Scheme, HidingThePadOrSlidingOffReleasesTheHeldKey)
{
    start(0);
    down(222, 300);
    EXPECT_EQ((std::vector<Key>{{KeyW, true}}), keys);
    controls->setHudShown(false);
    EXPECT_EQ((std::vector<Key>{{KeyW, true}, {KeyW, false}}), keys);
    up(222, 300);
    EXPECT_EQ(2u, keys.size());

    controls->setHudShown(true);
    keys.clear();
    down(222, 556);
    move(640, 360);
    EXPECT_EQ((std::vector<Key>{{KeyS, true}, {KeyS, false}}), keys);
    up(640, 360);
}

} // namespace
