// The SDK's screens under the window system's own mouse and keys (X events
// through the X server, under Xvfb): the show-password buttons mask and
// unmask what was typed, the hide button lying over the show button takes
// the click, Return walks the registration form in the order drawn to its
// requests at the test peer (the code typed straight on past the notice
// that it was sent), the stored-accounts drop-down scrolls by wheel
// and drag with its arrow turned, and an unreachable web API gives one
// notice at once. Screenshots in
// test-output/ (sdk_input_*.png).
#include "SdkDrawFixture.h"

#include "engine/I_EventReceiver.h"
#include "sdk/PublisherPeerFixture.h"
#include "sdk/core/HttpTransport.h"
#include "sdk/login/LoginViewController.h"
#include "sdk/login/PermitViewController.h"
#include "sdk/login/PhoneRegViewController.h"
#include "sdk/usercenter/ChangePwdPages.h"
#include "support/ScopedDataDir.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace irr;
using drawtest::count;
using drawtest::inkBox;
using sdkdraw::dark;
using sdkdraw::rectOf;

namespace {

// The dark ink of a shot inside a rectangle.
int inkIn(video::IImage* shot, const core::recti& r) { return count(shot, rectOf(r), dark); }

// A loopback port that nothing listens on.
int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

using sdkdraw::focusedBox;

class SdkInputDraw : public sdkdraw::SdkScreensDraw {
protected:
    SdkInputDraw() : SdkScreensDraw(L"sdk input") {}
    void SetUp() override
    {
        SdkScreensDraw::SetUp();
        ASSERT_TRUE(xserver().valid()) << "no X window";
    }
    void storeBound(int n)
    {
        for (int i = 1; i <= n; ++i) {
            sdk::VZUserInfo u;
            u.accountName = "p" + std::to_string(i);
            u.accountId = std::to_string(i);
            u.isBind = 1;
            u.mobile = "1380000000" + std::to_string(i);
            sdk::VZUserData::sharedUserData().addUserInfo(u);
        }
    }
    std::shared_ptr<sdk::PermitViewController> openPermit()
    {
        if (!presentContainerInWindow())
            return nullptr;
        auto quick = shown<sdk::LoginViewController>();
        if (!quick)
            return nullptr;
        xClick(gui->pixelRect(*quick->outlet<sdk::Button>("muvPermitbutton")));
        return shown<sdk::PermitViewController>();
    }
    // Empty panel space beside every control.
    core::position2di besideEverything(const sdk::ViewControllerPtr& screen)
    {
        const core::recti title = gui->pixelRect(*screen->outlet<sdk::Label>("titleLabel"));
        return core::position2di(title.LowerRightCorner.X - 10, title.getCenter().Y);
    }
};

} // namespace

TEST_F(SdkInputDraw, TheEyeMasksAndUnmasksWhatWasTyped)
{
    auto screen = openPermit();
    ASSERT_TRUE(screen);
    auto pwd = screen->outlet<sdk::TextField>("pwdTextField");
    const core::recti field = gui->pixelRect(*pwd);
    xClick(field);
    EXPECT_EQ(pwd, screen->firstResponder());
    ASSERT_TRUE(focusedBox(engine_.device())) << "the drawn field takes the keys";
    auto gameKeys = std::make_shared<int>(0);
    block_.eventReceiver->regKeyEvent([gameKeys](const xEvent::xKeyInput&) {
        ++*gameKeys;
        return false;
    });
    xType("wmwmwm1");
    EXPECT_EQ(0, *gameKeys) << "keys typed into the field are not the game's";
    xClick(besideEverything(screen)); // the caret goes: the shots show the text alone
    EXPECT_EQ("wmwmwm1", pwd->text);
    EXPECT_EQ(nullptr, screen->firstResponder());
    xType("w");
    EXPECT_EQ(0, *gameKeys) << "with no field taking them, the keys are still the screen's while it is up";

    auto shotInk = [&](const char* name) {
        video::IImage* shot = shoot(name, 2);
        const int ink = shot ? inkIn(shot, field) : -1;
        if (shot)
            shot->drop();
        return ink;
    };
    const int masked = shotInk("sdk_input_eye_masked.png");
    xClick(gui->pixelRect(*screen->outlet<sdk::Button>("eyeButton")));
    EXPECT_FALSE(pwd->secureTextEntry);
    const int clear = shotInk("sdk_input_eye_clear.png");
    xClick(gui->pixelRect(*screen->outlet<sdk::Button>("eyeButton")));
    EXPECT_TRUE(pwd->secureTextEntry);
    const int maskedAgain = shotInk("sdk_input_eye_masked_again.png");
    EXPECT_GT(masked, 20) << "stars in the field";
    EXPECT_GT(clear, masked + 50) << "the typed letters, wider than stars";
    EXPECT_EQ(masked, maskedAgain) << "the same stars again";
}

