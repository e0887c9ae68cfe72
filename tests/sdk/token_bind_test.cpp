// QQ and Weibo binding from the stored-accounts screen on the headless host
// with scripted web API replies: the renewal by the stored token, the
// provider's page, the binding request the page's code leads to, its
// refusals, and the real-name gate on the sign-in a binding ends.
#include "sdk/SdkScreenFixture.h"

#include "sdk/core/SdkTexts.h"
#include "sdk/login/IDVerifyViewController.h"
#include "sdk/login/LoginViewController.h"
#include "sdk/login/ThirdLoginViewController.h"
#include "sdk/login/TokenViewController.h"
#include "sdk/util/Base64.h"

#include <gtest/gtest.h>

using namespace sdk;

namespace {

using sdktest::kVerify;
constexpr const char* kThirdLogin = "api/v1/ThirdLogin.ashx";
constexpr const char* kThirdVerify = "api/v1/ThirdVerify.ashx";

class TokenBind : public ::testing::Test, public sdktest::SdkScreens {
protected:
    void SetUp() override
    {
        VZUserInfo u;
        u.accountName = "p1";
        u.accountId = "p1";
        u.token = "tok-p1";
        VZUserData::sharedUserData().addUserInfo(u);
    }
    std::shared_ptr<TokenViewController> open()
    {
        presentContainer(false);
        return top<TokenViewController>();
    }
    // The renewal and the page request answered; the button pressed; the page on top.
    std::shared_ptr<ThirdLoginViewController> openPage(const std::shared_ptr<TokenViewController>& screen,
                                                       const std::string& button)
    {
        transport->reply(kVerify, sdktest::loginReply("p1", "p1"));
        transport->reply(kThirdLogin, {{"code", 1}, {"desc", base64::encode("https://provider.example/authorize")}});
        press(screen, button);
        dispatch->runMain();
        return top<ThirdLoginViewController>();
    }
};

} // namespace

TEST_F(TokenBind, EachButtonSendsItsServiceTypeThroughTheWholeFlow)
{
    struct Case {
        const char* button;
        std::int64_t actionType;
        const char* type;
        const char* state;
    } cases[] = {{"butQQBind", 4, "2", "qq-state"}, {"butSinaWeiboBind", 3, "1", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        transport->sent.clear();
        auto screen = open();
        ASSERT_TRUE(screen);
        auto page = openPage(screen, c.button);
        ASSERT_TRUE(page);
        EXPECT_EQ(c.actionType, page->actionType);
        EXPECT_EQ("https://provider.example/authorize", page->loginURL);
        ASSERT_EQ(1u, transport->sentTo(kVerify).size());
        EXPECT_EQ("tok-p1", transport->sentTo(kVerify)[0]["token"]);
        ASSERT_EQ(1u, transport->sentTo(kThirdLogin).size());
        EXPECT_EQ(c.type, transport->sentTo(kThirdLogin)[0]["type"]);
        EXPECT_EQ(3, VZGlobalData::sharedGlobaDataInstance().userState) << "renewed before the page";

        // The page hands the provider's answer to the screen.
        host->dismiss(page, false, {});
        dispatch->runMain();
        transport->reply(kThirdVerify, {{"code", 9}});
        screen->thirdBindCodeGetSuccess(c.actionType, c.state, "grant-1");
        dispatch->runMain();
        const auto sent = transport->sentTo(kThirdVerify);
        ASSERT_EQ(1u, sent.size());
        EXPECT_EQ(c.type, sent[0]["type"]);
        EXPECT_EQ("grant-1", sent[0]["code"]);
        EXPECT_EQ(c.state, sent[0]["other"]);
        EXPECT_EQ("2", sent[0]["action"]);
        EXPECT_EQ("p1", sent[0]["platformid"]);
        EXPECT_EQ("29", sent[0]["method"]);

        // Refused: the error alert; the screen stays for another try.
        ASSERT_EQ(1u, host->alerts().size());
        EXPECT_EQ("错误", host->alerts()[0].title);
        EXPECT_EQ("绑定失败！第三方账号已绑定其他" + sdkText(textkey::AccountBrand) + "账号", host->alerts()[0].message);
        host->answerAlert(0);
        EXPECT_EQ(screen, top<TokenViewController>());
        EXPECT_TRUE(login->codes.empty());
        host->dismiss(screen, false, {});
        dispatch->runMain();
    }
}

TEST_F(TokenBind, ABindingEndsTheSignInThroughTheRealNameGate)
{
    struct Case {
        std::uint64_t level;
        bool form;
    } cases[] = {{1, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        *login = sdktest::LoginRecorder();
        IDCardVerifyModel::sharedInstance().setLoginVerifyLel(c.level);
        auto screen = open();
        ASSERT_TRUE(screen);
        transport->replySignIn(kThirdVerify, sdktest::loginReply("p1", "p1", 0));
        screen->thirdBindCodeGetSuccess(TokenViewController::kBindQQ, "s", "grant");
        dispatch->runMain();
        EXPECT_EQ(3, VZGlobalData::sharedGlobaDataInstance().userState);
        if (c.form) {
            EXPECT_TRUE(top<IDVerifyViewController>()) << "an unverified account meets the form first";
            EXPECT_TRUE(login->codes.empty());
            host->dismiss(screen, false, {});
            dispatch->runMain();
            continue;
        }
        ASSERT_EQ(std::vector<std::int64_t>{3}, login->codes);
        EXPECT_EQ((nlohmann::json{{"token", "tok-p1"}, {"accountID", "p1"}}), login->results[0]);
        EXPECT_TRUE(host->stacks().empty());
    }
}

TEST_F(TokenBind, ARefusedRenewalShowsTheTokenLoginsTextsAndNoPage)
{
    auto screen = open();
    ASSERT_TRUE(screen);
    transport->reply(kVerify, {{"code", 2}});
    press(screen, "butQQBind");
    ASSERT_EQ(1u, host->alerts().size());
    EXPECT_EQ("appid不存在", host->alerts()[0].message);
    EXPECT_EQ(2, VZGlobalData::sharedGlobaDataInstance().userState);
    host->answerAlert(0);

    transport->reply(kVerify, {{"code", 5}});
    press(screen, "butSinaWeiboBind");
    ASSERT_EQ(1u, host->alerts().size());
    EXPECT_EQ("token无效，请重新登录", host->alerts()[0].message);
    EXPECT_TRUE(transport->sentTo(kThirdLogin).empty());
    host->answerAlert(0);
    dispatch->runMain();
    EXPECT_TRUE(top<LoginViewController>());

    // A refused page request is silent.
    host->dismiss(screen, false, {});
    dispatch->runMain();
    screen = open();
    transport->reply(kVerify, sdktest::loginReply("p1", "p1"));
    transport->reply(kThirdLogin, {{"code", 10}});
    press(screen, "butQQBind");
    EXPECT_TRUE(host->alerts().empty());
    EXPECT_EQ(screen, top<TokenViewController>());
}

TEST(TokenBindTexts, RefusalsOfTheBindingHaveTheirTexts)
{
    const std::pair<std::int64_t, const char*> cases[] = {
        {2, "appid不存在"}, {5, "code无效"}, {6, "获取第三方账号信息失败"}, {7, "注册系统账号失败"},
        {8, "绑定的用户id不存在"}, {10, "绑定失败！该账号已绑定,不需要重新绑定"}, {11, "其他错误,Error Code:11"}};
    for (const auto& [code, text] : cases)
        EXPECT_EQ(text, TokenViewController::bindFailureText(code)) << code;
}
