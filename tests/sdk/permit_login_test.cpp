// The account-and-password screen on the headless host with scripted web API
// replies: the form's checks, the request it sends, the shared completion on
// success, the refusals, and the drop-down of stored bound accounts.
#include "sdk/SdkScreenFixture.h"

#include "sdk/login/IDVerifyViewController.h"
#include "sdk/login/LoginViewController.h"
#include "sdk/login/PermitViewController.h"
#include "sdk/util/StringHashes.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace sdk;

namespace {

using sdktest::kLogin;
// The success test expects exactly one request to this path after a sign-in, beside the login
// request itself.
constexpr const char* kHasMsg = "api/v1/GetHasMsg.ashx";

// Joins gtest's fixture with the headless SDK screens, which supply the scripted transport, the
// host and the login recorder that the tests read back.
class PermitLogin : public ::testing::Test, public sdktest::SdkScreens {
protected:
    // Only writes the two fields and triggers nothing, so a test can go on to submit with the
    // button or with the return key.
    void fill(const std::shared_ptr<PermitViewController>& s, const std::string& account, const std::string& pwd)
    {
        s->outlet<TextField>("accountTextfield")->text = account;
        s->outlet<TextField>("pwdTextField")->text = pwd;
    }
    // Id and token are derived from the name, so records with different names never share them.
    // The two bind flags are independent: a record may be bound by mobile, by email, by both or by
    // neither.
    static void store(const std::string& name, std::int64_t bind, std::int64_t bindEmail, const std::string& mobile,
                      const std::string& email)
    {
        VZUserInfo u;
        u.accountName = name;
        u.accountId = "id-" + name;
        u.token = "tok-" + name;
        u.isBind = bind;
        u.isbindemail = bindEmail;
        u.mobile = mobile;
        u.emailvz = email;
        // The record goes into the shared user store, not into a screen, so tests call this before
        // they create the screen that is to list it.
        VZUserData::sharedUserData().addUserInfo(u);
    }
};

} // namespace

// Runs the check first as a plain function over a table, then once through the button to show that
// a failed check raises the alert and stops the request.
TEST_F(PermitLogin, TheFormIsCheckedInOrderBeforeAnythingIsSent)
{
    const std::string empty = "用户名或密码不能为空";
    const std::string accountLength = "用户名长度只能为4～50个字符";
    const std::string pwdLength = "密码为6-16位字符";
    // The emoji row tells UTF-16 units from bytes: the text is five bytes long, which would pass a
    // minimum of four, but three units, which fails. Its literal is split because "\x80a" would be
    // read as one longer hex escape.
    struct Case {
        std::string account, pwd, message; // message empty: sent
    } cases[] = {
        {"", "", empty},
        {"", "secret1", empty},
        {"player", "", empty},
        {"abc", "1", accountLength}, // the account is checked before the password's length
        {"abcd", "secret1", ""},
        {std::string(50, 'a'), "secret1", ""},
        {std::string(51, 'a'), "secret1", accountLength},
        {"玩家一号", "secret1", ""},          // four UTF-16 units
        {"\xF0\x9F\x98\x80" "a", "secret1", accountLength}, // an emoji counts two units: three in all
        {" abc", "secret1", ""},            // nothing is trimmed
        {"player", "12345", pwdLength},
        {"player", "123456", ""},
        {"player", std::string(16, 'x'), ""},
        {"player", std::string(17, 'x'), pwdLength},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("account '" + c.account + "' password '" + c.pwd + "'");
        EXPECT_EQ(c.message, PermitViewController::validationError(c.account, c.pwd));
    }

    auto screen = openAccountScreen();
    ASSERT_TRUE(screen);
    // Three characters are too few for an account while the seven-character password is valid, so
    // the alert can come only from the account rule.
    fill(screen, "abc", "secret1");
    press(screen, "promptlyLoginButton");
    ASSERT_EQ(1u, host->alerts().size());
    EXPECT_EQ(accountLength, host->alerts()[0].message);
    EXPECT_TRUE(transport->sentTo(kLogin).empty());
}

