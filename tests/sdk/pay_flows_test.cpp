// The pay flows against a scripted web API and the sandbox store: the
// in-app purchase with its pending record and pay codes, the publisher-currency
// purchase page, the recharge centre with its amounts and channels, and the
// pay-record log.
#include "platform/PropertyList.h"
#include "platform/UrlOpener.h"
#include "sdk/core/Dispatch.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/core/VZUserData.h"
#include "sdk/core/myNetWork.h"
#include "sdk/pay/BuyItemViewController.h"
#include "sdk/pay/PayCenterViewController.h"
#include "sdk/pay/QXIAPHelper.h"
#include "sdk/pay/StoreKit.h"
#include "sdk/pay/VZPostLog.h"
#include "sdk/pay/WalletClient.h"
#include "sdk/util/Utils.h"
#include "support/ScopedDataDir.h"

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <unistd.h>
#include <sys/stat.h>

using namespace sdk;
using namespace sdk::storekit;
using platform::PlistValue;

namespace {

// The web API: replies per operation ("IOSCreateOrder", ...) in turn; an
// operation without one left fails as if the network were down.
class ApiDouble : public I_HttpTransport {
public:
    explicit ApiDouble(std::shared_ptr<ManualDispatch> d) : d_(std::move(d)) {}
    // Notes the request, picks its reply at once and delivers it through the main queue, so a test
    // sees the effect after run().
    void send(sdk::HttpRequest req, std::function<void(HttpReply)> done) override
    {
        const auto a = req.url.find("api/v1/"), q = req.url.find(".ashx");
        const std::string op = a != std::string::npos && q != std::string::npos ? req.url.substr(a + 7, q - a - 7)
                                                                                 : req.url;
        sent.push_back(op);
        // Entry i belongs to sent[i], so the two lists must grow together. For a GET the
        // parameters start after the question mark; without one, npos + 1 wraps to 0 and the whole
        // address is kept.
        params.push_back(req.post ? req.body : req.url.substr(req.url.find('?') + 1));
        HttpReply r;
        // The index operator creates an empty queue for an operation not scripted, which then
        // takes the failing branch below.
        auto& queue = replies[op];
        if (!queue.empty()) {
            r.ok = true;
            r.status = 200;
            r.body = queue.front().dump();
            queue.pop_front();
        } else {
            r.errorCode = kHttpNotConnected;
        }
        d_->toMain([done, r] { done(r); });
    }
    int count(const std::string& op) const { return int(std::count(sent.begin(), sent.end(), op)); }
    // The form value of a key in the last request of an operation.
    std::string param(const std::string& op, const std::string& key) const
    {
        // Walks from the newest request to the oldest. The test before the decrement ends the loop
        // at 0 without the unsigned index wrapping: three entries are visited as 2, 1, 0.
        for (std::size_t i = sent.size(); i-- > 0;) {
            if (sent[i] != op)
                continue;
            // The added ampersand lets the first parameter match like the others, and searching
            // for "&key=" keeps a key from matching the tail of a longer one.
            const std::string& p = "&" + params[i];
            const auto at = p.find("&" + key + "=");
            if (at == std::string::npos)
                return "";
            // Skips the key together with its ampersand and equals sign: for "token" that is 5 + 2
            // = 7 characters.
            const auto from = at + key.size() + 2;
            // For the last parameter the search gives npos; the length is then larger than what is
            // left, and substr stops at the end.
            return UrlEncodeDecode::URLDecodedString(p.substr(from, p.find('&', from) - from));
        }
        return "";
    }
    std::map<std::string, std::deque<nlohmann::json>> replies;
    std::vector<std::string> sent, params;

private:
    std::shared_ptr<ManualDispatch> d_;
};

class PayRecorder : public QuenrixPlatformPayDelegate {
public:
    // Keeps the reports in order of arrival, with a JSON null for a report that has no dictionary.
    void quenrixPayCallBack(std::int64_t code, const ResultDict& result) override
    {
        reports.push_back({code, result.value_or(nlohmann::json())});
    }
    std::vector<std::pair<std::int64_t, nlohmann::json>> reports;
};

class OpenerDouble : public platform::I_UrlOpener {
public:
    bool canOpen(const std::string& url) override { return platform::isOpenableUrl(url); }
    bool open(const std::string& url) override
    {
        // A refused address is not noted, so the list holds just what a browser would really have
        // been given.
        if (!canOpen(url))
            return false;
        opened.push_back(url);
        return true;
    }
    std::vector<std::string> opened;
};

class WalletDouble : public I_WalletClient {
public:
    bool isAvailable() const override { return true; }
    // Answers inside the call, with the status the test has chosen. Text and scheme are joined by
    // a bar so that one comparison covers both.
    void payOrder(const std::string& text, const std::string& scheme,
                  std::function<void(const nlohmann::json&)> done) override
    {
        handed.push_back(text + "|" + scheme);
        done(nlohmann::json{{"resultStatus", status}});
    }
    int status = 9000;
    std::vector<std::string> handed;
};

class PayFlows : public ::testing::Test {
protected:
    // Also called from inside a test to start afresh. It renews the store and the singletons, but
    // the host, the API double, the reports and the log are members that keep their contents.
    void SetUp() override
    {
        setDispatch(dispatch);
        setScreenHost(host);
        // The sink holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture is gone.
        setSdkLogSink([this](const std::string& l) { log.push_back(l); });
        SdkConfig c;
        c.appId = "10086";
        c.appKey = "key";
        // No connection is made to these addresses, because the manager below is given the API
        // double as its transport.
        c.apiUrls = {"http://127.0.0.1:9/", "http://127.0.0.1:9/", "http://127.0.0.1:9/"};
        c.jailBreak = true; // the facade's pay call opens the currency purchase
        setSdkConfig(std::make_shared<const SdkConfig>(c));
        myNetWork::setSharedManager(std::make_shared<myNetWork>(c, api));
        VZUserData::resetShared();
        VZLogInfo l;
        // The account "777" and the token "secret-token" are easy to recognise: the tests look for
        // the first in reports and for the second where it must not appear.
        nlohmann::json login = {{"code", 1}, {"accountid", "777"}, {"realaccountname", "player1"},
                                {"token", "secret-token"}, {"isbind", 0}, {"mobile", ""}};
        l.parse(&login);
        VZUserData::sharedUserData().saveUserDataAccountName(l);
        QuenrixPlatform::sharedUserData().reset();
        QuenrixPlatform::sharedUserData().setQuenrixPayDelegate(pay);
        // One price is given as text and the other as a number, so both forms pass through the
        // parser.
        store = *SandboxStore::parse(R"({"products": [{"id": "gem60", "price": "6.00"}, {"id": "gem499", "price": 4.99}]})");
        setStoreBackend(store);
        SKPaymentQueue::setDefaultQueue(nullptr);
        QXIAPHelper::resetShared();
        VZPostLog::resetShared();
        platform::setUrlOpener(opener);
        setWalletClient(wallet);
    }
    // Must leave a state from which SetUp can start again and must bear being run more than once,
    // since one test calls it between its cases and GoogleTest calls it again at the end.
    void TearDown() override
    {
        setWalletClient(nullptr);
        platform::setUrlOpener(nullptr);
        QXIAPHelper::resetShared();
        VZPostLog::resetShared();
        SKPaymentQueue::setDefaultQueue(nullptr);
        setStoreBackend(nullptr);
        QuenrixPlatform::sharedUserData().reset();
        VZUserData::resetShared();
        myNetWork::setSharedManager(nullptr);
        setSdkConfig(nullptr);
        setSdkLogSink(nullptr);
        setScreenHost(nullptr);
        setDispatch(nullptr);
    }
    void run() { dispatch->runMain(); }
    // Reads the pending record from disk and not from the helper's memory, so the tests see what a
    // later run would find. An unreadable file fails the test without ending it.
    PlistValue record() const
    {
        PlistValue v;
        EXPECT_EQ(platform::PlistRead::Ok, platform::readPlistFile(QXIAPHelper::getTransPlistPath(), v, PlistValue::Kind::Dictionary));
        return v;
    }
    // A missing key gives "(none)", so a comparison fails with a readable value instead of using a
    // null pointer.
    static std::string text(const PlistValue& rec, const char* key)
    {
        const PlistValue* v = rec.find(key);
        return v ? v->text() : "(none)";
    }
    // The codes alone, in order of arrival, so that one comparison checks number, kind and order
    // of the reports.
    std::vector<std::int64_t> codes() const
    {
        std::vector<std::int64_t> c;
        for (const auto& r : pay->reports)
            c.push_back(r.first);
        return c;
    }
    // Picks the alerts out of the host's history and drops the six characters of "alert ". What
    // remains reads "title|message". The history keeps growing, so tests look at the last entry or
    // compare counts from before and after.
    std::vector<std::string> alerts() const
    {
        std::vector<std::string> a;
        for (const auto& h : host->history())
            if (h.rfind("alert ", 0) == 0)
                a.push_back(h.substr(6));
        return a;
    }
    // The program starts again: the SDK's state of a fresh process (the
    // files stay), and its initialisation answered.
    void startAgain()
    {
        // The store, the signed-in account and the API double stay as they are; only the helper,
        // the queue and the facade are made new. What those know afterwards has to come from the
        // files.
        QXIAPHelper::resetShared();
        SKPaymentQueue::setDefaultQueue(nullptr);
        QuenrixPlatform::sharedUserData().reset();
        QuenrixPlatform::sharedUserData().setQuenrixPayDelegate(pay);
        // The assignment replaces what was scripted, so exactly one initialisation is answered.
        api->replies["Initialize"] = {nlohmann::json{{"code", 1}}};
        QuenrixPlatform::sharedUserData().quenrixInit();
        run();
        run();
    }
    // The reply to the order must be scripted beforehand; without one the purchase ends as a
    // network failure.
    void buy(const std::string& product)
    {
        QXIAPHelper::sharedIAPHelper().requestOrderID(nullptr, product, "");
        run();
    }

