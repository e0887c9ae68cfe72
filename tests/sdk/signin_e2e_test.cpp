// Sign-in through the SDK's screens against the test peer's publisher web
// API, on the headless host: quick login, the real-name form at level 1, and
// a QQ or Weibo sign-in whose authorisation page a test browser fetches,
// following the peer's redirect to the loopback landing address.
#include "sdk/PublisherPeerFixture.h"

#include "sdk/login/IDVerifyViewController.h"
#include "sdk/login/LoginViewController.h"

#include <gtest/gtest.h>

using namespace sdk;

namespace {

class SignInE2E : public sdktest::PublisherPeerTest {
protected:
};

} // namespace

TEST_F(SignInE2E, QuickLoginStoresTheDeviceAccountAndHandsItBack)
{
    presentContainer();
    press(top<LoginViewController>(), "quickButton");
    ASSERT_TRUE(until([&] { return signedIn(); }));
    EXPECT_EQ(std::vector<std::int64_t>{3}, login->codes);
    EXPECT_FALSE(login->shownAtCall[0]);
    const nlohmann::json r = login->results[0];
    ASSERT_EQ(2u, r.size());
    const std::string name = currentAccountName();
    EXPECT_EQ(0u, name.rfind("muv", 0));
    const VZUserInfo stored = VZUserData::sharedUserData().getUserByAccountName(name);
    EXPECT_EQ(stored.accountId, r["accountID"]);
    EXPECT_EQ(stored.token, r["token"]);
    EXPECT_EQ(3, VZGlobalData::sharedGlobaDataInstance().userState);
    // The message check follows the sign-in: the peer's new account has a message.
    ASSERT_TRUE(until([&] { return VZUserData::sharedUserData().getUserByAccountName(name).isMsg == 60; }));

    // The same device signs in to the same account again.
    login->codes.clear();
    presentContainer();
    press(top<LoginViewController>(), "quickButton");
    ASSERT_TRUE(until([&] { return signedIn(); }));
    EXPECT_EQ(name, currentAccountName());
}

TEST_F(SignInE2E, AtLevelOneAnUnverifiedAccountPassesTheFormBeforeItIsHandedBack)
{
    IDCardVerifyModel::sharedInstance().setQLoginVerifyLev(1);
    presentContainer();
    press(top<LoginViewController>(), "quickButton");
    ASSERT_TRUE(until([&] { return top<IDVerifyViewController>() != nullptr; }));
    EXPECT_TRUE(login->codes.empty());

    auto form = top<IDVerifyViewController>();
    form->outlet<TextField>("textFieldIdCardNum")->text = "11010119900307123X";
    form->outlet<TextField>("textFieldIdCardName")->text = "王小明";
    press(form, "butVerify");
    ASSERT_TRUE(until([&] { return signedIn(); }));
    EXPECT_TRUE(host->stacks().empty());
    const std::string name = currentAccountName();
    EXPECT_EQ(VZUserData::sharedUserData().getUserByAccountName(name).accountId, login->results[0]["accountID"]);

    // Verified now: the next quick login goes straight through.
    login->codes.clear();
    presentContainer();
    press(top<LoginViewController>(), "quickButton");
    ASSERT_TRUE(until([&] { return signedIn(); }));
    EXPECT_FALSE(top<IDVerifyViewController>());
}

TEST_F(SignInE2E, AThirdPartySignInRunsThroughTheAuthorisationPageAndTheLoopbackLanding)
{
    struct Case {
        const char* button;
        std::int64_t userType;
    } cases[] = {{"QQbuttonLogin", 5}, {"sinaButtonLogin", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        *login = sdktest::LoginRecorder();
        opener->opened.clear();
        presentContainer();
        press(top<LoginViewController>(), c.button);
        ASSERT_TRUE(until([&] { return top<ThirdLoginViewController>() != nullptr && !opener->opened.empty(); }));
        auto page = top<ThirdLoginViewController>();
        ASSERT_TRUE(page->landingOpen());
        peer.command("publisher landing " + page->landingBase());
        peer.command("ping landing");
        ASSERT_TRUE(
            peer.waitFor([](const nlohmann::json& e) { return e.value("ev", "") == "pong"; }, nettest::kWaitMs));

        const std::string landed = sdktest::browse(opener->opened[0]);
        EXPECT_NE(std::string::npos, landed.find("请返回游戏")) << landed;
        ASSERT_TRUE(until([&] { return signedIn(); }));
        EXPECT_TRUE(host->stacks().empty());
        EXPECT_FALSE(page->landingOpen());
        const VZUserInfo u = VZUserData::sharedUserData().getUserByAccountName(currentAccountName());
        EXPECT_EQ(c.userType, u.userType);
        EXPECT_EQ(u.token, login->results[0]["token"]);
    }
}
