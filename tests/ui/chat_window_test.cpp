// The chat window, the ticker and the UI's chat glue: received lines into the
// channels and the ticker, typed lines out as GBK chat records.
#include "ChatFixture.h"

#include "engine/gui/I_GUIImage.h"
#include "engine/input/I_TxtFrame.h"
#include "ui/hud/SettingPanel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace chattest {
namespace {

class ChatWindowTest : public ChatTest {
protected:
    void tap(float x, float y)
    {
        ASSERT_TRUE(ui_->started());
        ui_->eventTouch(touch(static_cast<int>(x), static_cast<int>(y), xEvent::TOUCH_PRESSED_DOWN));
        ui_->eventTouch(touch(static_cast<int>(x), static_cast<int>(y), xEvent::TOUCH_LEFT_UP));
    }
    // The centre of a widget's rectangle on the screen (children of the window root).
    std::pair<float, float> centre(Rect2D r)
    {
        const Rect2D root = ui_->chatWindow()->root()->getRect();
        return {root.x1 + (r.x1 + r.x2) / 2.0f, root.y1 + (r.y1 + r.y2) / 2.0f};
    }
    Rect2D listRect(int channel)
    {
        const auto r = chatForm().list(channel)->getRelativePosition();
        return {r.UpperLeftCorner.X, r.UpperLeftCorner.Y, r.LowerRightCorner.X, r.LowerRightCorner.Y};
    }
    bool listShown(int channel) { return chatForm().list(channel)->isVisible(); }
};

TEST_F(ChatWindowTest, OpeningHidesTheHudAndPutsTheListsOverTheDialogClosingPutsThemBack)
{
    startChat();
    const Rect2D home = listRect(3);
    // Under the arrow pad, ending before the hotbar's back arrow (at 368).
    EXPECT_EQ(box({5, 625, 349, 715}), box(home));
    ChatUI& window = *ui_->chatWindow();
    ui_->toggleChat();
    ASSERT_TRUE(window.isOpen());
    EXPECT_TRUE(ui_->isAnyPanelOpen());
    EXPECT_FALSE(ui_->hotbar().isVisible());
    EXPECT_EQ(box({252, 59, 1028, 660}), box(window.root()->getRect()));
    EXPECT_EQ(box(window.dialog()->getAbsoluteRect()), box(listRect(3)));
    EXPECT_TRUE(listShown(3));
    // The native field between the label and the emoticon button: x, y, width, height.
    EXPECT_EQ(box({405, 119, 401, 44}), box(window.fieldRect()));

    // Tab 1 chosen: marked, the channel shown, the label's picture replaced.
    auto [tx, ty] = centre(window.tab(1)->getRect());
    tap(tx, ty);
    EXPECT_EQ(1, chatForm().getChannel());
    EXPECT_TRUE(window.tab(1)->isPressedVisible());
    EXPECT_FALSE(window.tab(3)->isPressedVisible());
    EXPECT_TRUE(listShown(1));
    EXPECT_FALSE(listShown(3));

    auto [cx, cy] = centre(window.closeButton().getRect());
    tap(cx, cy);
    EXPECT_FALSE(window.isOpen());
    EXPECT_EQ(nullptr, window.root());
    EXPECT_TRUE(ui_->hotbar().isVisible());
    EXPECT_EQ(box(home), box(listRect(5)));
    EXPECT_EQ(5, chatForm().getChannel()) << "closed, the general channel shows";
    EXPECT_TRUE(listShown(5));

    // Opened again: the tab chosen before is marked and its channel shows.
    ui_->toggleChat();
    EXPECT_TRUE(window.tab(1)->isPressedVisible());
    EXPECT_EQ(1, chatForm().getChannel());
    // The emoticon button only marks itself.
    auto [ex, ey] = centre(window.emoticon().getRect());
    tap(ex, ey);
    EXPECT_TRUE(window.emoticon().isPressedVisible());
    EXPECT_TRUE(window.isOpen());
    EXPECT_TRUE(chatNet.lines.empty());
}

// Esc closes the chat window like any other window, giving the HUD back; only
// the next Esc opens the exit dialog.
TEST_F(ChatWindowTest, EscClosesTheChatWindowBeforeItOpensTheExitDialog)
{
    startChat();
    ChatUI& window = *ui_->chatWindow();
    ui_->toggleChat();
    ASSERT_TRUE(window.isOpen());
    I_HudPanel* exitDialog = ui_->panel(UI::Panel::ExitDialog);
    ASSERT_NE(nullptr, exitDialog);
    ui_->eventKey(release(27));
    EXPECT_FALSE(window.isOpen());
    EXPECT_FALSE(exitDialog->isOpen());
    EXPECT_FALSE(ui_->isAnyPanelOpen());
    EXPECT_TRUE(ui_->hotbar().isVisible());
    EXPECT_EQ(5, chatForm().getChannel()) << "closed, the general channel shows";
    ui_->eventKey(release(27));
    EXPECT_TRUE(exitDialog->isOpen());
}

// One window at a time takes the keys: with the chat window open, H and O
// open nothing over it, and one Esc closes the chat alone, giving the HUD
// back with no exit dialog.
TEST_F(ChatWindowTest, WithTheChatOpenOtherWindowsKeysOpenNothingAndOneEscClosesItAlone)
{
    startChat();
    ChatUI& window = *ui_->chatWindow();
    ui_->toggleChat();
    ASSERT_TRUE(window.isOpen());
    I_HudPanel* options = ui_->panel(UI::Panel::Options);
    I_HudPanel* exitDialog = ui_->panel(UI::Panel::ExitDialog);
    ASSERT_NE(nullptr, options);
    ASSERT_NE(nullptr, exitDialog);
    for (int key : {72, 79, 75, 88, 89, 82, 85, 73, 84, 74, 80}) {
        SCOPED_TRACE(key);
        xEvent::xKeyInput down = release(key);
        down.PressedDown = true;
        ui_->eventKey(down);
        ui_->eventKey(release(key));
        EXPECT_TRUE(window.isOpen());
        EXPECT_NE(nullptr, window.root());
        EXPECT_FALSE(ui_->hotbar().isVisible());
        for (int p = 0; p < static_cast<int>(UI::Panel::Count); ++p) {
            const auto slot = static_cast<UI::Panel>(p);
            I_HudPanel* other = ui_->panel(slot);
            if (slot != UI::Panel::Chat && slot != UI::Panel::SettingPanel && other)
                EXPECT_FALSE(other->isOpen()) << "slot " << p;
        }
    }
    ui_->eventKey(release(27));
    EXPECT_FALSE(window.isOpen());
    EXPECT_FALSE(exitDialog->isOpen());
    EXPECT_TRUE(ui_->hotbar().isVisible());
    // The keys act again once the window is closed.
    ui_->eventKey(release(79));
    EXPECT_TRUE(options->isOpen());
    ui_->eventKey(release(27));
    EXPECT_FALSE(options->isOpen());
    EXPECT_FALSE(exitDialog->isOpen());
    EXPECT_TRUE(ui_->hotbar().isVisible());
}

// The HUD's visibility carries the chat window: F hides the open window
// with the HUD, F again brings it back as it was (over a HUD it keeps
// hidden), and its Esc then closes it and gives the HUD back.
TEST_F(ChatWindowTest, FHidesTheOpenChatWithTheHudAndBringsItBack)
{
    startChat();
    ChatUI& window = *ui_->chatWindow();
    ui_->toggleChat();
    ASSERT_TRUE(window.isOpen());
    auto key = [this](int k) {
        xEvent::xKeyInput down = release(k);
        down.PressedDown = true;
        ui_->eventKey(down);
        ui_->eventKey(release(k));
    };
    key(70);
    EXPECT_FALSE(window.isOpen());
    ASSERT_NE(nullptr, window.root());
    EXPECT_FALSE(window.root()->isVisible()) << "the chat window left on the screen";
    EXPECT_FALSE(ui_->hotbar().isVisible());
    EXPECT_FALSE(ui_->sideBar()->isShown());
    key(70);
    EXPECT_TRUE(window.isOpen());
    ASSERT_NE(nullptr, window.root());
    EXPECT_TRUE(window.root()->isVisible());
    EXPECT_FALSE(ui_->hotbar().isVisible()) << "the HUD over the chat window";
    EXPECT_FALSE(ui_->sideBar()->isShown());
    key(27);
    EXPECT_FALSE(window.isOpen());
    EXPECT_FALSE(ui_->panel(UI::Panel::ExitDialog)->isOpen());
    EXPECT_TRUE(ui_->hotbar().isVisible());
    EXPECT_TRUE(ui_->sideBar()->isShown());
}

TEST_F(ChatWindowTest, ATextFinishedInTheFieldLeavesAsAGbkChatRecordOfTheChosenChannel)
{
    startChat();
    ui_->toggleChat();
    ChatUI& window = *ui_->chatWindow();
    auto [fx, fy] = centre(window.inputFrame().getImage()->getRect());
    tap(fx, fy);
    I_TxtFrame* field = window.field();
    ASSERT_NE(nullptr, field);
    ASSERT_TRUE(field->onTxtDone);

    field->onTxtDone(L"");
    EXPECT_TRUE(chatNet.lines.empty()) << "an empty text is not sent";
    field->onTxtDone(L"你好 world");
    ASSERT_EQ(1u, chatNet.lines.size());
    const SentLine& l = chatNet.lines[0];
    EXPECT_EQ(3, l.channel);
    EXPECT_EQ(42, l.sender);
    EXPECT_EQ(wideToGbk(L"你好 world"), l.textGbk);
    EXPECT_EQ(wideToGbk(L"小明"), l.nameGbk);
}

TEST_F(ChatWindowTest, TypedKeyCommandsRunOnlyWithTheDeveloperSettingAndTestEffectsAreNotSent)
{
    startChat();
    chatForm().selectChannel(3);
    chatForm().sendText(L"c/fps");
    ASSERT_EQ(1u, chatNet.lines.size()) << "without the setting the text is chat";
    EXPECT_FALSE(ui_->fpsShown());

    keys_.developer = true;
    chatForm().selectChannel(2);
    chatForm().sendText(L"c/fps");
    EXPECT_TRUE(ui_->fpsShown());
    chatForm().selectChannel(1);
    chatForm().sendText(L"/cmd");
    EXPECT_EQ(1u, chatNet.lines.size());
}

TEST_F(ChatWindowTest, ReceivedLinesGoToTheirChannelAndWorldAndSystemLinesToTheTicker)
{
    startChat();
    const std::string text = "hello world";
    message_talk m = talk(7, 3, "A");
    m.text = text.c_str();
    ui_->onChatMessage(&m);
    EXPECT_EQ(std::vector<std::wstring>{L"当前 A(7): hello world"}, items(3));
    EXPECT_EQ(0u, ui_->ticker().waiting()) << "a line of the current channel stays off the ticker";

    // A world line from a player with a Chinese name, and a system line.
    const std::string chinese = wideToGbk(L"大家好 啊");
    message_talk world = talk(9, 0, wideToGbk(L"小红"));
    world.text = chinese.c_str();
    ui_->onChatMessage(&world);
    const std::string notice = "restart soon";
    message_talk system = talk(0, 4, wideToGbk(L"系统"));
    system.text = notice.c_str();
    ui_->onChatMessage(&system);
    EXPECT_EQ(std::vector<std::wstring>{L"世界 小红(9): 大家好 啊"}, items(0));
    EXPECT_EQ(std::vector<std::wstring>{L"系统 系统: restart soon"}, items(4));
    EXPECT_EQ(3u, items(5).size());
    ASSERT_EQ(2u, ui_->ticker().waiting());
    EXPECT_EQ(std::wstring(L"小红(9):大家好啊"), ui_->ticker().firstText()->getText());

    // A name that fills the whole field without a NUL is read within it.
    message_talk full = talk(5, 1, std::string(64, 'n'));
    full.text = text.c_str();
    ui_->onChatMessage(&full);
    // Broken to the list's width (a break drops its space): the items hold
    // the whole line.
    std::wstring joined;
    for (const std::wstring& item : items(1))
        joined += item;
    auto noSpaces = [](std::wstring t) {
        t.erase(std::remove(t.begin(), t.end(), L' '), t.end());
        return t;
    };
    EXPECT_GE(items(1).size(), 2u);
    EXPECT_EQ(noSpaces(L"家族 " + std::wstring(64, L'n') + L"(5): hello world"), noSpaces(joined));
}

TEST_F(ChatWindowTest, ReceivedCommandLinesAreNeverShownOrRun)
{
    keys_.developer = true;
    startChat();
    const std::string cmd = "c/fps";
    for (int sender : {0, 7}) {
        message_talk m = talk(sender, 4, "sys");
        m.text = cmd.c_str();
        ui_->onChatMessage(&m);
    }
    EXPECT_TRUE(items(5).empty());
    EXPECT_TRUE(keys_.sent.empty());
    EXPECT_FALSE(ui_->fpsShown());
}

TEST_F(ChatWindowTest, TheTickerMovesItsFirstLineAndRemovesTheStripAfterTheLast)
{
    startChat();
    ShowChat& ticker = ui_->ticker();
    ticker.addMessage(L"family", 1);
    ticker.addMessage(L"current", 3);
    ticker.addMessage(L"general", 5);
    EXPECT_EQ(nullptr, ticker.strip());

    for (const wchar_t* t : {L"first", L"second", L"third"})
        ticker.addMessage(t, 0);
    ASSERT_NE(nullptr, ticker.strip());
    EXPECT_EQ(box({320, 120, 960, 155}), box(ticker.strip()->getRect()));
    I_Text* first = ticker.firstText();
    EXPECT_EQ(640, first->getRect().x1);
    EXPECT_GT(first->getRect().x2, 640);

    // A world line with others waiting leaves once its left edge reaches 539: 101 ticks.
    for (int i = 0; i < 100; ++i)
        ticker.tick();
    EXPECT_EQ(3u, ticker.waiting());
    ticker.tick();
    EXPECT_EQ(2u, ticker.waiting());
    EXPECT_EQ(std::wstring(L"second"), ticker.firstText()->getText());

    ticker.addMessage(L"sys", 4);
    // The last world line and a system line scroll until their right edge reaches 0.
    for (int guard = 0; guard < 5000 && ticker.waiting() > 0; ++guard)
        ticker.tick();
    EXPECT_EQ(0u, ticker.waiting());
    EXPECT_NE(nullptr, ticker.strip());
    ticker.tick();
    EXPECT_EQ(nullptr, ticker.strip()) << "the next tick removes the strip";
    ticker.addMessage(L"new", 0);
    EXPECT_NE(nullptr, ticker.strip());
}

// A server flooding the world channel with the longest lines: each line is
// cut to what a chat line carries, the window keeps its bounded lists, and the
// ticker keeps the line on its way and the newest behind it, the older waiting
// ones dropped, so the screen has a bounded number of lines to draw.
TEST_F(ChatWindowTest, AFloodOfHugeWorldLinesIsCutAndTheTickerKeepsOnlyTheNewest)
{
    startChat();
    const std::string huge(100000, 'x');
    for (int i = 0; i < 60; ++i) {
        const std::string text = std::to_string(i) + huge;
        message_talk m = talk(8, 0, "F");
        m.text = text.c_str();
        ui_->onChatMessage(&m);
    }
    ShowChat& ticker = ui_->ticker();
    ASSERT_EQ(ShowChat::kMaxWaiting + 1, ticker.waiting());
    const std::wstring first = ticker.firstText()->getText();
    EXPECT_EQ(L"F(8):0", first.substr(0, 6)) << "the line on its way stays";
    EXPECT_EQ(std::size_t(6 + kChatLineMaxText - 1), first.size()) << "cut to what a chat line carries";
    // The window's lists stay at their bound whatever the lines' length.
    EXPECT_EQ(std::size_t(ChatForm::kMaxItems), items(0).size());
    for (int guard = 0; guard < 100 && ticker.waiting() > 1; ++guard)
        for (int i = 0; i < 200; ++i)
            ticker.tick();
    ASSERT_EQ(1u, ticker.waiting());
    EXPECT_EQ(L"F(8):59", std::wstring(ticker.firstText()->getText()).substr(0, 7));
}

TEST_F(ChatWindowTest, TheTickerRunsOnTheTimerOnceTheGameCameraStarts)
{
    startChat();
    const std::string text = "hi there";
    message_talk m = talk(3, 0, "B");
    m.text = text.c_str();
    ui_->onChatMessage(&m);
    ASSERT_EQ(1u, ui_->ticker().waiting());
    // One tick per update: run updates until the line has left.
    for (int i = 0; i < 5000 && ui_->ticker().waiting() > 0; ++i) {
        clock_.advanceMs(2);
        timers_.update();
    }
    EXPECT_EQ(0u, ui_->ticker().waiting());
}

// A line on a screen narrower than the design keeps room for its whole text
// (so it is readable) and scrolls out.
class NarrowTicker : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_TRUE(open(800, 480));
        engineScope_ =
            std::make_unique<uitest::ScopedPublish>(svc::gEngine, static_cast<I_gEngine*>(engine_.get()));
    }
    void TearDown() override
    {
        engineScope_.reset();
        EngineFixture::TearDown();
    }
    std::unique_ptr<uitest::ScopedPublish> engineScope_;
};

TEST_F(NarrowTicker, ALineHasRoomForItsTextAndLeaves)
{
    for (const wchar_t* text : {L"a", L"hello world", L""}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(text)));
        ShowChat ticker;
        ticker.addMessage(text, 4);
        ASSERT_EQ(1u, ticker.waiting());
        I_Text* line = ticker.firstText();
        const Rect2D r = line->getRect();
        EXPECT_EQ(400, r.x1);
        EXPECT_GT(r.x2, r.x1);
        EXPECT_GE(r.x2 - r.x1, line->getTextWidth());
        for (int guard = 0; guard < 2000 && ticker.waiting() > 0; ++guard)
            ticker.tick();
        EXPECT_EQ(0u, ticker.waiting());
    }
}

} // namespace
} // namespace chattest