TEST_F(PermitLogin, ASuccessSendsOnlyThePasswordsDigestStoresTheAccountAndHandsItBack)
{
    auto screen = openAccountScreen();
    ASSERT_TRUE(screen);
    fill(screen, "Player One", "s3cret-Pw");
    // The reply has to be scripted before the press, because the results are read straight
    // afterwards with no waiting step.
    transport->replySignIn(kLogin, sdktest::loginReply("player1", "501"));
    press(screen, "promptlyLoginButton");

    const auto sent = transport->sentTo(kLogin);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("3", sent[0]["method"]);
    EXPECT_EQ("Player One", sent[0]["accountname"]);
    // The digest must equal MD5 of the typed password and be 32 characters of lowercase hex; an
    // uppercase digest would fail the character check.
    const std::string digest = sent[0]["password"];
    EXPECT_EQ(Extension::MD5("s3cret-Pw"), digest);
    EXPECT_EQ(32u, digest.size());
    EXPECT_EQ(std::string::npos, digest.find_first_not_of("0123456789abcdef"));
    const std::string device = sent[0]["mobile"];
    EXPECT_FALSE(device.empty());
    EXPECT_EQ(std::string::npos, device.find_first_of(" ()/"));
    // Searches every request sent, not just the login, so the plain password may not turn up in
    // any field of a follow-up call either.
    for (const auto& [path, fields] : transport->sent)
        EXPECT_EQ(std::string::npos, fields.dump().find("s3cret-Pw")) << path;

    EXPECT_TRUE(historyHas("overlay 登录成功"));
    // The current account takes the name from the reply, "player1", not the typed "Player One".
    EXPECT_EQ("player1", currentAccountName());
    EXPECT_EQ(3, VZGlobalData::sharedGlobaDataInstance().userState);
    EXPECT_EQ(1u, transport->sentTo(kHasMsg).size());
    ASSERT_EQ(std::vector<std::int64_t>{3}, login->codes);
    EXPECT_EQ((nlohmann::json{{"token", "tok-501"}, {"accountID", "501"}}), login->results[0]);
    EXPECT_FALSE(login->shownAtCall[0]);
    EXPECT_TRUE(host->stacks().empty());
    // Neither the password nor the account name as typed may reach the log.
    for (const auto& l : log) {
        EXPECT_EQ(std::string::npos, l.find("s3cret-Pw")) << l;
        EXPECT_EQ(std::string::npos, l.find("Player One")) << l;
    }
}

TEST_F(PermitLogin, AtTheAccountLevelAnUnverifiedAccountIsSentToTheRealNameForm)
{
    // These levels sit in a shared instance and must be set before the login reply is handled,
    // since they decide whether the real-name form comes up.
    IDCardVerifyModel::sharedInstance().setLoginVerifyLel(1);
    IDCardVerifyModel::sharedInstance().setQLoginVerifyLev(0); // only the account level counts here
    auto screen = openAccountScreen();
    fill(screen, "player", "secret1");
    transport->replySignIn(kLogin, sdktest::loginReply("player", "9", 0));
    press(screen, "promptlyLoginButton");
    EXPECT_TRUE(top<IDVerifyViewController>());
    // The account is already current at this point, yet the game has received no login code: the
    // result is held back while the real-name form is up.
    EXPECT_TRUE(login->codes.empty());
    EXPECT_EQ("player", currentAccountName());
}

TEST_F(PermitLogin, RefusalsShowTheirTextsAndKeepTheForm)
{
    // Codes 2 to 6 have fixed texts; 7 shows the fallback, which carries the number itself.
    struct Case {
        std::int64_t code;
        const char* text;
    } cases[] = {{2, "appid不存在"}, {3, "签名错误"},   {4, "消息版本不匹配"},
                 {5, "账号不存在"},  {6, "密码错误"}, {7, "其他错误,Error Code:7"}};
    for (const auto& c : cases)
        EXPECT_EQ(c.text, PermitViewController::loginFailureText(c.code));

    auto screen = openAccountScreen();
    fill(screen, "player", "wrongpw");
    // The server's own message "x" must not be shown; the alert text is chosen from the code.
    transport->reply(kLogin, {{"code", 6}, {"message", "x"}});
    press(screen, "promptlyLoginButton");
    ASSERT_EQ(1u, host->alerts().size());
    EXPECT_EQ("密码错误", host->alerts()[0].message);
    EXPECT_EQ(screen, top<PermitViewController>());
    EXPECT_EQ("player", screen->outlet<TextField>("accountTextfield")->text);
    EXPECT_EQ("wrongpw", screen->outlet<TextField>("pwdTextField")->text);
    EXPECT_TRUE(currentAccountName().empty());
    EXPECT_TRUE(login->codes.empty());
    EXPECT_EQ(0, VZGlobalData::sharedGlobaDataInstance().userState);

    // A failed transfer leaves the screen usable: the next try goes out.
    host->answerAlert(0);
    press(screen, "promptlyLoginButton");
    host->answerAlert(0);
    EXPECT_EQ(screen, top<PermitViewController>());
    // The count is taken just before the press and only growth is required, which is enough to
    // show that the button still sends after a failure.
    const std::size_t tries = transport->sentTo(kLogin).size();
    press(screen, "promptlyLoginButton");
    EXPECT_GT(transport->sentTo(kLogin).size(), tries);
}

