// The recharge page: a tier's buy button pays through the SDK module, and a
// paid purchase credits the silver of its own product's tier between two
// requests for the total and reports the payment once their answers show the
// server took the credit (the ledger's tests below hold the rest of its
// contract); a second buy while a payment is being asked
// for is refused, also after the store was closed and opened again, while a
// payment that waits for approval is marked on its card and leaves the page
// free; lifting a drag of the card strip over a button buys nothing.
#include "StoreFixture.h"

#include "contracts/I_GameSDK.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "quests/store/CreditLedger.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include <gtest/gtest.h>

using namespace storetest;

namespace {

class PayingSdk : public I_GameSDK {
public:
    bool start() override { return true; }
    void initSDK() override {}
    void onLaunch() override {}
    void login() override {}
    void reserved() override {}
    void pay(const char* productId, const char*, const char*, int price, int count, int, const char*,
             const char* roleName, int, int, const char* serverId, const char* cpinfo) override
    {
        pays.push_back(std::string(productId) + " " + std::to_string(price) + " " + std::to_string(count) + " " +
                       roleName + " " + serverId + " " + cpinfo);
    }
    void reportPay(const char* platformId, const char* roleId, const char*, const char*, int, const char* order,
                   const char*, const char* productId, const char* price) override
    {
        reports.push_back(std::string(platformId) + " " + roleId + " " + order + " " + productId + " " + price);
    }
    void setRoleInfo(const char*, const char*) override {}
    std::vector<std::string> pays, reports;
};

class SilverNet : public ShopNet, public testsupport::NullBackPack {
public:
    I_BACK_PACK* getBackPack() override { return this; }
    bool increaseSilver(int amount) override
    {
        if (refuse)
            return false; // the link is down
        silver.push_back("increase " + std::to_string(amount));
        return true;
    }
    bool refuse = false;
    bool totalSilver() override
    {
        silver.push_back("total");
        return true;
    }
    std::vector<std::string> silver;
    std::wstring account;
    std::wstring loginAccount() const override { return account; }
};

unsigned fileMode(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

class StoreRecharge : public StoreTest {
protected:
    // A coin count of the server: the answer to a "totalSilver", or one it sends by itself.
    void coins(int n) { silverNet.deliver(L"钱币数量同步", le32(n)); }
    // The store as the UI starts it in the world, where the map entry's count came.
    storeUI& ready(int balance = 0)
    {
        storeUI& s = make();
        coins(balance);
        return s;
    }
    void link(I_NetClient::LinkEvent e) { silverNet.link(e); }
    // What a credit sends: the balance before, the credit, the requests whose
    // answers make its window.
    static std::vector<std::string> sent(int silver)
    {
        std::vector<std::string> v{"total", "increase " + std::to_string(silver)};
        v.insert(v.end(), store::CreditLedger::kTotalsAfterCredit, "total");
        return v;
    }
    static std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    // The counts that close a window where the balance stays.
    void windowOf(int balance)
    {
        for (int i = 0; i <= store::CreditLedger::kTotalsAfterCredit; ++i)
            coins(balance);
    }
    void SetUp() override
    {
        StoreTest::SetUp();
        net_.reset(); // back to the world before the fixture's net, then ours
        net_ = std::make_unique<ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&silverNet));
        sdk_ = std::make_unique<ScopedPublish>(svc::GameSDK, static_cast<I_GameSDK*>(&sdk));
    }
    void TearDown() override
    {
        store.reset();
        sdk_.reset();
        StoreTest::TearDown();
    }
    SilverNet silverNet;
    PayingSdk sdk;
    std::unique_ptr<ScopedPublish> sdk_;
};

} // namespace

TEST_F(StoreRecharge, EachTierPaysItsPriceAndItsPaidPurchaseCreditsItsSilver)
{
    const struct {
        int card;
        const char* product;
        const char* pay;
        const char* report;
        int silver;
    } tiers[] = {
        {0, "vdrn_quenrix_chs6", "vdrn_quenrix_chs6 600 1", "vdrn_quenrix_chs6 6", 75},
        {5, "vdrn_quenrix_chs1", "vdrn_quenrix_chs1 64800 1", "vdrn_quenrix_chs1 648", 8100},
    };
    storeUI& s = ready();
    int balance = 0;
    s.eventKey(key(80));
    s.payRecharge(0);
    EXPECT_TRUE(sdk.pays.empty()) << "the recharge page is hidden: nothing is bought";
    s.openPage(kStorePageRecharge);
    for (const auto& t : tiers) {
        sdk.pays.clear();
        sdk.reports.clear();
        silverNet.silver.clear();
        ASSERT_TRUE(tap(s.rechargeButton(t.card)));
        ASSERT_EQ(1u, sdk.pays.size());
        EXPECT_EQ(std::string(t.pay) + " 匿名玩家 1 0.0.0.0|215500000|1001|0.0.0.0|aabbccddee|", sdk.pays[0]);
        EXPECT_TRUE(silverNet.silver.empty()) << "nothing is credited before the result";
        const std::string order = "ORDER" + std::to_string(t.card);
        s.onPurchase(I_GameSDK::kPurchasePaid, t.product, "p1001", "role-7", order.c_str(), order.c_str());
        s.onPayResult(true, "p1001", "role-7", order.c_str());
        EXPECT_EQ(sent(t.silver), silverNet.silver);
        coins(balance);
        EXPECT_TRUE(sdk.reports.empty()) << "reported before the server answered";
        coins(balance += t.silver);
        EXPECT_EQ(std::vector<std::string>{std::string("p1001 role-7 ORDER") + std::to_string(t.card) + " " +
                                           t.report},
                  sdk.reports);
        EXPECT_EQ(0, s.pendingTier());
    }
    // The end of the payment asked for credits nothing by itself, and a
    // product of no tier is left alone.
    silverNet.silver.clear();
    s.onPayResult(true, "p", "r", "o");
    s.onPurchase(I_GameSDK::kPurchasePaid, "another_product", "p", "r", "o");
    EXPECT_TRUE(silverNet.silver.empty());
}

