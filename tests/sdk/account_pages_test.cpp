// The user centre's account pages on the headless host with scripted
// replies: the account page (balance, message and binding states, where its
// buttons lead, the tabs, the account switch), the mobile binding, the
// four-step change of the bound mobile and the password change, with their
// code texts, local checks, masked numbers and keyboard lift.
#include "SdkDoubles.h"

#include "sdk/core/NotificationCenter.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/usercenter/ChangePwdPages.h"
#include "sdk/usercenter/MobileBindPages.h"
#include "sdk/usercenter/UserCenterMain.h"
#include "sdk/usercenter/UserCenterPages.h"
#include "sdk/util/StringHashes.h"

using namespace sdk;
using sdktest::SdkFixture;

namespace {

// The background the tips view must carry while the stored message flag is 60. Opening the
// messages turns it to clear.
const Color kRed{1, 0, 0, 1};

// Scripted replies are taken in the order they were queued, so each must be queued before the
// press or page opening whose request it answers. The account is stored with signedIn before a
// page opens, because the pages read their labels and token from it.
class AccountPages : public SdkFixture {
protected:
    // The current account with its binding state.
    void signedIn(std::int64_t isBind, const std::string& mobile, std::int64_t isBindEmail = 0,
                  const std::string& email = "", std::int64_t msg = 61)
    {
        // The account goes through the parser of a login reply instead of being filled field by
        // field. The id "7", the token "tok-7" and the name "muv100001" come back in the expected
        // requests and in the results handed to the cut delegate.
        nlohmann::json r = {{"code", 1},           {"accountid", "7"},    {"realaccountname", "muv100001"},
                            {"token", "tok-7"},    {"isbind", isBind},    {"mobile", mobile},
                            {"isbindemail", isBindEmail}, {"email", email}};
        VZLogInfo l;
        l.parse(&r);
        VZUserData::sharedUserData().saveUserDataAccountName(l);
        // The message flag is not part of the reply, so it is set separately, by account name,
        // once the account has been saved. 60 means new messages and 61 none, so the default
        // account opens with nothing unread.
        VZUserData::sharedUserData().upDateUserIsMsgByAccountName("muv100001", msg);
    }
    VZUserInfo stored() const { return VZUserData::sharedUserData().getUserByAccountName("muv100001"); }
    // The user centre as the toolbar's home entry opens it, its balance answered.
    std::shared_ptr<TabbarViewController> openCentre(std::int64_t coins = 250)
    {
        // Opening the centre sends the balance request by itself, so its answer has to be waiting
        // before the page is presented.
        transport->reply({{"code", 1}, {"coin", coins}});
        auto nav = std::dynamic_pointer_cast<TabbarViewController>(
            StoryboardFactory::instantiate("UserCenter", "NavViewController"));
        EXPECT_TRUE(nav);
        if (!nav)
            return nullptr;
        nav->setValue("selectedIndex", 0);
        host->present(nav, true, {});
        pump();
        return nav;
    }
    // Pushes a page directly, without the button that leads to it. T must be the class the
    // storyboard builds for the identifier. Otherwise the cast gives null, the expectation fails
    // and null is returned, which callers check before going on.
    template <class T> std::shared_ptr<T> openPage(const char* id)
    {
        auto page = std::dynamic_pointer_cast<T>(StoryboardFactory::instantiate("UserCenter", id));
        EXPECT_TRUE(page) << id;
        if (page)
            host->push(page, true);
        pump();
        return page;
    }
    // Pumps after the tap, so the scripted reply has been handled and labels, alerts and pages
    // have settled on return. A missing button fails the test, but ASSERT_TRUE leaves only this
    // helper and the calling test runs on.
    void press(const ViewControllerPtr& vc, const char* button)
    {
        auto b = vc->outlet<Button>(button);
        ASSERT_TRUE(b) << button;
        b->touchUpInside();
        pump();
    }
    // Sets the text without the editing callbacks. A test that depends on which field is being
    // edited has to call textFieldDidBeginEditing itself.
    void type(const ViewControllerPtr& vc, const char* field, const std::string& text)
    {
        auto f = vc->outlet<TextField>(field);
        ASSERT_TRUE(f) << field;
        f->text = text;
    }
    std::string lastAlert() const { return host->alerts().empty() ? "<none>" : host->alerts().back().message; }
    std::string top() const { return host->topScreen() ? host->topScreen()->identifier() : "<none>"; }
    std::string label(const ViewControllerPtr& vc, const char* name) const { return vc->outlet<Label>(name)->text; }
    // Searches the whole history instead of the current screen, so an overlay still counts after
    // the page that showed it has been left. The entry must match in full.
    bool sawOverlay(const std::string& text) const
    {
        const auto& h = host->history();
        return std::find(h.begin(), h.end(), "overlay " + text) != h.end();
    }
    // Copies the current configuration and changes this one setting. Call it before openCentre,
    // since the setting decides whether the balance and the recharge block are shown.
    void useJailBreak(bool on)
    {
        SdkConfig c = config();
        c.jailBreak = on;
        useConfig(c);
    }
};

} // namespace

