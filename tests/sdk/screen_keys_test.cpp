// The SDK's screens in the game window on the null driver, driven by the
// player's keys and clicks as the window delivers them: Esc closes the
// topmost alert, page or floating menu as its own cancel, back or close
// button does, one per press, and the game beneath hears none of those
// presses; an alert without a cancel and a screen without a way back stay.
// The phone and code fields take no more than a number or a code has.
#include "SdkDoubles.h"

#include "engine/EngineFixture.h"
#include "engine/NullDevice.h"
#include "engine/font/FontCache.h"
#include "sdk/core/GuiScreenHost.h"
#include "sdk/core/QXWidgetLayerDesigner.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/usercenter/GuiFloatToolbar.h"
#include "sdk/usercenter/TabbarMenuView.h"
#include "support/ScopedDataDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace sdk;

namespace {

// Runs the SDK's screens in a real engine window and sends input through the device, so that keys
// and clicks take the same route as a player's. A listener standing in for the game records each
// key that gets past the SDK.
class SdkScreenKeys : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        platform::setResourceRoot(testResources() + "/");
        ASSERT_TRUE(open(1280, 720));
        // Clears what an earlier test may have left in the SDK's shared objects. It comes before
        // this test's dispatcher, configuration and host are installed.
        sdktest::clearSdkGlobals();
        setDispatch(dispatch);
        setSdkConfig(std::make_shared<const SdkConfig>()); // no web API: requests fail at once
        host = std::make_shared<GuiScreenHost>(dispatch, engine_->device(), block_.eventReceiver);
        setScreenHost(host);
        // The game beneath: what reaches its keys.
        block_.eventReceiver->regKeyEvent([this](const xEvent::xKeyInput& k) {
            // Records the key's number and direction, so one Esc that gets through reads "down 27"
            // and then "up 27".
            gameKeys.push_back((k.PressedDown ? "down " : "up ") + std::to_string(k.Key));
            return false;
        });
    }
    // Goes from the top down. The toolbar and the host were made with the engine's device, so they
    // and the cached fonts are released while the engine still exists; the base class closes it
    // last.
    void TearDown() override
    {
        toolbar.reset();
        sdktest::clearSdkGlobals();
        host.reset();
        fontcache::clear();
        EngineFixture::TearDown();
    }

    void key(irr::EKEY_CODE code, wchar_t ch = 0)
    {
        // Sends the press and the release as two events, as a keyboard does. The queue runs only
        // after both, so the release arrives before any work the press has queued.
        for (bool down : {true, false}) {
            irr::SEvent e{};
            e.EventType = irr::EET_KEY_INPUT_EVENT;
            e.KeyInput.Key = code;
            e.KeyInput.Char = ch;
            e.KeyInput.PressedDown = down;
            engine_->device()->postEventFromUser(e);
        }
        dispatch->runMain();
    }
    void esc() { key(irr::KEY_ESCAPE); }
    void typeDigits(const std::string& digits)
    {
        // The digit's distance from '0' is added to the key code of 0, so '7' becomes KEY_KEY_0 +
        // 7. The character goes along as well, as a text field needs it.
        for (char c : digits)
            key(static_cast<irr::EKEY_CODE>(irr::KEY_KEY_0 + (c - '0')), static_cast<wchar_t>(c));
        engine_->drawFrame(); // the frame hands what was typed to the screen
    }
    void click(const irr::core::recti& r)
    {
        // Press and release land on the same point, the centre of the rectangle, which makes them
        // a click and not a drag.
        for (auto kind : {irr::EMIE_LMOUSE_PRESSED_DOWN, irr::EMIE_LMOUSE_LEFT_UP}) {
            irr::SEvent e{};
            e.EventType = irr::EET_MOUSE_INPUT_EVENT;
            e.MouseInput.Event = kind;
            e.MouseInput.X = r.getCenter().X;
            e.MouseInput.Y = r.getCenter().Y;
            engine_->device()->postEventFromUser(e);
        }
        dispatch->runMain();
    }
    // Signed in, the floating button up at the right edge.
    void signedInWithToolbar()
    {
        toolbar = std::make_unique<GuiFloatToolbar>(engine_->device(), block_.eventReceiver);
        nlohmann::json reply = {{"code", 1}, {"accountid", "7"}, {"realaccountname", "player1"}, {"token", "t"}};
        VZLogInfo info;
        // The account is built from a reply in the server's form and saved through the user data,
        // so the menu finds a signed-in player without any request being sent.
        info.parse(&reply);
        VZUserData::sharedUserData().saveUserDataAccountName(info);
        VZGlobalData::sharedGlobaDataInstance().userState = 3;
        QuenrixPlatform::sharedUserData().quenrixShowToolBar(1);
        ASSERT_TRUE(QuenrixPlatform::sharedUserData().fbut);
    }
    std::shared_ptr<TabbarMenuView> menu() const { return QuenrixPlatform::sharedUserData().tabmenuview; }
    void openMenu()
    {
        // Opens the menu as a player does, by a click on the floating button, and stops if the
        // menu remains hidden.
        click(toolbar->pixelRect(*QuenrixPlatform::sharedUserData().fbut));
        ASSERT_FALSE(menu()->hidden);
    }
    // An empty string means that no screen is shown, which lets a test compare against "" once the
    // last page has closed.
    std::string topIdentifier() const { return host->topScreen() ? host->topScreen()->identifier() : ""; }
    std::vector<std::string> escReachedGame() const
    {
        std::vector<std::string> out;
        for (const auto& k : gameKeys)
            if (k == "down 27" || k == "up 27")
                out.push_back(k);
        return out;
    }

    testsupport::ScopedDataDir dirs;
    std::shared_ptr<ManualDispatch> dispatch = std::make_shared<ManualDispatch>();
    std::shared_ptr<GuiScreenHost> host;
    std::unique_ptr<GuiFloatToolbar> toolbar;
    std::vector<std::string> gameKeys;
};