    testsupport::ScopedDataDir dirs;
    std::shared_ptr<ManualDispatch> dispatch = std::make_shared<ManualDispatch>();
    std::shared_ptr<HeadlessScreenHost> host = std::make_shared<HeadlessScreenHost>(dispatch);
    std::shared_ptr<ApiDouble> api = std::make_shared<ApiDouble>(dispatch);
    std::shared_ptr<PayRecorder> pay = std::make_shared<PayRecorder>();
    std::shared_ptr<SandboxStore> store;
    std::shared_ptr<OpenerDouble> opener = std::make_shared<OpenerDouble>();
    std::shared_ptr<WalletDouble> wallet = std::make_shared<WalletDouble>();
    std::vector<std::string> log;
};

// The publisher's reply to an accepted order.
nlohmann::json order(const std::string& id) { return {{"code", 1}, {"order", id}}; }

} // namespace

// ------------------------------------------------------------ in-app purchase

TEST_F(PayFlows, AStorePurchaseIsRecordedThenReportedForItsOrderAndFinishedOnlyOnceCredited)
{
    api->replies["IOSCreateOrder"] = {order("A-1")};
    // The last argument is the game's own data. It goes to the publisher as "self" and returns in
    // the report as "extraData".
    QXIAPHelper::sharedIAPHelper().requestOrderID(nullptr, "gem499", "c2VsZg==");
    run();
    EXPECT_EQ("secret-token", api->param("IOSCreateOrder", "token"));
    EXPECT_EQ("40", api->param("IOSCreateOrder", "method"));
    EXPECT_EQ("c2VsZg==", api->param("IOSCreateOrder", "self"));

    ASSERT_EQ(1u, pay->reports.size());
    EXPECT_EQ(100, pay->reports[0].first);
    EXPECT_EQ("A-1", pay->reports[0].second["order"]);
    EXPECT_EQ("c2VsZg==", pay->reports[0].second.value("extraData", "")) << "the game's order comes back";
    EXPECT_TRUE(alerts().empty());

    // The record is read after the report: it stays on disk while the purchase still waits to be
    // credited.
    const PlistValue rec = record();
    EXPECT_EQ("A-1", text(rec, "OrderID"));
    EXPECT_EQ("gem499", text(rec, "ProductID"));
    EXPECT_EQ("777", text(rec, "AccountID"));
    EXPECT_EQ(nullptr, rec.find("UserToken")); // no login token on disk
    EXPECT_EQ(499, rec.find("productPrice")->asInteger()); // rounded, not truncated
    // The receipt is Base64 of its raw bytes.
    auto raw = Utils::dataWithBase64EncodedString(text(rec, "TransReceipt"));
    ASSERT_TRUE(raw);
    // The length is given because the third byte is zero; without it the string would end after
    // two bytes.
    EXPECT_EQ(std::string("\x30\x82\x00\xff\xfe", 5), raw->substr(0, 5));
    EXPECT_FALSE(text(rec, "TransIdentifier").empty());
    struct stat st {};
    ASSERT_EQ(0, ::stat(QXIAPHelper::getTransPlistPath().c_str(), &st));
    // The record names an account and holds a receipt, so only its owner may read or write the
    // file.
    EXPECT_EQ(0600u, st.st_mode & 0777);

    // Open until the game credited it; then finished, once.
    ASSERT_EQ(1u, SKPaymentQueue::defaultQueue().transactions().size());
    EXPECT_EQ(text(rec, "TransIdentifier"), pay->reports[0].second.value("transaction", ""));
    EXPECT_EQ("gem499", pay->reports[0].second.value("productid", ""));
    EXPECT_TRUE(QXIAPHelper::sharedIAPHelper().finishPaid(text(rec, "TransIdentifier")));
    EXPECT_TRUE(SKPaymentQueue::defaultQueue().transactions().empty());
    // The first call closed the transaction, so the same identifier no longer matches an open one
    // and the answer is false.
    EXPECT_FALSE(QXIAPHelper::sharedIAPHelper().finishPaid(text(rec, "TransIdentifier")));
    // The pay-record log holds the purchase.
    EXPECT_EQ("A-1", VZPostLog::sharedLog().order.value_or(""));
    EXPECT_EQ("777", VZPostLog::sharedLog().userId.value_or(""));
    // Goes through everything the SDK logged since SetUp, as the login token must not appear in
    // any line.
    for (const auto& line : log)
        EXPECT_EQ(std::string::npos, line.find("secret-token")) << line;
}