TEST_F(SdkInputDraw, TheDropDownOfFiveScrollsByWheelAndDragAndItsFifthIsPicked)
{
    storeBound(5);
    auto screen = openPermit();
    ASSERT_TRUE(screen);
    auto table = screen->accountTableView();
    ASSERT_EQ(5, table->numberOfRows());
    const core::recti arrow = gui->pixelRect(*screen->outlet<sdk::ImageView>("listImage"));
    // The arrow's ink across its top and its bottom rows: a "V" is wide at
    // the top, turned half a turn it is wide at the bottom.
    auto arrowWidths = [&](const char* name) {
        video::IImage* shot = shoot(name, 2);
        std::pair<int, int> w{-1, -1};
        if (!shot)
            return w;
        const Rect2D box = inkBox(shot, rectOf(arrow), dark);
        const int third = std::max(1, (box.y2 - box.y1) / 3);
        const Rect2D top = inkBox(shot, {box.x1, box.y1, box.x2, box.y1 + third}, dark);
        const Rect2D bottom = inkBox(shot, {box.x1, box.y2 - third, box.x2, box.y2}, dark);
        w = {top.x2 - top.x1, bottom.x2 - bottom.x1};
        shot->drop();
        return w;
    };
    const auto closed = arrowWidths("sdk_input_list_closed.png");
    EXPECT_GT(closed.first, closed.second + 4) << "a V while closed";

    xClick(gui->pixelRect(*screen->outlet<sdk::Button>("listButton")));
    ASSERT_TRUE(screen->accountShow());
    const auto open = arrowWidths("sdk_input_list_open.png");
    EXPECT_GT(open.second, open.first + 4) << "turned half a turn while open";

    // Three rows show; the wheel towards the player brings the last two in.
    const core::recti list = gui->pixelRect(*table);
    const int rowPx = int(sdk::PermitViewController::kRowHeight * gui->scale());
    EXPECT_EQ(3 * rowPx, list.getHeight());
    xWheel(list.getCenter(), -1);
    EXPECT_DOUBLE_EQ(40, table->contentOffset);
    xWheel(list.getCenter(), -5);
    EXPECT_DOUBLE_EQ(80, table->contentOffset) << "no further than the last row";
    EXPECT_TRUE(screen->accountShow()) << "the wheel picks nothing";
    video::IImage* shot = shoot("sdk_input_list_scrolled.png", 2);
    ASSERT_NE(nullptr, shot);
    const core::recti lastRow(list.UpperLeftCorner.X, list.LowerRightCorner.Y - rowPx, list.LowerRightCorner.X,
                              list.LowerRightCorner.Y);
    EXPECT_GT(inkIn(shot, lastRow), 30) << "the fifth row's text at the bottom";
    shot->drop();

    // Dragged back up by the finger moving down two rows: the first rows again.
    xDrag(core::position2di(list.getCenter().X, list.UpperLeftCorner.Y + rowPx / 2),
          core::position2di(list.getCenter().X, list.UpperLeftCorner.Y + rowPx / 2 + 2 * rowPx));
    EXPECT_DOUBLE_EQ(0, table->contentOffset);
    EXPECT_TRUE(screen->accountShow()) << "a drag picks nothing";
    // Dragged down to the end, then the fifth row clicked.
    xDrag(core::position2di(list.getCenter().X, list.LowerRightCorner.Y - rowPx / 2),
          core::position2di(list.getCenter().X, list.LowerRightCorner.Y - rowPx / 2 - 2 * rowPx));
    EXPECT_DOUBLE_EQ(80, table->contentOffset);
    xClick(lastRow);
    EXPECT_FALSE(screen->accountShow());
    EXPECT_EQ(screen->showCellText(4), screen->outlet<sdk::TextField>("accountTextfield")->text);
    EXPECT_EQ(screen->showCellText(4), screen->currentAccountName);
}