// What the game records for one whole Esc. Seeing only one half would mean that the SDK took the
// press but let its release through, or the reverse.
const std::vector<std::string> kBothHalves = {"down 27", "up 27"};

} // namespace

// Esc answers an alert only where the choice is clear: with the button marked as cancel or, if
// none is marked, with the single button there is.
TEST_F(SdkScreenKeys, EscPressesTheTopAlertsCancelOnePerPressAndAnAlertWithoutOneStays)
{
    struct Case {
        const char* what;
        std::vector<std::string> buttons;
        // -1 marks no button as the cancel. With one button Esc still presses it; with two, as in
        // the last case, Esc does nothing.
        int cancel;   // as the alert is made
        int answered; // what Esc presses; -1: the alert stays
    } cases[] = {
        {"a notice with 确定", {"确定"}, -1, 0},
        {"a question whose cancel comes first", {"取消", "确定"}, 0, 0},
        {"a question whose cancel comes last", {"关闭", "取消"}, 1, 1},
        {"重试 and 退出", {"重试", "退出"}, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> pressed;
        AlertSpec alert{"温馨提示", "message", c.buttons, [&](int i) { pressed.push_back(i); }};
        alert.cancelButton = c.cancel;
        host->showAlert(alert);
        dispatch->runMain();
        esc();
        // Even an alert that stays keeps the key from the game, as the check after this branch
        // shows for both outcomes.
        if (c.answered < 0) {
            EXPECT_EQ(1u, host->alerts().size());
            EXPECT_TRUE(pressed.empty());
            // Answered by hand, because this alert would otherwise still be on top when the next
            // case shows its own.
            host->answerAlert(0);
            dispatch->runMain();
        } else {
            EXPECT_TRUE(host->alerts().empty());
            EXPECT_EQ(std::vector<int>{c.answered}, pressed);
        }
        // The message after << is only evaluated when the check fails, so front() is never called
        // on an empty list.
        EXPECT_TRUE(gameKeys.empty()) << gameKeys.front();
        gameKeys.clear();
    }

    // Two of the SDK's own 温馨提示 alerts, one over the other: each Esc
    // takes one (its 确定), and only the Esc after them reaches the game.
    QXWidgetLayerDesigner::GetInstance().SimpleDialog("网络连接失败!");
    QXWidgetLayerDesigner::GetInstance().SimpleDialog("绑定成功");
    dispatch->runMain();
    ASSERT_EQ(2u, host->alerts().size());
    // The alert shown last is on top and goes first, which leaves the network message for the
    // second Esc.
    esc();
    ASSERT_EQ(1u, host->alerts().size());
    EXPECT_EQ("网络连接失败!", host->alerts()[0].message);
    esc();
    EXPECT_TRUE(host->alerts().empty());
    EXPECT_TRUE(gameKeys.empty());
    // With both alerts gone this third press belongs to the game, and it must arrive as a press
    // and a release.
    esc();
    EXPECT_EQ(kBothHalves, gameKeys);
}

// Checks the order in which Esc peels the layers: an alert first, then the pages one at a time,
// then the open menu, and the game only when none of these is left.
TEST_F(SdkScreenKeys, EscWalksBackThroughTheUserCentrePageByPageThenTheMenuThenReachesTheGame)
{
    signedInWithToolbar();
    openMenu();
    esc();
    EXPECT_TRUE(menu()->hidden) << "Esc closes the open menu";
    EXPECT_FALSE(QuenrixPlatform::sharedUserData().fbut->hidden) << "the button stays";
    EXPECT_TRUE(gameKeys.empty());
    esc();
    EXPECT_EQ(kBothHalves, gameKeys) << "with nothing of the SDK's open the game has the Esc";
    gameKeys.clear();

    // Home, then 更多 and its 关于我们: three pages deep.
    openMenu();
    // The menu's entries are located through the toolbar, while buttons on a page are located
    // through the screen host: each one knows the pixel positions of what it draws. The menu holds
    // its entries weakly, hence the lock().
    click(toolbar->pixelRect(*menu()->buthome.lock()));
    ASSERT_EQ("NavViewController", topIdentifier());
    click(host->pixelRect(*host->topScreen()->outlet<Button>("moreTab")));
    ASSERT_EQ("MoreViewController", topIdentifier());
    click(host->pixelRect(*host->topScreen()->outlet<Button>("aboutUs")));
    ASSERT_EQ("AboutUsViewController", topIdentifier());
    // The page expected on top after each of three presses. The last press closes the first page
    // too, so the name is empty and no stack remains.
    for (const char* after : {"MoreViewController", "NavViewController", ""}) {
        esc();
        EXPECT_EQ(after, topIdentifier());
    }
    EXPECT_TRUE(host->stacks().empty());
    // Walking out of the pages does not bring the menu back, so the next Esc goes straight to the
    // game.
    EXPECT_TRUE(menu()->hidden);
    EXPECT_TRUE(gameKeys.empty()) << gameKeys.front();
    esc();
    EXPECT_EQ(kBothHalves, gameKeys);
    gameKeys.clear();

    // The menu's close entry asks first: Esc is its 取消, and the button,
    // the menu and then the game follow in turn.
    openMenu();
    click(toolbar->pixelRect(*menu()->butcenter.lock()));
    ASSERT_EQ(1u, host->alerts().size());
    EXPECT_EQ(TabbarMenuView::kCloseMessage, host->alerts()[0].message);
    // Takes only the question away. The menu under it is still open and needs a press of its own,
    // which is why one Esc must not close both.
    esc();
    EXPECT_TRUE(host->alerts().empty());
    EXPECT_FALSE(QuenrixPlatform::sharedUserData().fbut->hidden) << "取消 keeps the button";
    EXPECT_FALSE(menu()->hidden);
    esc();
    EXPECT_TRUE(menu()->hidden);
    EXPECT_TRUE(gameKeys.empty());
}

TEST_F(SdkScreenKeys, ASignInScreenWithoutAWayBackStaysAndItsAccountPageGoesBackToIt)
{
    // Presented directly as the bottom screen, so there is no page beneath it to return to.
    auto login = StoryboardFactory::instantiate("DODEV", "LoginViewController");
    ASSERT_TRUE(login);
    host->present(login, false, {});
    dispatch->runMain();
    click(host->pixelRect(*login->outlet<Button>("muvPermitbutton")));
    ASSERT_EQ("PermitViewController", topIdentifier());
    // The account page was opened from the sign-in screen, so here Esc has somewhere to go back
    // to.
    esc();
    EXPECT_EQ("LoginViewController", topIdentifier()) << "the account page's 返回";
    // Pressed twice, so that a screen which merely ignores the first press and closes on the
    // second would be caught.
    esc();
    esc();
    EXPECT_EQ("LoginViewController", topIdentifier()) << "the sign-in has no way back: it stays";
    EXPECT_TRUE(gameKeys.empty()) << "modal: nothing reaches the game";
}

TEST_F(SdkScreenKeys, PhoneAndCodeFieldsTakeNoMoreThanElevenAndSixDigits)
{
    struct Case {
        const char *storyboard, *screen, *field;
        // The typed text is one digit longer than the field allows: twelve digits keep the first
        // eleven, seven keep the first six. The surplus digit is dropped and does not push out an
        // earlier one. In ResetPwdViewController the field called accountTextField has the
        // six-digit limit.
        std::string typed, kept;
    } cases[] = {
        {"DODEV", "PhoneRegViewController", "phoneTextField", "139123456789", "13912345678"},
        {"DODEV", "PhoneRegViewController", "codeTextField", "1234567", "123456"},
        {"DODEV", "BindMobileViewController", "phonetextField", "139123456789", "13912345678"},
        {"DODEV", "BindMobileViewController", "codeTextField", "1234567", "123456"},
        {"DODEV", "ResetPwdViewController", "accountTextField", "1234567", "123456"},
        {"UserCenter", "BindPhoneViewController", "phoneTextField", "139123456789", "13912345678"},
        {"UserCenter", "BindPhoneViewController", "codeTextField", "1234567", "123456"},
        {"UserCenter", "ChangeBindViewController", "codeTextField", "1234567", "123456"},
        {"UserCenter", "ChangePwdViewController", "codeTextField", "1234567", "123456"},
        {"UserCenter", "OtherChangeBindViewController", "phoneTextField", "139123456789", "13912345678"},
        {"UserCenter", "OtherChangeBindViewController", "codeTextField", "1234567", "123456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.screen) + " " + c.field);
        auto screen = StoryboardFactory::instantiate(c.storyboard, c.screen);
        ASSERT_TRUE(screen);
        host->present(screen, false, {});
        dispatch->runMain();
        // The notice would lie over the page and take the click meant for the field.
        if (!host->alerts().empty())
            host->answerAlert(0); // a page may greet with a notice
        auto field = screen->outlet<TextField>(c.field);
        ASSERT_TRUE(field);
        // The field gets the keyboard by a click, as for a player. Without the focus the digits
        // would go elsewhere and the length check would say nothing about the field.
        click(host->pixelRect(*field));
        ASSERT_EQ(field, screen->firstResponder());
        typeDigits(c.typed);
        EXPECT_EQ(c.kept, field->text);
        // Closes the page, so that the next case's clicks and keys meet only its own screen.
        host->dismiss(screen, false, {});
        dispatch->runMain();
    }
}