TEST_F(StoreRecharge, ABuyWhileOneIsAskedForIsRefusedButAWaitingPaymentLeavesThePageFree)
{
    storeUI& s = ready();
    s.eventKey(key(80));
    s.openPage(kStorePageRecharge);
    // Refused while the first payment is asked for, across closing the store.
    ASSERT_TRUE(tap(s.rechargeButton(0)));
    for (int closeKey : {27, 80}) {
        s.eventKey(key(closeKey));
        ASSERT_FALSE(s.isOpen());
        s.eventKey(key(80));
        s.openPage(kStorePageRecharge);
        tips.clear();
        ASSERT_TRUE(tap(s.rechargeButton(5)));
        EXPECT_EQ(1u, sdk.pays.size());
        EXPECT_EQ(1, s.pendingTier());
        EXPECT_EQ(std::vector<std::wstring>{L"充值进行中"}, tips);
    }

    // The store leaves it waiting: said, marked on its card, the page free.
    tips.clear();
    s.onPurchase(I_GameSDK::kPurchaseWaiting, "vdrn_quenrix_chs6", "p", "r", "MW1");
    EXPECT_EQ(std::vector<std::wstring>{L"充值等待确认"}, tips);
    EXPECT_TRUE(s.waitingMark(0)->guiElement()->isVisible());
    EXPECT_FALSE(s.waitingMark(5)->guiElement()->isVisible());
    ASSERT_TRUE(tap(s.rechargeButton(5)));
    EXPECT_EQ(2u, sdk.pays.size());
    EXPECT_EQ(6, s.pendingTier());

    // Each purchase credits its own tier, whichever ends first, one after the other.
    s.onPurchase(I_GameSDK::kPurchasePaid, "vdrn_quenrix_chs6", "p", "r", "MW1", "T1");
    EXPECT_EQ(sent(75), silverNet.silver);
    EXPECT_FALSE(s.waitingMark(0)->guiElement()->isVisible());
    EXPECT_EQ(6, s.pendingTier()) << "the open payment goes on";
    s.onPurchase(I_GameSDK::kPurchasePaid, "vdrn_quenrix_chs1", "p", "r", "MW2", "T2");
    s.onPayResult(true, "p", "r", "MW2");
    EXPECT_EQ(sent(75), silverNet.silver) << "the second credit waits for the first one's proof";
    coins(0);
    coins(75);
    coins(75);
    coins(8175);
    EXPECT_EQ(joined(sent(75), sent(8100)), silverNet.silver);
    EXPECT_EQ((std::vector<std::string>{"p r MW1 vdrn_quenrix_chs6 6", "p r MW2 vdrn_quenrix_chs1 648"}), sdk.reports);

    // A waiting payment refused: said, and its mark goes.
    s.onPurchase(I_GameSDK::kPurchaseWaiting, "vdrn_quenrix_chs5", "p", "r", "MW3");
    EXPECT_TRUE(s.waitingMark(1)->guiElement()->isVisible());
    tips.clear();
    s.onPurchase(I_GameSDK::kPurchaseDeclined, "vdrn_quenrix_chs5", "p", "r", "MW3");
    EXPECT_EQ(std::vector<std::wstring>{L"充值未完成"}, tips);
    EXPECT_FALSE(s.waitingMark(1)->guiElement()->isVisible());
    EXPECT_EQ(joined(sent(75), sent(8100)), silverNet.silver);
}

// The store's roads into the ledger: the network client's link events (a
// server's text of the same name is none of them), the word to the player,
// and the finish with the payment's own platform and role ids.
TEST_F(StoreRecharge, TheLinksOwnEventsDriveTheCreditAndThePlayerIsToldWhileItWaits)
{
    using E = I_NetClient::LinkEvent;
    storeUI& s = ready(100);
    tips.clear();
    s.onPurchase(I_GameSDK::kPurchasePaid, "vdrn_quenrix_chs6", "p1001", "role-7", "MW1", "T1");
    windowOf(100); // refused
    EXPECT_EQ(std::vector<std::wstring>{L"充值待到账"}, tips);
    silverNet.silver.clear();
    coins(175); // a reward of just its amount after its window
    EXPECT_TRUE(silverNet.silver.empty());
    EXPECT_TRUE(sdk.reports.empty());
    link(E::Lost);
    link(E::Back);
    EXPECT_TRUE(silverNet.silver.empty());
    link(E::LoggedIn);
    EXPECT_EQ(std::vector<std::string>{"total"}, silverNet.silver) << "the balance first";
    coins(175);
    EXPECT_EQ(joined({"total"}, sent(75)), silverNet.silver);
    coins(175);
    coins(175); // pushed before the server read it
    coins(250);
    EXPECT_EQ(std::vector<std::string>{"p1001 role-7 MW1 vdrn_quenrix_chs6 6"}, sdk.reports);
    EXPECT_EQ((std::vector<std::wstring>{L"充值待到账", L"充值待到账"}), tips) << "told once a login";
}

