// The store's recharge page: six cards of the game's currency paid through
// the platform SDK, the payment result, and the card strip dragged sideways.
#include "quests/store/StoreUI.h"

#include "core/plug/Plug.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "net/I_NetClient.h"
#include "net/NetSubInterfaces.h"
#include "contracts/I_GameSDK.h"
#include "widgets/UIButton.h"

#include <cstring>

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
        // finishes the purchase only once the server has read the credit.
        waitingOrders_.erase(key);
        if (!credits_.count(key)) {
            Credit& c = credits_[key];
            c.tier = tier;
            c.platformId = platformId ? platformId : "";
            c.roleId = roleId ? roleId : "";
            // The link refused it: kept (the store keeps the purchase open
            // too) and sent once the server has the player back, else at the
            // next start.
            if (!sendCredit(c))
                tip(text(L"set.充值待到账"));
        }
    }
    showWaitingMarks();
}

bool storeUI::sendCredit(Credit& c)
{
    auto* net = Plug::find(svc::NetClient);
    I_BACK_PACK* pack = net ? net->getBackPack() : nullptr;
    // The answer to this "totalSilver" comes after the server read the credit.
    c.sent = pack && pack->increaseSilver(kTiers[c.tier - 1].silver) && pack->totalSilver();
    if (c.sent)
        c.answersOwed = ++totalsSent_;
    return c.sent;
}

// A coin count came: the answer to the oldest "totalSilver" still owed, so the
// credits sent up to it have been read. A count the server sends by itself
// while none is owed proves nothing.
void storeUI::creditsAnswered()
{
    if (totalsAnswered_ >= totalsSent_)
        return;
    ++totalsAnswered_;
    auto* sdk = Plug::find(svc::GameSDK);
    for (auto it = credits_.begin(); it != credits_.end();) {
        if (!it->second.sent || it->second.answersOwed > totalsAnswered_) {
            ++it;
            continue;
        }
        const Credit c = it->second;
        const std::string order = it->first;
        it = credits_.erase(it);
        const Tier& t = kTiers[c.tier - 1];
        if (sdk)
            sdk->reportPay(c.platformId.c_str(), c.roleId.c_str(), kRoleName, "1", 1, order.c_str(), "", t.productId,
                           t.reportedPrice);
    }
}

// The link went down: whatever it had not answered may not have been read.
void storeUI::creditsLost()
{
    totalsSent_ = totalsAnswered_ = 0;
    for (auto& [order, c] : credits_)
        c.sent = false;
}

// The server has the player back: the credits not known to be read go again
// (a server takes each paid order once, so one it did read changes nothing).
void storeUI::sendUnsentCredits()
{
    bool refused = false;
    for (auto& [order, c] : credits_)
        if (!c.sent && !sendCredit(c))
            refused = true;
    if (refused)
        tip(text(L"set.充值待到账"));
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