TEST_F(PermitLogin, TheDropDownListsOnlyBoundAccountsAndGrowsToThreeRows)
{
    // Each bound row adds 40 to the height up to three rows: two give 80, three give 120, and five
    // still give 120. Unbound records add nothing.
    struct Case {
        int bound, unbound;
        double height;
    } cases[] = {{0, 2, 0}, {2, 1, 80}, {3, 0, 120}, {5, 0, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bound << " bound");
        std::vector<std::string> names;
        // The store outlives each round, so it is emptied first. Names are gathered before
        // deleting so that no record is removed while the entries are being walked.
        for (const auto& entry : VZUserData::sharedUserData().readUserdata().entries())
            names.push_back(entry.first);
        for (const auto& name : names)
            VZUserData::sharedUserData().delUser(name);
        for (int i = 0; i < c.bound; ++i)
            store("b" + std::to_string(i), 1, 0, "1380000000" + std::to_string(i), "");
        for (int i = 0; i < c.unbound; ++i)
            store("guest" + std::to_string(i), 0, 0, "", "");
        auto screen = std::dynamic_pointer_cast<PermitViewController>(
            StoryboardFactory::instantiate("DODEV", "PermitViewController"));
        ASSERT_TRUE(screen);
        auto table = screen->accountTableView();
        ASSERT_TRUE(table);
        EXPECT_EQ(static_cast<std::size_t>(c.bound), screen->arrData().size());
        // The row count is not capped like the height: with five bound accounts the table has five
        // rows in a frame of 120.
        EXPECT_EQ(c.bound, table->numberOfRows());
        EXPECT_DOUBLE_EQ(c.height, table->frame.height);
        EXPECT_TRUE(table->hidden);
        // With bound accounts the field is prefilled with one of their numbers. The check is on
        // the prefix alone, so it does not fix which one is offered.
        const auto account = screen->outlet<TextField>("accountTextfield")->text;
        if (c.bound == 0)
            EXPECT_TRUE(account.empty());
        else
            EXPECT_EQ(0u, account.rfind("1380000000", 0));
    }
}

TEST_F(PermitLogin, RowsShowTheirBindingAndAPickedRowFillsTheAccountField)
{
    // One record is bound both ways and the other by email only, which shows that either flag is
    // enough to be listed and that the mobile number wins when both are set.
    store("both", 1, 1, "13800000001", "both@example.com");
    store("mail", 0, 1, "", "mail@example.com");
    auto screen = openAccountScreen();
    ASSERT_TRUE(screen);
    ASSERT_EQ(2u, screen->arrData().size());
    // Sorted because the order of the rows is not part of what is tested.
    std::vector<std::string> rows = {screen->showCellTextForType(0), screen->showCellTextForType(1)};
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ((std::vector<std::string>{" 手机:13800000001", " 邮箱:mail@example.com"}), rows);

    auto table = screen->accountTableView();
    screen->outlet<TextField>("pwdTextField")->text = "keepme";
    press(screen, "listButton");
    EXPECT_TRUE(screen->accountShow());
    EXPECT_FALSE(table->hidden);
    // Finds the email row by its text; with exactly two rows, the other one is 1 - mailRow.
    const int mailRow = screen->showCellText(0) == "mail@example.com" ? 0 : 1;
    table->selectRow(mailRow);
    EXPECT_EQ("mail@example.com", screen->outlet<TextField>("accountTextfield")->text);
    EXPECT_EQ("mail@example.com", screen->currentAccountName);
    EXPECT_EQ("keepme", screen->outlet<TextField>("pwdTextField")->text);
    EXPECT_FALSE(screen->accountShow());
    EXPECT_TRUE(table->hidden);
    EXPECT_NEAR(0.0, screen->listImageRotation(), 1e-9) << "opened by -pi, closed by +pi";

    // Two presses open and close the list without a pick, so the button alone must also restore
    // the hidden state.
    press(screen, "listButton");
    press(screen, "listButton");
    EXPECT_FALSE(screen->accountShow());
    EXPECT_TRUE(table->hidden);

    // The record bound both ways shows and fills in its mobile number.
    press(screen, "listButton");
    table->selectRow(1 - mailRow);
    EXPECT_EQ("13800000001", screen->outlet<TextField>("accountTextfield")->text);
}

TEST_F(PermitLogin, TheEyeShowsThePasswordAndReturnMovesOnThenLogsIn)
{
    auto screen = openAccountScreen();
    ASSERT_TRUE(screen);
    auto pwd = screen->outlet<TextField>("pwdTextField");
    EXPECT_TRUE(pwd->secureTextEntry);
    press(screen, "eyeButton");
    EXPECT_FALSE(pwd->secureTextEntry);
    press(screen, "eyeButton");
    EXPECT_TRUE(pwd->secureTextEntry);

    fill(screen, "player", "secret1");
    // The handler is called directly and acts on the field it is given: from the account field it
    // only moves the focus, from the password field it submits.
    EXPECT_TRUE(screen->textFieldShouldReturn(*screen->outlet<TextField>("accountTextfield")));
    EXPECT_EQ(pwd, screen->firstResponder());
    EXPECT_TRUE(transport->sentTo(kLogin).empty());
    EXPECT_TRUE(screen->textFieldShouldReturn(*pwd));
    // Exactly one request shows that return in the password field submits once; no reply is
    // scripted, as only the sending matters here.
    EXPECT_EQ(1u, transport->sentTo(kLogin).size());
}
