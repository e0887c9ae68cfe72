// The stored-accounts screen on the headless host with scripted web API
// replies: the current account and the drop-down, picking and deleting
// stored accounts, sign-in by the stored token, its bind variant and the
// invalid-token road back to the quick login.
#include "sdk/SdkScreenFixture.h"

#include "sdk/login/LoginViewController.h"
#include "sdk/login/TokenViewController.h"
#include "sdk/login/VerifyEmailViewController.h"

#include <gtest/gtest.h>

using namespace sdk;

namespace {

using sdktest::kVerify;

// Combines googletest's fixture with the shared screen fixture. The tests put records into the
// shared account store first and open the screen afterwards, because what the screen shows is
// built from the records it finds there.
class TokenLogin : public ::testing::Test, public sdktest::SdkScreens {
protected:
    // Id and token are derived from the name, so "guest1" gets "id-guest1" and "tok-guest1", and a
    // token seen in a request tells which record it came from. The defaults make a guest: pass
    // bind 1 and a mobile for a bound account.
    static void store(const std::string& name, std::int64_t bind, const std::string& mobile = "")
    {
        VZUserInfo u;
        u.accountName = name;
        u.accountId = "id-" + name;
        u.token = "tok-" + name;
        u.isBind = bind;
        u.mobile = mobile;
        VZUserData::sharedUserData().addUserInfo(u);
    }
    // Callers assert the returned pointer before using it, since another screen may be on top.
    std::shared_ptr<TokenViewController> open()
    {
        presentContainer(false);
        return top<TokenViewController>();
    }
    std::string label(const std::shared_ptr<TokenViewController>& s) const
    {
        return s->outlet<Label>("accountLab")->text;
    }
    // Finds a row by its text, so tests need not rely on the order of the store. The search ends
    // at the last record and so leaves out the extra row for other ways; -1 means no record
    // matches.
    int rowOf(const std::shared_ptr<TokenViewController>& s, const std::string& text) const
    {
        for (int i = 0; i < static_cast<int>(s->arrData().size()); ++i)
            if (s->showCellText(i) == text)
                return i;
        return -1;
    }
    // A click on the delete button a row carries.
    static void pressDelete(const std::shared_ptr<TokenViewController>& s, int row)
    {
        // The press only raises the confirming alert. The record goes when the test then answers
        // that alert with button 1.
        for (const auto& v : s->accountTableView()->viewsOfRow(row))
            if (auto b = std::dynamic_pointer_cast<Button>(v); b && b->tag == TokenViewController::kDeleteTag)
                b->touchUpInside();
    }
};

} // namespace

TEST_F(TokenLogin, TheDropDownHoldsEveryStoredAccountAndALastRowForOtherWays)
{
    // A row is 40 high and there is one row more than accounts, with the height capped at three
    // rows: 1 account gives 2 * 40 = 80, 2 give 120, and 5 would need 240 but stay at 120.
    struct Case {
        int accounts;
        double height;
    } cases[] = {{1, 80}, {2, 120}, {5, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accounts);
        // The store outlives a round of the loop, so the accounts of the previous case must go
        // first. The names are gathered before anything is deleted, so that no deletion happens
        // during the walk over the entries.
        std::vector<std::string> names;
        for (const auto& e : VZUserData::sharedUserData().readUserdata().entries())
            names.push_back(e.first);
        for (const auto& n : names)
            VZUserData::sharedUserData().delUser(n);
        for (int i = 0; i < c.accounts; ++i)
            store("acct" + std::to_string(i), 0);
        auto screen = std::dynamic_pointer_cast<TokenViewController>(
            StoryboardFactory::instantiate("DODEV", "TokenViewController"));
        ASSERT_TRUE(screen);
        auto table = screen->accountTableView();
        EXPECT_DOUBLE_EQ(c.height, table->frame.height);
        EXPECT_EQ(c.accounts + 1, table->numberOfRows());
        EXPECT_EQ(TokenViewController::kOtherWays, table->textOfRow(c.accounts));
        EXPECT_TRUE(table->hidden);
        // Scrolled to its end and closed: it opens at its top again.
        press(screen, "listButton");
        // Scrolling stops where the last row meets the lower edge. With 5 accounts that is 6 * 40
        // - 120 = 120; with 1 or 2 all rows fit and the offset stays 0, so only the last case
        // really moves.
        table->scrollBy(1000);
        EXPECT_DOUBLE_EQ((c.accounts + 1) * 40.0 - c.height, table->contentOffset);
        press(screen, "listButton");
        EXPECT_DOUBLE_EQ(0, table->contentOffset);
    }
}

