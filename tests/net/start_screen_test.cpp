// The start screen's parts that need no sign-in: the loading bar and the end
// of the start phase, the memory check, the welcome picture, and what the
// status line says when the central server cannot be reached or drops the link.
#include "net/PeerProcess.h"
#include "net/StartScreenFixture.h"
#include "app/start/LoadingBar.h"
#include "engine/gui/I_Text.h"

#include <irrlicht.h>

using testpeer::PeerProcess;

class StartScreen : public StartScreenFixture {
protected:
    // A start screen past its splash whose central server is a closed port.
    StartUI& launched()
    {
        platform::setCenterServerOverride("127.0.0.1:" + std::to_string(nettest::closedPort()));
        StartUI& ui = startScreen();
        pastSplash();
        return ui;
    }
};

class StartScreenSmall : public StartScreen {
protected:
    StartScreenSmall()
    {
        width_ = 1024;
        height_ = 768;
    }
};

// The status line on the bar is centred on it and as large as its letters,
// when shown and after a resize lays the bar out again.
TEST_F(StartScreenSmall, TheLoadingLineSitsWholeOnTheBarOfA1024x768Window)
{
    StartUI& ui = launched();
    block_.progress(40);
    for (int pass = 0; pass < 2; ++pass) {
        int x1, y1, x2, y2;
        ui.loadingBar()->rect(x1, y1, x2, y2);
        EXPECT_TRUE(x1 >= 0 && x2 <= 1024 && y2 <= 768) << "the bar inside the window";
        I_Text* line = ui.loadingText();
        ASSERT_NE(nullptr, line);
        EXPECT_TRUE(line->guiElement()->isVisible());
        const irr::core::recti r = line->guiElement()->getAbsolutePosition();
        EXPECT_GE(r.getWidth(), line->getTextWidth()) << "pass " << pass;
        EXPECT_GE(r.getHeight(), line->getTextHeight()) << "pass " << pass;
        EXPECT_NEAR(r.getCenter().Y, (y1 + y2) / 2, 2) << "pass " << pass;
        EXPECT_NEAR(r.getCenter().X, 512, 2) << "pass " << pass;
        engine_->postUserEvent(5, 0);
    }
}

// In English the central server's failure is one line, whole in its band
// and on the screen; 重试 with the server still down shows its
// "connecting" line for a while before the failure and the choices return.
TEST_F(StartScreenSmall, TheEnglishFailureLineIsWholeAndRetryShowsThatItTried)
{
    block_.language = 1;
    MultiLanguage::resetTable();
    StartUI& ui = launched();
    const std::wstring failed = text(L"set.无法连接到中心服务器");
    ASSERT_EQ(0u, failed.find(L"Cannot connect")) << "the English table";
    ASSERT_TRUE(pumpUntil([&] { return ui.labelText() == failed && ui.retryButton(); }));
    I_Text* line = ui.statusLine();
    ASSERT_NE(nullptr, line);
    const irr::core::recti r = line->guiElement()->getAbsolutePosition();
    EXPECT_GE(r.getWidth(), line->getTextWidth()) << "the line wraps in its band";
    EXPECT_GE(r.getHeight(), line->getTextHeight()) << "the line cut at the top or the bottom";
    EXPECT_TRUE(r.UpperLeftCorner.X >= 0 && r.LowerRightCorner.X <= 1024) << "the band off the screen";
    EXPECT_NEAR(r.getCenter().X, 512, 2);

    click(centreX(ui.retryButton()->getRect()), centreY(ui.retryButton()->getRect()));
    // The closed port refuses at once; the screen still says it connects.
    pumpTicks(20);
    EXPECT_EQ(text(L"set.正在连接到中心服务器"), ui.labelText());
    EXPECT_EQ(nullptr, ui.retryButton());
    clock_.advanceMs(StartUI::kRetryShownMs + 1);
    EXPECT_TRUE(pumpUntil([&] { return ui.labelText() == failed && ui.retryButton(); })) << "the failure back";
}

TEST_F(StartScreen, LoadingShowsTheBarWithATipAndUserEvent10EndsTheStartPhase)
{
    StartUI& ui = launched();
    LoadingBar* bar = ui.loadingBar();
    ASSERT_NE(nullptr, bar);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(886, bar->width());
    int x1, y1, x2, y2;
    bar->rect(x1, y1, x2, y2);
    EXPECT_EQ((1280 - 886) / 2, x1);
    EXPECT_EQ(720 - 60, y1);

    ASSERT_TRUE(block_.progress);
    block_.progress(12.3456);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(ui.labelVisible());
    EXPECT_EQ(12, bar->value());
    EXPECT_EQ(12 * (886 - 12) / 100, bar->fillRight());
    EXPECT_TRUE(ui.tipVisible());
    EXPECT_EQ(0u, ui.tipText().find(L"小贴士: "));
    EXPECT_GT(ui.tipText().size(), std::wstring(L"小贴士: ").size()); // a real tip, not a key
    EXPECT_EQ(std::wstring::npos, ui.tipText().find(L"set.tips"));

    block_.progress(100);
    block_.progress(40); // the bar stays full once full
    EXPECT_EQ(100, bar->value());

    ui.finishStart(true);
    EXPECT_EQ(bar, ui.loadingBar());

    engine_->postUserEvent(10, 0);
    EXPECT_FALSE(ui.active());
    EXPECT_EQ(nullptr, ui.loadingBar());
    EXPECT_FALSE(ui.hasWelcome());
    // Inactive, it ignores later events and touches.
    engine_->postUserEvent(10, 0);
    click(640, 360);
}

