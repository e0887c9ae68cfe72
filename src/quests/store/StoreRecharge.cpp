// The store's recharge page: six cards of the game's currency paid through
// the platform SDK, the payment result, and the card strip dragged sideways.
#include "quests/store/StoreUI.h"

#include "core/plug/Plug.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "net/AccountFile.h"
#include "net/I_NetClient.h"
#include "net/NetSubInterfaces.h"
#include "contracts/I_GameSDK.h"
#include "widgets/UIButton.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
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
                         const char* order)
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
        // Credited once, to the tier of the product paid for; the store
        // finishes the purchase only once the server has taken the credit.
        waitingOrders_.erase(key);
        if (!credits_.count(key)) {
            Credit& c = credits_[key];
            c.tier = tier;
            c.platformId = platformId ? platformId : "";
            c.roleId = roleId ? roleId : "";
            c.kept = keptExpectation(key, tier);
            if (!loggedIn_)
                tip(text(L"set.充值待到账")); // the link is down: it goes at the next login
            sendNextCredit();
        }
    }
    showWaitingMarks();
}

// The next credit goes once none is in flight on this link and the balance
// before it is known.
void storeUI::sendNextCredit()
{
    if (!loggedIn_)
        return;
    Credit* next = nullptr;
    const std::string* order = nullptr;
    for (auto& [o, c] : credits_) {
        if (c.sent)
            return; // one at a time
        if (!c.tried && (!next || c.tries < next->tries)) {
            next = &c;
            order = &o;
        }
    }
    if (!next)
        return;
    auto* net = Plug::find(svc::NetClient);
    I_BACK_PACK* pack = net ? net->getBackPack() : nullptr;
    if (!balanceKnown_) {
        if (probeSent_)
            return;
        probeSent_ = pack && pack->totalSilver();
        if (probeSent_)
            ++totalsSent_;
        else
            tip(text(L"set.充值待到账")); // the link refused it: the next login tries again
        return;
    }
    if (!sendCredit(*order, *next))
        tip(text(L"set.充值待到账"));
}

bool storeUI::sendCredit(const std::string& order, Credit& c)
{
    auto* net = Plug::find(svc::NetClient);
    I_BACK_PACK* pack = net ? net->getBackPack() : nullptr;
    const int silver = kTiers[c.tier - 1].silver;
    c.before = c.kept;
    c.base = coins_;
    c.kept = static_cast<long long>(coins_) + silver;
    keepExpectation(order, c.kept, c.tier); // before it leaves: the program may end any time after
    c.tried = true;
    ++c.tries;
    c.told = false;
    if (!pack || !pack->increaseSilver(silver)) {
        // It never left: what an earlier send made stays the one to prove.
        c.kept = c.before;
        keepExpectation(order, c.kept, c.tier);
        return false;
    }
    // The answer to this "totalSilver" comes after the server read the credit.
    c.sent = pack->totalSilver();
    if (c.sent) {
        // Its answer comes after the counts already here, and after the
        // answers to this link's earlier requests.
        c.answerAt = std::max(countsSeen_ + 1, ++totalsSent_);
    }
    return c.sent;
}

// A coin count of this link came: the proof for the credit in flight when
// it may be that credit's answer and shows the balance the credit makes.
void storeUI::creditsAnswered(int coins)
{
    if (!loggedIn_)
        return;
    ++countsSeen_;
    balanceKnown_ = true;
    for (auto& [order, c] : credits_) {
        if (!c.sent || countsSeen_ < c.answerAt)
            continue;
        // Its balance; or, when this link's balance already was the one an
        // earlier send of it would make, any answer that keeps it: the
        // server took it then (the link or the program went before the
        // proof came), and refused it now, as it takes each order once.
        const long long silver = kTiers[c.tier - 1].silver;
        if (coins >= c.base + silver || (c.before == c.base && coins >= c.base)) {
            finishCredit(order);
            break; // the map changed; one is in flight at a time
        }
        // Its answer's turn came without the credit in the balance: refused
        // or not read yet. It stays open (a later count may still show it)
        // and goes again at the next login.
        if (!c.told) {
            c.told = true;
            tip(text(L"set.充值待到账"));
        }
    }
    sendNextCredit();
}

void storeUI::finishCredit(std::string order)
{
    auto it = credits_.find(order);
    if (it == credits_.end())
        return;
    const Credit c = it->second;
    credits_.erase(it);
    const Tier& t = kTiers[c.tier - 1];
    if (auto* sdk = Plug::find(svc::GameSDK))
        sdk->reportPay(c.platformId.c_str(), c.roleId.c_str(), kRoleName, "1", 1, order.c_str(), "", t.productId,
                       t.reportedPrice);
    // After the finish: a program ended between the two still knows, at its
    // next start, the balance that proves the purchase it finds open.
    keepExpectation(order, -1, c.tier);
}

// What the network client says of the link; a server's text of the same
// name is none of this.
void storeUI::onLink(int event)
{
    using E = I_NetClient::LinkEvent;
    if (event == static_cast<int>(E::Back))
        return;
    // Lost or replaced: nothing the old link carried is known to be read.
    // Logged in: the server has the player on this link; each open credit
    // may go once on it.
    loggedIn_ = event == static_cast<int>(E::LoggedIn);
    balanceKnown_ = false;
    probeSent_ = false;
    totalsSent_ = countsSeen_ = 0;
    for (auto& [order, c] : credits_) {
        c.sent = false;
        c.tried = false;
    }
    sendNextCredit();
}

namespace {

const char* const kExpectFile = "store_credits.txt";

bool keepableOrder(const std::string& order)
{
    return !order.empty() && order.find_first_of(" \t\r\n") == std::string::npos;
}

// A line: the order, the balance its last send makes, its tier.
bool parseKept(const std::string& rest, long long& kept, int& tier)
{
    std::istringstream in(rest);
    return in >> kept >> tier && kept >= 0 && tier >= 1 && tier <= 6;
}

} // namespace

// The platform store may name a purchase by another order at a later start
// than the one it was paid in: a line of the same tier that no open credit
// holds is this purchase's then (one credit is in flight at a time).
long long storeUI::keptExpectation(const std::string& order, int tier) const
{
    const std::string path = accountfile::path(kExpectFile);
    if (!keepableOrder(order) || path.empty())
        return -1;
    auto lines = accountfile::read(path);
    long long kept = -1;
    int t = 0;
    auto it = lines.find(order);
    if (it != lines.end())
        return parseKept(it->second, kept, t) && t == tier ? kept : -1;
    for (auto& [other, rest] : lines) {
        if (credits_.count(other) || !parseKept(rest, kept, t) || t != tier)
            continue;
        const std::string line = rest;
        lines.erase(other);
        lines[order] = line;
        accountfile::write(path, lines);
        return kept;
    }
    return -1;
}

void storeUI::keepExpectation(const std::string& order, long long expect, int tier) const
{
    const std::string path = accountfile::path(kExpectFile);
    if (path.empty() || !keepableOrder(order))
        return;
    auto lines = accountfile::read(path);
    if (expect < 0) {
        if (!lines.erase(order))
            return;
    } else {
        lines[order] = std::to_string(expect) + " " + std::to_string(tier);
    }
    accountfile::write(path, lines);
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
