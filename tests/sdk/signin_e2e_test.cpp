// Sign-in through the SDK's screens against the test peer's publisher web
// API, on the headless host: quick login, the real-name form at level 1, and
// a QQ or Weibo sign-in whose authorisation page a test browser fetches,
// following the peer's redirect to the loopback landing address, past forged
// landings and connections left idle.
#include "sdk/PublisherPeerFixture.h"

#include "sdk/login/IDVerifyViewController.h"
#include "sdk/login/LoginViewController.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

using namespace sdk;

namespace {

// Adds to the peer fixture the steps that the third-party sign-in tests share.
class SignInE2E : public sdktest::PublisherPeerTest {
protected:
    // The provider's page opened by its button on the sign-in screen, its
    // landing listener open and known to the peer's provider.
    std::shared_ptr<ThirdLoginViewController> openProviderPage(const char* button)
    {
        *login = sdktest::LoginRecorder();
        // Cleared so that opened[0], which the tests fetch later, is the address opened in this
        // round and not one of an earlier provider.
        opener->opened.clear();
        presentContainer();
        press(top<LoginViewController>(), button);
        // The screen and the opened address are both awaited, since the tests need the two. The
        // check is not fatal because gtest allows fatal ones only in functions that return
        // nothing.
        EXPECT_TRUE(until([&] { return top<ThirdLoginViewController>() != nullptr && !opener->opened.empty(); }));
        auto page = top<ThirdLoginViewController>();
        // The page may be null or without a listener here; callers must test for both before using
        // it.
        if (!page || !page->landingOpen())
            return page;
        // The peer has to know the landing address before the browser asks for the provider's
        // page, because it redirects there.
        peer.command("publisher landing " + page->landingBase());
        // The pong for a ping sent after the command shows that the peer has got past it, so no
        // test starts fetching too early.
        peer.command("ping landing");
        EXPECT_TRUE(
            peer.waitFor([](const nlohmann::json& e) { return e.value("ev", "") == "pong"; }, nettest::kWaitMs));
        return page;
    }
};

} // namespace

TEST_F(SignInE2E, QuickLoginStoresTheDeviceAccountAndHandsItBack)
{
    presentContainer();
    press(top<LoginViewController>(), "quickButton");
    ASSERT_TRUE(until([&] { return signedIn(); }));
    // Exactly one callback may arrive; comparing the whole list also catches a second one.
    EXPECT_EQ(std::vector<std::int64_t>{3}, login->codes);
    // The SDK's screen must already be gone when the game is called back.
    EXPECT_FALSE(login->shownAtCall[0]);
    const nlohmann::json r = login->results[0];
    // The game gets two fields and no more, the account's id and its token; both must equal what
    // was stored on the device.
    ASSERT_EQ(2u, r.size());
    const std::string name = currentAccountName();
    // Searching backwards from position 0 can only match at the start, so this tests for the
    // prefix of generated names.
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
    // Set on the shared model before the sign-in starts, as the level decides whether the form is
    // put in between.
    IDCardVerifyModel::sharedInstance().setQLoginVerifyLev(1);
    presentContainer();
    press(top<LoginViewController>(), "quickButton");
    ASSERT_TRUE(until([&] { return top<IDVerifyViewController>() != nullptr; }));
    // The game must hear nothing while the form is open; the callback comes only after the
    // verification below.
    EXPECT_TRUE(login->codes.empty());

    auto form = top<IDVerifyViewController>();
    // Eighteen characters with a capital X at the end; a small x is refused by the SDK's own
    // validator.
    form->outlet<TextField>("textFieldIdCardNum")->text = "11010119900307123X";
    form->outlet<TextField>("textFieldIdCardName")->text = "王小明";
    press(form, "butVerify");
    ASSERT_TRUE(until([&] { return signedIn(); }));
    // Verification closes the form and everything beneath it, leaving no screen over the game.
    EXPECT_TRUE(host->stacks().empty());
    const std::string name = currentAccountName();
    EXPECT_EQ(VZUserData::sharedUserData().getUserByAccountName(name).accountId, login->results[0]["accountID"]);

    // Verified now: the next quick login goes straight through.
    login->codes.clear();
    presentContainer();
    press(top<LoginViewController>(), "quickButton");
    ASSERT_TRUE(until([&] { return signedIn(); }));
    // The account now counts as verified, so the same level no longer brings up the form.
    EXPECT_FALSE(top<IDVerifyViewController>());
}

