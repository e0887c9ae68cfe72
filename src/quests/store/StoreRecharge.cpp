// The store's recharge page: six cards of the game's currency paid through
// the platform SDK, the payment result, and the card strip dragged sideways.
#include "quests/store/StoreUI.h"

#include "core/plug/Plug.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "net/AccountFile.h"
#include "base/Platform.h"
#include "net/I_NetClient.h"
#include "net/NetSubInterfaces.h"
#include "contracts/I_GameSDK.h"
#include "widgets/UIButton.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

struct Tier {
    const char* productId;
    const char* name;
    const char* description;
    int priceFen;
    int silver; // credited on success
    const char* reportedPrice;
};

const Tier kTiers[6] = {
    {"vdrn_quenrix_chs6", "6元购买", "充值6元，购买60钻石额外送15钞票", 600, 75, "6"},
    {"vdrn_quenrix_chs5", "30元购买", "充值30元，购买300钻石额外送75钞票", 3000, 375, "30"},
    {"vdrn_quenrix_chs4", "98元购买", "充值98元，购买980钻石额外送245钞票", 9800, 1225, "98"},
    {"vdrn_quenrix_chs3", "198元购买", "充值198元，购买1980钻石额外送495钞票", 19800, 2475, "198"},
    {"vdrn_quenrix_chs2", "328元购买", "充值328元，购买3280钻石额外送820钞票", 32800, 4100, "328"},
    {"vdrn_quenrix_chs1", "648元购买", "充值648元，购买6480钻石额外送1620钞票", 64800, 8100, "648"},
};
const char* const kRoleName = "匿名玩家";

// The tier (1-6) of a product id; 0 for none of ours.
int tierOf(const char* productId)
{
    for (int i = 0; i < 6; ++i)
        if (productId && std::strcmp(productId, kTiers[i].productId) == 0)
            return i + 1;
    return 0;
}
const char* const kCpInfo = "0.0.0.0|215500000|1001|0.0.0.0|aabbccddee|";

} // namespace

namespace {

const char* const kKeptFile = "store_credits.txt";

std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string x; in >> x;)
        w.push_back(x);
    return w;
}

bool number(const std::string& w, long long& v)
{
    if (w.empty() || w.size() > 18 || w.find_first_not_of("0123456789") != std::string::npos)
        return false;
    v = std::stoll(w);
    return true;
}

bool oneWord(const std::string& w)
{
    return !w.empty() && w.find_first_of(" \t\r\n") == std::string::npos;
}

} // namespace

// "store_credits.txt": a line per open purchase whose send may have been
// taken, "<account> <transaction> <tier> <balance>...", the account the game
// server's login named. Lines of the older form "<order> <balance> <tier>"
// name neither the account nor the platform store's purchase, and a later
// start may give another purchase the same order: they prove nothing and
// finish nothing. They are left as they are.
class storeUI::KeptCredits : public store::I_CreditKeep {
public:
    std::vector<long long> kept(const std::string& transaction, const std::string&, int tier) override
    {
        const std::string path = accountfile::path(kKeptFile), account = accountfile::account();
        if (path.empty() || !oneWord(account) || !oneWord(transaction))
            return {};
        for (const std::string& line : readLines(path)) {
            const auto w = words(line);
            long long t = 0;
            if (w.size() < 4 || w[0] != account || w[1] != transaction || !number(w[2], t) || t != tier)
                continue;
            std::vector<long long> balances;
            for (std::size_t i = 3; i < w.size(); ++i)
                if (long long b = 0; number(w[i], b))
                    balances.push_back(b);
            return balances;
        }
        return {};
    }