TEST_F(SdkInputDraw, AClosedWebApiPortGivesOneNoticeAtOnce)
{
    const int port = closedPort();
    ASSERT_GT(port, 0);
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/";
    config.apiUrls = {base, base, base};
    useNetwork(std::make_shared<sdk::CurlTransport>());
    ASSERT_TRUE(presentContainerInWindow());
    auto quick = shown<sdk::LoginViewController>();
    ASSERT_TRUE(quick);

    const auto clicked = std::chrono::steady_clock::now();
    xClick(gui->pixelRect(*quick->outlet<sdk::Button>("quickButton")));
    auto noticeShown = [&] {
        const auto o = gui->visibleOverlays();
        return std::any_of(o.begin(), o.end(),
                           [](const sdk::OverlayPtr& v) { return v->text == "网络连接失败!"; });
    };
    ASSERT_TRUE(pumpUntil(noticeShown));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - clicked).count();
    std::printf("offline quick login: notice %lld ms after the click\n", static_cast<long long>(ms));
    EXPECT_LT(ms, sdk::myNetWork::kTimeoutMs) << "no attempt waited for its timeout";
    const auto& h = gui->history();
    EXPECT_EQ(1, std::count(h.begin(), h.end(), "overlay 网络连接失败!"));
    EXPECT_EQ(1u, gui->visibleOverlays().size()) << "the progress overlay went with the last attempt";
    EXPECT_TRUE(gui->alerts().empty());
    EXPECT_EQ(quick, gui->topScreen());
    video::IImage* shot = shoot("sdk_input_offline.png", 2);
    ASSERT_NE(nullptr, shot);
    shot->drop();
}

namespace {

// The user centre's password page in the window, no web API behind it.
class SdkPasswordPageInputDraw : public sdkdraw::SdkPagesDraw {
protected:
    SdkPasswordPageInputDraw() : SdkPagesDraw(L"sdk password page input") {}
    void afterClick() override { dispatch->runMain(); }
    testsupport::ScopedDataDir dirs;
};

} // namespace

TEST_F(SdkPasswordPageInputDraw, TheHideButtonOverTheShowButtonTakesTheClick)
{
    withoutWebApi();
    sdk::GuiScreenHost host(dispatch, engine_.device(), block_.eventReceiver);
    auto page = std::dynamic_pointer_cast<sdk::ChangePwdViewController>(
        sdk::StoryboardFactory::instantiate("UserCenter", "ChangePwdViewController"));
    ASSERT_TRUE(page);
    host.present(page, true, {});
    dispatch->runMain();
    ASSERT_TRUE(xserver().valid());

    auto pwd = page->outlet<sdk::TextField>("pwdTextField");
    auto show = page->outlet<sdk::Button>("boradButton");
    auto hide = page->outlet<sdk::Button>("selectButton");
    ASSERT_TRUE(pwd && show && hide);
    ASSERT_TRUE(show->frame.x == hide->frame.x && show->frame.y == hide->frame.y &&
                show->frame.width == hide->frame.width && show->frame.height == hide->frame.height)
        << "the two buttons share their place";
    const core::recti eye = host.pixelRect(*show);
    xClick(host.pixelRect(*pwd));
    xType("wmwmwm1");
    xClick(host.pixelRect(*page->outlet<sdk::Label>("titleLabel")).UpperLeftCorner + core::position2di(2, 2));
    EXPECT_EQ("wmwmwm1", pwd->text);

    const core::recti field = host.pixelRect(*pwd);
    auto shotInk = [&](const char* name) {
        video::IImage* shot = shoot(name, 2);
        const int ink = shot ? inkIn(shot, field) : -1;
        if (shot)
            shot->drop();
        return ink;
    };
    const int masked = shotInk("sdk_input_password_masked.png");
    xClick(eye);
    EXPECT_FALSE(pwd->secureTextEntry);
    EXPECT_FALSE(hide->hidden);
    const int clear = shotInk("sdk_input_password_shown.png");
    xClick(eye); // the same place: the hide button lies on top now
    EXPECT_TRUE(pwd->secureTextEntry);
    EXPECT_TRUE(hide->hidden);
    const int maskedAgain = shotInk("sdk_input_password_hidden.png");
    EXPECT_GT(clear, masked + 50);
    EXPECT_EQ(masked, maskedAgain);
    // And shown again: the show button is on top once more.
    xClick(eye);
    EXPECT_FALSE(pwd->secureTextEntry);
}

