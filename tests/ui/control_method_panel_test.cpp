// One control-scheme chooser: the dialog the on-screen controls open at a
// first camera start is the UI's control-method panel, which a registration
// opens too; chosen through the screen's touches it closes for good.
#include "SettingsFixture.h"

#include "ui/UI.h"
#include "ui/controls/ControlMethod.h"

namespace settingstest {
namespace {

class ControlMethodPanelTest : public SettingsTest {
protected:
    void TearDown() override
    {
        ui.reset();
        SettingsTest::TearDown();
    }
    // A tap through the engine's receiver, where the controls route touches.
    void tapAt(int x, int y)
    {
        for (int event : {xEvent::TOUCH_PRESSED_DOWN, xEvent::TOUCH_LEFT_UP}) {
            xEvent::xTouchInput t;
            t.Event = event;
            t.X = x;
            t.Y = y;
            engine_->receiver().onTouch(t);
        }
    }
    std::unique_ptr<UI> ui;
};

TEST_F(ControlMethodPanelTest, TheChoiceIsThePanelARegistrationOpens)
{
    writeUserOptions("<set><operatorMethod>3</operatorMethod></set>");
    ui = std::make_unique<UI>();
    ui->start();
    auto* chooser = dynamic_cast<ControlMethod*>(ui->panel(UI::Panel::ControlMethod));
    ASSERT_NE(nullptr, chooser);
    EXPECT_FALSE(chooser->isOpen()); // asked over the world, not over the loading bar
    ui->openControlMethod();         // a registration done
    EXPECT_TRUE(chooser->isOpen());
    EXPECT_TRUE(ui->isAnyPanelOpen());

    const Rect2D bg = chooser->background()->getRect();
    for (UIButton* b : {static_cast<UIButton*>(chooser->choice(1)), chooser->okButton()}) {
        ASSERT_NE(nullptr, b);
        const Rect2D r = b->getRect();
        tapAt(bg.x1 + (r.x1 + r.x2) / 2, bg.y1 + (r.y1 + r.y2) / 2);
    }
    EXPECT_FALSE(chooser->isOpen());
    EXPECT_FALSE(ui->isAnyPanelOpen());   // no second dialog left over the game
    EXPECT_FALSE(ui->getControlMethod()); // the pad
    EXPECT_EQ(ControlMethod::kPad, storedOption(L"set.operatorMethod"));
}

} // namespace
} // namespace settingstest