TEST_F(TokenLogin, TheStoredTokenSignsInAndHandsTheAccountBack)
{
    store("guest1", 0);
    store("phone1", 1, "13800000001");
    // Makes phone1 the current account although guest1 was stored first, so the label check below
    // shows that the screen follows the saved current account and not the first record.
    VZUserData::sharedUserData().saveUserDataAccountName([] {
        VZLogInfo i;
        i.accountName = "phone1";
        i.accountId = "id-phone1";
        i.token = "tok-phone1";
        i.isBind = 1;
        i.mobile = "13800000001";
        return i;
    }());
    auto screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ("13800000001", label(screen));
    EXPECT_TRUE(screen->outlet<Button>("bindButton")->hidden) << "a bound mobile needs no binding";

    // A guest picked from the list: its bare name on the label, its token sent.
    press(screen, "listButton");
    EXPECT_TRUE(screen->isAccountListShow());
    const int guest = rowOf(screen, "guest1");
    ASSERT_GE(guest, 0);
    // The row's display text carries a guest prefix, while showCellText, which rowOf compares, and
    // the label use the bare name.
    EXPECT_EQ(" 游客:guest1", screen->showCellTextForType(guest));
    screen->accountTableView()->selectRow(guest);
    EXPECT_EQ("guest1", label(screen));
    EXPECT_FALSE(screen->outlet<Button>("bindButton")->hidden);
    EXPECT_FALSE(screen->isAccountListShow());
    EXPECT_EQ("phone1", currentAccountName()) << "picking does not change the stored current account";

    EXPECT_EQ("tok-guest1", screen->currentToken().value_or(""));
    // The reply brings a new token, "tok-77", for account id 77. The hand-back below must carry
    // these two and not the stored "tok-guest1" that was sent.
    transport->replySignIn(kVerify, sdktest::loginReply("guest1", "77"));
    press(screen, "loginButton");
    const auto sent = transport->sentTo(kVerify);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("tok-guest1", sent[0]["token"]);
    EXPECT_EQ("31", sent[0]["method"]);
    EXPECT_TRUE(historyHas("overlay 登录成功"));
    EXPECT_EQ("guest1", currentAccountName());
    // Comparing the whole list also proves that the game is told exactly once.
    ASSERT_EQ(std::vector<std::int64_t>{3}, login->codes);
    EXPECT_EQ((nlohmann::json{{"token", "tok-77"}, {"accountID", "77"}}), login->results[0]);
    EXPECT_TRUE(host->stacks().empty());
    // The stored token is a credential, so no log line may contain it.
    for (const auto& l : log)
        EXPECT_EQ(std::string::npos, l.find("tok-guest1")) << l;
}

TEST_F(TokenLogin, AnInvalidTokenLeadsToTheQuickLoginAndOtherRefusalsStay)
{
    store("p1", 0);
    auto screen = open();
    ASSERT_TRUE(screen);
    EXPECT_EQ("p1", label(screen)) << "the first record becomes current";
    EXPECT_EQ("p1", currentAccountName());

    // The alert shows the client's own text for code 3, not the "x" the server sent as its
    // message.
    transport->reply(kVerify, {{"code", 3}, {"message", "x"}});
    press(screen, "loginButton");
    ASSERT_EQ(1u, host->alerts().size());
    EXPECT_EQ("签名错误", host->alerts()[0].message);
    EXPECT_EQ(2, VZGlobalData::sharedGlobaDataInstance().userState);
    host->answerAlert(0);
    EXPECT_EQ(screen, top<TokenViewController>());

    // The first refusal left 2 here. Without this reset the check after the second one could not
    // tell whether code 6 leaves the state alone.
    VZGlobalData::sharedGlobaDataInstance().userState = 0;
    transport->reply(kVerify, {{"code", 6}, {"message", "x"}});
    press(screen, "loginButton");
    ASSERT_EQ(1u, host->alerts().size());
    EXPECT_EQ("token无效，请重新登录", host->alerts()[0].message);
    EXPECT_EQ(std::vector<std::string>{"确定"}, host->alerts()[0].buttons);
    EXPECT_EQ(0, VZGlobalData::sharedGlobaDataInstance().userState);
    host->answerAlert(0);
    // The main queue is run after the alert is answered and before the quick login is looked for.
    dispatch->runMain();
    EXPECT_TRUE(top<LoginViewController>());
    EXPECT_EQ("tok-p1", VZUserData::sharedUserData().getUserByAccountName("p1").token) << "the record stays";
    EXPECT_TRUE(login->codes.empty());
}

TEST_F(TokenLogin, TheBindVariantSignsInThenLeadsToTheBindingItNeeds)
{
    store("p1", 0);
    struct Case {
        int isbind, isbindemail;
        bool emailScreen;
    } cases[] = {{0, 1, true}, {1, 0, false}}; // the mobile binding last: it hides the bind button
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.isbind << c.isbindemail);
        // Each case needs a new host: screens and history of the previous round would otherwise
        // still be there for top() and historyHas().
        host = std::make_shared<HeadlessScreenHost>(dispatch);
        setScreenHost(host);
        auto screen = open();
        ASSERT_TRUE(screen);
        // The e-mail address is filled in for both cases, so the screen that follows must be
        // chosen by the flags and not by whether an address is present.
        nlohmann::json reply = sdktest::loginReply("p1", "5");
        reply["isbind"] = c.isbind;
        reply["mobile"] = c.isbind ? "13900000009" : "";
        reply["isbindemail"] = c.isbindemail;
        reply["email"] = "p1@example.com";
        transport->reply(kVerify, reply);
        press(screen, "bindButton");
        EXPECT_EQ(3, VZGlobalData::sharedGlobaDataInstance().userState);
        EXPECT_TRUE(login->codes.empty()) << "the bind variant does not end the sign-in";
        EXPECT_FALSE(historyHas("overlay 登录成功"));
        if (c.emailScreen) {
            auto mail = top<VerifyEmailViewController>();
            ASSERT_TRUE(mail);
            EXPECT_EQ("p1@example.com", mail->outlet<Label>("emailLabel")->text);
        } else {
            // With the mobile already bound the same screen stays. Its label changes from "p1" to
            // the number in the reply, and there is nothing left to bind.
            EXPECT_EQ(screen, top<TokenViewController>());
            EXPECT_EQ("13900000009", label(screen));
            EXPECT_TRUE(screen->outlet<Button>("bindButton")->hidden);
        }
    }
}

