// The exit dialog (its buttons' places, continue, quit through the main
// loop's end, touches while closed) and the reconnecting notice (the turning
// loading bar, the board behind it, the dots, its quit button, one of the two
// at a time, and what hiding leaves behind).
#include "UiFixture.h"

#include "platform/App.h"
#include "ui/hud/GameDisconnectUI.h"
#include "ui/hud/GameExitContinue.h"
#include "ui/hud/SettingPanel.h"
#include "ui/hud/Avatar.h"
#include "ui/controls/ControlMethod.h"
#include "widgets/LightButton.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "widgets/UIButton.h"

#include <gtest/gtest.h>

#include <IGUIEnvironment.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace uitest {
namespace {

constexpr int kEsc = 27;

std::array<int, 4> box(Rect2D r) { return {r.x1, r.y1, r.x2, r.y2}; }

class ExitDialogTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ui_->start();
        enterMap();
        dialog_ = dynamic_cast<GameExitContinue*>(ui_->panel(UI::Panel::ExitDialog));
        ASSERT_NE(nullptr, dialog_);
    }
    void TearDown() override
    {
        platform::resetQuit();
        UiTest::TearDown();
    }
    // A tap through the screen's whole touch routing; the answer of the lift.
    bool tap(int x, int y)
    {
        ui_->eventTouch(touch(x, y, xEvent::TOUCH_PRESSED_DOWN));
        return ui_->eventTouch(touch(x, y, xEvent::TOUCH_LEFT_UP));
    }

    GameExitContinue* dialog_ = nullptr;
};

TEST_F(ExitDialogTest, EscOpensTheTwoButtonsInTheMiddleAndRelayoutFollowsTheScreen)
{
    EXPECT_FALSE(dialog_->isOpen());
    ui_->eventKey(release(kEsc));
    ASSERT_TRUE(dialog_->isOpen());
    ASSERT_EQ(2u, dialog_->buttons().size());
    EXPECT_TRUE(dialog_->buttons()[0]->isVisible());
    EXPECT_TRUE(dialog_->buttons()[1]->isVisible());
    EXPECT_EQ((std::array<int, 4>{482, 166, 797, 295}), box(dialog_->buttons()[0]->getRect()));
    EXPECT_EQ((std::array<int, 4>{482, 424, 797, 553}), box(dialog_->buttons()[1]->getRect()));
    dialog_->layout(1920, 1080);
    EXPECT_EQ((std::array<int, 4>{802, 346, 1117, 475}), box(dialog_->buttons()[0]->getRect()));
    EXPECT_EQ((std::array<int, 4>{802, 604, 1117, 733}), box(dialog_->buttons()[1]->getRect()));
    ui_->eventKey(release(kEsc));
    EXPECT_FALSE(dialog_->isOpen());
    EXPECT_TRUE(dialog_->buttons().empty());
}

TEST_F(ExitDialogTest, ContinueClosesTheDialogAndTheTapCountsAsUsed)
{
    ui_->eventKey(release(kEsc));
    ASSERT_TRUE(dialog_->isOpen());
    EXPECT_TRUE(tap(640, 230)) << "the continue button took the tap";
    EXPECT_FALSE(dialog_->isOpen());
    EXPECT_FALSE(platform::quitRequested());
    // Closed, the dialog takes nothing where its buttons were.
    EXPECT_FALSE(dialog_->eventTouch(true, 640, 230));
    EXPECT_FALSE(dialog_->eventTouch(false, 640, 230));
}

TEST_F(ExitDialogTest, QuitEndsTheMainLoopWithStatusZeroInsteadOfLeavingAtOnce)
{
    ui_->eventKey(release(kEsc));
    EXPECT_TRUE(tap(640, 488));
    EXPECT_TRUE(platform::quitRequested());
    EXPECT_EQ(0, platform::exitStatus());
}

TEST_F(ExitDialogTest, WhileOpenItSwallowsTapsBesideItsButtonsAndAPressIsNoClick)
{
    ui_->eventKey(release(kEsc));
    EXPECT_TRUE(tap(100, 700));
    EXPECT_TRUE(dialog_->isOpen());
    EXPECT_TRUE(ui_->eventTouch(touch(640, 230, xEvent::TOUCH_PRESSED_DOWN)));
    EXPECT_TRUE(dialog_->isOpen());
    EXPECT_TRUE(dialog_->buttons()[0]->isPressedVisible());
}