// "store_credits.txt": what a send whose window showed no credit would make, by the
// account and the platform store's transaction, gone with the finish; a line
// of the older form is read only for the order it names.
TEST_F(StoreRecharge, TheKeptFileIsTheAccountsAndThePurchasesOwn)
{
    using E = I_NetClient::LinkEvent;
    PlugContext* ctx = Plug::context();
    ASSERT_NE(nullptr, ctx);
    const std::string dir = testsupport::makeTempDir() + "/";
    wchar_t saved[512];
    std::wcsncpy(saved, ctx->writableDir, 511);
    saved[511] = 0;
    std::wcsncpy(ctx->writableDir, utf8ToWide(dir).c_str(), 511);
    const std::string file = dir + "store_credits.txt";
    auto write = [&](const std::string& text) { std::ofstream(file) << text; };
    auto read = [&] {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    silverNet.account = L"acct-A";
    write("OLD7 475 2\nacct-B T9 1 175\n");
    storeUI& s = ready(100);
    // Its send leaves and the link goes before its window closed.
    s.onPurchase(I_GameSDK::kPurchasePaid, "vdrn_quenrix_chs6", "p", "r", "MW1", "T9");
    EXPECT_EQ("OLD7 475 2\nacct-B T9 1 175\nacct-A T9 1 175\n", read()) << "B's line of the same id is B's";
    link(E::Lost);
    // The older form's line is this purchase's only by its order and tier.
    s.onPurchase(I_GameSDK::kPurchasePaid, "vdrn_quenrix_chs6", "p", "r", "OLD7", "T10");
    s.onPurchase(I_GameSDK::kPurchasePaid, "vdrn_quenrix_chs5", "p", "r", "OLD7", "T11");
    EXPECT_EQ("acct-B T9 1 175\nacct-A T9 1 175\nacct-A T11 2 475\n", read());
    EXPECT_EQ(0600u, fileMode(file));

    // At the next login A's T9 goes first and finds its balance: the repeat
    // refused, it is finished and its line goes.
    silverNet.silver.clear();
    link(E::LoggedIn);
    coins(175);
    EXPECT_EQ(joined({"total"}, sent(75)), silverNet.silver);
    windowOf(175);
    ASSERT_EQ(std::vector<std::string>{"p r MW1 vdrn_quenrix_chs6 6"}, sdk.reports);
    EXPECT_EQ(std::string::npos, read().find("acct-A T9")) << read();
    EXPECT_NE(std::string::npos, read().find("acct-B T9 1 175"));

    store.reset();
    std::wcsncpy(ctx->writableDir, saved, 511);
}

TEST_F(StoreRecharge, ALiftThatEndsADragOfTheStripBuysNothing)
{
    storeUI& s = make();
    s.eventKey(key(80));
    s.openPage(kStorePageRecharge);
    const Rect2D page = s.rechargePage()->getAbsoluteRect();
    const float y = page.y1 + 356 * s.scale(), x = page.x1 + 600 * s.scale(); // the strip's middle
    const Rect2D before = s.rechargeButton(0)->getImage()->getAbsoluteRect();

    // Pressed on the strip, dragged right, then down onto the first card's
    // button, where the finger lifts.
    s.eventTouch(true, x, y);
    s.eventTouch(true, x + 150, y);
    const Rect2D dragged = s.rechargeButton(0)->getImage()->getAbsoluteRect();
    EXPECT_EQ(before.x1 + 150, dragged.x1) << "the strip follows the finger";
    const float bx = (dragged.x1 + dragged.x2) / 2.0f, by = (dragged.y1 + dragged.y2) / 2.0f;
    EXPECT_TRUE(s.eventTouch(true, bx, by));
    EXPECT_TRUE(s.eventTouch(false, bx, by));
    EXPECT_TRUE(sdk.pays.empty()) << "the lift ends the drag: no purchase";
    const Rect2D snapped = s.rechargeButton(0)->getImage()->getAbsoluteRect();
    EXPECT_LT(snapped.x1, before.x1) << "the first card snaps to the strip's left edge";

    // A drag that starts on a button buys nothing either; a tap does.
    const float sx = (snapped.x1 + snapped.x2) / 2.0f, sy = (snapped.y1 + snapped.y2) / 2.0f;
    s.eventTouch(true, sx, sy);
    s.eventTouch(true, sx, y);
    s.eventTouch(true, sx - 100, y);
    s.eventTouch(true, sx, sy);
    s.eventTouch(false, sx, sy);
    EXPECT_TRUE(sdk.pays.empty());
    ASSERT_TRUE(tap(s.rechargeButton(0)));
    EXPECT_EQ(1u, sdk.pays.size());
}

// The credit ledger against a model of a lawful server. The model keeps each
// account's balance and its paid orders, reads the link's messages in order,
// answers each "totalSilver" with its balance, pushes its balance when it
// likes, changes it by other means, refuses a credit it has no word of yet,
// and either pairs each paid order with one credit of its amount or credits
// every "increaseSilver". Links go and come back, the program ends with its
// kept file as written up to there and starts again, as either of two
// accounts. After each step the ledger is held to its contract:
//   (a) a purchase is finished only once the server credited its amount
//       (save the windows named in CreditLedger.h, counted);
//   (b) a server that credits every credit credits a purchase twice only
//       where the credit's proof was lost (the link or the program ended
//       before its answer came, more pushes and answers owed came before it
//       than its window weighs past, the balance moved between the two
//       requests around it);
//   (c) every open purchase goes at every login that lives long enough;
//   (d) the player is told at most once a login, and in every login where a
//       purchase stayed open after it went;
//   (e) a finished purchase leaves nothing kept;
//   (f) once the server takes every credit and nothing else moves the
//       balance, every purchase is finished (or, with a server that pairs
//       orders, every paid order is credited) within two logins.
// CREDIT_LEDGER_SEQUENCES=N runs N random sequences in place of the fixed
// seeds and prints the rate of each window.
namespace ledgersim {

constexpr int kSilver[7] = {0, 75, 375, 1225, 2475, 4100, 8100};

enum class Mode { PairsOrders, CreditsEvery };

// What many sequences found: the named windows where they happened.
struct Tally {
    long sequences = 0, steps = 0, finishes = 0, credits = 0;
    long w1 = 0;       // finished uncredited: the balance moved by the amount between the two counts weighed
    long w2 = 0;       // finished uncredited: a kept balance met by other means, the repeat refused
    long w3Double = 0; // credited twice by a server that credits every credit (its proof lost)
    long w3Open = 0;   // credited, its proof lost, left open (and told) by a server that pairs orders
};

class World : public store::I_CreditWire, public store::I_CreditKeep {
public:
    World(Mode mode, unsigned seed, Tally& tally) : mode_(mode), rng_(seed), tally_(tally) {}

    struct Account {
        long long balance = 1000;
        std::map<int, int> unconfirmed, unpaired; // amount -> paid orders the server has no word of / not credited
        std::map<int, long> paid, credited, finished, shortfall;
        long otherChanges = 0;
    };
    struct Purchase {
        std::string id;
        int account = 0;
        int tier = 0;
        bool open = true;
    };
    struct Count {
        long long value = 0;
        int answers = 0; // the link's total it answers; 0: pushed
        long time = 0;
    };
    struct Msg {
        bool total = true;
        int silver = 0;
        int sent = -1; // the credit's index in sent_
    };
    // A credit as it left; the proof of one the server took may be lost.
    struct Sent {
        int account = 0, link = 0, silver = 0;
        bool applied = false, answered = false, disturbed = false;
        int pushesAtSend = 0, owedAtSend = 0, answerTotal = 0;
    };

    // ---- the ledger's outlets ----
    bool askTotal() override
    {
        if (killAfterStep_)
            return true; // the program has ended: nothing leaves
        if (!linkUp_)
            return false;
        up_.push_back({true, 0, -1});
        ++totalsSent_;
        return true;
    }
    bool credit(int silver) override
    {
        if (killAfterStep_)
            return true;
        if (!linkUp_)
            return false;
        Sent x;
        x.account = account_;
        x.link = link_;
        x.silver = silver;
        x.pushesAtSend = pushesDelivered_;
        // Earlier requests' answers still owed take places of its window.
        x.owedAtSend = totalsSent_ - 1 - answersDelivered_;
        sent_.push_back(x);
        up_.push_back({false, silver, int(sent_.size()) - 1});
        ++sentOnLink_[silver];
        countsAtCredit_ = countsDelivered_;
        shownAtCredit_ = lastCount_;
        return true;
    }
    void finished(const std::string& order, int tier) override
    {
        ++tally_.finishes;
        Purchase* p = nullptr;
        for (auto& q : store_)
            if (q.open && q.id == order)
                p = &q;
        if (!p || p->tier != tier || p->account != account_)
            return fail("finished " + order + ", which the store does not hold open for this account");
        p->open = false;
        if (keptEraseEndsProgram_) {
            killAfterStep_ = true;
            keptEraseEndsProgram_ = false;
            lostErase_.insert(order);
        }
        Account& a = acc();
        const int s = kSilver[tier];
        ++a.finished[s];
        if (countsDelivered_ <= countsAtCredit_)
            return fail("(a) " + order + " finished by no count of its credit's window");
        // Backed by a credit of its amount not yet taken by another finish:
        // one between the two counts weighed, or (the kept balance's road,
        // the balance where it was at the send) one before.
        const bool pair = lastCount_ && prevCount_ && lastCount_->value - prevCount_->value == s;
        const bool kept = lastCount_ && shownAtCredit_ && lastCount_->value == shownAtCredit_->value;
        auto& unused = unusedCredits_[account_][s];
        for (auto it = unused.begin(); it != unused.end(); ++it)
            if (pair ? *it > prevCount_->time && *it <= lastCount_->time : kept && *it <= lastCount_->time) {
                unused.erase(it);
                return;
            }
        // Not credited: a window the wire leaves, or a fault.
        bool otherBetween = false;
        for (long t : otherTimes_[account_])
            otherBetween = otherBetween || (pair && t > prevCount_->time && t <= lastCount_->time);
        if (pair && otherBetween) {
            ++tally_.w1;
            ++a.shortfall[s];
        } else if (kept && a.otherChanges > 0) {
            ++tally_.w2;
            ++a.shortfall[s];
        } else {
            fail("(a) " + order + " finished, but " + std::to_string(s) + " was credited " +
                 std::to_string(a.credited[s]) + " times for " + std::to_string(a.finished[s]) + " finishes");
        }
    }
    void tellWaiting() override
    {
        if (++toldThisLogin_ > 1)
            fail("(d) told twice in one login");
    }

    // ---- the kept file of the data folder ----
    std::vector<long long> kept(const std::string& transaction, const std::string&, int tier) override
    {
        auto& lines = kept_[account_];
        auto it = lines.find(transaction);
        return it != lines.end() && it->second.first == tier ? it->second.second : std::vector<long long>{};
    }
    void keep(const std::string& transaction, int tier, const std::vector<long long>& balances) override
    {
        if (killAfterStep_)
            return; // the program ended before this write
        if (balances.empty())
            kept_[account_].erase(transaction);
        else
            kept_[account_][transaction] = {tier, balances};
    }

    // ---- steps ----
    void start(int account)
    {
        account_ = account;
        running_ = true;
        ledger_ = std::make_unique<store::CreditLedger>(*this, *this);
        newLink();
        note("start" + std::to_string(account));
        // The platform store tells every purchase it holds open for the account.
        for (std::size_t i = 0; i < store_.size(); ++i)
            if (store_[i].open && store_[i].account == account_)
                ledger_->paid(store_[i].id, store_[i].id, store_[i].tier, kSilver[store_[i].tier]);
        afterStep();
    }
    void pay(int tier, bool confirmed)
    {
        Purchase p;
        p.id = "T" + std::to_string(store_.size() + 1);
        p.account = account_;
        p.tier = tier;
        store_.push_back(p);
        const int s = kSilver[tier];
        ++acc().paid[s];
        ++(confirmed ? acc().unpaired : acc().unconfirmed)[s];
        note("pay" + std::to_string(tier) + (confirmed ? "" : "?"));
        if (running_)
            ledger_->paid(p.id, p.id, tier, s);
        afterStep();
    }
    // The server gets word of a paid order (its receipt confirmed).
    void confirm()
    {
        for (auto& [s, n] : acc().unconfirmed)
            if (n > 0) {
                --n;
                ++acc().unpaired[s];
                note("ok" + std::to_string(s));
                return;
            }
    }
    void serverReads()
    {
        if (!linkUp_ || up_.empty())
            return;
        const Msg m = up_.front();
        up_.pop_front();
        ++time_;
        Account& a = acc();
        if (m.total) {
            ++totalsRead_;
            down_.push_back({a.balance, totalsRead_, time_});
            if (pending_ >= 0)
                sent_[pending_].answerTotal = totalsRead_;
            pending_ = -1;
            otherSinceTotal_ = false;
            note("R");
            return;
        }
        bool take = false;
        if (mode_ == Mode::PairsOrders) {
            take = a.unpaired[m.silver] > 0;
            if (take)
                --a.unpaired[m.silver];
        } else {
            take = !(refusing_ && rnd(4) == 0);
        }
        note(std::string(take ? "C+" : "C-") + std::to_string(m.silver));
        if (!take)
            return;
        a.balance += m.silver;
        ++a.credited[m.silver];
        unusedCredits_[account_][m.silver].push_back(time_);
        ++tally_.credits;
        Sent& x = sent_[m.sent];
        x.applied = true;
        x.disturbed = x.disturbed || otherSinceTotal_;
        pending_ = m.sent;
        if (mode_ == Mode::CreditsEvery) {
            long allowed = a.paid[m.silver];
            for (const Sent& y : sent_)
                allowed += y.account == account_ && y.silver == m.silver && y.applied && y.disturbed;
            if (a.credited[m.silver] > allowed)
                fail("(b) " + std::to_string(m.silver) + " credited " + std::to_string(a.credited[m.silver]) +
                     " times for " + std::to_string(a.paid[m.silver]) + " paid, no proof lost");
        }
    }
    void push()
    {
        if (!linkUp_)
            return;
        ++time_;
        down_.push_back({acc().balance, 0, time_});
        note("P");
    }
    void otherChange(long long delta)
    {
        ++time_;
        Account& a = acc();
        if (a.balance + delta < 0)
            delta = -a.balance;
        a.balance += delta;
        ++a.otherChanges;
        otherTimes_[account_].push_back(time_);
        otherSinceTotal_ = true;
        if (pending_ >= 0)
            sent_[pending_].disturbed = true;
        note("O" + std::to_string(delta));
    }
    void clientReads()
    {
        if (!linkUp_ || down_.empty())
            return;
        const Count c = down_.front();
        down_.pop_front();
        ++countsDelivered_;
        if (c.answers == 0) {
            ++pushesDelivered_;
        } else {
            ++answersDelivered_;
            for (Sent& x : sent_)
                if (x.link == link_ && x.answerTotal == c.answers) {
                    // Its proof is lost where pushes and answers owed took
                    // more places of the window than it leaves them.
                    x.answered = true;
                    x.disturbed = x.disturbed || pushesDelivered_ - x.pushesAtSend + x.owedAtSend >
                                                     store::CreditLedger::kPushesWeighed;
                }
        }
        prevCount_ = lastCount_;
        lastCount_ = c;
        note("v" + std::to_string(c.value));
        ledger_->count(c.value);
        afterStep();
    }
    void linkLost()
    {
        if (!linkUp_)
            return;
        checkLogin();
        endLink();
        ledger_->linkGone();
        note("lost");
    }
    void login()
    {
        if (linkUp_ || !running_)
            return;
        newLink();
        ledger_->loggedIn();
        note("login");
        afterStep();
    }
    void kill()
    {
        if (!running_)
            return;
        if (linkUp_)
            checkLogin();
        endLink();
        ledger_.reset();
        running_ = false;
        killAfterStep_ = false;
        note("kill");
    }
    // Everything on the link read both ways, for as long as the ledger sends.
    void drain()
    {
        note("D");
        for (int guard = 0; linkUp_ && guard < 100000 && (!up_.empty() || !down_.empty()); ++guard) {
            while (linkUp_ && !up_.empty())
                serverReads();
            clientReads();
        }
        drained_ = linkUp_;
        stepsSinceDrain_ = 0;
    }
    // Delivers counts until the ledger has finished something (for a hand-written road).
    void checkKept()
    {
        for (auto& [account, lines] : kept_)
            for (auto& [id, line] : lines)
                for (auto& p : store_)
                    if (p.id == id && !p.open && !lostErase_.count(id))
                        fail("(e) " + id + " is finished but its line is kept");
    }

    // (f): the server takes every credit and nothing else moves the balance.
    void settle()
    {
        note("| settle");
        refusing_ = false;
        keptEraseEndsProgram_ = false;
        for (Account& a : accounts_)
            for (auto& [s, n] : a.unconfirmed) {
                a.unpaired[s] += n;
                n = 0;
            }
        for (int account : {0, 1}) {
            kill();
            start(account);
            drain();
            linkLost();
            login();
            drain();
            linkLost();
            Account& a = accounts_[account];
            for (auto& [s, paid] : a.paid) {
                int open = 0;
                for (auto& p : store_)
                    open += p.open && p.account == account && kSilver[p.tier] == s;
                if (mode_ == Mode::CreditsEvery && open > 0)
                    fail("(f) " + std::to_string(open) + " purchases of " + std::to_string(s) + " still open");
                // (a purchase finished in a window leaves its order uncredited)
                if (mode_ == Mode::PairsOrders && a.unpaired[s] > a.shortfall[s])
                    fail("(f) " + std::to_string(a.unpaired[s]) + " paid orders of " + std::to_string(s) +
                         " never credited");
                if (mode_ == Mode::PairsOrders)
                    tally_.w3Open += open;
                if (mode_ == Mode::CreditsEvery && a.credited[s] > paid)
                    tally_.w3Double += a.credited[s] - paid;
            }
        }
        checkKept();
    }

    // A random sequence of steps.
    void run(int steps)
    {
        start(0);
        for (int i = 0; i < steps && failure_.empty(); ++i) {
            ++tally_.steps;
            const int r = rnd(100);
            if (r < 10) {
                static const int tiers[] = {1, 1, 2, 2, 2, 3, 6};
                if (running_)
                    pay(tiers[rnd(7)], rnd(3) != 0);
            } else if (r < 15) {
                confirm();
            } else if (r < 40) {
                serverReads();
            } else if (r < 62) {
                clientReads();
            } else if (r < 67) {
                push();
            } else if (r < 71) {
                // Rewards and goods bought; some of just a tier's amount.
                static const long long deltas[] = {75, 375, 100, -50, -375, 1225, 20};
                otherChange(deltas[rnd(7)]);
                if (rnd(2))
                    push();
            } else if (r < 75) {
                linkLost();
            } else if (r < 83) {
                if (!running_)
                    start(rnd(5) == 0 ? 1 - account_ : account_);
                else
                    login();
            } else if (r < 86) {
                kill();
            } else if (r < 92) {
                drain();
            } else if (r < 93) {
                keptEraseEndsProgram_ = true; // the next finish's erase never lands
            }
            if (r < 86 || r >= 92)
                ++stepsSinceDrain_;
        }
        if (failure_.empty())
            settle();
    }

    // The program ends between the next finish and the erase of its kept line.
    void endProgramAtTheNextErase() { keptEraseEndsProgram_ = true; }
    int rnd(int n) { return int(rng_() % unsigned(n)); }
    bool isOpen(const std::string& id) const
    {
        for (auto& p : store_)
            if (p.id == id)
                return p.open;
        return false;
    }
    Account& acc() { return accounts_[account_]; }
    int told() const { return toldThisLogin_; }
    const std::string& failure() const { return failure_; }

private:
    void fail(const std::string& what)
    {
        if (failure_.empty())
            failure_ = what + "\n  steps: " + trace_;
    }
    void note(const std::string& s) { trace_ += s + " "; }
    void afterStep()
    {
        checkKept();
        if (killAfterStep_)
            kill();
    }
    void newLink()
    {
        ++link_;
        linkUp_ = true;
        up_.clear();
        down_.clear();
        totalsRead_ = totalsSent_ = countsDelivered_ = pushesDelivered_ = answersDelivered_ = 0;
        countsAtCredit_ = 0;
        shownAtCredit_.reset();
        pending_ = -1;
        lastCount_.reset();
        prevCount_.reset();
        toldThisLogin_ = 0;
        sentOnLink_.clear();
        openAtLogin_.clear();
        drained_ = false;
        for (auto& p : store_)
            if (p.open && p.account == account_)
                ++openAtLogin_[kSilver[p.tier]];
    }
    void endLink()
    {
        // A credit taken whose answer never reached the program lost its proof.
        for (Sent& x : sent_)
            if (x.link == link_ && !x.answered)
                x.disturbed = true;
        linkUp_ = false;
        up_.clear();
        down_.clear();
        pending_ = -1;
        toldThisLogin_ = 0; // told at most once more until the next login
    }
    // (c) and (d) for a login that lived until all it carried was read.
    void checkLogin()
    {
        if (!drained_ || stepsSinceDrain_ > 0 || !up_.empty() || !down_.empty() || !ledger_)
            return;
        for (auto& [s, n] : openAtLogin_)
            if (sentOnLink_[s] < n)
                fail("(c) a purchase of " + std::to_string(s) + " open at the login never went on it");
        bool went = false;
        for (auto& [s, n] : sentOnLink_)
            went = went || n > 0;
        if (ledger_->openCount() > 0 && went && toldThisLogin_ == 0)
            fail("(d) a purchase stayed open after it went, and the player was not told");
    }

    Mode mode_;
    std::mt19937 rng_;
    Tally& tally_;
    std::string trace_, failure_;
    Account accounts_[2];
    std::vector<Purchase> store_; // the platform store's purchases: open until finished
    std::map<int, std::map<std::string, std::pair<int, std::vector<long long>>>> kept_; // account -> lines
    std::map<int, std::vector<long>> otherTimes_;
    std::map<int, std::map<int, std::vector<long>>> unusedCredits_; // account -> amount -> times credited
    std::vector<Sent> sent_;
    int account_ = 0, link_ = 0;
    bool running_ = false, linkUp_ = false, drained_ = false;
    int stepsSinceDrain_ = 0; // (c) and (d) hold a login that ends right after a drain
    bool keptEraseEndsProgram_ = false, killAfterStep_ = false;
    std::set<std::string> lostErase_; // finished, the program ended before its line went
    std::unique_ptr<store::CreditLedger> ledger_;
    std::deque<Msg> up_;
    std::deque<Count> down_;
    int totalsRead_ = 0, totalsSent_ = 0, countsDelivered_ = 0, pushesDelivered_ = 0, answersDelivered_ = 0;
    int countsAtCredit_ = 0, pending_ = -1;
    std::optional<Count> shownAtCredit_; // the count the link showed when the credit went
    long time_ = 0;
    bool refusing_ = true, otherSinceTotal_ = false;
    std::optional<Count> lastCount_, prevCount_;
    int toldThisLogin_ = 0;
    std::map<int, int> sentOnLink_, openAtLogin_;
};

std::string runSequence(Mode mode, unsigned seed, int steps, Tally& tally)
{
    World w(mode, seed, tally);
    w.run(steps);
    ++tally.sequences;
    return w.failure();
}

const char* name(Mode m) { return m == Mode::PairsOrders ? "a server that pairs orders" : "a server that credits every credit"; }

} // namespace ledgersim

using ledgersim::Mode;
using ledgersim::Tally;
using ledgersim::World;

// The faults of the logic this ledger replaced, each a road of its own.
TEST(CreditLedgerRoads, EachRoadEndsWithEveryPaymentCreditedAndNothingFinishedUncredited)
{
    struct Road {
        const char* name;
        Mode mode;
        std::function<void(World&)> steps;
        std::function<void(World&)> check; // before the settling logins
    };
    const Road roads[] = {
        {"a refused credit, then a reward of just its amount pushed on the same link", Mode::PairsOrders,
         [](World& w) {
             w.pay(2, false);
             w.drain(); // refused
             w.otherChange(375);
             w.push();
             w.drain();
         },
         [](World& w) {
             EXPECT_TRUE(w.isOpen("T1"));
             EXPECT_EQ(1, w.told());
         }},
        {"a top-up paid after a refused one goes on the same link", Mode::PairsOrders,
         [](World& w) {
             w.pay(2, false);
             w.drain();
             w.pay(1, true);
             w.drain();
         },
         [](World& w) {
             EXPECT_TRUE(w.isOpen("T1"));
             EXPECT_FALSE(w.isOpen("T2")) << "credited and finished on the link where it was paid";
         }},
        {"two of one tier, the first refused at two logins", Mode::PairsOrders,
         [](World& w) {
             w.pay(2, false);
             w.pay(2, true);
             w.drain();
             w.linkLost();
             w.login();
             w.drain();
         },
         [](World& w) { EXPECT_TRUE(w.isOpen("T1") || w.isOpen("T2")); }},
        {"the program ends between a finish and the erase of its kept line; the next of the tier refused once",
         Mode::PairsOrders,
         [](World& w) {
             w.pay(2, true);
             w.serverReads();
             w.serverReads();
             w.serverReads();
             w.linkLost(); // its proof lost: kept
             w.login();
             w.endProgramAtTheNextErase();
             w.drain(); // the repeat refused: finished by the kept balance, and the program ends
             w.start(0);
             w.pay(2, false);
             w.drain();
         },
         [](World& w) {
             EXPECT_FALSE(w.isOpen("T1"));
             EXPECT_TRUE(w.isOpen("T2"));
         }},
        {"account A's proof kept, account B pays the same tier on the same data folder", Mode::CreditsEvery,
         [](World& w) {
             w.pay(1, true);
             w.serverReads();
             w.serverReads();
             w.kill(); // A's credit read, its answer never came: kept for A
             w.start(1);
             w.pay(1, true);
             w.drain();
             w.kill();
             w.start(0);
             w.drain();
         },
         [](World& w) {
             EXPECT_FALSE(w.isOpen("T1"));
             EXPECT_FALSE(w.isOpen("T2"));
         }},
        {"a credit answered, the link replaced before the answer was read, a second purchase open",
         Mode::PairsOrders,
         [](World& w) {
             w.pay(2, true);
             w.pay(1, true);
             for (int i = 0; i < 3; ++i)
                 w.serverReads();
             w.linkLost();
             w.login();
             w.drain();
         },
         [](World& w) {
             EXPECT_FALSE(w.isOpen("T1")) << "its kept balance weighed before the second changes it";
             EXPECT_FALSE(w.isOpen("T2"));
         }},
        {"counts pushed before the server reads the credit (a map entry, the scene) as many as its window weighs past",
         Mode::CreditsEvery,
         [](World& w) {
             w.pay(2, true);
             w.drain();
             w.pay(1, true);
             for (int i = 0; i < store::CreditLedger::kPushesWeighed; ++i)
                 w.push();
             w.drain();
         },
         [](World& w) {
             EXPECT_FALSE(w.isOpen("T1"));
             EXPECT_FALSE(w.isOpen("T2")) << "finished on the link where it was paid";
         }},
        {"more counts pushed before the server reads the credit than its window weighs past", Mode::PairsOrders,
         [](World& w) {
             w.pay(2, true);
             w.drain();
             w.pay(1, true);
             for (int i = 0; i <= store::CreditLedger::kPushesWeighed; ++i)
                 w.push();
             w.drain();
         },
         [](World& w) {
             EXPECT_TRUE(w.isOpen("T2")) << "its proof beyond the window: open, told, finished at the next login";
             EXPECT_EQ(1, w.told());
         }},
        {"a reward above the credit's amount pushed before the server reads the credit, which it refuses",
         Mode::PairsOrders,
         [](World& w) {
             w.pay(2, false);
             w.otherChange(500);
             w.push();
             w.drain();
         },
         [](World& w) { EXPECT_TRUE(w.isOpen("T1")); }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        Tally tally;
        World w(road.mode, 1, tally);
        w.start(0);
        road.steps(w);
        road.check(w);
        w.settle();
        EXPECT_EQ("", w.failure());
        EXPECT_EQ(0, tally.w1 + tally.w2 + tally.w3Double + tally.w3Open);
    }
}

// Random sequences against both servers: a fixed list of seeds here; a long
// run with CREDIT_LEDGER_SEQUENCES=N.
TEST(CreditLedgerSimulation, RandomSequencesKeepTheContractWithBothServers)
{
    long sequences = 400;
    const char* env = std::getenv("CREDIT_LEDGER_SEQUENCES");
    const bool longRun = env && std::atol(env) > 0;
    if (longRun)
        sequences = std::atol(env);
    for (Mode mode : {Mode::PairsOrders, Mode::CreditsEvery}) {
        Tally tally;
        long failed = 0;
        for (long i = 0; i < sequences; ++i) {
            const unsigned seed = unsigned(i * 7919 + 17);
            const std::string failure = ledgersim::runSequence(mode, seed, 60 + int(i % 140), tally);
            if (!failure.empty() && ++failed <= 3)
                ADD_FAILURE() << ledgersim::name(mode) << ", seed " << seed << ": " << failure;
        }
        EXPECT_EQ(0, failed) << ledgersim::name(mode);
        if (longRun)
            std::cout << ledgersim::name(mode) << ": " << tally.sequences << " sequences, " << tally.steps << " steps, "
                      << tally.credits << " credits, " << tally.finishes << " finishes; failed " << failed
                      << "; W1 " << tally.w1 << ", W2 " << tally.w2 << ", W3 credited twice " << tally.w3Double
                      << ", W3 credited and left open " << tally.w3Open << std::endl;
    }
}