TEST_F(TokenLogin, DeletingAccountsMovesTheCurrentOneAndTheLastLeadsToTheQuickLogin)
{
    store("a1", 0);
    store("b2", 0);
    auto screen = open();
    ASSERT_TRUE(screen);
    // Every record row carries a delete button; the last row's is hidden.
    for (int row = 0; row <= 2; ++row) {
        // Counts visible buttons only, because the last row may hold a delete button as long as it
        // is hidden.
        int shown = 0;
        for (const auto& v : screen->accountTableView()->viewsOfRow(row))
            if (auto b = std::dynamic_pointer_cast<Button>(v); b && b->tag == TokenViewController::kDeleteTag)
                shown += b->hidden ? 0 : 1;
        EXPECT_EQ(row < 2 ? 1 : 0, shown) << row;
    }
    // The test does not fix which of the two records becomes current, so it reads the name and
    // derives the other one from it.
    const std::string first = currentAccountName();
    const std::string other = first == "a1" ? "b2" : "a1";

    pressDelete(screen, rowOf(screen, first));
    ASSERT_EQ(1u, host->alerts().size());
    EXPECT_EQ("确定要删除该账号", host->alerts()[0].message);
    host->answerAlert(0); // 取消
    EXPECT_EQ(2u, screen->arrData().size());

    pressDelete(screen, rowOf(screen, first));
    // Button 1 confirms. Deleting the current account must move the stored current account, the
    // label and the token together to the one that remains.
    host->answerAlert(1);
    ASSERT_EQ(1u, screen->arrData().size());
    EXPECT_EQ(other, currentAccountName());
    EXPECT_EQ(other, label(screen));
    EXPECT_EQ("tok-" + other, screen->currentToken().value_or(""));
    // One record and the extra row are left, so the height falls from 120 to 2 * 40 = 80.
    EXPECT_DOUBLE_EQ(80, screen->accountTableView()->frame.height);
    // Looking up a deleted name gives a record with an empty account name, which is how absence is
    // recognised here.
    EXPECT_TRUE(VZUserData::sharedUserData().getUserByAccountName(first).accountName.empty());

    pressDelete(screen, 0);
    host->answerAlert(1);
    EXPECT_TRUE(screen->arrData().empty());
    EXPECT_FALSE(screen->currentToken());
    EXPECT_TRUE(screen->accountTableView()->hidden);
    EXPECT_TRUE(top<LoginViewController>());

    // With no token nothing is sent.
    screen->loginButtonClick();
    EXPECT_TRUE(transport->sentTo(kVerify).empty());
}

TEST_F(TokenLogin, AutoLoginSignsInByTheStoredTokenOnlyWhenAsked)
{
    store("a1", 0);
    // The round without automatic sign-in must come first: it expects no request and no result
    // code at all, and the other round leaves both behind.
    for (const bool autoLogin : {false, true}) {
        SCOPED_TRACE(autoLogin);
        QuenrixPlatform::sharedUserData().isAutoLogin = autoLogin;
        // Scripted in both rounds, so that an unwanted sign-in in the first one would succeed and
        // show up in the codes.
        transport->replySignIn(kVerify, sdktest::loginReply("a1", "41"));
        auto screen = open();
        ASSERT_TRUE(screen);
        EXPECT_TRUE(transport->sentTo(kVerify).empty()) << "not before the timer";
        // The sign-in hangs on a timer, so the clock is moved first and the main queue is run
        // afterwards to deliver the reply.
        dispatch->advanceMs(10);
        dispatch->runMain();
        if (!autoLogin) {
            EXPECT_TRUE(transport->sentTo(kVerify).empty());
            EXPECT_TRUE(login->codes.empty());
            host->dismiss(screen, false, {});
            dispatch->runMain();
            // The first round never used its reply. Dropping it leaves the second round with only
            // its own.
            transport->replies.clear();
            continue;
        }
        ASSERT_EQ(1u, transport->sentTo(kVerify).size());
        EXPECT_EQ("tok-a1", transport->sentTo(kVerify)[0]["token"]);
        EXPECT_EQ(std::vector<std::int64_t>{3}, login->codes);
        EXPECT_TRUE(host->stacks().empty());
    }
}
