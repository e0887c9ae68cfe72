// The facade's decisions: the initialisation reply and its retries, which
// sign-in screens open, which pay flow a product takes, and the game's user
// information.
#include "SdkDoubles.h"

#include "sdk/util/Tools.h"
#include "sdk/util/Utils.h"

using namespace sdk;
using sdktest::SdkFixture;

namespace {

// Stands in for the store's own flow and keeps each request, so a test can read what the facade
// handed over and in which order.
class StorePayDouble : public I_StorePayFlow {
public:
    void requestOrderID(const ViewControllerPtr& view, const std::string& productId,
                        const std::string& extraData) override
    {
        calls.push_back({view, productId, extraData});
    }
    struct Order {
        ViewControllerPtr view;
        std::string productId, extraData;
    };
    std::vector<Order> calls;
};

class Facade : public SdkFixture {
protected:
    QuenrixPlatform& platform() { return QuenrixPlatform::sharedUserData(); }
    // The answer is queued before quenrixInit() asks, and pump() then lets the outcome reach the
    // delegate. A test that calls this has therefore already spent one request and one init
    // callback, which is why later counts start from one.
    void initialise(const nlohmann::json& reply)
    {
        transport->reply(reply);
        platform().quenrixInit();
        pump();
    }
    std::int64_t userState() const { return VZGlobalData::sharedGlobaDataInstance().userState; }
};

} // namespace

TEST_F(Facade, TheInitialisationReplySetsTheUserStateTheLevelsAndTheDelegate)
{
    // Set beforehand because the reply below has no such level: the 1 can only survive if a
    // missing key leaves the field untouched.
    platform().loginVerifyLev = 1;
    // One level comes as a number and the other as text. Both must end as the integer 1, so the
    // parsing has to accept either form.
    initialise({{"code", 1}, {"regverifylevel", 1}, {"quickloginverifylevel", "1"}});
    ASSERT_EQ(1u, transport->sent.size());
    const auto fields = transport->sentFields()[0];
    EXPECT_EQ("api/v1/Initialize.ashx", fields["path"]);
    EXPECT_EQ("1", fields["method"]);
    EXPECT_EQ(Utils::base64StringFromText(Tools::getDeviceInfo()), fields["app"]);
    EXPECT_TRUE(fields["appversion"].is_string());
    EXPECT_EQ(1, userState());
    ASSERT_EQ(1u, delegates->init.size());
    EXPECT_EQ(1, delegates->init[0].code);
    // The delegate is given the reply's own object, with its keys still readable by name.
    EXPECT_EQ(1, (*delegates->init[0].result)["regverifylevel"]);
    EXPECT_EQ(1, platform().regVerifyLev);
    EXPECT_EQ(1, platform().qLoginVerifyLev);
    EXPECT_EQ(1, platform().loginVerifyLev) << "a level the reply leaves out stays";

    // Refusals reach the delegate as they are; an answer of no known code is
    // told as a dead network is, with 5.
    struct Case {
        // Without a value the transfer itself fails, so no reply arrives at all.
        std::optional<int> code;
        std::int64_t delegateCode;
    };
    // 2, 3 and 4 pass through unchanged; 6, 0, -1 and a failed transfer all become 5.
    for (const Case& c : {Case{2, 2}, Case{3, 3}, Case{4, 4}, Case{6, 5}, Case{0, 5}, Case{-1, 5},
                          Case{std::nullopt, 5}}) {
        // Put back to 1 for each case, since the previous one may have left 0 and a reply that
        // failed to clear the state would go unnoticed. The emptied delegate list lets the count
        // of one below hold for this case alone.
        VZGlobalData::sharedGlobaDataInstance().userState = 1;
        delegates->init.clear();
        if (c.code)
            transport->reply({{"code", *c.code}, {"message", "no"}});
        else
            transport->fail();
        platform().quenrixInit();
        pump();
        // A reply sets the state to 0; a transfer that never got one leaves it.
        EXPECT_EQ(c.code ? 0 : 1, userState()) << c.code.value_or(-1);
        ASSERT_EQ(1u, delegates->init.size()) << c.code.value_or(-1);
        EXPECT_EQ(c.delegateCode, delegates->init[0].code);
        // An unknown code such as 6 does carry a message in its reply, yet the delegate sees an
        // empty object, exactly as after a failed transfer.
        if (c.delegateCode == QuenrixPlatform::kInitTransportFailed)
            EXPECT_EQ(nlohmann::json::object(), *delegates->init[0].result) << c.code.value_or(-1);
    }
}