    void keep(const std::string& transaction, int tier, const std::vector<long long>& balances) override
    {
        const std::string path = accountfile::path(kKeptFile), account = accountfile::account();
        if (path.empty() || !oneWord(account) || !oneWord(transaction))
            return;
        std::vector<std::string> lines = readLines(path), kept;
        bool had = false;
        for (const std::string& line : lines) {
            const auto w = words(line);
            const bool mine = w.size() >= 4 && w[0] == account && w[1] == transaction;
            had = had || mine;
            if (!mine)
                kept.push_back(line);
        }
        if (!had && balances.empty())
            return;
        if (!balances.empty())
            kept.push_back(lineOf(account, transaction, tier, balances));
        writeLines(path, kept);
    }

private:
    static std::string lineOf(const std::string& account, const std::string& transaction, int tier,
                              const std::vector<long long>& balances)
    {
        std::string line = account + " " + transaction + " " + std::to_string(tier);
        for (long long b : balances)
            line += " " + std::to_string(b);
        return line;
    }
    static std::vector<std::string> readLines(const std::string& path)
    {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            if (!words(line).empty())
                lines.push_back(line);
        return lines;
    }
    static void writeLines(const std::string& path, const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        platform::writeFileAtomically(path, text, 0600);
    }
};

// The ledger's requests on the network client's link, its finishes to
// "GameSDK", its word to the player as a tip.
class storeUI::RechargeWire : public store::I_CreditWire {
public:
    explicit RechargeWire(storeUI& store) : store_(store) {}
    bool askTotal() override
    {
        I_BACK_PACK* pack = backPack();
        return pack && pack->totalSilver();
    }
    bool credit(int silver) override
    {
        I_BACK_PACK* pack = backPack();
        return pack && pack->increaseSilver(silver);
    }
    void finished(const std::string& order, int tier) override
    {
        const Tier& t = kTiers[tier - 1];
        const auto who = payers[order];
        payers.erase(order);
        if (auto* sdk = Plug::find(svc::GameSDK))
            sdk->reportPay(who.first.c_str(), who.second.c_str(), kRoleName, "1", 1, order.c_str(), "", t.productId,
                           t.reportedPrice);
    }
    void tellWaiting() override { store_.tip(store_.text(L"set.充值待到账")); }

    std::map<std::string, std::pair<std::string, std::string>> payers; // order -> platform id, role id

private:
    static I_BACK_PACK* backPack()
    {
        auto* net = Plug::find(svc::NetClient);
        return net ? net->getBackPack() : nullptr;
    }
    storeUI& store_;
};

void storeUI::payRecharge(int k)
{
    if (!rechargePage_ || !rechargePage_->isVisible())
        return;
    // One payment at a time until the platform store has it (paid, refused
    // or waiting for approval): a second one would take the first one's order.
    if (payInProgress_) {
        tip(text(L"set.充值进行中"));
        return;
    }
    if (k < 0 || k >= 6) {
        pendingTier_ = 0;
        return;
    }
    auto* sdk = Plug::find(svc::GameSDK);
    if (!sdk)
        return;
    const Tier& t = kTiers[k];
    payInProgress_ = true;
    pendingTier_ = k + 1;
    sdk->pay(t.productId, t.name, t.description, t.priceFen, 1, 1, "", kRoleName, 5, 0, "1", kCpInfo);
}

// The payment asked for has ended: paid (credited as the store's purchase,
// onPurchase) or not.
void storeUI::onPayResult(bool ok, const char*, const char*, const char*)
{
    const int tier = pendingTier_;
    pendingTier_ = 0;
    payInProgress_ = false;
    // Cancelled, refused or failed: the SDK said why; the page is free again.
    if (!ok && tier >= 1 && tier <= 6)
        tip(text(L"set.充值未完成"));
}

