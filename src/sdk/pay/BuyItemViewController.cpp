/*
 * Buys one item in two requests: CreateOrder yields an order id, and Buy spends it together with
 * the account's token and the product id. On each appearance the opener's values, the price and
 * then the balance are taken in that order, and price against balance decides whether the confirm
 * button buys or leads to the recharge centre. Replies hold the page only weakly and are dropped
 * once closing_ is set. A paid, refused or cancelled purchase ends in closeAndReport, while a
 * failed connection keeps the page open for another try.
 */
#include "sdk/pay/BuyItemViewController.h"

#include "sdk/core/QXWidgetLayerDesigner.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/ReplyCodes.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/core/myNetWork.h"
#include "sdk/pay/PayAccount.h"
#include "sdk/pay/PayCenterViewController.h"
#include "sdk/pay/QXIAPHelper.h"
#include "sdk/util/Utils.h"

#include <cstdio>

namespace sdk {

namespace {

// The lambda returns a value only so that a constant can be initialised by it, which makes the
// registration run during static initialisation.
const bool g_registered = [] {
    registerScreen("BuyItemViewController", [] { return std::make_shared<BuyItemViewController>(); });
    return true;
}();


} // namespace

// Serves both the balance request and CreateOrder. The shared texts come first, so the switch sees
// only codes they don't cover; a code unknown to both gives an empty string.
std::string BuyItemViewController::balanceRefusal(std::int64_t code)
{
    if (auto shared = sharedReplyText(code))
        return *shared;
    switch (code) {
    case 5: return tr("Token不存在");
    case 6: return tr("Token过期");
    case 7: return tr("其他错误,{0}", "7");
    default: return "";
    }
}

// Unlike balanceRefusal, an unknown code still gets a text that carries its number: 42, if the
// shared texts don't cover it, ends in "Error Code:42".
std::string BuyItemViewController::purchaseRefusal(std::int64_t code)
{
    if (auto shared = sharedReplyText(code))
        return *shared;
    switch (code) {
    case 5: return tr("token不存在");
    case 6: return tr("token过期");
    case 7: return tr("虚拟物品不存在");
    case 8: return tr("平台虚拟币不足");
    case 9: return tr("订单已超时");
    case 10: return tr("订单已存在");
    default: return tr("其他错误,Error Code:{0}", std::to_string(code));
    }
}

void BuyItemViewController::viewDidLoad()
{
    getAccountName();
    createUI();
}

void BuyItemViewController::getAccountName()
{
    if (auto l = outlet<Label>("accountLab"))
        l->text = pay::shownName(pay::currentAccount());
}

void BuyItemViewController::createUI()
{
    auto& d = QXWidgetLayerDesigner::GetInstance();
    if (auto v = outlet<View>("smallView"))
        d.setWidget(*v, 4, true, std::nullopt, 0);
    if (auto b = outlet<Button>("buyButton"))
        d.setWidget(*b, 17.5, true, std::nullopt, 0);
    onTap(*this, "buyButton", &BuyItemViewController::buyButtonClick);
    // The desktop's way to "tap the background": the close button over it.
    onTap(*this, "closeButton", &BuyItemViewController::clickBackgroudView);
}

void BuyItemViewController::viewWillAppear()
{
    // The order matters: showItemInfo reads the itemInfo taken here and sets nItemPrice, which the
    // balance reply then compares with.
    takeOpenerValues();
    showItemInfo();
    getmuvCoin();
}

// A value the opener didn't name leaves its field as it was, so fields set directly survive.
void BuyItemViewController::takeOpenerValues()
{
    // The facade reaches the page only by its identifier and hands the
    // product over as named values.
    if (auto v = value<std::string>("productId"))
        productId = *v;
    if (auto v = value<nlohmann::json>("itemInfo"))
        itemInfo = *v;
    if (auto v = value<std::string>("extraData"))
        extraData = *v;
}

void BuyItemViewController::showItemInfo()
{
    // A missing price, or one that can't be read as an integer, counts as 0.
    nItemPrice = pay::integerOf(itemInfo.is_object() && itemInfo.contains("productprice") ? &itemInfo["productprice"]
                                                                                          : nullptr)
                     .value_or(0);
    // The name arrives as Base64. The type is checked first because get<std::string>() throws on
    // any other JSON type; a name that can't be decoded is shown empty.
    std::string name;
    if (itemInfo.is_object() && itemInfo.contains("productname") && itemInfo["productname"].is_string())
        name = Utils::textFromBase64String(itemInfo["productname"].get<std::string>()).value_or("");
    if (auto l = outlet<Label>("productNameLab"))
        l->text = name;
    if (auto l = outlet<Label>("orderMoneyLab"))
        l->text = pay::coinText(nItemPrice);
}

// A connection failure is passed over silently: the balance, the label and the button's title keep
// their last state.
void BuyItemViewController::getmuvCoin()
{
    std::weak_ptr<ViewController> weak = shared_from_this();
    myNetWork::sharedManager().networkWithGetParam(
        {{"path", "api/v1/GetUserCoins.ashx"}, {"method", "24"}, {"token", pay::currentAccount().token}},
        [weak](const std::optional<nlohmann::json>& reply, std::int64_t code) {
            // A page that is gone gives a null pointer here, and closing_ covers one that is still
            // alive only because its report is pending.
            auto self = std::static_pointer_cast<BuyItemViewController>(weak.lock());
            if (!self || self->closing_)
                return;
            // This points into the reply, so it is valid only within this callback.
            const nlohmann::json* coin = code == 1 && reply && reply->contains("coin") ? &(*reply)["coin"] : nullptr;
            const auto balance = pay::integerOf(coin);
            // Code 1 means success and has no refusal text, so a success without a readable
            // balance is passed on as 0.
            if (!balance) {
                // Refused, or a balance no number of ours can hold: a notice, nothing changes.
                QXWidgetLayerDesigner::GetInstance().SimpleDialog(balanceRefusal(code == 1 ? 0 : code));
                return;
            }
            self->nRemainningMuvMoney = *balance;
            // A balance sent as a string is shown exactly as received; the comparison below uses
            // the parsed number.
            if (auto l = self->outlet<Label>("muvBalanceLab"))
                l->text = (coin && coin->is_string() ? coin->get<std::string>() : std::to_string(self->nRemainningMuvMoney)) +
                          sdkText(textkey::CurrencyName);
            // The same test as in buyButtonClick, so the title matches what a tap will do. A
            // balance equal to the price is enough: 100 against 100 buys, 99 against 100 leads to
            // the recharge.
            const bool shortOf = self->nRemainningMuvMoney < self->nItemPrice;
            if (auto l = self->outlet<Label>("isBlanceFullLab"))
                l->hidden = !shortOf;
            if (auto b = self->outlet<Button>("buyButton"))
                b->setTitle(shortOf ? tr("立即充值") : tr("确认购买"), ControlState::Normal);
        },
        [](const NetError&) {});
}

void BuyItemViewController::setBusy(bool busy)
{
    if (auto b = outlet<Button>("buyButton"))
        b->userInteractionEnabled = !busy;
}

void BuyItemViewController::buyButtonClick()
{
    if (closing_ || !host())
        return;
    // Both screens are created before either is shown, so if one can't be made the page stays as
    // it is. The price and balance are handed over before the push.
    if (nRemainningMuvMoney < nItemPrice) {
        auto pc = std::dynamic_pointer_cast<PayCenterViewController>(
            StoryboardFactory::getPayCenterStoryboard()->instantiateViewControllerWithIdentifier(
                "PayCenterViewController"));
        auto nav = StoryboardFactory::getUserCenterStoryboard()->instantiateViewControllerWithIdentifier(
            "BuyItemNavViewController");
        if (!pc || !nav)
            return;
        pc->nPrePage = 2;
        pc->setItemPrice(nItemPrice);
        pc->setAccoutMoney(nRemainningMuvMoney);
        host()->present(nav, true, {});
        host()->push(pc, true);
        return;
    }
    // The button stays off through the Buy request as well. A connection failure or a missing
    // value turns it on again; a refusal needs no release, since it closes the page.
    setBusy(true); // one order per tap: no second one until this ends
    std::weak_ptr<ViewController> weak = shared_from_this();
    myNetWork::sharedManager().networkWithGetParam(
        {{"path", "api/v1/CreateOrder.ashx"}, {"method", "20"}, {"token", pay::currentAccount().token}},
        [weak](const std::optional<nlohmann::json>& reply, std::int64_t code) {
            auto self = std::static_pointer_cast<BuyItemViewController>(weak.lock());
            if (!self || self->closing_)
                return;
            if (code != 1) {
                const std::string message = balanceRefusal(code);
                QXWidgetLayerDesigner::GetInstance().SimpleDialog(message);
                self->closeAndReport(kPayOrderRefused, {{"message", message}});
                return;
            }
            // Without an order id the purchase is not sent: the page stays
            // and the player can try again or cancel.
            self->order.clear();
            // The id may come as a string or an integer: 1234 becomes "1234". Any other type gives
            // an empty id, which ConsumeOrder turns away.
            if (reply && reply->contains("order")) {
                const auto& o = (*reply)["order"];
                self->order = o.is_string() ? o.get<std::string>() : o.is_number_integer() ? o.dump() : std::string();
            }
            self->ConsumeOrder();
        },
        [weak](const NetError&) {
            if (auto self = std::static_pointer_cast<BuyItemViewController>(weak.lock()))
                self->setBusy(false);
        });
}

// Called from the CreateOrder reply, with the button still off. The token is read afresh, and if
// it, the product or the order is empty nothing is sent and the button is released.
void BuyItemViewController::ConsumeOrder()
{
    const std::string token = pay::currentAccount().token;
    if (token.empty() || productId.empty() || order.empty()) {
        setBusy(false);
        return;
    }
    std::weak_ptr<ViewController> weak = shared_from_this();
    myNetWork::sharedManager().networkWithGetParam(
        {{"path", "api/v1/Buy.ashx"},
         {"method", "22"},
         {"token", token},
         {"productid", productId},
         {"order", order},
         {"self", extraData}},
        [weak](const std::optional<nlohmann::json>&, std::int64_t code) {
            auto self = std::static_pointer_cast<BuyItemViewController>(weak.lock());
            if (!self || self->closing_)
                return;
            // Only code 1 counts as paid. The reply's body isn't read, so the report is built from
            // the page's own order and extraData.
            if (code == 1) {
                // The extra data names the game's order this purchase pays.
                self->closeAndReport(kPayPaid, {{"order", self->order}, {"extraData", self->extraData}});
                return;
            }
            const std::string message = purchaseRefusal(code);
            QXWidgetLayerDesigner::GetInstance().SimpleDialog(message);
            self->closeAndReport(kPayCurrencyRefused, {{"message", message}});
        },
        [weak](const NetError&) {
            if (auto self = std::static_pointer_cast<BuyItemViewController>(weak.lock()))
                self->setBusy(false);
        });
}

void BuyItemViewController::clickBackgroudView()
{
    if (closing_ || !host())
        return;
    // The alert's handler holds the page weakly, so an answer after the page has gone does
    // nothing.
    std::weak_ptr<ViewController> weak = shared_from_this();
    host()->showAlert({tr("是否取消购买"), "", {tr("是"), tr("否")}, [weak](int index) {
                           if (auto self = std::static_pointer_cast<BuyItemViewController>(weak.lock()))
                               self->alertViewClickedButtonAtIndex(index);
                       },
                       1});
}

// Index 0 is the first title, "是". Any other answer leaves the page open and reports nothing.
void BuyItemViewController::alertViewClickedButtonAtIndex(int index)
{
    if (index == 0)
        closeAndReport(kPayCancelled, {{"message", "user cancel order"}});
}

void BuyItemViewController::closeAndReport(std::int64_t code, nlohmann::json result)
{
    if (closing_)
        return;
    // Set before the dismissal starts, so a second call returns above and a late reply is dropped:
    // one report per page.
    closing_ = true;
    auto self = shared_from_this(); // alive until the report is sent
    auto h = host();
    auto send = [self, code, result] { QuenrixPlatform::sharedUserData().sendPayResult(code, result); };
    // The report is handed to dismiss to run as its completion; without a host there is nothing to
    // close and it is sent at once.
    if (h)
        h->dismiss(self, false, send);
    else
        send();
}

} // namespace sdk