namespace {

// The sign-in screens in the window against the test peer's publisher web API.
class SdkPeerInputDraw : public sdkdraw::SdkDraw, public sdktest::PublisherPeer {
protected:
    SdkPeerInputDraw() : SdkDraw(L"sdk peer input") {}
    void SetUp() override
    {
        SdkDraw::SetUp();
        connect();
        gui = std::make_shared<sdk::GuiScreenHost>(dispatch, engine_.device(), block_.eventReceiver);
        sdk::setScreenHost(gui);
    }
    void TearDown() override
    {
        sdk::setScreenHost(nullptr);
        gui.reset();
        SdkDraw::TearDown();
    }
    void afterClick() override { dispatch->runMain(); }
    bool peerAnswered(const std::string& path, int code)
    {
        return peer
            .waitFor(
                [&](const nlohmann::json& e) {
                    return e.value("ev", "") == "publisher request" && e.value("path", "") == path &&
                           e.value("code", 0) == code;
                },
                30000, [this] { dispatch->runMain(); })
            .has_value();
    }
    std::shared_ptr<sdk::GuiScreenHost> gui;
};

} // namespace

TEST_F(SdkPeerInputDraw, ReturnWalksTheRegistrationFormToItsRequests)
{
    ASSERT_TRUE(xserver().valid());
    ASSERT_TRUE(presentContainerOn(*gui, true));
    auto quick = std::dynamic_pointer_cast<sdk::LoginViewController>(gui->topScreen());
    ASSERT_TRUE(quick);
    xClick(gui->pixelRect(*quick->outlet<sdk::Button>("muvPermitbutton")));
    auto permit = std::dynamic_pointer_cast<sdk::PermitViewController>(gui->topScreen());
    ASSERT_TRUE(permit);
    xClick(gui->pixelRect(*permit->outlet<sdk::Button>("quickButton")));
    auto screen = std::dynamic_pointer_cast<sdk::PhoneRegViewController>(gui->topScreen());
    ASSERT_TRUE(screen);
    auto phone = screen->outlet<sdk::TextField>("phoneTextField");
    auto pwd = screen->outlet<sdk::TextField>("pwdTextField");
    auto code = screen->outlet<sdk::TextField>("codeTextField");
    ASSERT_TRUE(phone && pwd && code);

    // The number, Return: the code field, drawn below it, takes the keys.
    xClick(gui->pixelRect(*phone));
    xType("13977776666");
    xReturn();
    EXPECT_EQ("13977776666", phone->text);
    EXPECT_EQ(code, screen->firstResponder());
    auto* box = focusedBox(engine_.device());
    ASSERT_TRUE(box);
    EXPECT_EQ(gui->pixelRect(*code), box->getAbsolutePosition()) << "the drawn code field has the keys";
    EXPECT_FALSE(box->isPasswordBox());

    // The code from the peer, asked for by the code button. Its notice
    // leaves the keys to the code field: the code typed straight on goes in,
    // and the notice goes with the first key.
    xClick(gui->pixelRect(*screen->outlet<sdk::Button>("getCodeButton")));
    ASSERT_TRUE(until([&] { return !gui->alerts().empty(); }));
    EXPECT_EQ("验证码发送成功", gui->alerts().back().message);
    EXPECT_EQ(code, screen->firstResponder());
    box = focusedBox(engine_.device());
    ASSERT_TRUE(box) << "the notice took the keys";
    EXPECT_EQ(gui->pixelRect(*code), box->getAbsolutePosition());
    const std::string sms = smsCode("register");
    ASSERT_EQ(6u, sms.size());

    // The code, Return: the password field, in stars; the password, Return: the form registers.
    xType(sms);
    xReturn();
    EXPECT_TRUE(gui->alerts().empty()) << "typing on put the notice away";
    EXPECT_EQ(sms, code->text);
    EXPECT_EQ(pwd, screen->firstResponder());
    box = focusedBox(engine_.device());
    ASSERT_TRUE(box);
    EXPECT_EQ(gui->pixelRect(*pwd), box->getAbsolutePosition());
    EXPECT_TRUE(box->isPasswordBox());
    xType("secret1");
    xReturn();
    EXPECT_EQ("secret1", pwd->text);
    EXPECT_TRUE(peerAnswered("api/v1/Register.ashx", 1));
    EXPECT_TRUE(peerAnswered("api/v1/Login.ashx", 1));
    EXPECT_TRUE(until([&] { return signedIn(); }));
    EXPECT_EQ("13977776666", currentAccountName());
}