// The side bar's chat button under the open exit dialog: the chat takes the
// dialog's place, and the next Esc closes the chat alone; the dialog that went
// does not come back with it.
TEST_F(ExitDialogTest, TheChatOpenedFromUnderTheDialogTakesItsPlaceAndEscClosesTheChatAlone)
{
    I_HudPanel* chat = ui_->panel(UI::Panel::Chat);
    ASSERT_NE(nullptr, chat);
    ui_->eventKey(release(kEsc));
    ASSERT_TRUE(dialog_->isOpen());
    const Rect2D button = ui_->sideBar()->topButtons()[0]->getRect(); // 聊天
    EXPECT_TRUE(tap((button.x1 + button.x2) / 2, (button.y1 + button.y2) / 2));
    EXPECT_TRUE(chat->isOpen());
    EXPECT_FALSE(dialog_->isOpen());
    ui_->eventKey(release(kEsc));
    EXPECT_FALSE(chat->isOpen());
    EXPECT_FALSE(dialog_->isOpen()) << "one Esc closes one thing";
    EXPECT_TRUE(ui_->sideBar()->isShown());
    ui_->eventKey(release(kEsc));
    EXPECT_TRUE(dialog_->isOpen());
}

// The link lost while the exit dialog is open: the reconnecting notice takes
// its place, Esc opens nothing over it, its text and its quit button lie in
// its board, and it takes every tap while it shows.
TEST_F(ExitDialogTest, TheReconnectingNoticeAndTheExitDialogShowOneAtATime)
{
    ui_->eventKey(release(kEsc));
    ASSERT_TRUE(dialog_->isOpen());
    ui_->showReconnectNotice();
    GameDisconnectUI* notice = ui_->reconnectNotice();
    ASSERT_TRUE(notice->isShown());
    EXPECT_FALSE(dialog_->isOpen());
    ui_->eventKey(release(kEsc));
    EXPECT_FALSE(dialog_->isOpen());

    const Rect2D board = notice->boardRect();
    EXPECT_EQ((std::array<int, 4>{340, 130, 940, 510}), box(board));
    ASSERT_NE(nullptr, notice->quitButton());
    EXPECT_TRUE(notice->quitButton()->isVisible());
    for (const Rect2D r : {notice->message()->getRect(), notice->quitButton()->getRect()}) {
        EXPECT_GE(r.x1, board.x1);
        EXPECT_GE(r.y1, board.y1);
        EXPECT_LE(r.x2, board.x2);
        EXPECT_LE(r.y2, board.y2);
    }
    // Where 继续游戏 lay, a tap does nothing now; the notice's button quits.
    EXPECT_TRUE(tap(640, 230));
    EXPECT_FALSE(platform::quitRequested());
    const Rect2D quit = notice->quitButton()->getRect();
    EXPECT_TRUE(tap((quit.x1 + quit.x2) / 2, (quit.y1 + quit.y2) / 2));
    EXPECT_TRUE(platform::quitRequested());
    EXPECT_EQ(0, platform::exitStatus());
    platform::resetQuit();

    // Back in the game: the notice is gone, Esc opens the dialog again.
    ui_->hideReconnectNotice();
    EXPECT_FALSE(notice->quitButton()->isVisible());
    ui_->eventKey(release(kEsc));
    EXPECT_TRUE(dialog_->isOpen());
}