// Walks the retry pause through its whole range on a clock the test moves by hand, then checks
// that a success both stops the retries and resets the pause.
TEST_F(Facade, AFailedInitialisationIsTriedAgainAfterAGrowingPauseUntilItSucceeds)
{
    // Refusal, unknown code and dead network alike: 1 s, 2 s, 4 s, ... at most 30 s apart.
    transport->reply({{"code", 3}});
    platform().quenrixInit();
    pump();
    ASSERT_EQ(1u, transport->sent.size());
    // Pause before the second attempt, in milliseconds. The loop doubles it in step with the
    // facade: 1000, 2000, 4000, 8000, 16000, then 30000 twice, because 32000 is over the limit.
    std::int64_t expected = 1000;
    for (int attempt = 2; attempt <= 8; ++attempt) {
        // Odd attempts get an unknown code and even ones a dead network, so the pause must keep
        // growing across both kinds of failure instead of starting over when the kind changes.
        if (attempt % 2)
            transport->reply({{"code", 9}});
        else
            transport->fail();
        const std::size_t before = transport->sent.size();
        // Stopping one millisecond short and then adding the last one pins the exact moment: a
        // retry that is early fails the first check, a late one the second.
        dispatch->advanceMs(expected - 1);
        pump();
        EXPECT_EQ(before, transport->sent.size()) << "not before " << expected << " ms";
        dispatch->advanceMs(1);
        pump();
        // Asks for more requests than before, not for exactly one more, so an attempt is free to
        // send several.
        EXPECT_GT(transport->sent.size(), before) << "attempt " << attempt << " after " << expected << " ms";
        expected = std::min<std::int64_t>(expected * 2, 30000);
    }
    EXPECT_EQ(30000, platform().initRetryDelayMs());

    // Success ends the retries and brings the pause back to 1 s.
    transport->replies.clear();
    transport->reply({{"code", 1}});
    // The eighth attempt failed as well, so a retry is pending at the full 30 s and this is the
    // step that sets it off.
    dispatch->advanceMs(30000);
    pump();
    EXPECT_EQ(1, userState());
    const std::size_t settled = transport->sent.size();
    // Four times the longest pause: a retry still scheduled after the success would show up here
    // as another request.
    dispatch->advanceMs(120000);
    pump();
    EXPECT_EQ(settled, transport->sent.size());
    EXPECT_EQ(QuenrixPlatform::kInitRetryFirstMs, platform().initRetryDelayMs());
}

TEST_F(Facade, SignInOpensTheTokenScreenOnlyForAStoredCurrentAccount)
{
    // Before the initialisation: code 0 and nothing opens.
    platform().quenrixLogin(true);
    ASSERT_EQ(1u, delegates->login.size());
    EXPECT_EQ(0, delegates->login[0].code);
    EXPECT_FALSE(delegates->login[0].result.has_value());
    EXPECT_TRUE(host->stacks().empty());

    initialise({{"code", 1}});
    // The presented container (it pushes its first screen over itself).
    auto opened = [&]() -> ViewControllerPtr {
        return host->stacks().empty() ? nullptr : host->stacks().back().front();
    };

    // No account at all, then a current name whose stored list is empty: first-time screens.
    platform().quenrixLogin(true);
    ASSERT_TRUE(opened());
    EXPECT_EQ("BGViewController", opened()->identifier());
    ASSERT_TRUE(opened()->value<bool>("isNewLogin"));
    EXPECT_TRUE(*opened()->value<bool>("isNewLogin"));
    // Follows the argument of quenrixLogin(): true here, false after the next call.
    EXPECT_TRUE(platform().isAutoLogin);
    EXPECT_FLOAT_EQ(0.6f, opened()->view()->backgroundColor->a);
    // Closed before each further sign-in, so that opened() can only find the container of the call
    // under test.
    host->dismiss(opened(), false, {});

    // Writes a current name with no account stored under it, then drops the shared user data so
    // that it is built anew. A name alone must not count as a stored account.
    platform::preferences()->suite(VZUserData::kSuiteName)->setString("vz_accountname", "ghost");
    VZUserData::resetShared();
    platform().quenrixLogin(false);
    ASSERT_TRUE(opened());
    EXPECT_TRUE(*opened()->value<bool>("isNewLogin"));
    EXPECT_FALSE(platform().isAutoLogin);
    host->dismiss(opened(), false, {});

    storeAccount("player1", "tok-1");
    platform().quenrixLogin(false);
    ASSERT_TRUE(opened());
    EXPECT_FALSE(*opened()->value<bool>("isNewLogin")) << "the stored-account screen";
    // The one entry is still the refusal from before the initialisation; opening a screen adds
    // none.
    EXPECT_EQ(1u, delegates->login.size()) << "the screens answer, not the facade";
}