TEST_F(SignInE2E, AThirdPartySignInRunsThroughTheAuthorisationPageAndTheLoopbackLanding)
{
    // Pairs each button with the user type the stored account must carry afterwards: 5 for QQ, 4
    // for Weibo.
    struct Case {
        const char* button;
        std::int64_t userType;
    } cases[] = {{"QQbuttonLogin", 5}, {"sinaButtonLogin", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto page = openProviderPage(c.button);
        ASSERT_TRUE(page && page->landingOpen()) << "no provider page with its landing open";

        // Fetches the address the SDK handed to the system browser and follows the redirect, so
        // the text returned is the landing page, which asks the player to go back to the game.
        const std::string landed = sdktest::browse(opener->opened[0]);
        EXPECT_NE(std::string::npos, landed.find("请返回游戏")) << landed;
        ASSERT_TRUE(until([&] { return signedIn(); }));
        EXPECT_TRUE(host->stacks().empty());
        // The listener serves one sign-in and must be closed once it has succeeded.
        EXPECT_FALSE(page->landingOpen());
        const VZUserInfo u = VZUserData::sharedUserData().getUserByAccountName(currentAccountName());
        EXPECT_EQ(c.userType, u.userType);
        EXPECT_EQ(u.token, login->results[0]["token"]);
    }
}

namespace {

// The requests of that path the peer answered until it answers a ping sent now.
int answeredUntilNow(testpeer::PeerProcess& peer, const std::string& path)
{
    // The ping marks the end of the count: events come in order, so every request answered before
    // it is seen before its pong. The events read are used up, which is why each provider's round
    // starts again from zero.
    peer.command("ping count");
    int n = 0;
    peer.waitFor(
        [&](const nlohmann::json& e) {
            // Counting happens inside the filter, which returns true only for the pong and so goes
            // on reading past the requests.
            if (e.value("ev", "") == "publisher request" && e.value("path", "") == path)
                ++n;
            return e.value("ev", "") == "pong";
        },
        nettest::kWaitMs);
    return n;
}

// Loopback connections that send nothing.
struct IdleConnections {
    // Opens n connections to the loopback port and holds them until the object is destroyed.
    // Failures are not reported here; the caller compares connected with n.
    IdleConnections(int port, int n)
    {
        for (int i = 0; i < n; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            // Port and address go into the structure in network byte order.
            a.sin_port = htons(static_cast<std::uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                ++connected;
            // Kept even if connecting failed, so the destructor closes every socket that was
            // opened.
            fds.push_back(fd);
        }
    }
    ~IdleConnections()
    {
        for (int fd : fds)
            ::close(fd);
    }
    std::vector<int> fds;
    int connected = 0;
};

} // namespace

TEST_F(SignInE2E, ForgedLandingsAreRefusedAndThePlayersOwnThenSignsIn)
{
    // Each provider has its own landing path and its own type number on the peer's authorisation
    // page.
    struct Case {
        const char* button;
        const char* type;
        const char* path;
    } cases[] = {{"QQbuttonLogin", "2", ThirdLoginViewController::kQQPath},
                 {"sinaButtonLogin", "1", ThirdLoginViewController::kWeiboPath}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        auto page = openProviderPage(c.button);
        ASSERT_TRUE(page && page->landingOpen()) << "no provider page with its landing open";
        const std::string landing = page->landingBase() + c.path;
        // The first two go straight to the landing address. The third takes the way through the
        // provider's page and brings a grant the peer really issued, but with a state this page
        // did not give out.
        const std::string forged[] = {
            landing + "?code=G0123456789abcdef&state=ATTACKERSTATE", // wrong state
            landing + "?code=G0123456789abcdef",                     // no state
            // another grant: the attacker's own pass through the provider's page
            "http://127.0.0.1:" + std::to_string(peer.publisherPort()) + "/oauth/authorize?type=" + c.type +
                "&state=ATTACKERSTATE",
        };
        for (const auto& url : forged) {
            const std::string answer = sdktest::browse(url);
            EXPECT_NE(std::string::npos, answer.find("重新登录")) << url << "\n" << answer;
            // Runs what the landing may have queued for the main thread; without it, a page about
            // to close would still look open in the checks below.
            dispatch->runMain();
            EXPECT_TRUE(page->landingOpen()) << url;
            // The very same page object must still be on top, not a new one opened in its place.
            EXPECT_EQ(page, top<ThirdLoginViewController>());
        }
        EXPECT_FALSE(signedIn());

        // The address opened at the start still works after three refusals, so a refused landing
        // does not use up the player's own state.
        const std::string landed = sdktest::browse(opener->opened[0]);
        EXPECT_NE(std::string::npos, landed.find("请返回游戏")) << landed;
        ASSERT_TRUE(until([&] { return signedIn(); }));
        EXPECT_FALSE(page->landingOpen());
        // The recorder was renewed when the page was opened, so this counts the callbacks of this
        // provider alone.
        EXPECT_EQ(1u, login->codes.size());
        // Forged landings must be turned away on the device: had one been passed on, the peer
        // would have answered a second request.
        EXPECT_EQ(1, answeredUntilNow(peer, "api/v1/ThirdVerify.ashx")) << "only the player's grant was verified";
    }
}

TEST_F(SignInE2E, FortyIdleConnectionsDoNotHoldUpThePlayersLanding)
{
    presentContainer();
    press(top<LoginViewController>(), "QQbuttonLogin");
    ASSERT_TRUE(until([&] { return top<ThirdLoginViewController>() != nullptr && !opener->opened.empty(); }));
    auto page = top<ThirdLoginViewController>();
    ASSERT_TRUE(page->landingOpen());
    peer.command("publisher landing " + page->landingBase());
    peer.command("ping landing");
    ASSERT_TRUE(peer.waitFor([](const nlohmann::json& e) { return e.value("ev", "") == "pong"; }, nettest::kWaitMs));
    // Opened before the browser starts and held until the test ends, so they occupy the listener
    // during the whole landing.
    IdleConnections idle(parseUrlParts(page->landingBase()).port, 40);
    // All 40 must stand, or the test would prove less than its name says.
    ASSERT_EQ(40, idle.connected);

    // A steady clock, so a change of the system time cannot distort the measurement.
    const auto started = std::chrono::steady_clock::now();
    const std::string landed = sdktest::browse(opener->opened[0]);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    // The time is printed for the reader and has no limit of its own; the test fails only if the
    // landing page or the sign-in does not arrive.
    std::printf("landing through the provider's page beside 40 idle connections: %lld ms\n",
                static_cast<long long>(ms));
    EXPECT_NE(std::string::npos, landed.find("请返回游戏")) << landed;
    ASSERT_TRUE(until([&] { return signedIn(); }));
}
