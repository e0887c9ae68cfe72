// The sign-in container and its screens on the headless host with scripted
// web API replies: the navigation stack, the keyboard avoidance, quick login
// with the shared completion and the real-name gate, the real-name form, the
// message check and the message page.
#include "sdk/SdkScreenFixture.h"

#include "sdk/core/NotificationCenter.h"
#include "sdk/login/IDVerifyViewController.h"
#include "sdk/login/LoginViewController.h"
#include "sdk/login/VerifyEmailViewController.h"
#include "sdk/usercenter/IsNewMessage.h"
#include "sdk/usercenter/MyMessageViewController.h"
#include "sdk/util/StringHashes.h"

#include <gtest/gtest.h>

using namespace sdk;
using sdktest::loginReply;

namespace {

// Replies are scripted under these paths and sentTo() looks requests up by them, so each constant
// must be the same path that the screens send to.
constexpr const char* kQuick = "api/v1/QuickLogin.ashx";
constexpr const char* kHasMsg = "api/v1/GetHasMsg.ashx";
constexpr const char* kBind = "api/v1/BindIdentity.ashx";

// Adds two steps the sign-in tests share: getting through quick login, and filling the real-name
// form that may follow it. Which screen is on top after quickLogin() depends on the verify level
// set beforehand and on the verified mark in the reply.
class SignInScreens : public ::testing::Test, public sdktest::SdkScreens {
protected:
    // Presents the container and quick-logs-in with the reply.
    std::shared_ptr<BGViewController> quickLogin(const nlohmann::json& reply)
    {
        auto bg = presentContainer();
        // The reply has to be scripted before the press, because press() also runs the queued
        // work: callers look at alerts and stacks straight after it.
        transport->replySignIn(kQuick, reply);
        press(top<LoginViewController>(), "quickButton");
        // The container may already be off the host here, since a sign-in that passes the gate
        // dismisses it. The pointer is for tests that dismiss it themselves while the form is
        // still open.
        return bg;
    }
    void fillForm(const std::string& num, const std::string& name)
    {
        auto form = top<IDVerifyViewController>();
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller runs
        // on to its own checks.
        ASSERT_TRUE(form);
        form->outlet<TextField>("textFieldIdCardNum")->text = num;
        form->outlet<TextField>("textFieldIdCardName")->text = name;
    }
};

} // namespace

TEST_F(SignInScreens, TheContainerHoldsTheStackAndItsFirstScreenStays)
{
    // The facade reaches the container by its identifier and hands the mode as a value.
    auto bg = std::dynamic_pointer_cast<BGViewController>(StoryboardFactory::instantiate("DODEV", "BGViewController"));
    ASSERT_TRUE(bg);
    // The mode goes in before present(), because the container pushes its first screen by itself
    // once presented: the history below has a push of LoginViewController that the test never
    // makes.
    bg->setValue("isNewLogin", true);
    host->present(bg, true, {});
    dispatch->runMain();
    ASSERT_TRUE(bg);
    auto quick = top<LoginViewController>();
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick, bg->navRoot());
    EXPECT_EQ(bg, quick->container());

    quick->back(); // the first screen stays
    EXPECT_EQ(quick, host->topScreen());
    auto form = quick->pushScreen("IDVerifyViewController");
    ASSERT_TRUE(form);
    // The stack counts the first screen too, so one push gives 2. The pushed form must also find
    // its way back to the same container, or its back() would have no stack to pop.
    EXPECT_EQ(2u, bg->navStack().size());
    EXPECT_EQ(bg, std::dynamic_pointer_cast<BestViewController>(form)->container());
    std::dynamic_pointer_cast<BestViewController>(form)->back();
    EXPECT_EQ(quick, host->topScreen());
    EXPECT_EQ(1u, bg->navStack().size());

    // The first back() leaves no trace here: a refused step on the root screen is not recorded as
    // a pop, so only the form's pop appears.
    const std::vector<std::string> history = {"present BGViewController", "push LoginViewController",
                                              "push IDVerifyViewController", "pop IDVerifyViewController"};
    EXPECT_EQ(history, host->history());
    // The container's recogniser takes a touch on a plain view and declines one that lands on a
    // table view.
    EXPECT_TRUE(bg->gestureRecognizerShouldReceiveTouch(View()));
    EXPECT_FALSE(bg->gestureRecognizerShouldReceiveTouch(TableView()));
}