TEST_F(Facade, PaymentGoesToTheStoreFlowUnlessTheConfigurationAsksForTheCurrency)
{
    auto store = std::make_shared<StorePayDouble>();
    // Has to be set before initialise(), because the store flow is made there.
    platform().setStorePayFlowMaker([store] { return store; });
    initialise({{"code", 1}});
    EXPECT_EQ(store, platform().storePayFlow()) << "made with the initialisation";

    auto view = std::make_shared<ViewController>();
    // Three forms of extra data: a text, an empty text and none. Only the first is encoded as
    // base64; the other two both arrive as an empty string. A null view is passed on as well.
    platform().quenrixPayWithView(view, "gem60", std::string("order-1"));
    platform().quenrixPayWithView(view, "gem60", std::string());
    platform().quenrixPayWithView(nullptr, "gem300", std::nullopt);
    ASSERT_EQ(3u, store->calls.size());
    EXPECT_EQ(view, store->calls[0].view);
    EXPECT_EQ("gem60", store->calls[0].productId);
    EXPECT_EQ(Utils::base64StringFromText("order-1"), store->calls[0].extraData);
    EXPECT_EQ("", store->calls[1].extraData);
    EXPECT_EQ("", store->calls[2].extraData);
    EXPECT_FALSE(platform().is_JailBreak);
    EXPECT_EQ(1u, transport->sent.size()) << "no web request for the store flow";

    // The publisher currency: the product is asked for with the account's token.
    SdkConfig c = config();
    // Switched after the initialisation, which shows that the payment follows the configuration
    // without a second quenrixInit().
    c.jailBreak = true;
    useConfig(c);
    storeAccount("player1", "tok-secret");
    transport->reply({{"code", 7}});
    platform().quenrixPayWithView(nullptr, "nothing", std::string("o"));
    pump();
    // Entry 0 is the initialisation's request, so the product request is entry 1.
    ASSERT_EQ(2u, transport->sent.size());
    const auto fields = transport->sentFields()[1];
    EXPECT_EQ("api/v1/GetProduct.ashx", fields["path"]);
    EXPECT_EQ("21", fields["method"]);
    EXPECT_EQ("tok-secret", fields["token"]);
    EXPECT_EQ("nothing", fields["productid"]);
    EXPECT_TRUE(platform().is_JailBreak);
    // A refused product is told twice, to the game through the delegate and to the player in an
    // alert, with the same text.
    ASSERT_EQ(1u, delegates->pay.size());
    EXPECT_EQ(102, delegates->pay[0].code);
    EXPECT_EQ("虚拟物品不存在", (*delegates->pay[0].result)["message"]);
    ASSERT_EQ(1u, host->alerts().size());
    EXPECT_EQ("虚拟物品不存在", host->alerts()[0].message);

    transport->reply({{"code", 12}});
    platform().quenrixPayWithView(nullptr, "gem60", std::nullopt);
    pump();
    // A code without a text of its own falls back to a general message that ends in the number,
    // here 12.
    EXPECT_EQ("其他错误,Error Code:12", (*delegates->pay.back().result)["message"]);

    transport->fail();
    platform().quenrixPayWithView(nullptr, "gem60", std::nullopt);
    pump();
    EXPECT_EQ(121, delegates->pay.back().code);
    EXPECT_EQ("network error", (*delegates->pay.back().result)["message"]);
    // The token did travel in the product request above, so this makes sure that no log line
    // repeats it.
    for (const auto& line : log)
        EXPECT_EQ(std::string::npos, line.find("tok-secret")) << line;
}

TEST_F(Facade, GameUserInfoIsKeptOnlyWhenEveryKeyIsThere)
{
    const nlohmann::json full = {{"pid", "1"}, {"gid", "2"}, {"gsid", "3"}, {"rid", "4"}, {"rname", "r1"}};
    EXPECT_TRUE(platform().setSDKGameUserInfo(full));
    EXPECT_EQ(full, *platform().gameUserInfo);
    // Besides lacking rname, this copy has another pid. Had the refused object been stored or
    // merged in part, the last comparison would find 9 in place of 1.
    nlohmann::json partial = full;
    partial.erase("rname");
    partial["pid"] = "9";
    EXPECT_FALSE(platform().setSDKGameUserInfo(partial));
    // A JSON value that is no object is refused in the same way and also leaves the earlier
    // information alone.
    EXPECT_FALSE(platform().setSDKGameUserInfo(nlohmann::json::array()));
    EXPECT_EQ(full, *platform().gameUserInfo);
}