// A first start: the scheme choice opens with the world, over a hidden HUD.
class ExitOverChoiceTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        useUserFolder("<set><operatorMethod>3</operatorMethod></set>\n");
        ui_->start();
        enterMap();
        dialog_ = dynamic_cast<GameExitContinue*>(ui_->panel(UI::Panel::ExitDialog));
        choice_ = dynamic_cast<ControlMethod*>(ui_->panel(UI::Panel::ControlMethod));
        ASSERT_NE(nullptr, dialog_);
        ASSERT_NE(nullptr, choice_);
    }
    void TearDown() override
    {
        platform::resetQuit();
        UiTest::TearDown();
    }
    // A tap as the engine delivers it: through the controls' routing, which
    // offers it to what lies over the choice first.
    void tap(int x, int y)
    {
        for (int event : {xEvent::TOUCH_PRESSED_DOWN, xEvent::TOUCH_LEFT_UP})
            engine_->receiver().onTouch(touch(x, y, event));
    }
    void tap(UIButton* b)
    {
        ASSERT_NE(nullptr, b);
        const Rect2D r = b->getImage()->getAbsoluteRect();
        tap((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
    }
    // The HUD's parts the choice must hide, each with whether it shows.
    std::vector<std::pair<std::string, bool>> hud()
    {
        return {{"status panel", ui_->avatar()->visible()},
                {"jump button", ui_->sideBar()->jumpButton()->isVisible()},
                {"side bar", ui_->sideBar()->isShown()}};
    }
    static std::vector<std::pair<std::string, bool>> all(bool shown)
    {
        return {{"status panel", shown}, {"jump button", shown}, {"side bar", shown}};
    }

    GameExitContinue* dialog_ = nullptr;
    ControlMethod* choice_ = nullptr;
};

TEST_F(ExitOverChoiceTest, TheChoiceHidesTheWholeHudAndTheExitDialogOverItDimsIt)
{
    ASSERT_TRUE(choice_->visible());
    EXPECT_EQ(all(false), hud());

    ui_->eventKey(release(kEsc));
    ASSERT_TRUE(dialog_->isOpen());
    ASSERT_NE(nullptr, dialog_->dimming()) << "the choice under the dialog is dimmed";
    EXPECT_EQ((std::array<int, 4>{0, 0, 1280, 720}), box(dialog_->dimming()->getRect()));
    EXPECT_EQ(all(false), hud());

    tap(640, 230); // 继续游戏
    EXPECT_FALSE(dialog_->isOpen());
    EXPECT_EQ(nullptr, dialog_->dimming());
    EXPECT_TRUE(choice_->visible());
    EXPECT_EQ(all(false), hud()) << "the choice is open again, over the hidden HUD";

    tap(choice_->choice(1)); // 实体按键
    tap(choice_->okButton());
    ASSERT_FALSE(choice_->visible());
    EXPECT_EQ(all(true), hud()) << "the whole HUD comes back with the choice made";

    // In the world the dialog leaves the world as it is, and 继续游戏 keeps
    // the jump button.
    ui_->eventKey(release(kEsc));
    ASSERT_TRUE(dialog_->isOpen());
    EXPECT_EQ(nullptr, dialog_->dimming());
    tap(640, 230);
    EXPECT_FALSE(dialog_->isOpen());
    EXPECT_EQ(all(true), hud());
}

class ReconnectNoticeTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ui_->start();
        notice_ = ui_->reconnectNotice();
        ASSERT_NE(nullptr, notice_);
    }
    std::size_t guiElements()
    {
        return engine_->device()->getGUIEnvironment()->getRootGUIElement()->getChildren().size();
    }
    void step(int ms)
    {
        for (int t = 0; t < ms; t += 10) {
            clock_.advanceMs(10);
            timers_.update();
        }
    }
    static int dots(const std::wstring& text)
    {
        int n = 0;
        for (auto it = text.rbegin(); it != text.rend() && *it == L'.'; ++it)
            ++n;
        return n;
    }

    GameDisconnectUI* notice_ = nullptr;
};

TEST_F(ReconnectNoticeTest, TheLoadingBarTurnsElevenPicturesInTheMiddleAndTheBoardComesAfterHalfASecond)
{
    ui_->showReconnectNotice();
    EXPECT_TRUE(textShown(notice_->message()));
    EXPECT_EQ(nullptr, notice_->frameImage());
    step(80);
    ASSERT_NE(nullptr, notice_->frameImage());
    EXPECT_EQ((std::array<int, 4>{600, 320, 680, 400}), box(notice_->frameImage()->getRect()));
    EXPECT_EQ(nullptr, notice_->background());
    step(420);
    ASSERT_NE(nullptr, notice_->background());
    EXPECT_EQ((std::array<int, 4>{340, 130, 940, 510}), box(notice_->background()->getRect()));

    // Pictures 1 .. 11 in turn, then 1 again: the next number is always one ahead.
    std::vector<int> shown;
    for (int i = 0; i < 14; ++i) {
        shown.push_back(notice_->frame() - 1);
        step(80);
    }
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_EQ(shown[i - 1] % 11 + 1, shown[i]) << i;
    for (int n : shown) {
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 11);
    }
}

TEST_F(ReconnectNoticeTest, TheMessageGainsADotEverySecondAndWrapsFromSixToOne)
{
    ui_->showReconnectNotice();
    std::vector<int> counts;
    for (int i = 0; i < 8; ++i) {
        step(1000);
        counts.push_back(dots(notice_->message()->getText()));
    }
    for (std::size_t i = 1; i < counts.size(); ++i)
        EXPECT_EQ(counts[i - 1] % 6 + 1, counts[i]) << i;
}

TEST_F(ReconnectNoticeTest, HidingRemovesThePicturesFromTheGuiAndStopsEverything)
{
    const std::size_t before = guiElements();
    for (int round = 0; round < 3; ++round) {
        ui_->showReconnectNotice();
        step(600);
        EXPECT_NE(nullptr, notice_->background());
        ui_->hideReconnectNotice();
        EXPECT_FALSE(textShown(notice_->message()));
        EXPECT_EQ(nullptr, notice_->background());
        EXPECT_EQ(nullptr, notice_->frameImage());
        EXPECT_EQ(before, guiElements()) << "round " << round;
    }
    step(2000);
    EXPECT_EQ(before, guiElements());

    // A reconnection within 80 ms: no picture was made, none appears later.
    ui_->showReconnectNotice();
    step(50);
    ui_->hideReconnectNotice();
    step(1000);
    EXPECT_EQ(nullptr, notice_->frameImage());
    EXPECT_EQ(before, guiElements());
}

} // namespace
} // namespace uitest