void storeUI::onPurchase(int state, const char* productId, const char* platformId, const char* roleId,
                         const char* order, const char* transaction)
{
    const int tier = tierOf(productId);
    if (tier == 0)
        return; // no tier of ours: left with the store
    const std::string key = order ? order : "";
    if (state == I_GameSDK::kPurchaseWaiting) {
        waitingOrders_[key] = tier;
        if (payInProgress_ && pendingTier_ == tier) {
            // The payment asked for waits: the page takes the next tier.
            payInProgress_ = false;
            pendingTier_ = 0;
        }
        tip(text(L"set.充值等待确认"));
    } else if (state == I_GameSDK::kPurchaseDeclined) {
        if (waitingOrders_.erase(key))
            tip(text(L"set.充值未完成"));
    } else if (state == I_GameSDK::kPurchasePaid) {
        waitingOrders_.erase(key);
        // Known by the platform store's transaction, the same at every
        // start; a purchase without one (not the platform store's) by its order.
        const std::string id = transaction && *transaction ? std::string(transaction) : "order:" + key;
        static_cast<RechargeWire&>(*creditWire_).payers[key] = {platformId ? platformId : "", roleId ? roleId : ""};
        ledger_->paid(id, key, tier, kTiers[tier - 1].silver);
    }
    showWaitingMarks();
}

// What the network client says of the link; a server's text of the same
// name is none of this.
void storeUI::onLink(int event)
{
    using E = I_NetClient::LinkEvent;
    if (event == static_cast<int>(E::LoggedIn))
        ledger_->loggedIn();
    else if (event == static_cast<int>(E::Lost) || event == static_cast<int>(E::Replaced))
        ledger_->linkGone();
}

void storeUI::creditsCounted(int coins) { ledger_->count(coins); }

void storeUI::makeLedger()
{
    creditWire_ = std::make_unique<RechargeWire>(*this);
    creditKeep_ = std::make_unique<KeptCredits>();
    ledger_ = std::make_unique<store::CreditLedger>(*creditWire_, *creditKeep_);
}

void storeUI::showWaitingMarks()
{
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        if (!cards_[i].waiting)
            continue;
        bool waits = false;
        for (const auto& [order, tier] : waitingOrders_)
            waits = waits || tier == int(i) + 1;
        cards_[i].waiting->setVisible(waits);
    }
}

void storeUI::moveCards(int dx)
{
    auto shift = [dx](auto* element) {
        if (!element)
            return;
        Rect2D r = element->getRect();
        r.x1 += dx;
        r.x2 += dx;
        element->setRect(r);
    };
    for (Card& c : cards_) {
        shift(c.card);
        shift(c.amount);
        shift(c.price);
        shift(c.waiting);
        if (c.buy) {
            Rect2D r = c.buy->getRect();
            r.x1 += dx;
            r.x2 += dx;
            c.buy->setRect(r);
        }
    }
}

// The strip follows a finger in the middle half of its height; at the lift
// it snaps back so that no gap shows at either end.
void storeUI::dragRecharge(bool down, float x, float y)
{
    if (!cardStrip_ || cards_.empty())
        return;
    const Rect2D strip = cardStrip_->getRect(); // relative to the page at the panel's corner
    if (!down) {
        dragging_ = false;
        dragMoved_ = false;
        if (!cards_.front().card || !cards_.back().card)
            return;
        const int first = cards_.front().card->getRect().x1;
        const int last = cards_.back().card->getRect().x2;
        const int w = strip.x2 - strip.x1;
        if (first >= 0)
            moveCards(-first);
        else if (w >= last)
            moveCards(w - last);
        return;
    }
    const float left = panelX_ + strip.x1, right = panelX_ + strip.x2;
    const int q = (strip.y2 - strip.y1) / 4;
    if (x < left || x > right || y < panelY_ + strip.y1 + q || y > panelY_ + strip.y2 - q)
        return;
    if (!dragging_) {
        dragging_ = true;
        lastDragX_ = x;
        return;
    }
    const int dx = static_cast<int>(x - lastDragX_);
    if (dx == 0)
        return;
    if (!dragMoved_) {
        dragMoved_ = true;
        for (Card& c : cards_)
            if (c.buy)
                c.buy->showPressed(false); // a drag is no press of the button it started on
    }
    moveCards(dx);
    lastDragX_ = x;
}