TEST_F(StartScreen, TheMemoryCheckWarnsOrLowersTheViewDistance)
{
    struct Case {
        int megabytes;
        bool warning;
        const wchar_t* visibility;
    } cases[] = {
        {300, true, L"5"}, {450, false, L"3"}, {512, false, L"3"}, {600, false, L"5"}, {2048, false, L"5"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.megabytes);
        userOptions("<visibility>5</visibility>");
        memoryMB_ = c.megabytes;
        StartUI& ui = launched();
        EXPECT_EQ(c.warning, ui.hasMemoryWarning());
        EXPECT_EQ(c.visibility, option(L"set.visibility"));
        if (c.warning) {
            // A tap on the warning ends the program, successfully.
            click(640, 360);
            EXPECT_TRUE(platform::quitRequested());
            EXPECT_EQ(0, platform::exitStatus());
            platform::resetQuit();
        }
        ui_.reset();
    }
}

TEST_F(StartScreen, TheWelcomePictureIsMadeOnceAndRemovedOnRequest)
{
    StartUI& ui = launched();
    ASSERT_TRUE(ui.hasWelcome());
    irr::gui::IGUIElement* root = engine_->device()->getGUIEnvironment()->getRootGUIElement();
    const std::size_t before = root->getChildren().size();
    ui.showWelcome(true);
    EXPECT_EQ(before, root->getChildren().size());
    ui.showWelcome(false);
    EXPECT_FALSE(ui.hasWelcome());
    EXPECT_EQ(before - 1, root->getChildren().size());
}

// A central server that cannot be reached leaves a way out: Retry tries
// again (here with a server now there), Quit and Esc end the program; the
// screen waits for the choice at 100 ms a frame instead of spinning.
TEST_F(StartScreen, TheCentralServersFailureOffersRetryAndQuitAndWaitsIdle)
{
    StartUI& ui = launched();
    ASSERT_TRUE(pumpUntil([&] { return ui.labelText() == text(L"set.无法连接到中心服务器"); }));
    ASSERT_NE(nullptr, ui.retryButton());
    ASSERT_NE(nullptr, ui.quitButton());
    EXPECT_EQ(text(L"set.重试"), std::wstring(ui.retryButton()->getText()));
    EXPECT_EQ(text(L"set.退出"), std::wstring(ui.quitButton()->getText()));
    std::vector<int> sleeps;
    ui.setSleep([&](int ms) { sleeps.push_back(ms); });
    pumpTicks(3);
    ASSERT_EQ(3u, sleeps.size());
    EXPECT_GE(sleeps.back(), 80) << "an idle wait, not a busy loop";

    click(centreX(ui.quitButton()->getRect()), centreY(ui.quitButton()->getRect()));
    EXPECT_TRUE(platform::quitRequested());
    platform::resetQuit();
    irr::SEvent esc{};
    esc.EventType = irr::EET_KEY_INPUT_EVENT;
    esc.KeyInput.Key = irr::KEY_ESCAPE;
    esc.KeyInput.PressedDown = false;
    engine_->receiver().OnEvent(esc);
    EXPECT_TRUE(platform::quitRequested());
    platform::resetQuit();

    PeerProcess peer({"--central", "--central-silent"});
    ASSERT_TRUE(peer.ok());
    platform::setCenterServerOverride("127.0.0.1:" + std::to_string(peer.centralPort()));
    click(centreX(ui.retryButton()->getRect()), centreY(ui.retryButton()->getRect()));
    EXPECT_EQ(nullptr, ui.retryButton());
    EXPECT_FALSE(platform::quitRequested());
    EXPECT_TRUE(peer.waitEvent("central frame", 10000, [&] { pump(); }).has_value()) << "connected again";
}

TEST_F(StartScreen, TheStatusLineSaysWhyTheCentralServerIsNotThere)
{
    {
        StartUI& ui = launched(); // a closed port
        ASSERT_TRUE(pumpUntil([&] { return ui.labelText() == text(L"set.无法连接到中心服务器"); }));
        ui_.reset();
    }
    {
        // Connected, then the link is lost before any answer.
        PeerProcess peer({"--central", "--central-silent"});
        ASSERT_TRUE(peer.ok());
        platform::setCenterServerOverride("127.0.0.1:" + std::to_string(peer.centralPort()));
        StartUI& ui = startScreen();
        pastSplash();
        ASSERT_TRUE(peer.waitEvent("central frame", nettest::kWaitMs, [&] { pump(); }).has_value());
        peer.command("central close");
        EXPECT_TRUE(pumpUntil([&] { return ui.labelText() == text(L"set.与中心服务器的连接已断开"); }));
        ui_.reset();
    }
    {
        platform::setCenterServerOverride("host.invalid:7000");
        StartUI& ui = startScreen();
        pastSplash();
        EXPECT_EQ(text(L"set.DNS解析失败"), ui.labelText());
    }
}