TEST_F(SignInScreens, TheKeyboardLiftsThePanelOnlyWhereAKeyboardComesUpOverIt)
{
    // Going by the rows, the second flag is landscape and the third is pad, while a false first
    // flag rules out any lift. The lift does not grow with the keyboard: heights 216, 264 and 352
    // all give 100, only the phone in landscape gives 80, and a height of 0 gives none.
    struct Case {
        BGViewController::DeviceTraits traits;
        double keyboard;
        double lift;
    } cases[] = {
        {{false, true, false}, 216, 0},  // a desktop: its keyboard is its own
        {{false, false, false}, 216, 0},
        {{true, false, false}, 216, 100}, // phone, portrait
        {{true, true, false}, 162, 80},   // phone, landscape
        {{true, true, true}, 352, 100},   // pad, landscape
        {{true, false, true}, 264, 100},  // pad, portrait
        {{true, false, false}, 0, 0},     // an empty keyboard frame
    };
    auto bg = presentContainer();
    auto panel = bg->containerView();
    ASSERT_TRUE(panel);
    // The layout pass records y = 30 as the resting place, so it must run after the frame is set
    // and before a keyboard shows. For the landscape phone the panel then goes to 30 - 80 = -50
    // and returns to 30 on hiding.
    panel->frame.y = 30;
    bg->viewDidLayoutSubviews(); // the resting place
    for (const auto& c : cases) {
        // The keyboard notice carries only a height, so the device traits must be in place before
        // it is sent.
        BGViewController::deviceTraits() = c.traits;
        host->keyboardShown(c.keyboard); // reaches the top screen first
        EXPECT_EQ(30 - c.lift, panel->frame.y) << c.keyboard;
        EXPECT_EQ(30 - c.lift, 30 - BGViewController::keyboardLift(c.keyboard, c.traits));
        host->keyboardHidden();
        EXPECT_EQ(30, panel->frame.y);
    }
}

TEST_F(SignInScreens, QuickLoginStoresTheAccountAndHandsBackOnceTheContainerHasGone)
{
    // The second argument is the account id, and the token checked below follows from it: id
    // 100001 comes with tok-100001.
    quickLogin(loginReply("muv100001", "100001"));

    const auto sent = transport->sentTo(kQuick);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("30", sent[0]["method"]);
    EXPECT_FALSE(sent[0]["deviceid"].get<std::string>().empty());
    EXPECT_FALSE(sent[0]["newdeviceid"].get<std::string>().empty());
    const std::string mobile = sent[0]["mobile"];
    EXPECT_FALSE(mobile.empty());
    EXPECT_EQ(std::string::npos, mobile.find_first_of(" ()/")); // escaped once more before signing
    EXPECT_FALSE(sent[0].contains("password"));

    EXPECT_EQ("muv100001", currentAccountName());
    EXPECT_EQ(3, VZGlobalData::sharedGlobaDataInstance().userState);
    // The test never asks for this check: a successful sign-in starts it on its own, already using
    // the token from the reply just received.
    ASSERT_EQ(1u, transport->sentTo(kHasMsg).size());
    EXPECT_EQ("tok-100001", transport->sentTo(kHasMsg)[0]["token"]);

    ASSERT_EQ(std::vector<std::int64_t>{3}, login->codes);
    // Whole objects are compared, so a further field in the result would fail the test as surely
    // as a missing one.
    EXPECT_EQ((nlohmann::json{{"token", "tok-100001"}, {"accountID", "100001"}}), login->results[0]);
    EXPECT_FALSE(login->shownAtCall[0]) << "the container goes before the delegate hears";
    EXPECT_TRUE(host->stacks().empty());
    // Every log line is searched on its own, so a failure prints the line that leaked the token.
    for (const auto& l : log)
        EXPECT_EQ(std::string::npos, l.find("tok-100001")) << l;
}

