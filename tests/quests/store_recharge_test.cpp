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
#include "quests/CreditLedgerContract.h"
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
#include <sys/wait.h>
#include <unistd.h>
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
    // answers make its window (more follow only should it reach its end
    // without the credit, for counts of the link that may be pushes standing
    // in for answers still owed).
    static std::vector<std::string> sent(int silver)
    {
        std::vector<std::string> v{"total", "increase " + std::to_string(silver)};
        v.insert(v.end(), ledgercontract::kTotalsAfterCredit, "total");
        return v;
    }
    static std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    // The counts that close a window where the balance stays.
    void windowOf(int balance, int more = 0)
    {
        for (int i = 0; i <= ledgercontract::kTotalsAfterCredit + more; ++i)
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
    int balance = 0, owed = 0;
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
        // After a finish the count that rose may have been a push: the next
        // send would ask once more, were its window to reach its end unproven.
        EXPECT_EQ(sent(t.silver), silverNet.silver);
        for (; owed > 0; --owed)
            coins(balance); // the answers the earlier send still had on their way
        coins(balance);
        EXPECT_TRUE(sdk.reports.empty()) << "reported before the server answered";
        coins(balance += t.silver);
        EXPECT_EQ(std::vector<std::string>{std::string("p1001 role-7 ORDER") + std::to_string(t.card) + " " +
                                           t.report},
                  sdk.reports);
        EXPECT_EQ(0, s.pendingTier());
        owed = ledgercontract::kTotalsAfterCredit - 1;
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
    for (int i = 1; i < ledgercontract::kTotalsAfterCredit; ++i)
        coins(75); // the 6's later answers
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
    // The link showed the balance its first send would have made: it went
    // to be finished, and the player heard nothing more.
    EXPECT_EQ(std::vector<std::wstring>{L"充值待到账"}, tips) << "told once";
}

// "store_credits.txt": what a send whose window showed no credit would make, by the
// account and the platform store's transaction, gone with the finish; a line
// of the older form proves nothing; a temporary file of a write killed before
// its rename goes at the next write.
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
    auto write = [&](const std::string& path, const std::string& text) { std::ofstream(path) << text; };
    auto read = [&] {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    auto exists = [](const std::string& path) {
        struct stat st {};
        return lstat(path.c_str(), &st) == 0;
    };
    // A process that has ended, whose id names a leftover temporary file.
    const pid_t gone = fork();
    if (gone == 0)
        _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string stale = file + ".tmp" + std::to_string(gone);
    const std::string running = file + ".tmp" + std::to_string(getppid()); // a writer still running
    const std::string linked = file + ".tmp" + std::to_string(gone + 1), target = dir + "elsewhere";
    write(stale, "half a write");
    write(running, "a write under way");
    write(target, "not ours");
    ASSERT_EQ(0, symlink(target.c_str(), linked.c_str()));

    silverNet.account = L"acct-A";
    write(file, "OLD7 100 2\nacct-B T9 1 175\n");
    storeUI& s = ready(100);
    // Its send leaves and the link goes before its window closed.
    s.onPurchase(I_GameSDK::kPurchasePaid, "vdrn_quenrix_chs6", "p", "r", "MW1", "T9");
    EXPECT_EQ("OLD7 100 2\nacct-B T9 1 175\nacct-A T9 1 175\n", read()) << "B's line of the same id is B's";
    EXPECT_EQ(0600u, fileMode(file));
    EXPECT_FALSE(exists(stale)) << "the killed write's temporary file outlived the next write";
    EXPECT_TRUE(exists(running));
    EXPECT_TRUE(exists(linked));
    std::ifstream in(target);
    EXPECT_EQ("not ours", std::string(std::istreambuf_iterator<char>(in), {}));
    link(E::Lost);

    // At the next login A's T9 goes first and finds its balance: the repeat
    // refused, it is finished and its line goes.
    silverNet.silver.clear();
    link(E::LoggedIn);
    coins(175);
    EXPECT_EQ(joined({"total"}, sent(75)), silverNet.silver);
    windowOf(175, 1); // the first count may have been pushed before the lone request's answer
    ASSERT_EQ(std::vector<std::string>{"p r MW1 vdrn_quenrix_chs6 6"}, sdk.reports);
    EXPECT_EQ(std::string::npos, read().find("acct-A T9")) << read();
    EXPECT_NE(std::string::npos, read().find("acct-B T9 1 175"));

    // A purchase the platform store names by the order of the older form's
    // line, its credit refused where the balance stands at that line's: the
    // line is no proof of it.
    link(E::Lost);
    link(E::LoggedIn);
    coins(100);
    silverNet.silver.clear();
    s.onPurchase(I_GameSDK::kPurchasePaid, "vdrn_quenrix_chs5", "p", "r", "OLD7", "T11");
    EXPECT_EQ(sent(375), silverNet.silver);
    windowOf(100);
    EXPECT_EQ(1u, sdk.reports.size()) << "finished uncredited by another purchase's line";
    EXPECT_NE(std::string::npos, read().find("acct-A T11 2 475"));
    EXPECT_NE(std::string::npos, read().find("OLD7 100 2")) << "left as it was";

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

// The ledger against a model of a lawful server, and its roads.
#include "quests/CreditLedgerSimulation.h"