// Eleven characters keep the first three and the last four: 13812345678 becomes 138, four stars,
// 5678. Other lengths become one star per character, so twelve digits give twelve stars. The
// full-width digits take three bytes each in UTF-8 yet give three stars, so characters are
// counted, not bytes.
TEST_F(AccountPages, MaskedNumbersShowOnlyAnElevenCharacterNumbersEnds)
{
    struct Case {
        const char* stored;
        const char* shown;
    } cases[] = {{"13812345678", "138****5678"}, {"1381234", "*******"}, {"12", "**"},
                 {"138123456789", "************"}, {"１３８", "***"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.shown, usercenter::maskedMobile(c.stored)) << c.stored;
}

// Each step has its own table because one code means different things: 10 is a wrong code in step
// 2, a number already in use in step 4 and unlisted in step 1. The generic text also has two
// forms, "其他错误,Error Code:10" and "其他错误,11", depending on the table.
TEST_F(AccountPages, ReplyCodesShowTheirTextsAndUnlistedOnesTheGenericTextWithTheCode)
{
    struct Case {
        const usercenter::CodeTable& table;
        std::int64_t code;
        const char* text;
    } cases[] = {
        {ChangeBindViewController::step2Table(), 10, "验证码不正确"},
        {OtherChangeBindViewController::step4Table(), 10, "手机已被占用"},
        {ChangeBindViewController::step1Table(), 10, "其他错误,Error Code:10"},
        {ChangeBindViewController::step1Table(), 12, "验证码获取失败\n每日最多获取10条验证码"},
        {OtherChangeBindViewController::step3Table(), 11, "其他错误,11"},
        {OtherChangeBindViewController::step3Table(), 14, ""}, // the alert's title only
        {OtherChangeBindViewController::step3Table(), 0, ""},
        {OtherChangeBindViewController::step3Table(), 3, "签名错误"},
        {ChangePwdViewController::codeTable(), 8, "其他错误,8"},
        {ChangePwdViewController::codeTable(), 10, ""},
        {ChangePwdViewController::codeTable(), 12, ""},
        {ChangePwdViewController::resetTable(), 10, "其他错误,Error Code:10"},
        {BindPhoneViewController::codeTable(), 11, "手机号已被其他用户绑定"},
        {BindPhoneViewController::bindTable(), 11, "其他错误,Error Code:11"},
        {BindPhoneViewController::bindTable(), 3, "签名错误"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.table.text(c.code)) << c.code;
    // The balance texts come from a separate function whose generic text leaves the number out: 7
    // gives just "其他错误".
    EXPECT_EQ("Token过期", MainViewController::coinFailureText(6));
    EXPECT_EQ("其他错误", MainViewController::coinFailureText(7));
    EXPECT_EQ("", MainViewController::coinFailureText(9)) << "the alert's title only";
    EXPECT_EQ("消息版本不匹配", MainViewController::coinFailureText(4));
}

TEST_F(AccountPages, TheAccountPageShowsTheBalanceOnlyWhenConfiguredAndAlwaysAsksForIt)
{
    signedIn(1, "13812345678");
    useJailBreak(true);
    auto nav = openCentre(250);
    ASSERT_TRUE(nav);
    // The balance request is the last one sent while the centre opens, so back() finds it. Sent
    // fields are compared as text, hence "24" and not a number.
    EXPECT_EQ("api/v1/GetUserCoins.ashx", transport->sentFields().back()["path"]);
    EXPECT_EQ("24", transport->sentFields().back()["method"]);
    EXPECT_EQ("tok-7", transport->sentFields().back()["token"]);
    EXPECT_EQ("250 澜星币", label(nav, "muvCoinLab"));
    EXPECT_EQ(250, nav->home().mGetMuvmenoy);
    EXPECT_EQ("13812345678", label(nav, "accountLab")) << "a bound account shows its mobile";
    EXPECT_EQ("已绑定", label(nav, "isBindLab"));
    EXPECT_EQ("换绑手机", nav->outlet<Button>("bindPhoneButton")->title());
    EXPECT_FALSE(nav->outlet<View>("rechargeView")->hidden);
    host->dismiss(nav, false, {});

    signedIn(0, "");
    useJailBreak(false);
    // Counted just before the second opening, so the difference of one proves a single request
    // even with the balance hidden.
    const std::size_t before = transport->sent.size();
    nav = openCentre(40);
    ASSERT_TRUE(nav);
    EXPECT_EQ(before + 1, transport->sent.size()) << "the balance is asked for all the same";
    for (const char* hidden : {"muvCoinLab", "rechargeView", "labRemainingMon"})
        EXPECT_TRUE(nav->outlet<View>(hidden)->hidden) << hidden;
    // With the recharge block hidden, otherView sits 16 below the bottom edge of topView.
    const Rect top = nav->outlet<View>("topView")->frame, other = nav->outlet<View>("otherView")->frame;
    EXPECT_DOUBLE_EQ(top.y + top.height + 16, other.y);
    // The button's y is compared directly with that of otherView, so both are in the same
    // coordinates and the button has to be moved along with the block.
    EXPECT_GE(nav->outlet<Button>("bindPhoneButton")->frame.y, other.y) << "the block's content moved with it";
    EXPECT_EQ("muv100001", label(nav, "accountLab"));
    EXPECT_EQ("未绑定", label(nav, "isBindLab"));
    EXPECT_EQ("绑定手机", nav->outlet<Button>("bindPhoneButton")->title());

    // A refused balance shows its text and keeps the labels.
    transport->reply({{"code", 5}});
    // Asks again on the open page without reopening it. Code 5 must raise its alert and leave the
    // account name as it was.
    nav->home().getAccountAndCoin();
    pump();
    EXPECT_EQ("Token不存在", lastAlert());
    EXPECT_EQ("muv100001", label(nav, "accountLab"));
}

TEST_F(AccountPages, OpeningTheMessagesMarksThemReadAndTellsTheToolbar)
{
    signedIn(0, "", 0, "", 60);
    auto nav = openCentre();
    ASSERT_TRUE(nav);
    EXPECT_EQ("有新消息", label(nav, "isMessageLab"));
    ASSERT_TRUE(nav->home().tipsView);
    EXPECT_EQ(kRed, *nav->home().tipsView->backgroundColor);
    int posted = 0;
    // The owner identifies the registration. The callback writes to the local counter and the
    // centre is shared, so the observer is removed by this pointer before the test ends.
    auto owner = std::make_shared<int>(0);
    NotificationCenter::defaultCenter().addObserver("tongzhiIsNewMessage", owner, [&] { ++posted; });

    press(nav, "myMessageButton");
    EXPECT_EQ(1, posted);
    EXPECT_EQ(61, stored().isMsg);
    EXPECT_EQ("暂无消息", label(nav, "isMessageLab"));
    EXPECT_EQ(Color::clear(), *nav->home().tipsView->backgroundColor);
    EXPECT_EQ("MyMessageViewController", top());
    NotificationCenter::defaultCenter().removeObserver(owner.get());
}

// A bound mobile (1) decides first, whatever the email flag says. The email flag counts only when
// isBind is 0. With neither value matching, as for 2, the buttons open nothing and the centre
// itself stays on top.
TEST_F(AccountPages, TheBindingAndPasswordButtonsLeadByTheAccountsBindings)
{
    struct Case {
        std::int64_t isBind, isBindEmail;
        const char* bindPage;
        const char* passwordPage;
    } cases[] = {
        {1, 0, "ChangeBindViewController", "ChangePwdViewController"},
        {1, 1, "ChangeBindViewController", "ChangePwdViewController"},
        {0, 1, "EmailViewController", "EmailViewController"},
        {0, 0, "BindPhoneViewController", "NotBindChangePwdViewController"},
        {2, 0, "NavViewController", "NavViewController"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.isBind) + "/" + std::to_string(c.isBindEmail));
        // The address is present in every row, even where isBindEmail is 0, so the rows show that
        // the flag chooses the page and not the presence of an address.
        signedIn(c.isBind, c.isBind == 1 ? "13812345678" : "", c.isBindEmail, "me@mail.example");
        auto nav = openCentre();
        ASSERT_TRUE(nav);
        press(nav, "bindPhoneButton");
        EXPECT_EQ(c.bindPage, top());
        if (std::string(c.bindPage) == "EmailViewController")
            EXPECT_EQ("me@mail.example", std::static_pointer_cast<EmailViewController>(host->topScreen())->emailString);
        // Only a pushed page is popped. Going back makes the account page ask for its balance
        // again, which needs a reply; in the row that opens nothing, that reply would be left over
        // for a later request.
        if (top() != "NavViewController") {
            EXPECT_TRUE(*host->topScreen()->value<bool>("hidesBottomBarWhenPushed"));
            transport->reply({{"code", 1}, {"coin", 1}});
            host->pop(false);
            pump();
        }
        press(nav, "changePwdButton");
        EXPECT_EQ(c.passwordPage, top());
        if (std::string(c.passwordPage) == "NotBindChangePwdViewController")
            EXPECT_EQ("muv100001", label(host->topScreen(), "accountLab"));
        host->dismiss(nav, false, {});
    }
}

TEST_F(AccountPages, TabsTitleTheBarAndTheRechargeButtonOpensTheRechargeCentre)
{
    signedIn(0, "");
    useJailBreak(true);
    auto nav = openCentre(300);
    ASSERT_TRUE(nav);
    // The forum tab sends a request of its own, and popping back to the account page sends the
    // balance request again. Each therefore gets its reply just beforehand.
    transport->reply({{"code", 1}, {"url", ""}});
    press(nav, "bbsTab");
    EXPECT_EQ("论坛", nav->title);
    EXPECT_EQ("论坛", label(nav, "titleLabel"));
    EXPECT_EQ("BBSViewController", top());
    transport->reply({{"code", 1}, {"coin", 300}});
    host->pop(false);
    pump();
    EXPECT_EQ("首页", nav->title);

    transport->reply({{"code", 1}, {"coin", 300}});
    press(nav, "paymuvButton");
    EXPECT_EQ("PayCenterViewController", top());

    // The first button closes the recharge centre and the second the user centre beneath it, so
    // the order matters.
    press(host->topScreen(), "backButton");
    press(nav, "backButton");
    EXPECT_TRUE(host->stacks().empty());
    EXPECT_TRUE(delegates->cut.empty()) << "closing is no sign-out";
}

TEST_F(AccountPages, TheSwitchClosesTheUserCentreBeforeTheCutDelegateHearsOfIt)
{
    signedIn(0, "");
    // Starts from 3 so that the 1 expected at the end proves the switch reset the state. The game
    // information is filled in for the same reason: its removal can then be seen.
    VZGlobalData::sharedGlobaDataInstance().userState = 3;
    QuenrixPlatform::sharedUserData().setSDKGameUserInfo(
        {{"pid", "p"}, {"gid", "g"}, {"gsid", "1"}, {"rid", "9"}, {"rname", "n"}});
    auto nav = openCentre();
    ASSERT_TRUE(nav);

    press(nav, "switchButton");
    ASSERT_EQ(1u, host->alerts().size());
    EXPECT_EQ("温馨提示", host->alerts()[0].title);
    EXPECT_EQ(TabbarViewController::kSwitchQuestion, host->alerts()[0].message);
    // The position in this list is the index given to answerAlert: 0 cancels and 1 confirms. The
    // confirm label ends in a space, which the exact comparison needs.
    EXPECT_EQ((std::vector<std::string>{"取消", "确定 "}), host->alerts()[0].buttons);
    host->answerAlert(0);
    pump();
    EXPECT_FALSE(host->stacks().empty());
    EXPECT_TRUE(delegates->cut.empty());

    press(nav, "switchButton");
    // No pump follows the answer on purpose. The stacks are already empty while the delegate has
    // heard nothing, which pins the order; the next pump delivers the cut.
    host->answerAlert(1);
    EXPECT_TRUE(host->stacks().empty());
    EXPECT_TRUE(delegates->cut.empty()) << "the cut waits for the dismissal to complete";
    pump();
    ASSERT_EQ(1u, delegates->cut.size());
    EXPECT_EQ(1, delegates->cut[0].code);
    // Compares the whole object, so an additional or missing key fails too. The account id stays
    // text.
    EXPECT_EQ((nlohmann::json{{"token", "tok-7"}, {"accountid", "7"}, {"realaccountname", "muv100001"}}),
              *delegates->cut[0].result);
    EXPECT_EQ(1, VZGlobalData::sharedGlobaDataInstance().userState);
    EXPECT_FALSE(QuenrixPlatform::sharedUserData().gameUserInfo);
}

TEST_F(AccountPages, BindingChecksTheNumberAndCodeLocallyThenBindsAndGoesBackToTheRoot)
{
    signedIn(0, "");
    auto nav = openCentre();
    auto page = openPage<BindPhoneViewController>("BindPhoneViewController");
    ASSERT_TRUE(page);
    EXPECT_EQ("绑定手机", page->title);
    EXPECT_EQ("muv100001", label(page, "accountLab"));
    EXPECT_DOUBLE_EQ(21, page->outlet<View>("passwordView")->cornerRadius);
    EXPECT_DOUBLE_EQ(17.5, page->outlet<View>("bindPhoneButton")->cornerRadius);

    // Taken after both pages have opened, so their own requests do not count and any growth comes
    // from the refused presses.
    const std::size_t before = transport->sent.size();
    // Ten digits, one too few. The two buttons refuse the same number with different texts.
    type(page, "phoneTextField", "1381234567");
    press(page, "getCodeButton");
    EXPECT_EQ("请输入常用手机号", lastAlert());
    press(page, "bindPhoneButton");
    EXPECT_EQ("请输入有效的手机号码", lastAlert());
    type(page, "phoneTextField", "13812345678");
    type(page, "codeTextField", "12345");
    press(page, "bindPhoneButton");
    EXPECT_EQ("请输入6位有效的手机验证码", lastAlert());
    EXPECT_EQ(before, transport->sent.size()) << "nothing sent on a local refusal";

    transport->reply({{"code", 11}});
    press(page, "getCodeButton");
    EXPECT_EQ("手机号已被其他用户绑定", lastAlert());
    transport->reply({{"code", 1}});
    press(page, "getCodeButton");
    EXPECT_EQ("验证码发送成功", lastAlert());
    // The clock does not move; this only runs work that is already due, so the start of the
    // countdown reaches the button before it is checked.
    dispatch->advanceMs(0);
    pump();
    EXPECT_FALSE(page->outlet<Button>("getCodeButton")->userInteractionEnabled) << "the countdown runs";
    const auto code = transport->sentFields().back();
    EXPECT_EQ((nlohmann::json{{"path", "api/v1/SendBindSMS.ashx"}, {"method", "10"}, {"token", "tok-7"},
                              {"bind", "13812345678"}, {"version", "1000"}}),
              code);

    // Six letters pass the local check that refused five digits, so the length is what counts here
    // and not the kind of character.
    type(page, "codeTextField", "abcdef");
    transport->reply({{"code", 11}});
    press(page, "bindPhoneButton");
    EXPECT_EQ("其他错误,Error Code:11", lastAlert());
    EXPECT_EQ("BindPhoneViewController", top());
    transport->reply({{"code", 1}});
    // The first reply answers the binding and the second the balance request sent on return to the
    // account page. That is why the binding is read as the last request but one.
    transport->reply({{"code", 1}, {"coin", 1}});
    press(page, "bindPhoneButton");
    const auto bind = transport->sentFields()[transport->sentFields().size() - 2];
    EXPECT_EQ("api/v1/BindMobile.ashx", bind["path"]);
    EXPECT_EQ("4", bind["method"]);
    EXPECT_EQ("abcdef", bind["randomnum"]);
    EXPECT_EQ("true", bind["resetpassword"]);
    EXPECT_EQ(Extension::MD5(""), bind["password"]) << "an empty password goes as the digest of the empty text";
    // The reply carried only a code, so the stored number is the one typed on the page.
    EXPECT_EQ(1, stored().isBind);
    EXPECT_EQ("13812345678", stored().mobile);
    EXPECT_TRUE(stored().password.empty());
    EXPECT_TRUE(sawOverlay("绑定成功"));
    EXPECT_EQ(nav, host->topScreen());
    EXPECT_EQ("已绑定", label(nav, "isBindLab")) << "the account page shows the binding on return";
}

// Steps 1 and 2 send and check a code for the old number on one page, steps 3 and 4 do the same
// for the new number on the next. The stored mobile changes only after step 4 succeeds; a refusal
// there leaves the old one.
TEST_F(AccountPages, TheBoundMobileMovesInFourStepsAndTheStoredNumberFollows)
{
    signedIn(1, "13812345678");
    auto nav = openCentre();
    press(nav, "bindPhoneButton");
    auto old = std::dynamic_pointer_cast<ChangeBindViewController>(host->topScreen());
    ASSERT_TRUE(old);
    EXPECT_EQ("换绑验证", old->title);
    EXPECT_EQ("138****5678", label(old, "bindPhonedLab"));

    const std::size_t before = transport->sent.size();
    press(old, "passVerifyButton");
    EXPECT_EQ("请输入验证码", lastAlert());
    EXPECT_EQ(before, transport->sent.size());

    transport->reply({{"code", 10}});
    press(old, "getCodeButton");
    EXPECT_EQ("其他错误,Error Code:10", lastAlert());
    transport->reply({{"code", 1}});
    press(old, "getCodeButton");
    EXPECT_EQ("验证码发送成功", lastAlert());
    // The request carries the full stored number although the page shows it masked, so the label
    // must not be used as its source.
    EXPECT_EQ((nlohmann::json{{"path", "api/v1/ChangeMobileStep1.ashx"}, {"method", "35"}, {"token", "tok-7"},
                              {"mobile", "13812345678"}, {"version", "1000"}}),
              transport->sentFields().back());

    type(old, "codeTextField", "111111");
    transport->reply({{"code", 10}});
    press(old, "passVerifyButton");
    EXPECT_EQ("验证码不正确", lastAlert());
    transport->reply({{"code", 1}});
    // Success in step 2 is what opens the page for the new number; the refusal before it left the
    // user on this one.
    press(old, "passVerifyButton");
    EXPECT_EQ("111111", transport->sentFields().back()["randomnum"]);
    auto fresh = std::dynamic_pointer_cast<OtherChangeBindViewController>(host->topScreen());
    ASSERT_TRUE(fresh);
    EXPECT_EQ("换绑手机", fresh->title);

    type(fresh, "phoneTextField", "13900001111");
    transport->reply({{"code", 11}});
    press(fresh, "getcodeButton");
    EXPECT_EQ("其他错误,11", lastAlert());
    EXPECT_EQ("37", transport->sentFields().back()["method"]);
    type(fresh, "codeTextField", "222222");
    transport->reply({{"code", 10}});
    press(fresh, "bindButton");
    EXPECT_EQ("手机已被占用", lastAlert());
    EXPECT_EQ("13812345678", stored().mobile);
    transport->reply({{"code", 1}});
    transport->reply({{"code", 1}, {"coin", 1}});
    press(fresh, "bindButton");
    EXPECT_EQ((nlohmann::json{{"path", "api/v1/ChangeMobileStep4.ashx"}, {"method", "38"}, {"token", "tok-7"},
                              {"mobile", "13900001111"}, {"randomnum", "222222"}, {"version", "1000"}}),
              transport->sentFields()[transport->sentFields().size() - 2]);
    EXPECT_EQ("13900001111", stored().mobile);
    EXPECT_EQ(1, stored().isBind);
    EXPECT_TRUE(sawOverlay("帐号换绑成功"));
    EXPECT_EQ(nav, host->topScreen());
    EXPECT_EQ("13900001111", label(nav, "accountLab"));
}

TEST_F(AccountPages, APasswordChangeStoresNoPasswordAndSignsOutAfterTheUserCentreCloses)
{
    signedIn(1, "13812345678");
    // Filled in so that the end of the test can show it survives, unlike in the account switch,
    // which clears it.
    QuenrixPlatform::sharedUserData().setSDKGameUserInfo(
        {{"pid", "p"}, {"gid", "g"}, {"gsid", "1"}, {"rid", "9"}, {"rname", "n"}});
    auto nav = openCentre();
    press(nav, "changePwdButton");
    auto page = std::dynamic_pointer_cast<ChangePwdViewController>(host->topScreen());
    ASSERT_TRUE(page);
    EXPECT_EQ("修改密码", page->title);
    EXPECT_EQ("138****5678", label(page, "accountLabel"));

    // Show and hide the password.
    auto pwd = page->outlet<TextField>("pwdTextField");
    // The field starts hidden. boradButton reveals the text and brings up selectButton, which
    // hides the text and then itself.
    ASSERT_TRUE(pwd->secureTextEntry);
    press(page, "boradButton");
    EXPECT_FALSE(pwd->secureTextEntry);
    EXPECT_FALSE(page->outlet<Button>("selectButton")->hidden);
    press(page, "selectButton");
    EXPECT_TRUE(pwd->secureTextEntry);
    EXPECT_TRUE(page->outlet<Button>("selectButton")->hidden);

    transport->reply({{"code", 12}});
    press(page, "getCodeButton");
    ASSERT_FALSE(host->alerts().empty());
    EXPECT_EQ("温馨提示", host->alerts().back().title);
    EXPECT_EQ("", lastAlert()) << "a code without a text: the title only";
    transport->reply({{"code", 1}});
    press(page, "getCodeButton");
    // The reset requests name the account by accountname and bind, not by the token, even though
    // the user is signed in.
    EXPECT_EQ((nlohmann::json{{"path", "api/v1/SendResetPwdSMS.ashx"}, {"method", "9"}, {"accountname", "muv100001"},
                              {"bind", "13812345678"}, {"version", "1000"}}),
              transport->sentFields().back());

    type(page, "codeTextField", "333333");
    type(page, "pwdTextField", "new-pass1");
    transport->reply({{"code", 1}});
    press(page, "resetPwdButton");
    const auto reset = transport->sentFields().back();
    EXPECT_EQ("5", reset["method"]);
    EXPECT_EQ(Extension::MD5("new-pass1"), reset["password"]);
    EXPECT_FALSE(reset.contains("token"));
    ASSERT_FALSE(host->alerts().empty());
    EXPECT_EQ(ChangePwdViewController::kDoneMessage, lastAlert());
    EXPECT_TRUE(stored().password.empty()) << "no password is stored";
    EXPECT_TRUE(delegates->cut.empty()) << "still signed in until the alert goes";

    // As with the switch, answering closes the centre at once and the delegate is told only on the
    // next pump.
    host->answerAlert(0);
    EXPECT_TRUE(host->stacks().empty());
    EXPECT_TRUE(delegates->cut.empty());
    pump();
    ASSERT_EQ(1u, delegates->cut.size());
    EXPECT_EQ(1, delegates->cut[0].code);
    EXPECT_EQ("tok-7", (*delegates->cut[0].result)["token"]);
    EXPECT_EQ("7", (*delegates->cut[0].result)["accountid"]);
    EXPECT_EQ("muv100001", (*delegates->cut[0].result)["realaccountname"]);
    EXPECT_EQ(1, VZGlobalData::sharedGlobaDataInstance().userState);
    EXPECT_TRUE(QuenrixPlatform::sharedUserData().gameUserInfo) << "the password change keeps the game's information";
    // The full number must not reach any log line in the whole flow.
    for (const auto& line : log)
        EXPECT_EQ(std::string::npos, line.find("13812345678")) << line;
}

TEST_F(AccountPages, TheKeyboardLiftsTheFormJustEnoughAndTheHideTakesItBack)
{
    signedIn(1, "13812345678");
    auto old = openPage<ChangeBindViewController>("ChangeBindViewController");
    ASSERT_TRUE(old);
    // The expected lift follows from these numbers. The keyboard's top is at 768 - 300 = 468, and
    // the space down to 40 below the field's top must stay clear: 500 + 40 - 468 = 72.
    old->view()->frame.height = 768;
    old->outlet<TextField>("codeTextField")->frame.y = 500;
    auto scroll = old->outlet<View>("scrollView");
    const double y = scroll->frame.y;
    host->keyboardShown(300);
    EXPECT_DOUBLE_EQ(72, old->fchangedHight);
    EXPECT_DOUBLE_EQ(y - 72, scroll->frame.y);
    EXPECT_FALSE(scroll->userInteractionEnabled);
    host->keyboardHidden();
    EXPECT_DOUBLE_EQ(y, scroll->frame.y);
    EXPECT_DOUBLE_EQ(0, old->fchangedHight);
    EXPECT_TRUE(scroll->userInteractionEnabled);

    // The binding page keeps the password field in sight while it is edited.
    auto bind = openPage<BindPhoneViewController>("BindPhoneViewController");
    bind->view()->frame.height = 768;
    bind->outlet<TextField>("codeTextField")->frame.y = 300;
    bind->outlet<TextField>("passwordTextField")->frame.y = 520;
    // Marks the password field as the one to keep in sight. The code field at 300 would need no
    // lift, as 340 is above 468; the password field gives 520 + 40 - 468 = 92.
    bind->textFieldDidBeginEditing(bind->outlet<TextField>("passwordTextField"));
    host->keyboardShown(300);
    EXPECT_DOUBLE_EQ(92, bind->fchangedHight);
    host->keyboardHidden();

    // The password page: a zero-height frame moves nothing; lifts add up.
    auto pwd = openPage<ChangePwdViewController>("ChangePwdViewController");
    pwd->view()->frame.height = 768;
    pwd->outlet<TextField>("pwdTextField")->frame.y = 500;
    pwd->keyboardWillChangeFrame(0);
    EXPECT_FALSE(pwd->isKeyBoardShow);
    pwd->keyboardWillChangeFrame(300);
    EXPECT_DOUBLE_EQ(72, pwd->fchangedHight);
    // The first lift brought the field to 428 on screen. The taller keyboard's top is at 768 - 340
    // = 428, so another 40 is needed and the total becomes 72 + 40 = 112. Measuring from the
    // unlifted position and adding would overshoot.
    pwd->keyboardWillChangeFrame(340);
    EXPECT_DOUBLE_EQ(112, pwd->fchangedHight) << "the field's top is measured anew";
    pwd->keyboardWillHide();
    EXPECT_DOUBLE_EQ(0, pwd->fchangedHight);
    // The log must show the lift as it was before the hide set it to zero, so the line has to be
    // written ahead of the reset.
    EXPECT_TRUE(std::find(log.begin(), log.end(), "hide fchangedHight:112.000000") != log.end());
}