TEST_F(SignInScreens, TheRealNameGateAsksForTheFormUnlessTheLevelIsZeroOrTheAccountIsVerified)
{
    // The form appears only when the level is not 0 and the account is unverified. Level 1 with
    // verified 0 asks, level 1 with verified 1 does not, and level 0 passes both kinds of account.
    struct Case {
        std::uint64_t level;
        int verified;
        bool form;
    } cases[] = {
        {0, 0, false}, {0, 1, false}, {1, 1, false}, {1, 0, true},
        {2, 0, true},  // a level the login paths do not know asks rather than leaving the player stuck
        {2, 1, false}, {7, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << " verified " << c.verified);
        // Rows that end on the form leave their container presented, so each row gets a new host.
        // The codes are cleared and the state zeroed for the same reason: a 3 seen below must come
        // from this row's sign-in.
        host = std::make_shared<HeadlessScreenHost>(dispatch);
        setScreenHost(host);
        login->codes.clear();
        VZGlobalData::sharedGlobaDataInstance().userState = 0;
        // The gate reads the level while it handles the login reply, so the level has to be set
        // before quickLogin().
        IDCardVerifyModel::sharedInstance().setQLoginVerifyLev(c.level);
        quickLogin(loginReply("p" + std::to_string(c.level), "7", c.verified));
        EXPECT_EQ("p" + std::to_string(c.level), currentAccountName());
        // Account and state are stored before the gate decides, so these checks hold for both
        // kinds of row. Only the call to the delegate waits for the form.
        EXPECT_EQ(3, VZGlobalData::sharedGlobaDataInstance().userState);
        if (c.form) {
            EXPECT_TRUE(top<IDVerifyViewController>());
            EXPECT_TRUE(login->codes.empty());
        } else {
            EXPECT_TRUE(host->stacks().empty());
            EXPECT_EQ(std::vector<std::int64_t>{3}, login->codes);
        }
    }
}

