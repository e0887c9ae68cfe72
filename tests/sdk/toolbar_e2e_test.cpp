// The SDK against the test peer's publisher web API, as the game meets it:
// initialise, sign in through the first-time screens (a stand-in container
// doing the quick login the sign-in screens do), the floating toolbar comes
// up, and its menu opens the user centre and the feedback site.
#include "SdkDoubles.h"

#include "net/PeerProcess.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/usercenter/FloatButton.h"
#include "sdk/usercenter/TabbarMenuView.h"

#include <chrono>
#include <thread>

using namespace sdk;

namespace {

// Stands in for the sign-in container: on the first-time screens it signs in
// by the device at once, stores the account, leaves and hands back.
class QuickSignInStandIn : public ViewController {
public:
    void viewWillAppear() override
    {
        const bool* isNew = value<bool>("isNewLogin");
        if (!isNew || !*isNew || asked_)
            return;
        asked_ = true;
        std::weak_ptr<ViewController> self = shared_from_this();
        myNetWork::sharedManager().networkWithGetParam(
            {{"path", "api/v1/QuickLogin.ashx"}, {"method", "30"}, {"deviceid", "e2e-device"},
             {"newdeviceid", "e2e-device"}, {"mobile", "desk"}},
            [self](const std::optional<nlohmann::json>& reply, std::int64_t code) {
                auto me = self.lock();
                if (!me || code != 1 || !reply)
                    return;
                VZLogInfo info;
                info.parse(&*reply);
                VZUserData::sharedUserData().saveUserDataAccountName(info);
                VZGlobalData::sharedGlobaDataInstance().userState = 3;
                const nlohmann::json back = {{"token", info.token.value_or("")},
                                             {"accountID", info.accountId.value_or("")}};
                me->host()->dismiss(me, false, [back] {
                    QuenrixPlatform::sharedUserData().sendLoginResult(QuenrixPlatform::kLoginDone, back);
                });
            },
            {});
    }

private:
    bool asked_ = false;
};

class ToolbarE2E : public sdktest::SdkFixture {
protected:
    void SetUp() override
    {
        SdkFixture::SetUp();
        ASSERT_TRUE(peer.ok());
        ASSERT_GT(peer.publisherPort(), 0);
        previousContainer_ = registerScreen("BGViewController", [] { return std::make_shared<QuickSignInStandIn>(); });
        auto game = std::make_shared<ViewController>();
        Storyboard::loadScene(*game, "{\"frame\":[0,0,853,480]}");
        QuenrixPlatform::sharedUserData().setGameViewController(game);
        // The bridge's part: a completed sign-in shows the toolbar at code 1.
        delegates->onLogin = [](std::int64_t code, const ResultDict&) {
            if (code == QuenrixPlatform::kLoginDone)
                QuenrixPlatform::sharedUserData().quenrixShowToolBar(1);
        };
    }
    void TearDown() override
    {
        // The real container goes back for the tests that follow.
        registerScreen("BGViewController", previousContainer_);
        SdkFixture::TearDown();
    }
    ScreenFactory previousContainer_;
    SdkConfig config() const override
    {
        SdkConfig c = SdkFixture::config();
        c.appKey = "peer-app-key";
        const std::string base = "http://127.0.0.1:" + std::to_string(peer.publisherPort()) + "/";
        c.apiUrls = {base, base, base};
        return c;
    }
    void useCurl() { myNetWork::setSharedManager(std::make_shared<myNetWork>(config(), std::make_shared<CurlTransport>())); }
    // Runs the main queue until `done` holds (20 s at most).
    bool until(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    testpeer::PeerProcess peer{{"--publisher"}};
};

} // namespace

TEST_F(ToolbarE2E, InitialiseSignInAndTheToolbarMenuOpensTheUserCentre)
{
    useCurl();
    auto& platform = QuenrixPlatform::sharedUserData();
    platform.quenrixInit();
    ASSERT_TRUE(until([&] { return !delegates->init.empty(); }));
    EXPECT_EQ(1, delegates->init[0].code);
    EXPECT_EQ(1, VZGlobalData::sharedGlobaDataInstance().userState);

    platform.quenrixLogin(false);
    ASSERT_TRUE(until([&] { return !delegates->login.empty(); }));
    ASSERT_EQ(3, delegates->login[0].code);
    EXPECT_EQ(2u, delegates->login[0].result->size()) << "exactly the token and the account id";
    EXPECT_TRUE(host->stacks().empty()) << "the container left before the hand-back";

    // The toolbar is up: the button on the right edge in the middle of the game's view.
    ASSERT_TRUE(platform.fbut);
    EXPECT_FALSE(platform.fbut->hidden);
    EXPECT_DOUBLE_EQ(853 - 45, platform.fbut->frame.x);
    EXPECT_TRUE(platform.tabmenuview->hidden);

    // Tap the button, then the home entry: the user centre at its first tab.
    platform.fbut->touchUpInside();
    ASSERT_FALSE(platform.tabmenuview->hidden);
    platform.tabmenuview->buthome.lock()->touchUpInside();
    auto centre = host->topScreen();
    ASSERT_TRUE(centre);
    EXPECT_EQ("NavViewController", centre->identifier());
    EXPECT_EQ(0, *centre->value<int>("selectedIndex"));
    EXPECT_EQ("主页", centre->title);
    EXPECT_TRUE(platform.tabmenuview->hidden);
    // After a walk through 更多 and back to the first tab, the tab bar's own title.
    centre->outlet<Button>("moreTab")->touchUpInside();
    EXPECT_EQ("MoreViewController", host->topScreen()->identifier());
    host->topScreen()->outlet<Button>("backButton")->touchUpInside();
    ASSERT_EQ(centre, host->topScreen());
    EXPECT_EQ("首页", centre->title);

    // Its forum page asks the peer for the address and opens it; back, then close.
    centre->outlet<Button>("bbsTab")->touchUpInside();
    EXPECT_EQ("BBSViewController", host->topScreen()->identifier());
    ASSERT_TRUE(until([&] { return !opener->opened.empty(); }));
    EXPECT_EQ("https://forum.peer.invalid/", opener->opened[0]);
    host->topScreen()->outlet<Button>("backButton")->touchUpInside();
    EXPECT_EQ(centre, host->topScreen());
    centre->outlet<Button>("backButton")->touchUpInside();
    EXPECT_TRUE(host->stacks().empty());

    // The feedback entry, with the game's user information.
    platform.setSDKGameUserInfo({{"pid", "p1"}, {"gid", "235426772"}, {"gsid", "1"}, {"rid", "9"}, {"rname", "小明"}});
    platform.fbut->touchUpInside();
    platform.tabmenuview->butfeedback.lock()->touchUpInside();
    ASSERT_TRUE(until([&] { return opener->opened.size() == 2; }));
    EXPECT_EQ("https://feedback.peer.invalid/?pid=p1&ptid=0&stid=0&gid=235426772&gsid=1&rid=9"
              "&rname=%E5%B0%8F%E6%98%8E&rnamecode=utf8",
              opener->opened[1]);
    EXPECT_FALSE(platform.tabmenuview->hidden);
    EXPECT_TRUE(peer.waitEvent("publisher request", nettest::kWaitMs).has_value());
}