TEST_F(PayFlows, PricesBecomeHundredthsRoundedToTheNearest)
{
    // 19.99 times 100 is slightly below 1999 in binary floating point, so cutting off the fraction
    // would give 1998. A negative price becomes 0.
    const std::pair<double, std::int64_t> cases[] = {{0.99, 99}, {4.99, 499}, {6.0, 600}, {648, 64800},
                                                     {19.99, 1999}, {0, 0},   {-3, 0}};
    for (const auto& [price, want] : cases)
        EXPECT_EQ(want, QXIAPHelper::hundredths(price)) << price;
}

TEST_F(PayFlows, EachWayAPurchaseEndsReportsItsCodeAndMessage)
{
    struct Case {
        const char* name;
        // Runs after SetUp, because SetUp makes a new store and an arrangement made earlier would
        // be lost with the old one.
        std::function<void()> arrange;
        std::int64_t code;
        std::string message;
        bool alert;
    };
    // Each case scripts at most one order and uses it up. "network down" relies on this: it
    // scripts nothing and must find nothing left over from the cases before it.
    const std::vector<Case> cases = {
        {"order refused, code 2", [&] { api->replies["IOSCreateOrder"] = {{{"code", 2}}}; }, 103,
         "创建订单失败,Error Code:2", true},
        {"order refused, code 7", [&] { api->replies["IOSCreateOrder"] = {{{"code", 7}}}; }, 103, "商品ID不存在", true},
        {"order without an id", [&] { api->replies["IOSCreateOrder"] = {{{"code", 1}}}; }, 103,
         "创建订单失败,Error Code:1", true},
        {"network down", [] {}, 121, "network error!", false},
        {"unknown product", [&] { api->replies["IOSCreateOrder"] = {order("B")}; store->removeProduct("gem60"); },
         102, "productid error", true},
        {"products request fails", [&] { api->replies["IOSCreateOrder"] = {order("B")}; store->setProductsRequestFails(true); },
         121, "network error!", false},
        {"cancelled", [&] { api->replies["IOSCreateOrder"] = {order("B")}; store->setOutcome("gem60", "cancelled"); },
         101, "user cancel!", false},
        {"client invalid", [&] { api->replies["IOSCreateOrder"] = {order("B")}; store->setOutcome("gem60", "clientinvalid"); },
         104, "客户端不允许发出请求", true},
        {"payment invalid", [&] { api->replies["IOSCreateOrder"] = {order("B")}; store->setOutcome("gem60", "invalid"); },
         102, "产品ID不可用", true},
        {"payments off", [&] { api->replies["IOSCreateOrder"] = {order("B")}; store->setCanMakePayments(false); },
         105, "设备不支持支付", true},
        {"not in store", [&] { api->replies["IOSCreateOrder"] = {order("B")}; store->setOutcome("gem60", "notavailable"); },
         106, "产品在当前的Store不可用", true},
        {"other store error", [&] { api->replies["IOSCreateOrder"] = {order("B")}; store->setOutcome("gem60", "failed"); },
         110, "errorCode=110,网络异常,请重试", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a new store, queue and helper, so an outcome set for one does not reach
        // the next.
        TearDown();
        SetUp();
        pay->reports.clear();
        c.arrange();
        // Alerts of earlier cases are still in the host's history, so only the growth by one or by
        // none says anything about this case.
        const auto before = alerts().size();
        buy("gem60");
        // Exactly one report per purchase: a second one for the same failure would make the game
        // handle it twice.
        ASSERT_EQ(1u, pay->reports.size());
        EXPECT_EQ(c.code, pay->reports[0].first);
        EXPECT_EQ(c.message, pay->reports[0].second.value("message", ""));
        EXPECT_EQ(c.alert ? before + 1 : before, alerts().size());
        // Failed transactions are finished; none is left open.
        EXPECT_TRUE(SKPaymentQueue::defaultQueue().transactions().empty());
    }
}

TEST_F(PayFlows, WaitingAndOthersPaidTransactionsAreReportedForTheirOwnOrderAndStayOpenUntilCredited)
{
    // Only the order, product, transaction, account and (the purchase in progress) extra data of a result.
    auto without = [](nlohmann::json r, const char* key) {
        r.erase(key);
        return r;
    };
    store->setOutcome("gem60", "deferred");
    api->replies["IOSCreateOrder"] = {order("C-1")};
    QXIAPHelper::sharedIAPHelper().requestOrderID(nullptr, "gem60", "Qy1nYW1l");
    run();
    ASSERT_EQ((std::vector<std::int64_t>{107}), codes()) << "the waiting payment is told";
    ASSERT_EQ(1u, SKPaymentQueue::defaultQueue().transactions().size());
    // The identifier is kept to show further down that the payment is the same transaction when it
    // is waiting and when it is paid.
    const std::string waiting = SKPaymentQueue::defaultQueue().transactions()[0]->transactionIdentifier;
    EXPECT_EQ((nlohmann::json{{"order", "C-1"},
                              {"productid", "gem60"},
                              {"transaction", waiting},
                              {"account", "777"},
                              {"extraData", "Qy1nYW1l"}}),
              pay->reports[0].second);
    EXPECT_TRUE(alerts().empty());

    // Paid transactions of other purchases (an order the record no longer
    // describes; the right order with another product) are reported for
    // their own order, without the purchase's extra data, and stay open.
    pay->reports.clear();
    SKPaymentQueue::defaultQueue().addPayment({"gem60", 1, "OLD-ORDER"}); // deferred too
    // Changing the outcome does not touch the payment added just before: it still reports 107,
    // while the two added after the change report 100.
    store->setOutcome("gem60", "purchased");
    SKPaymentQueue::defaultQueue().addPayment({"gem60", 1, "OLD-ORDER"});
    SKPaymentQueue::defaultQueue().addPayment({"gem499", 1, "C-1"});
    run();
    ASSERT_EQ((std::vector<std::int64_t>{107, 100, 100}), codes());
    // The helper did not place OLD-ORDER, so it knows no account for it and reports an empty one.
    EXPECT_EQ((nlohmann::json{{"order", "OLD-ORDER"}, {"productid", "gem60"}, {"account", ""}}),
              without(pay->reports[1].second, "transaction"));
    // The account follows the order and is therefore known, but the product is not that of the
    // purchase in progress, so the extra data is left out.
    EXPECT_EQ((nlohmann::json{{"order", "C-1"}, {"productid", "gem499"}, {"account", "777"}}),
              without(pay->reports[2].second, "transaction"));
    // Two waiting ones, C-1 and OLD-ORDER, and two paid ones, OLD-ORDER and C-1 with the other
    // product.
    EXPECT_EQ(4u, SKPaymentQueue::defaultQueue().transactions().size());

    // The store decides the waiting ones: the purchase in progress is
    // reported with its extra data, the other one for its own order.
    pay->reports.clear();
    // One decision settles both waiting payments of the product, and they are reported in the
    // order in which they were added.
    ASSERT_TRUE(store->decideDeferred("gem60", "purchased"));
    run();
    ASSERT_EQ((std::vector<std::int64_t>{100, 100}), codes());
    EXPECT_EQ((nlohmann::json{{"order", "C-1"},
                              {"productid", "gem60"},
                              {"transaction", waiting},
                              {"account", "777"},
                              {"extraData", "Qy1nYW1l"}}),
              pay->reports[0].second);
    EXPECT_EQ((nlohmann::json{{"order", "OLD-ORDER"}, {"productid", "gem60"}, {"account", ""}}),
              without(pay->reports[1].second, "transaction"));

    // Asked again, every open paid one is reported again; each credited one is finished.
    pay->reports.clear();
    // Reports within the call, so the codes can be checked without pumping the main queue.
    QXIAPHelper::sharedIAPHelper().reportOpenPurchases();
    ASSERT_EQ((std::vector<std::int64_t>{100, 100, 100, 100}), codes());
    for (const auto& r : pay->reports)
        EXPECT_TRUE(QXIAPHelper::sharedIAPHelper().finishPaid(r.second.value("transaction", "")));
    EXPECT_TRUE(SKPaymentQueue::defaultQueue().transactions().empty());

    // A waiting payment refused later is reported with its own order and code, without alert.
    pay->reports.clear();
    store->setOutcome("gem60", "deferred");
    SKPaymentQueue::defaultQueue().addPayment({"gem60", 1, "OLD-2"});
    run();
    ASSERT_EQ((std::vector<std::int64_t>{107}), codes());
    ASSERT_TRUE(store->decideDeferred("gem60", "cancelled"));
    run();
    ASSERT_EQ((std::vector<std::int64_t>{107, 101}), codes());
    EXPECT_EQ("OLD-2", pay->reports[1].second.value("order", ""));
    // OLD-2 is not the purchase in progress, so the data the game gave for that purchase must not
    // appear in its report.
    EXPECT_FALSE(pay->reports[1].second.contains("extraData"));
    EXPECT_TRUE(alerts().empty());
    EXPECT_TRUE(SKPaymentQueue::defaultQueue().transactions().empty());

    // The purchase in progress paid with its record gone is reported all the same.
    pay->reports.clear();
    store->setOutcome("gem60", "purchased");
    std::remove(QXIAPHelper::getTransPlistPath().c_str());
    SKPaymentQueue::defaultQueue().addPayment({"gem60", 1, "C-1"});
    run();
    ASSERT_EQ((std::vector<std::int64_t>{100}), codes());
    // With the file gone, the extra data can only come from what the helper still holds in memory.
    EXPECT_EQ("Qy1nYW1l", pay->reports[0].second.value("extraData", ""));
    EXPECT_EQ(1u, SKPaymentQueue::defaultQueue().transactions().size());

    // Each open order keeps the account that ordered it, when another
    // account orders meanwhile and in a later run.
    ASSERT_TRUE(QXIAPHelper::sharedIAPHelper().finishPaid(pay->reports[0].second.value("transaction", "")));
    pay->reports.clear();
    store->setOutcome("gem60", "deferred");
    api->replies["IOSCreateOrder"] = {order("F-1")};
    QXIAPHelper::sharedIAPHelper().requestOrderID(nullptr, "gem60", "");
    run();
    VZLogInfo other;
    nlohmann::json login = {{"code", 1}, {"accountid", "888"}, {"realaccountname", "player2"},
                            {"token", "other-token"}, {"isbind", 0}, {"mobile", ""}};
    other.parse(&login);
    // F-1 was ordered by account 777 and is still waiting when 888 signs in. Taking the account at
    // the time of the report would give F-1 to the wrong player.
    VZUserData::sharedUserData().saveUserDataAccountName(other);
    api->replies["IOSCreateOrder"] = {order("G-1")};
    QXIAPHelper::sharedIAPHelper().requestOrderID(nullptr, "gem60", "");
    run();
    // The new start drops what the helper had in memory, so both accounts have to come back from
    // disk.
    startAgain();
    pay->reports.clear();
    QXIAPHelper::sharedIAPHelper().reportOpenPurchases();
    std::map<std::string, std::string> accounts;
    // Keyed by order, so the sequence of the reports does not matter. The "?" tells a missing
    // account from an empty one.
    for (const auto& r : pay->reports)
        accounts[r.second.value("order", "")] = r.second.value("account", "?");
    EXPECT_EQ((std::map<std::string, std::string>{{"F-1", "777"}, {"G-1", "888"}}), accounts);
    ASSERT_TRUE(store->decideDeferred("gem60", "cancelled"));
    run();
    EXPECT_TRUE(SKPaymentQueue::defaultQueue().transactions().empty());
}

TEST_F(PayFlows, AtEachStartThePaidPurchasesNotYetCreditedAreReportedAgainUntilFinished)
{
    // The first run: a purchase reported but not credited before the program
    // ended, and a payment of another purchase left paid and open.
    api->replies["IOSCreateOrder"] = {order("D-1")};
    buy("gem60");
    ASSERT_EQ((std::vector<std::int64_t>{100}), codes());
    const std::string first = pay->reports[0].second.value("transaction", "");
    // Builds an entry in the form of the queue's file: "mark" carries the publisher's order and
    // "state" says that it has been paid.
    auto left = [](const std::string& id, const std::string& mark) {
        return PlistValue::dictionary({{"id", PlistValue::string(id)},
                                       {"product", PlistValue::string("gem60")},
                                       {"quantity", PlistValue::integer(1)},
                                       {"mark", PlistValue::string(mark)},
                                       {"state", PlistValue::string("purchased")},
                                       {"receipt", PlistValue::data("r")},
                                       {"date", PlistValue::integer(0)}});
    };
    const std::string queueFile = platform::getDocumentsDir() + "/" + SKPaymentQueue::kFileName;
    // Replaces the queue's file directly. D-1 keeps the identifier it was reported with, so the
    // report after the start can be matched to the first one.
    ASSERT_TRUE(platform::writePlistFile(queueFile, PlistValue::array({left(first, "D-1"), left("T-OLD", "OLD-ORDER")})));

    // The next start: the SDK's initialisation is answered before anything
    // is paid, and both are reported for their own order.
    pay->reports.clear();
    // No purchase is made here: the reports come from the answered initialisation alone, in the
    // order of the entries in the file.
    startAgain();
    ASSERT_EQ((std::vector<std::int64_t>{100, 100}), codes());
    EXPECT_EQ("D-1", pay->reports[0].second.value("order", ""));
    EXPECT_EQ("OLD-ORDER", pay->reports[1].second.value("order", ""));
    // Only this one is credited, so D-1 has to turn up at the following start and T-OLD must not.
    EXPECT_TRUE(QXIAPHelper::sharedIAPHelper().finishPaid("T-OLD"));

    // The one not credited comes again at the start after; the credited one does not.
    pay->reports.clear();
    startAgain();
    ASSERT_EQ((std::vector<std::int64_t>{100}), codes());
    EXPECT_EQ(first, pay->reports[0].second.value("transaction", ""));
    EXPECT_TRUE(QXIAPHelper::sharedIAPHelper().finishPaid(first));
    pay->reports.clear();
    startAgain();
    EXPECT_TRUE(pay->reports.empty());
}

// A queue file that cannot be read, or that holds a purchase that cannot be,
// may have held a paid purchase never credited: it is set aside, and at the
// start the player is told so and where it lies; what could be read goes on.
TEST_F(PayFlows, PurchasesTheQueueCannotReadAreSetAsideAndThePlayerIsTold)
{
    const std::string queueFile = platform::getDocumentsDir() + "/" + SKPaymentQueue::kFileName;
    // A complete paid entry, which the cases below combine with damage around it.
    const PlistValue paid = PlistValue::dictionary({{"id", PlistValue::string("T-1")},
                                                    {"product", PlistValue::string("gem60")},
                                                    {"quantity", PlistValue::integer(1)},
                                                    {"mark", PlistValue::string("O-1")},
                                                    {"state", PlistValue::string("purchased")},
                                                    {"receipt", PlistValue::data("r")},
                                                    {"date", PlistValue::integer(0)}});
    struct Case {
        const char* name;
        std::string bytes;
        const char* aside; // "": nothing set aside, nothing said
        std::vector<std::int64_t> codes;
    };
    // The order of the cases matters. They share one data folder, so the second file set aside
    // finds the first name taken and gets ".bad.2". In that case one entry is readable, so its
    // purchase is still reported although the file is set aside.
    const Case cases[] = {
        {"no property list", "bplist00 cut short", "storekit_queue.plist.bad", {}},
        {"a purchase that cannot be read", platform::plistToBinary(PlistValue::array({paid, PlistValue::string("x")})),
         "storekit_queue.plist.bad.2", {100}},
        {"all read", platform::plistToBinary(PlistValue::array({paid})), "", {100}},
    };
    for (const Case& c : cases) {
        // Overwrites what the previous case left in the queue's file. The temporary stream closes
        // at the end of the statement, so the bytes are on disk before the start that reads them.
        std::ofstream(queueFile, std::ios::binary | std::ios::trunc) << c.bytes;
        pay->reports.clear();
        const std::size_t before = alerts().size();
        startAgain();
        EXPECT_EQ(c.codes, codes()) << c.name;
        const std::vector<std::string> all = alerts();
        // Cuts off the alerts of earlier cases, which leaves what this start told the player.
        const std::vector<std::string> said(all.begin() + long(before), all.end());
        // An empty name stands for a file read in full: then the player must not be troubled at
        // all.
        if (!*c.aside) {
            EXPECT_TRUE(said.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(1u, said.size()) << c.name;
        EXPECT_NE(std::string::npos, said[0].find(std::string("已另存为数据文件夹中的 ") + c.aside)) << said[0];
        EXPECT_NE(std::string::npos, said[0].find("请联系客服")) << said[0];
        // The name in the alert must be that of a file that really exists, since the player is
        // asked to contact support about it.
        EXPECT_EQ(0, ::access((platform::getDocumentsDir() + "/" + c.aside).c_str(), F_OK)) << c.name;
        // What could be read is kept in the queue's own file.
        EXPECT_EQ(c.codes.size(), SKPaymentQueue::defaultQueue().transactions().size()) << c.name;
    }
}

// ------------------------------------------------------------ pay-record log

TEST_F(PayFlows, ThePayRecordFormEncodesEveryValueAndFallsBackToTheDefaultServer)
{
    // A transport of its own keeps the log's requests apart from those of the fixture's web API.
    auto post = std::make_shared<ApiDouble>(dispatch);
    VZPostLog logger(post);
    // Before any purchase is set, each missing value is written as "(null)" so that the form keeps
    // its five fields.
    EXPECT_EQ("mark=0&order=(null)&product=(null)&userId=(null)&appId=(null)", logger.body(0));
    logger.setLogData("o&1=2", "gem 60", "7");
    // The ampersand, the equals sign and the space are encoded as %26, %3D and %20. Left plain,
    // the order "o&1=2" would split into a second form field.
    EXPECT_EQ("mark=-3&order=o%261%3D2&product=gem%2060&userId=7&appId=10086", logger.body(-3));
    logger.postLogDataId(5);
    ASSERT_EQ(1u, post->params.size());
    EXPECT_EQ("mark=5&order=o%261%3D2&product=gem%2060&userId=7&appId=10086", post->params[0]);
    run(); // the refusal is ignored

    // The first round has no address configured and must take the default one, the second must use
    // its own. Neither configuration has an app id, which leads to the log line checked below.
    for (const char* url : {"", "https://records.example/payrecord"}) {
        SdkConfig c;
        c.logUrl = url;
        setSdkConfig(std::make_shared<const SdkConfig>(c));
        VZPostLog l(post);
        EXPECT_EQ(*url ? std::string(url) : std::string(VZPostLog::kDefaultUrl), l.PostLogUrl);
        // Cleared so that the comparison sees just what setLogData writes.
        log.clear();
        l.setLogData("o", "p", "u");
        EXPECT_FALSE(l.appId);
        EXPECT_EQ(std::vector<std::string>{"Error:AppID is nil"}, log);
    }
    EXPECT_NE(std::string::npos, std::string(VZPostLog::kDefaultUrl).find(":8080/payrecord"));
}

// ------------------------------------------------------------ currency purchase

namespace {

// The facade's pay call with "IsJailBreak" on: the product query, then the
// page it presents.
std::shared_ptr<BuyItemViewController> openBuyPage(ApiDouble& api, ManualDispatch& d, HeadlessScreenHost& host,
                                                   std::int64_t price)
{
    // The publisher sends the product's name as Base64 of its text; the page has to show it
    // decoded.
    api.replies["GetProduct"].push_back(
        {{"code", 1}, {"productprice", price}, {"productname", Utils::base64StringFromText("六十宝石")}});
    QuenrixPlatform::sharedUserData().quenrixPayWithView(nullptr, "gem60", "");
    // This pump answers the product query, after which the page is on top. The page's balance
    // request is left for the caller's own run(). Another screen on top gives null.
    d.runMain();
    return std::dynamic_pointer_cast<BuyItemViewController>(host.topScreen());
}

// The publisher's reply to a balance query.
nlohmann::json coins(std::int64_t c) { return {{"code", 1}, {"coin", c}}; }

} // namespace

TEST_F(PayFlows, TheBuyPageComparesBalanceAndPriceAndBuysOncePerTap)
{
    // One coin below the price: the page must offer the recharge. The balance of exactly 600
    // further down is the other side of the limit and is enough to buy.
    api->replies["GetUserCoins"] = {coins(599)};
    auto page = openBuyPage(*api, *dispatch, *host, 600);
    ASSERT_TRUE(page);
    run();
    EXPECT_EQ("player1", page->outlet<Label>("accountLab")->text);
    EXPECT_EQ("六十宝石", page->outlet<Label>("productNameLab")->text);
    EXPECT_EQ("600澜星币", page->outlet<Label>("orderMoneyLab")->text);
    EXPECT_EQ("599澜星币", page->outlet<Label>("muvBalanceLab")->text);
    EXPECT_FALSE(page->outlet<Label>("isBlanceFullLab")->hidden);
    auto button = page->outlet<Button>("buyButton");
    EXPECT_EQ("立即充值", button->title());

    // Coming back (from the recharge centre) reads the balance again.
    api->replies["GetUserCoins"] = {coins(600)};
    // Called directly in place of a real return to the page; it sends a second balance request.
    page->viewWillAppear();
    run();
    EXPECT_TRUE(page->outlet<Label>("isBlanceFullLab")->hidden);
    EXPECT_EQ("确认购买", button->title());

    // One order and one purchase are scripted, so a second attempt would fail as a network error
    // besides raising the count checked below.
    api->replies["CreateOrder"] = {order("E-1")};
    api->replies["Buy"] = {{{"code", 1}}};
    button->touchUpInside();
    button->touchUpInside(); // the second tap makes no second order
    run();
    // A tap after the purchase is done must not start another one either.
    button->touchUpInside();
    run();
    EXPECT_EQ(1, api->count("CreateOrder"));
    EXPECT_EQ("E-1", api->param("Buy", "order"));
    EXPECT_EQ("gem60", api->param("Buy", "productid"));
    // param gives an empty text for an empty value and for a missing key alike, so this shows that
    // no extra data was sent, not that the key was there.
    EXPECT_EQ("", api->param("Buy", "self"));
    ASSERT_EQ((std::vector<std::int64_t>{100}), codes());
    EXPECT_EQ("E-1", pay->reports[0].second["order"]);
    EXPECT_FALSE(page->host()); // closed before the report
    // The last entry in the history is the dismissal, so nothing was shown after the page closed.
    EXPECT_EQ("dismiss BuyItemViewController", host->history().back());
}

TEST_F(PayFlows, TheBuyPageReportsRefusalsAfterClosingAndAFailedRequestFreesTheButton)
{
    struct Case {
        const char* name;
        std::vector<nlohmann::json> order, buy;
        std::int64_t code;
        std::string message;
    };
    // The texts belong to this page: order code 7 reads "其他错误,7" here, while the in-app purchase
    // calls it an unknown product.
    const std::vector<Case> cases = {
        {"order code 7", {{{"code", 7}}}, {}, 103, "其他错误,7"},
        {"order code 5", {{{"code", 5}}}, {}, 103, "Token不存在"},
        {"purchase code 8", {order("F")}, {{{"code", 8}}}, 120, "平台虚拟币不足"},
        {"purchase code 11", {order("F")}, {{{"code", 11}}}, 120, "其他错误,Error Code:11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pay->reports.clear();
        // Assigning instead of appending drops any reply an earlier case left over. 1000 coins
        // cover the price of 600, so the tap buys and does not lead to the recharge.
        api->replies["GetUserCoins"] = {coins(1000)};
        api->replies["CreateOrder"] = {c.order.begin(), c.order.end()};
        api->replies["Buy"] = {c.buy.begin(), c.buy.end()};
        auto page = openBuyPage(*api, *dispatch, *host, 600);
        run();
        page->buyButtonClick();
        run();
        ASSERT_EQ(1u, pay->reports.size());
        EXPECT_EQ(c.code, pay->reports[0].first);
        EXPECT_EQ(c.message, pay->reports[0].second["message"]);
        EXPECT_EQ("温馨提示|" + c.message, alerts().back());
        EXPECT_FALSE(page->host());
        // Takes the alert away so that the next case starts without one.
        host->answerAlert(0);
    }

    // Code 1 without an order id: no purchase and no report; the page stays
    // and its button takes taps again.
    pay->reports.clear();
    api->replies["GetUserCoins"] = {coins(1000)};
    api->replies["CreateOrder"] = {{{"code", 1}}};
    auto kept = openBuyPage(*api, *dispatch, *host, 600);
    ASSERT_TRUE(kept);
    run();
    // The cases above have already sent purchases, so the count is compared with this value and
    // not with 0.
    const int buys = api->count("Buy");
    kept->outlet<Button>("buyButton")->touchUpInside();
    run();
    EXPECT_TRUE(pay->reports.empty());
    EXPECT_EQ(buys, api->count("Buy"));
    EXPECT_TRUE(kept->host());
    EXPECT_TRUE(kept->outlet<Button>("buyButton")->userInteractionEnabled);
    // A tap on the background asks the same question as the close button; the first answer
    // confirms, and the cancellation is reported as 101.
    kept->clickBackgroudView();
    host->answerAlert(0);
    run();
    ASSERT_EQ((std::vector<std::int64_t>{101}), codes());

    // The network gives up: nothing reported, the page stays and the button takes taps again.
    pay->reports.clear();
    api->replies["GetUserCoins"] = {coins(1000)};
    auto page = openBuyPage(*api, *dispatch, *host, 600);
    run();
    // No order reply is left in the script, so this request fails as if the network were down.
    page->outlet<Button>("buyButton")->touchUpInside();
    run();
    EXPECT_TRUE(pay->reports.empty());
    EXPECT_TRUE(page->host());
    EXPECT_TRUE(page->outlet<Button>("buyButton")->userInteractionEnabled);

    // The close button asks; "否" changes nothing, "是" closes and reports 101.
    page->outlet<Button>("closeButton")->touchUpInside();
    EXPECT_EQ("是否取消购买|", alerts().back());
    // Answer 1 is "否" and answer 0 is "是".
    host->answerAlert(1);
    run();
    EXPECT_TRUE(page->host());
    EXPECT_TRUE(pay->reports.empty());
    page->outlet<Button>("closeButton")->touchUpInside();
    host->answerAlert(0);
    EXPECT_TRUE(pay->reports.empty()); // after the dismissal, not before
    run();
    ASSERT_EQ((std::vector<std::int64_t>{101}), codes());
    EXPECT_EQ("user cancel order", pay->reports[0].second["message"]);
}

// ------------------------------------------------------------ recharge centre

namespace {

// Opens the recharge centre with price and balance set before it is pushed, so the starting amount
// can be read straight after. Null means that the storyboard gave no such screen.
std::shared_ptr<PayCenterViewController> payCenter(I_ScreenHost& host, std::uint64_t from, std::int64_t price,
                                                   std::int64_t balance)
{
    auto pc = std::dynamic_pointer_cast<PayCenterViewController>(
        StoryboardFactory::instantiate("PayCenter", "PayCenterViewController"));
    if (!pc)
        return nullptr;
    pc->nPrePage = from;
    pc->setItemPrice(price);
    pc->setAccoutMoney(balance);
    host.push(pc, true);
    return pc;
}

} // namespace

TEST_F(PayFlows, TheRechargeCentreStartsFromTheShortfallOrTenYuan)
{
    struct Case {
        std::uint64_t from;
        std::int64_t price, balance, amount, selected;
    };
    // Shortfall in coins divided by 100, in whole yuan: 2500 - 1000 gives 15, and 1150 - 1000 =
    // 150 gives 1. A shortfall of 1000 gives 10, which is a preset and so is selected. A balance
    // of -50 counts as 0, which gives 10 again. 900000 would be 9000 yuan and is held at 2000.
    const Case cases[] = {{2, 2500, 1000, 15, 0}, {2, 1000, 0, 10, 10}, {2, 1150, 1000, 1, 0},
                          {2, 1000, -50, 10, 10}, {1, 0, 0, 10, 10}, {2, 900000, 0, 2000, 2000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.price) + " " + std::to_string(c.balance));
        auto pc = payCenter(*host, c.from, c.price, c.balance);
        ASSERT_TRUE(pc);
        EXPECT_EQ(c.amount, pc->nMoneyToBePaid);
        EXPECT_EQ(c.selected, pc->nSelectedMoney);
        EXPECT_EQ(std::to_string(c.amount), pc->outlet<TextField>("textPayMoney")->text);
        EXPECT_EQ(std::to_string(c.amount * 100) + "澜星币", pc->outlet<Label>("labelOrderMoney")->text);
        // A negative balance is kept as 0, so it does not add to the shortfall.
        EXPECT_EQ(std::max<std::int64_t>(0, c.balance), pc->nRemainingMuvMon);
        EXPECT_EQ("钱包支付", pc->outlet<Label>("labelPayType")->text);
        // The button's name is built from the amount, as in "but10RMB"; a white title marks the
        // selected preset.
        if (c.selected)
            EXPECT_EQ(Color::white(), *pc->outlet<Button>("but" + std::to_string(c.selected) + "RMB")->titleColor());
        // Takes the screen away so that the next case does not stack on it.
        host->dismiss(pc, false, {});
    }
}

TEST_F(PayFlows, TypedAmountsTakeDigitsOnlyUpTo2000AndFollowThePresets)
{
    auto pc = payCenter(*host, 1, 0, 0);
    ASSERT_TRUE(pc);
    auto field = pc->outlet<TextField>("textPayMoney");
    auto but10 = pc->outlet<Button>("but10RMB");
    auto but30 = pc->outlet<Button>("but30RMB");

    struct Step {
        std::string typed;     // the whole new text
        std::string shown;     // what the field then holds
        std::int64_t amount;
    };
    // The steps run on one field, each starting from the result of the one before. The two refused
    // texts therefore leave the starting "10" in place.
    const Step steps[] = {
        {"-5", "10", 10},         // a sign is refused
        {"10a", "10", 10},        // so is a letter
        {"1", "1", 1},            // backspace
        {"15", "15", 15},
        {"2500", "2000", 2000},   // clamped, the field set to the top
        {"30", "30", 30},
        {"99999999999999999999999", "2000", 2000}, // no overflow
        {"", "", 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.typed);
        // Passes the whole text as it would be after the key press, so the field can refuse it and
        // keep what it had.
        field->typed(s.typed);
        EXPECT_EQ(s.shown, field->text);
        EXPECT_EQ(s.amount, pc->nMoneyToBePaid);
        EXPECT_EQ(std::to_string(s.amount * 100) + "澜星币", pc->outlet<Label>("labelOrderMoney")->text);
        // Checked inside the loop, because the next step already takes the highlight away again.
        if (s.typed == "30")
            EXPECT_EQ(Color::white(), *but30->titleColor());
    }
    EXPECT_EQ(Color::rgb255(0, 133, 217), *but30->titleColor()); // back to plain
    EXPECT_EQ(Color::rgb255(0, 133, 217), *but10->titleColor());

    // No amount: the alert and no request.
    pc->payMoney();
    EXPECT_EQ("温馨提示|请输入正确的金额", alerts().back());
    EXPECT_EQ(0, api->count("CreateOrder"));

    // A preset after a typed amount that matched none is taken.
    but10->touchUpInside();
    EXPECT_EQ(10, pc->nMoneyToBePaid);
    EXPECT_EQ("10", field->text);
    // The length of the history shows whether the second tap made the host do anything.
    const auto looks = host->history().size();
    but10->touchUpInside(); // again: nothing changes
    EXPECT_EQ(10, pc->nSelectedMoney);
    EXPECT_EQ(looks, host->history().size());
}

TEST_F(PayFlows, PayingHandsTheRechargeToTheChosenChannel)
{
    std::int64_t now = 0;
    api->replies["GetUserCoins"] = {coins(100)};
    auto pc = payCenter(*host, 1, 0, 0);
    ASSERT_TRUE(pc);
    // The test's own clock, so the limit between two taps can be checked without waiting.
    pc->nowMs = [&] { return now; };
    run();
    EXPECT_EQ("100澜星币", pc->outlet<Label>("labelRemainingMoney")->text);

    // Wallet: the decoded payment text with the return scheme; each result's notice.
    const std::pair<int, std::string> results[] = {{9000, "充值成功"}, {4000, "订单支付失败"}, {6001, "用户中途取消"},
                                                   {6002, "网络连接出错"}, {8000, "正在处理中"}, {1234, ""}};
    for (const auto& [status, notice] : results) {
        SCOPED_TRACE(status);
        wallet->status = status;
        api->replies["CreateOrder"] = {order("W")};
        api->replies["Pay"] = {{{"code", 1}, {"desc", Utils::base64StringFromText("pay-text")}}};
        api->replies["GetUserCoins"] = {coins(1100)};
        // The history's length before the tap is the index of the next entry, so the lookup below
        // checks the first thing this tap shows.
        const auto overlays = host->history().size();
        // More than the 1.5 seconds between two accepted taps, so each round counts as a new
        // payment.
        now += 2000;
        pc->outlet<Button>("butPayMoney")->touchUpInside();
        run();
        EXPECT_EQ("pay-text|cubeclient", wallet->handed.back());
        // The preselected 10 yuan, sent as 1000 hundredths.
        EXPECT_EQ("1000", api->param("Pay", "charge"));
        EXPECT_EQ("11", api->param("Pay", "chargechannel"));
        EXPECT_EQ("W", api->param("Pay", "order"));
        const bool shown = host->history().size() > overlays && host->history()[overlays] == "overlay " + notice;
        EXPECT_EQ(!notice.empty(), shown);
        // Only a successful payment reads the balance again; after any other result the label
        // keeps its old value.
        EXPECT_EQ(status == 9000 ? "1100澜星币" : "100澜星币", pc->outlet<Label>("labelRemainingMoney")->text);
        // A failed payment leaves the scripted balance unused. It is removed, and the label set
        // back, so that neither affects the next status.
        api->replies["GetUserCoins"].clear();
        pc->outlet<Label>("labelRemainingMoney")->text = "100澜星币";
    }

    // A second tap within 1.5 s makes no second order.
    const int orders = api->count("CreateOrder");
    // 1000 ms after the last accepted tap, which is still inside the limit.
    now += 1000;
    pc->payMoney();
    EXPECT_EQ(orders, api->count("CreateOrder"));

    // Order and recharge failures.
    now += 2000;
    // The code says success but there is no order number, so the recharge cannot go on.
    api->replies["CreateOrder"] = {{{"code", 1}}};
    pc->payMoney();
    run();
    EXPECT_EQ("温馨提示|获取订单失败", alerts().back());
    now += 2000;
    // The order succeeds, but no reply is scripted for the recharge itself, which gives the other
    // alert.
    api->replies["CreateOrder"] = {order("X")};
    pc->payMoney();
    run();
    EXPECT_EQ("温馨提示|充值流水失败", alerts().back());

    // The web page: selected once, pushed once, opened in the browser.
    pc->outlet<Button>("butMo9")->touchUpInside();
    EXPECT_EQ("mo9先玩后付", pc->outlet<Label>("labelPayType")->text);
    // The border marks the chosen channel, so choosing one must take it from the other.
    EXPECT_EQ(3, pc->outlet<Button>("butMo9")->borderWidth);
    EXPECT_EQ(0, pc->outlet<Button>("butWallet")->borderWidth);
    const std::string url = "https://pay.example/mo9?order=M";
    // The rounds are 2 seconds apart, so the limit on taps does not hold the second one back. The
    // page already on top is what keeps it from being pushed and opened twice.
    for (int i = 0; i < 2; ++i) {
        now += 2000;
        api->replies["CreateOrder"] = {order("M")};
        api->replies["Pay"] = {{{"code", 1}, {"desc", Utils::base64StringFromText(url)}}};
        pc->payMoney();
        run();
    }
    EXPECT_EQ("21", api->param("Pay", "chargechannel"));
    EXPECT_EQ(std::vector<std::string>{url}, opener->opened);
    auto top = std::dynamic_pointer_cast<Mo9PayViewController>(host->topScreen());
    ASSERT_TRUE(top);
    for (const auto& o : host->visibleOverlays()) // the loading overlay went once the browser had it
        EXPECT_NE("正在加载..", o->text);
    // The overlay being absent is not enough, as it might not have been shown at all; the entry
    // for its removal proves that it was there.
    EXPECT_NE(host->history().end(), std::find(host->history().begin(), host->history().end(), "hide 正在加载.."));
    top->outlet<Button>("backButton")->touchUpInside();
    // A single step back reaches the recharge centre, so there was one web page on the stack and
    // not two.
    EXPECT_EQ(pc, host->topScreen());

    // A page address the opener refuses is not opened.
    now += 2000;
    api->replies["CreateOrder"] = {order("M2")};
    // The address decodes well but is a file address, so the opener has to refuse it and the list
    // of opened pages stays at one.
    api->replies["Pay"] = {{{"code", 1}, {"desc", Utils::base64StringFromText("file:///etc/passwd")}}};
    pc->payMoney();
    run();
    EXPECT_EQ(1u, opener->opened.size());
    host->pop(false);

    // Without a wallet (the Linux client) the page says so and creates nothing.
    setWalletClient(nullptr);
    pc->outlet<Button>("butWallet")->touchUpInside();
    // The missing wallet must be noticed before an order is created, or the publisher would hold
    // an order that cannot be paid.
    const int before = api->count("CreateOrder");
    now += 2000;
    pc->payMoney();
    run();
    EXPECT_EQ(before, api->count("CreateOrder"));
    EXPECT_EQ("overlay 本机没有可用的钱包,请选择其他支付方式", host->history().back());
}