TEST_F(SignInScreens, QuickLoginRefusalsShowTheirTexts)
{
    // Codes 2 to 4 read the same in both tables, but 5 to 7 mean different things for the two
    // requests. A code that a table lacks gets the general text with its number: 8 is such a code
    // for quick login, yet has its own text for third-party verification.
    struct Case {
        std::int64_t code;
        const char* quick;
        const char* verify;
    } cases[] = {
        {2, "appid不存在", "appid不存在"},
        {3, "签名错误", "签名错误"},
        {4, "消息版本不匹配", "消息版本不匹配"},
        {5, "账号不存在", "code无效"},
        {6, "密码错误", "获取第三方账号信息失败"},
        {7, "其他错误", "注册系统账号失败"},
        {8, "其他错误,Error Code:8", "绑定的用户id不存在"},
        {10, "其他错误,Error Code:10", "已经绑定,不需要重新绑定"},
        {0, "其他错误,Error Code:0", "其他错误,Error Code:0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.quick, LoginViewController::quickLoginFailureText(c.code));
        EXPECT_EQ(c.verify, LoginViewController::thirdVerifyFailureText(c.code));
    }
    presentContainer();
    // The message "x" must not show up: the alert text is chosen by the code alone.
    transport->reply(kQuick, {{"code", 5}, {"message", "x"}});
    press(top<LoginViewController>(), "quickButton");
    ASSERT_EQ(1u, host->alerts().size());
    EXPECT_EQ("账号不存在", host->alerts()[0].message);
    EXPECT_EQ("温馨提示", host->alerts()[0].title);
    EXPECT_TRUE(top<LoginViewController>()) << "the screen stays";
    // A refusal leaves nothing half done: no account becomes current and the delegate is not
    // called, so the player can simply try again.
    EXPECT_TRUE(currentAccountName().empty());
    EXPECT_TRUE(login->codes.empty());
}

TEST_F(SignInScreens, TheRealNameFormChecksItsFieldsAndAVerifiedAccountEndsTheSignIn)
{
    IDCardVerifyModel::sharedInstance().setQLoginVerifyLev(1);
    quickLogin(loginReply("muv5", "5"));
    // Each pair breaks one rule: a lower-case x as check character, 16 characters instead of 18, a
    // space inside the name, an empty name.
    for (const auto& [num, name] : std::vector<std::pair<std::string, std::string>>{
             {"11010119900307000x", "张三"}, {"1101011990030700", "张三"}, {"110101199003070000", "张 三"},
             {"110101199003070000", ""}}) {
        fillForm(num, name);
        press(host->topScreen(), "butVerify");
        ASSERT_FALSE(host->alerts().empty());
        EXPECT_EQ("请输入正确的身份证号或者姓名", host->alerts().back().message);
        // Answering takes the alert off the host's list. Otherwise the next round's check for an
        // alert would be met by this old one.
        host->answerAlert(0);
    }
    // The form checks its fields before it sends anything, so four refused attempts leave no
    // request behind.
    EXPECT_TRUE(transport->sentTo(kBind).empty());

    fillForm("11010119900307000X", "张三");
    transport->reply(kBind, {{"code", 1}});
    press(host->topScreen(), "butVerify");
    const auto sent = transport->sentTo(kBind);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("tok-5", sent[0]["token"]);
    EXPECT_EQ("11010119900307000X", sent[0]["idcardnum"]);
    EXPECT_EQ("张三", sent[0]["idcardname"]);
    EXPECT_EQ("50", sent[0]["method"]);
    EXPECT_TRUE(host->stacks().empty());
    // Finishing through the form hands back the same code and the same two fields as a sign-in
    // that skips it, again after the container has gone.
    ASSERT_EQ(std::vector<std::int64_t>{3}, login->codes);
    EXPECT_EQ((nlohmann::json{{"token", "tok-5"}, {"accountID", "5"}}), login->results[0]);
    EXPECT_FALSE(login->shownAtCall[0]);
    EXPECT_FALSE(logMentions("11010119900307000X"));
}

TEST_F(SignInScreens, ARefusedVerificationShowsItsTextAndKeepsTheForm)
{
    // Codes 2 to 6 have fixed texts and ignore a message, as the "x" under 4 shows. Codes 7 and 9
    // show the reply's message, and where it is absent or not a string, as under 8 and 11, the
    // general text with the number takes its place.
    struct Case {
        nlohmann::json reply;
        std::string text;
    } cases[] = {
        {{{"code", 2}}, "appid不存在"},
        {{{"code", 3}}, "签名错误"},
        {{{"code", 4}, {"message", "x"}}, "消息版本不匹配"},
        {{{"code", 5}}, "token错误,请重新登录"},
        {{{"code", 6}}, "token错误,请重新登录"},
        {{{"code", 7}, {"message", "\\u8eab\\u4efd\\u8bc1\\u53f7\\u5df2\\u88ab\\u4f7f\\u7528"}},
         "身份证号已被使用"},
        {{{"code", 8}}, "其他错误,Error Code:8"},                        // no message
        {{{"code", 9}, {"message", "tab\\tand \\u00e9"}}, "tab\tand é"}, // every escape resolves
        {{{"code", 11}, {"message", 42}}, "其他错误,Error Code:11"},
    };
    IDCardVerifyModel::sharedInstance().setQLoginVerifyLev(1);
    quickLogin(loginReply("muv6", "6"));
    for (const auto& c : cases) {
        fillForm("110101199003070000", "Li");
        transport->reply(kBind, c.reply);
        press(host->topScreen(), "butVerify");
        ASSERT_FALSE(host->alerts().empty());
        EXPECT_EQ(c.text, host->alerts().back().message);
        host->answerAlert(0);
        EXPECT_TRUE(top<IDVerifyViewController>());
        // A refusal must not clear what was typed, so the player can correct it.
        EXPECT_EQ("110101199003070000", top<IDVerifyViewController>()->outlet<TextField>("textFieldIdCardNum")->text);
    }
    EXPECT_TRUE(login->codes.empty());
}

TEST_F(SignInScreens, ALateVerificationForAFormThatIsGoneHandsNothingBack)
{
    IDCardVerifyModel::sharedInstance().setQLoginVerifyLev(1);
    auto bg = quickLogin(loginReply("muv8", "8"));
    fillForm("110101199003070000", "Li");
    transport->reply(kBind, {{"code", 1}});
    // The button is touched directly rather than through press(), which would also deliver the
    // reply. The success must still be waiting when the container is dismissed, so that it arrives
    // for a form no longer shown.
    top<IDVerifyViewController>()->outlet<Button>("butVerify")->touchUpInside(); // the reply is queued
    host->dismiss(bg, false, {});                                               // the form goes first
    dispatch->runMain();
    EXPECT_TRUE(login->codes.empty());
}

// No fixture is needed, but the levels live in a shared instance that outlasts the test, hence the
// reset at both ends.
TEST(RealNameLevels, TheInitialisationReplySetsOnlyTheLevelsItCarriesByTheirIntegerValue)
{
    auto& m = IDCardVerifyModel::sharedInstance();
    auto& facade = QuenrixPlatform::sharedUserData();
    m.reset();
    m.setLoginVerifyLel(4);
    facade.takeVerifyLevels({{"regverifylevel", 2}, {"quickloginverifylevel", "1"}});
    EXPECT_EQ(2u, m.regVerifyLev());
    EXPECT_EQ(1u, m.qLoginVerifyLev());
    EXPECT_EQ(4u, m.loginVerifyLel()) << "a level the reply leaves out stays";
    // The values are read leniently: a text without digits gives 0, and 1.9 is cut to 1, which
    // replaces the 4 set above.
    facade.takeVerifyLevels(
        {{"regverifylevel", "abc"}, {"quickloginverifylevel", true}, {"loginverifylevel", 1.9}});
    EXPECT_EQ(0u, m.regVerifyLev()) << "a text without a number reads 0";
    EXPECT_EQ(1u, m.qLoginVerifyLev());
    EXPECT_EQ(1u, m.loginVerifyLel());
    facade.takeVerifyLevels({{"regverifylevel", nullptr}, {"loginverifylevel", nlohmann::json::array()}});
    EXPECT_EQ(0u, m.regVerifyLev());
    EXPECT_EQ(1u, m.loginVerifyLel()) << "no integer in it: the level stays";
    m.reset();
}

TEST_F(SignInScreens, TheMessageCheckKeepsTheFlagOnTheAccountAndTellsTheToolbar)
{
    quickLogin(loginReply("reader", "31"));
    int posted = 0;
    auto owner = std::make_shared<int>(0);
    // The observer is added after the sign-in, whose own message check would otherwise be counted
    // as well.
    NotificationCenter::defaultCenter().addObserver(IsNewMessage::kNotification, owner, [&] { ++posted; });
    // The account is looked up again on each call, so the flag is always the one stored now and
    // not an earlier copy.
    auto flag = [] { return VZUserData::sharedUserData().getUserByAccountName("reader").isMsg; };
    // Only a hasmsg that reads as 1, as number or text, sets 60. Zero, a missing field and 2 all
    // set 61. The last row must leave 61, because the failed transfer at the end of the test
    // checks that this value survives.
    struct Case {
        nlohmann::json reply;
        std::int64_t flag;
    } cases[] = {
        {{{"code", 1}, {"hasmsg", 1}}, 60}, {{{"code", 1}, {"hasmsg", 0}}, 61}, {{{"code", 1}}, 61},
        {{{"code", 1}, {"hasmsg", "1"}}, 60}, {{{"code", 1}, {"hasmsg", 2}}, 61},
    };
    for (const auto& c : cases) {
        const int before = posted;
        transport->reply(kHasMsg, c.reply);
        IsNewMessage::isMessage();
        dispatch->runMain();
        EXPECT_EQ(c.flag, flag()) << c.reply.dump();
        EXPECT_EQ(c.flag, VZUserData::sharedUserData().getUserDataForIntKey("vz_msg"));
        // One notification goes out per successful check even when the flag stays the same, as
        // between the second and third rows.
        EXPECT_EQ(before + 1, posted);
    }

    for (const auto& [code, text] : std::vector<std::pair<int, std::string>>{
             {5, "token不存在"}, {6, "token过期"}, {7, "其他错误,Error Code:7"}}) {
        transport->reply(kHasMsg, {{"code", code}});
        IsNewMessage::isMessage();
        dispatch->runMain();
        ASSERT_FALSE(host->alerts().empty());
        EXPECT_EQ(text, host->alerts().back().message);
        host->answerAlert(0);
    }
    const int before = posted;
    IsNewMessage::isMessage(); // no reply scripted: the transfer fails
    dispatch->runMain();
    // A failed transfer is silent, unlike a refusal: no notification, no alert, and the flag keeps
    // its last value.
    EXPECT_EQ(before, posted);
    EXPECT_EQ(61, flag());
    EXPECT_TRUE(host->alerts().empty());
}

TEST_F(SignInScreens, TheMessagePageOpensItsSignedAddressWithoutLoggingTheToken)
{
    quickLogin(loginReply("reader", "32"));
    // The page is never presented: instantiating it is enough to open the address.
    auto page = StoryboardFactory::instantiate("UserCenter", "MyMessageViewController");
    ASSERT_TRUE(page);
    EXPECT_EQ("我的消息", page->title);
    ASSERT_EQ(1u, opener->opened.size());
    const std::string url = opener->opened[0];
    const std::string head = "https://a.example/api/v1/msg/Index.ashx?appid=10086&data=";
    ASSERT_EQ(0u, url.rfind(head, 0)) << "the client's base address";
    const std::size_t signAt = url.find("&sign=");
    ASSERT_NE(std::string::npos, signAt);
    const std::string data = url.substr(head.size(), signAt - head.size());
    // The signature covers the data in its escaped form, so the piece is cut from the address
    // untouched and decoded only afterwards. The 6 is the length of "&sign=", and the comparison
    // up to the end shows that nothing follows the signature.
    EXPECT_EQ(encrypto::md5("k3y10086" + data), url.substr(signAt + 6));
    EXPECT_NE('&', url.back());
    const auto fields = nlohmann::json::parse(UrlEncodeDecode::URLDecodedString(data));
    EXPECT_EQ("tok-32", fields["token"]);
    EXPECT_EQ("45", fields["method"]);
    EXPECT_EQ("api/v1/msg/Index.ashx", fields["path"]);
    EXPECT_EQ("1000", fields["version"]);
    EXPECT_GT(std::stoll(fields["time"].get<std::string>()), 1600000000LL);
    EXPECT_FALSE(logMentions("tok-32"));
    EXPECT_FALSE(logMentions("Index.ashx?"));

    SdkConfig c;
    c.apiUrls = {"https://prod.example/"};
    c.apiTestUrl = "https://test.example/";
    // An address already in use wins even in debug mode. Without one, debug picks the test
    // address, and otherwise the one from the list is taken.
    EXPECT_EQ("https://prod.example/", MyMessageViewController::baseUrl("", c));
    c.debug = true;
    EXPECT_EQ("https://test.example/", MyMessageViewController::baseUrl("", c));
    EXPECT_EQ("https://now.example/", MyMessageViewController::baseUrl("https://now.example/", c));
}

TEST_F(SignInScreens, TheOverlayOfAScreenIsReusedByATextNoticeThatHidesASecondLater)
{
    presentContainer();
    auto quick = top<LoginViewController>();
    quick->showHUD();
    auto hud = quick->HUD();
    ASSERT_TRUE(hud);
    EXPECT_EQ("加载中...", hud->text);
    quick->showHUD(); // one at a time
    EXPECT_EQ(1u, host->visibleOverlays().size());
    quick->showOnlyText("已发送");
    // The notice takes over the overlay already showing, changing its text and stopping its
    // spinner, instead of laying a second one on top.
    EXPECT_EQ(hud, quick->HUD());
    EXPECT_EQ("已发送", hud->text);
    EXPECT_FALSE(hud->spinner);
    // The two steps pin the limit: still visible at 999 ms, hidden at 1000. The main queue is run
    // after each so that a hide that has fallen due takes effect.
    dispatch->advanceMs(999);
    dispatch->runMain();
    EXPECT_FALSE(hud->hidden);
    dispatch->advanceMs(1);
    dispatch->runMain();
    EXPECT_TRUE(hud->hidden);
    EXPECT_FALSE(quick->HUD());
    quick->showFail();
    ASSERT_TRUE(quick->HUD());
    // Once hidden, the old overlay is let go, so the next notice gets a new object rather than
    // reviving it.
    EXPECT_NE(hud, quick->HUD());
    EXPECT_EQ("加载失败", quick->HUD()->text);

    // An absent value and an empty text both count as nil, but a single space does not: nothing is
    // trimmed.
    EXPECT_TRUE(BestViewController::isNil(std::nullopt));
    EXPECT_TRUE(BestViewController::isNil(std::string()));
    EXPECT_FALSE(BestViewController::isNil(std::string(" ")));
}

TEST_F(SignInScreens, TheEmailNoticeShowsTheAddressAndSendsThePlayerToTheAccountSite)
{
    presentContainer();
    auto notice = std::dynamic_pointer_cast<VerifyEmailViewController>(
        top<LoginViewController>()->pushScreen("VerifyEmailViewController"));
    ASSERT_TRUE(notice);
    notice->emailString = "player@example.com";
    // The address is set after the push, so the appearance step is run by hand to copy it into the
    // label.
    notice->viewWillAppear();
    EXPECT_EQ("player@example.com", notice->outlet<Label>("emailLabel")->text);
    press(notice, "nowGobutton");
    EXPECT_TRUE(top<LoginViewController>()) << "back to the screen beneath";
    EXPECT_EQ(std::vector<std::string>{"https://account.example/"}, opener->opened);
}
