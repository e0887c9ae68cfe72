// The user centre's web pages: addresses from "AppWebSite" opened in the
// browser (and only safe ones), the loading overlay, the feedback address
// with the game's user information, the more, about and e-mail pages.
#include "SdkDoubles.h"

#include "sdk/core/StoryboardFactory.h"
#include "sdk/usercenter/FeedbackSite.h"
#include "sdk/usercenter/UserCenterPages.h"
#include "sdk/util/Utils.h"

// A namespace of its own: the sources compiled beside this one in a unit
// must not see sdk's names (its TextField beside the widgets' one).
namespace usercenterpagestest {

using namespace sdk;
using sdktest::SdkFixture;

namespace {

nlohmann::json siteReply(const std::string& url) { return {{"code", 1}, {"url", Utils::base64StringFromText(url)}}; }

class UserCenterPages : public SdkFixture {
protected:
    ViewControllerPtr open(const char* id)
    {
        auto page = StoryboardFactory::instantiate("UserCenter", id);
        EXPECT_TRUE(page) << id;
        if (page)
            host->present(page, true, {});
        pump();
        return page;
    }
    std::vector<std::string> overlayHistory() const
    {
        std::vector<std::string> out;
        for (const auto& h : host->history())
            if (h.rfind("overlay ", 0) == 0 || h.rfind("hide ", 0) == 0)
                out.push_back(h);
        return out;
    }
};

} // namespace

TEST_F(UserCenterPages, ForumAndZoneOpenTheirSiteOnceWithTheLoadingOverlay)
{
    struct Case {
        const char* id;
        const char* type;
        const char* title;
    };
    for (const Case& c : {Case{"BBSViewController", "2", "论坛"}, Case{"ZoneViewController", "1", "专区"}}) {
        opener->opened.clear();
        transport->reply(siteReply(std::string("https://site.example/") + c.type));
        auto page = open(c.id);
        ASSERT_TRUE(page);
        EXPECT_EQ(c.title, page->title);
        const auto fields = transport->sentFields().back();
        EXPECT_EQ("api/v1/AppWebSite.ashx", fields["path"]);
        EXPECT_EQ(c.type, fields["type"]);
        EXPECT_EQ("34", fields["method"]);
        EXPECT_EQ((std::vector<std::string>{std::string("https://site.example/") + c.type}), opener->opened);
        EXPECT_EQ((std::vector<std::string>{"overlay 正在加载..", "hide 正在加载.."}), overlayHistory());
        EXPECT_EQ("已在浏览器中打开", page->outlet<Label>("hintLabel")->text);
        host->dismiss(page, false, {});
        host = std::make_shared<HeadlessScreenHost>(dispatch);
        setScreenHost(host);
    }
}

TEST_F(UserCenterPages, OnlySafeAddressesOpenAndFailuresShowWhatThePageSays)
{
    // No "url", another code, a failed request, and addresses that are no web
    // page of the outside world: nothing opens and no overlay shows.
    for (const nlohmann::json& reply :
         {nlohmann::json{{"code", 1}}, nlohmann::json{{"code", 1}, {"url", "@@not base64@@"}}, siteReply(""),
          nlohmann::json{{"code", 10}, {"url", Utils::base64StringFromText("https://x.example/")}},
          siteReply("file:///etc/passwd"), siteReply("http://evil.example/"), siteReply("javascript:alert(1)"),
          siteReply("https://x.example/ --help")}) {
        transport->reply(reply);
        auto page = open("BBSViewController");
        EXPECT_TRUE(opener->opened.empty()) << reply.dump();
        EXPECT_TRUE(overlayHistory().empty()) << reply.dump();
        EXPECT_EQ("", std::static_pointer_cast<BBSViewController>(page)->openedUrl());
    }
    transport->fail();
    open("BBSViewController");
    EXPECT_TRUE(overlayHistory().empty());
    // http to this machine is a test peer: it opens.
    transport->reply(siteReply("http://127.0.0.1:8080/forum"));
    open("BBSViewController");
    EXPECT_EQ((std::vector<std::string>{"http://127.0.0.1:8080/forum"}), opener->opened);

    // A browser that does not start: the zone says so for a second; the forum's overlay goes by itself.
    opener->works = false;
    opener->opened.clear();
    transport->reply(siteReply("https://zone.example/"));
    auto zone = open("ZoneViewController");
    auto shown = host->visibleOverlays();
    ASSERT_EQ(2u, shown.size());
    EXPECT_EQ("加载失败", shown[1]->text);
    EXPECT_EQ(zone->view().get(), shown[1]->on);
    dispatch->advanceMs(1000);
    pump();
    EXPECT_EQ(1u, host->visibleOverlays().size()) << "the loading overlay waits its 10 s";
    dispatch->advanceMs(9000);
    pump();
    EXPECT_TRUE(host->visibleOverlays().empty());
}

TEST_F(UserCenterPages, TheFeedbackAddressCarriesTheGameUserInformationEscaped)
{
    const nlohmann::json info = {{"pid", "1"}, {"gid", "2"}, {"gsid", "3"}, {"rid", "4"}, {"rname", "r1"}};
    EXPECT_EQ("A?pid=1&ptid=0&stid=0&gid=2&gsid=3&rid=4&rname=r1&rnamecode=utf8",
              FeedbackSite::withGameUserInfo("A", info));
    EXPECT_EQ("A", FeedbackSite::withGameUserInfo("A", std::nullopt));
    nlohmann::json hostile = info;
    hostile["rname"] = "x&pid=666#";
    hostile["rid"] = 42;
    EXPECT_EQ("A?pid=1&ptid=0&stid=0&gid=2&gsid=3&rid=42&rname=x%26pid%3D666%23&rnamecode=utf8",
              FeedbackSite::withGameUserInfo("A", hostile));

    // The more page's feedback button, without user information, and after a failed request.
    auto more = open("MoreViewController");
    ASSERT_TRUE(more);
    EXPECT_EQ("更多", more->title);
    auto feed = more->outlet<Button>("userFeed");
    EXPECT_DOUBLE_EQ(20, feed->cornerRadius);
    EXPECT_EQ(Color::rgb255(224, 224, 224), *feed->borderColor);
    transport->reply(siteReply("https://feedback.example/"));
    feed->touchUpInside();
    pump();
    EXPECT_EQ("3", transport->sentFields().back()["type"]);
    EXPECT_EQ((std::vector<std::string>{"https://feedback.example/"}), opener->opened);
    transport->fail();
    feed->touchUpInside();
    pump();
    ASSERT_EQ(1u, host->visibleOverlays().size());
    EXPECT_EQ("网络访问出错!", host->visibleOverlays()[0]->text);
    EXPECT_EQ(nullptr, host->visibleOverlays()[0]->on);
}

TEST_F(UserCenterPages, TheFeedbackPageAboutPageAndEmailNoticeAnswerTheirButtons)
{
    // Feedback page: opened, then its back button leaves (popped when pushed, dismissed as a root).
    transport->reply(siteReply("https://feedback.example/"));
    auto more = open("MoreViewController");
    auto feedback = StoryboardFactory::instantiate("UserCenter", "UserFeedViewController");
    host->push(feedback, true);
    pump();
    EXPECT_EQ("用户反馈", feedback->title);
    EXPECT_EQ("1000", transport->sentFields().back()["version"]);
    EXPECT_EQ((std::vector<std::string>{"https://feedback.example/"}), opener->opened);
    feedback->outlet<Button>("backButton")->touchUpInside();
    EXPECT_EQ(more, host->topScreen());
    transport->fail();
    feedback = open("UserFeedViewController");
    EXPECT_EQ("网络访问出错!", host->visibleOverlays().back()->text);
    feedback->outlet<Button>("closeButton")->touchUpInside();
    EXPECT_EQ(more, host->topScreen());

    // About: pushed from the more page, its version, its two buttons, back.
    more->outlet<Button>("aboutUs")->touchUpInside();
    auto about = host->topScreen();
    ASSERT_EQ("AboutUsViewController", about->identifier());
    EXPECT_EQ("关于我们", about->title);
    EXPECT_EQ("V4.1.1", about->outlet<Label>("currentVersionLabel")->text);
    about->outlet<Button>("qxUrlButton")->touchUpInside();
    EXPECT_EQ("https://service.example/help", opener->opened.back());
    about->outlet<Button>("phoneNumberButton")->touchUpInside();
    ASSERT_FALSE(host->alerts().empty());
    EXPECT_EQ("400-123-4567", host->alerts().back().message);
    host->answerAlert(0);
    about->outlet<Button>("backButton")->touchUpInside();
    EXPECT_EQ(more, host->topScreen());

    // E-mail notice: the address, the account site's host on the button, which pops and opens it.
    auto email = StoryboardFactory::instantiate("UserCenter", "EmailViewController");
    email->setValue("emailString", std::string("me@mail.example"));
    host->push(email, true);
    EXPECT_EQ("绑定手机", email->title);
    EXPECT_EQ("me@mail.example", email->outlet<Label>("accountLab")->text);
    EXPECT_EQ("account.example", email->outlet<Button>("bindButton")->title());
    email->outlet<Button>("bindButton")->touchUpInside();
    EXPECT_EQ(more, host->topScreen());
    EXPECT_EQ("https://account.example/register?from=sdk", opener->opened.back());
}

TEST(UserCenterHosts, HostNamesOfAddresses)
{
    struct Case {
        const char* url;
        const char* host;
    };
    for (const Case& c : {Case{"https://account.example/register", "account.example"},
                          Case{"https://user@a.example:8443/x?y#z", "a.example"}, Case{"http://[::1]:80/", "[::1]"},
                          Case{"no scheme", ""}, Case{"https://", ""}})
        EXPECT_EQ(c.host, hostOfUrl(c.url)) << c.url;
}

} // namespace usercenterpagestest
