/*
 * Runs the recharge page from choosing an amount to handing the payment over. Preset taps and
 * typed digits both end in nMoneyToBePaid, held in yuan, while balances, prices and the charge
 * sent are in coins, 100 to the yuan. payMoney, recharge and handOver form a chain in which each
 * step starts from the reply to the one before. Network and wallet callbacks capture a raw this,
 * so they test the alive_ token before touching the page. The second class is the page handOver
 * pushes for the web channel; it opens its address once.
 */
#include "sdk/pay/PayCenterViewController.h"

#include "sdk/core/QXWidgetLayerDesigner.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/core/myNetWork.h"
#include "sdk/pay/PayAccount.h"
#include "sdk/pay/WalletClient.h"
#include "sdk/util/Utils.h"

#include "platform/UrlOpener.h"

#include <algorithm>
#include <chrono>

namespace sdk {

namespace {

// The flag is not read in this code; it exists so that its initialiser runs the two registrations
// during static initialisation. handOver later asks the storyboard for a page under the second
// identifier.
const bool g_registered = [] {
    registerScreen("PayCenterViewController", [] { return std::make_shared<PayCenterViewController>(); });
    registerScreen("Mo9PayViewController", [] { return std::make_shared<Mo9PayViewController>(); });
    return true;
}();

// The scheme through which the wallet comes back to the program.
constexpr const char* kReturnScheme = "cubeclient";

const Color kAmountBlue = Color::rgb255(0, 133, 217);
const Color kHighlightBlue = Color::rgb255(0, 134, 218);

// 0 is not a preset, which is why nSelectedMoney uses 0 for "no button lit": callers test isPreset
// before they clear a highlight.
bool isPreset(std::int64_t v)
{
    return std::find(std::begin(PayCenterViewController::kPresets), std::end(PayCenterViewController::kPresets), v) !=
           std::end(PayCenterViewController::kPresets);
}

} // namespace

// A negative balance is stored as 0. The value matters before the first appearance, when setUp
// shows it and works out the shortfall from it; later a balance reply replaces it.
bool PayCenterViewController::setAccoutMoney(std::int64_t coins)
{
    nRemainingMuvMon = std::max<std::int64_t>(0, coins);
    return true;
}

// The price is in coins, as setUp subtracts the coin balance from it. It is used only when
// nPrePage is 2.
bool PayCenterViewController::setItemPrice(std::int64_t price)
{
    nItemPrice = price;
    return true;
}

// The outlet name is built from the amount, so 100 looks up "but100RMB". A new entry in kPresets
// needs a button named to match; callers skip a preset whose button is not found.
std::shared_ptr<Button> PayCenterViewController::presetButton(std::int64_t amount) const
{
    return outlet<Button>("but" + std::to_string(amount) + "RMB");
}

// Only paints the button. nSelectedMoney is kept by the callers, which must clear the old preset
// before they store the new one.
void PayCenterViewController::highlight(std::int64_t preset, bool on)
{
    auto b = presetButton(preset);
    if (!b)
        return;
    b->setTitleColor(on ? Color::white() : kAmountBlue, ControlState::Normal);
    b->backgroundColor = on ? kHighlightBlue : Color::clear();
}

// Changes the look only; the caller sets nPayType. Dropping the other button's border to 0 undoes
// the frame that setWidget gave it when it was the chosen one.
void PayCenterViewController::channelLook(bool wallet)
{
    auto& d = QXWidgetLayerDesigner::GetInstance();
    auto on = outlet<Button>(wallet ? "butWallet" : "butMo9");
    auto off = outlet<Button>(wallet ? "butMo9" : "butWallet");
    if (on)
        d.setWidget(*on, 5, true, Color::rgb255(120, 120, 120), 3);
    if (off)
        off->borderWidth = 0;
    if (auto l = outlet<Label>("labelPayType"))
        l->text = tr(wallet ? kWalletName : kMo9Name);
}

void PayCenterViewController::viewDidLoad()
{
    onTap(*this, "backButton", &PayCenterViewController::back);
    onTap(*this, "butWallet", &PayCenterViewController::selectWalletPay);
    onTap(*this, "butMo9", &PayCenterViewController::selectMo9);
    onTap(*this, "butPayMoney", &PayCenterViewController::payMoney);
    // The handlers below are stored in this page's own controls, so a shared_ptr captured in them
    // could keep the page alive through its own buttons. They hold a weak one and lock it at the
    // time of the event; a page already gone ignores the tap.
    std::weak_ptr<ViewController> weak = shared_from_this();
    auto self = [weak] { return std::dynamic_pointer_cast<PayCenterViewController>(weak.lock()); };
    for (std::int64_t a : kPresets)
        if (auto b = presetButton(a))
            b->onTouchUpInside = [self, a](Button&) {
                if (auto p = self())
                    p->selectRMB(a);
            };
    if (auto f = outlet<TextField>("textPayMoney")) {
        f->keyboard = TextField::Keyboard::Number;
        // The result decides whether the field applies the edit; with the page gone the edit is
        // refused.
        f->shouldChangeCharacters = [self](TextRange r, const std::string& s) {
            auto p = self();
            return p && p->textFieldShouldChangeCharacters(r, s);
        };
    }
    // The rest waits for the opener's settings (the first appearance).
}

// Runs once, from the first viewWillAppear, because it needs nPrePage, the price and the balance
// that the opener sets after creating the page. Calling it from viewDidLoad could read the
// defaults instead.
void PayCenterViewController::setUp()
{
    setUp_ = true;
    lastPayTap_.reset();
    auto& d = QXWidgetLayerDesigner::GetInstance();
    for (std::int64_t a : kPresets)
        if (auto b = presetButton(a)) {
            d.setWidget(*b, 5, true, kAmountBlue, 1);
            highlight(a, false);
        }
    if (auto b = outlet<Button>("butPayMoney"))
        d.setWidget(*b, 17.5, true, b->backgroundColor, 0);
    if (auto v = outlet<View>("viewPayMoney"))
        d.setWidget(*v, 20, true, Color::rgb255(224, 224, 224), 1);
    if (auto f = outlet<TextField>("textPayMoney"))
        f->textColor = Color::rgb255(153, 153, 153);

    if (auto l = outlet<Label>("labelRemainingMoney"))
        l->text = pay::coinText(nRemainingMuvMon);
    if (auto l = outlet<Label>("labelAccount"))
        l->text = pay::shownName(pay::currentAccount());

    nPayType = kWallet;
    channelLook(true);

    auto field = outlet<TextField>("textPayMoney");
    if (nPrePage == 2) {
        nSelectedMoney = 0;
        // Turns the missing coins into yuan. A price of 3500 with 500 coins left gives 3000, so 30
        // yuan, which is also a preset and lights its button. A balance above the price gives 0,
        // and the result is capped at kMaxAmount.
        const std::int64_t shortfall = std::max<std::int64_t>(0, nItemPrice - nRemainingMuvMon);
        nMoneyToBePaid = std::min(kMaxAmount, shortfall / 100);
        if (field)
            field->text = std::to_string(nMoneyToBePaid);
        if (isPreset(nMoneyToBePaid)) {
            nSelectedMoney = nMoneyToBePaid;
            highlight(nMoneyToBePaid, true);
        }
    } else {
        // Without a purchase to cover, the page starts on the 10 yuan preset, with field,
        // highlight and both amounts in agreement.
        nSelectedMoney = nMoneyToBePaid = 10;
        highlight(10, true);
        if (field)
            field->text = "10";
    }
    changeLabelOrderMoney();
}

// The balance is asked for at each appearance, so coins credited while another page was on top
// show up on return. setUp is skipped then, which keeps the amount and channel the player had
// chosen.
void PayCenterViewController::viewWillAppear()
{
    if (!setUp_)
        setUp();
    fchangedHight = 0;
    getAccountMuvMon();
}

void PayCenterViewController::getAccountMuvMon()
{
    // alive_ is destroyed with the page, so an expired token means that this no longer points to
    // an object. The test has to come first in the callback, before any member is read.
    std::weak_ptr<int> alive = alive_;
    myNetWork::sharedManager().networkWithGetParam(
        {{"path", "api/v1/GetUserCoins.ashx"}, {"method", "24"}, {"token", pay::currentAccount().token}},
        [this, alive](const std::optional<nlohmann::json>& reply, std::int64_t code) {
            if (alive.expired() || code != 1 || !reply)
                return;
            const auto coin = pay::integerOf(reply->contains("coin") ? &(*reply)["coin"] : nullptr);
            if (!coin)
                return; // a malformed balance changes nothing
            nRemainingMuvMon = *coin;
            if (auto l = outlet<Label>("labelRemainingMoney"))
                l->text = pay::coinText(nRemainingMuvMon);
        },
        [](const NetError&) {});
}

// Shows the coins being bought, not the yuan to pay: 30 yuan appears as 3000.
void PayCenterViewController::changeLabelOrderMoney()
{
    if (auto l = outlet<Label>("labelOrderMoney"))
        l->text = pay::coinText(nMoneyToBePaid * 100);
}

void PayCenterViewController::showAlertView(const std::string& text)
{
    QXWidgetLayerDesigner::GetInstance().SimpleDialog(text);
}

void PayCenterViewController::notice(const std::string& text)
{
    QXWidgetLayerDesigner::GetInstance().showAlertViewMessage(text, view().get());
}

void PayCenterViewController::selectRMB(std::int64_t amount)
{
    if (nSelectedMoney == amount)
        return;
    // The old highlight must go before nSelectedMoney is overwritten, since that member is the
    // sole record of which button is lit.
    if (isPreset(nSelectedMoney))
        highlight(nSelectedMoney, false);
    nSelectedMoney = nMoneyToBePaid = amount;
    highlight(amount, true);
    if (auto f = outlet<TextField>("textPayMoney"))
        f->text = std::to_string(amount);
    changeLabelOrderMoney();
}

// Called before the field changes: works out the text as it would become, takes the amount from
// it, and returns whether the field may apply the edit.
bool PayCenterViewController::textFieldShouldChangeCharacters(TextRange range, const std::string& replacement)
{
    auto field = outlet<TextField>("textPayMoney");
    if (!field)
        return false;
    // Digits only: a sign ("-5" would have wrapped to a huge amount) or
    // anything else is refused.
    if (!std::all_of(replacement.begin(), replacement.end(), [](unsigned char c) { return c >= '0' && c <= '9'; }))
        return false;
    // The field holds digits only, so its UTF-16 units are its bytes.
    std::string next = field->text;
    // A range that was not found means appending, and both position and length are cut to the text
    // so that replace stays in bounds. With "150", location 1, length 1 and replacement "0", next
    // becomes "100", so v is 100 and that preset lights up.
    const std::size_t at = std::min(range.found() ? range.location : next.size(), next.size());
    next.replace(at, std::min(range.length, next.size() - at), replacement);
    std::int64_t v = 0;
    // Stops at the first value above kMaxAmount: "20005" runs 2, 20, 200, 2000, 20005 and ends
    // there. An emptied field leaves v at 0, an amount payMoney refuses.
    for (char c : next) {
        v = v * 10 + (c - '0');
        if (v > kMaxAmount)
            break; // no overflow on long runs of digits
    }
    bool accept = true;
    if (v <= kMaxAmount) {
        nMoneyToBePaid = v;
    } else {
        // Above the limit the field is set to 2000 here and the edit refused; accepting it would
        // apply the player's characters on top of the new text.
        nMoneyToBePaid = kMaxAmount;
        field->text = std::to_string(kMaxAmount);
        accept = false;
    }
    changeLabelOrderMoney();
    // Typing moves the highlight too. With 100 lit, adding a 0 gives 1000: the 100 button is
    // cleared here and the 1000 button is lit below.
    if (nMoneyToBePaid != nSelectedMoney && isPreset(nSelectedMoney)) {
        highlight(nSelectedMoney, false);
        nSelectedMoney = 0; // so tapping that preset again takes it
    }
    if (isPreset(nMoneyToBePaid)) {
        highlight(nMoneyToBePaid, true);
        nSelectedMoney = nMoneyToBePaid;
    }
    return accept;
}

void PayCenterViewController::handleScrollTapGesture()
{
    if (isKeyBoardShow)
        keyboardWillHide();
}

void PayCenterViewController::keyboardWillShow(double height)
{
    // A second show without a hide in between must not shift the page again, as one hide takes
    // back just one shift.
    if (isKeyBoardShow)
        return;
    auto panel = outlet<View>("viewPayMoney");
    auto scroll = outlet<View>("scrollView");
    const double y = panel ? panel->frame.y : 0;
    // Space below the top of the amount panel, less 40 kept for the panel itself. In a view 568
    // high with the panel at 300, room is 228; a keyboard of 253 moves the page up by 25, while
    // one of 200 moves nothing.
    const double room = (view() ? view()->frame.height : 0) - y - 40;
    if (height > room && scroll) {
        fchangedHight = height - room;
        scroll->frame.y -= fchangedHight;
    }
    isKeyBoardShow = true;
    if (scroll)
        scroll->userInteractionEnabled = false;
}

void PayCenterViewController::keyboardWillHide()
{
    if (!isKeyBoardShow)
        return;
    auto scroll = outlet<View>("scrollView");
    if (scroll) {
        // Adds back exactly what keyboardWillShow took away, which is 0 when the keyboard fitted.
        // Touches on the scroll view, switched off while the keyboard was up, work again.
        scroll->frame.y += fchangedHight;
        scroll->userInteractionEnabled = true;
    }
    fchangedHight = 0;
    isKeyBoardShow = false;
}

void PayCenterViewController::selectWalletPay()
{
    if (nPayType == kWallet)
        return;
    nPayType = kWallet;
    channelLook(true);
}

void PayCenterViewController::selectMo9()
{
    if (nPayType == kMo9)
        return;
    nPayType = kMo9;
    channelLook(false);
}

void PayCenterViewController::back()
{
    // Leaves the way the page came: from the currency purchase it sits in its own container and is
    // dismissed, otherwise it is popped. nPrePage must therefore match how the opener showed it.
    auto h = host();
    if (!h)
        return;
    if (nPrePage == 2)
        h->dismiss(shared_from_this(), true, {});
    else
        h->pop(true);
}

void PayCenterViewController::payMoney()
{
    // The steady clock does not jump when the system time is changed, so the gap between taps
    // stays a true duration.
    const std::int64_t now = nowMs ? nowMs()
                                   : std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count();
    // An ignored tap does not renew the gap. Taps at 0, 1000 and 1600 ms give one accepted, one
    // dropped and one accepted, since 1600 is measured from 0. A tap refused below for its amount
    // still counts as the last one.
    if (lastPayTap_ && now - *lastPayTap_ < kTapGapMs)
        return;
    lastPayTap_ = now;
    if (nMoneyToBePaid <= 0) {
        showAlertView(tr("请输入正确的金额"));
        return;
    }
    if (nPayType == kWallet && !walletClient()->isAvailable()) {
        // No order or recharge record that could never be paid.
        notice(tr("本机没有可用的钱包,请选择其他支付方式"));
        return;
    }
    std::weak_ptr<int> alive = alive_;
    myNetWork::sharedManager().networkWithGetParam(
        {{"path", "api/v1/CreateOrder.ashx"}, {"method", "20"}, {"token", pay::currentAccount().token}},
        [this, alive](const std::optional<nlohmann::json>& reply, std::int64_t code) {
            if (alive.expired() || code != 1)
                return;
            std::string order;
            if (reply && reply->contains("order")) {
                const auto& o = (*reply)["order"];
                // The order id may come as text or as a whole number; dump turns 12345 into
                // "12345". Other types become empty and end in the failure alert.
                order = o.is_string() ? o.get<std::string>() : o.is_number_integer() ? o.dump() : std::string();
            }
            if (order.empty()) {
                showAlertView(tr("获取订单失败"));
                return;
            }
            recharge(order);
        },
        [this, alive](const NetError&) {
            if (!alive.expired())
                showAlertView(tr("获取订单失败"));
        });
}

// Second step: records the charge for the order just created. The charge is sent in coins, so 30
// yuan goes out as "3000", and the channel as 11 or 21, which makes the values of kWallet and kMo9
// part of the request format.
void PayCenterViewController::recharge(const std::string& order)
{
    std::weak_ptr<int> alive = alive_;
    myNetWork::sharedManager().networkWithGetParam(
        {{"path", "api/v1/Pay.ashx"},
         {"method", "23"},
         {"token", pay::currentAccount().token},
         {"order", order},
         {"charge", std::to_string(nMoneyToBePaid * 100)},
         {"chargechannel", std::to_string(nPayType)}},
        [this, alive](const std::optional<nlohmann::json>& reply, std::int64_t code) {
            if (alive.expired() || code != 1 || !reply)
                return;
            // find returns end() for a reply that is not an object as well, so a missing or odd
            // "desc" reaches handOver as empty text.
            const auto it = reply->find("desc");
            handOver(it != reply->end() && it->is_string() ? it->get<std::string>() : std::string());
        },
        [this, alive](const NetError&) {
            if (!alive.expired())
                showAlertView(tr("充值流水失败"));
        });
}

// Last step: the Base64 text holds what the channel needs, a page address for the web channel or
// the order text for the wallet. Text that cannot be decoded is passed on as empty.
void PayCenterViewController::handOver(const std::string& desc)
{
    const std::string decoded = Utils::textFromBase64String(desc).value_or("");
    if (nPayType == kMo9) {
        auto h = host();
        if (!h)
            return;
        // With a pay page already on top, a further reply must not push a second one over it.
        auto top = h->topScreen();
        if (std::dynamic_pointer_cast<Mo9PayViewController>(top))
            return;
        auto page = std::dynamic_pointer_cast<Mo9PayViewController>(
            StoryboardFactory::getUserCenterStoryboard()->instantiateViewControllerWithIdentifier(
                "Mo9PayViewController"));
        if (!page)
            return;
        // The address has to be set before the push, because the page opens it on its first
        // appearance.
        page->payRequestUrl = decoded;
        h->push(page, true);
        return;
    }
    if (nPayType == kWallet) {
        std::weak_ptr<int> alive = alive_;
        walletClient()->payOrder(decoded, kReturnScheme, [this, alive](const nlohmann::json& result) {
            if (alive.expired())
                return;
            // integerOf lets the status be a number or text, so 9000 and "9000" are the same. A
            // missing or unreadable status becomes 0, which matches no case and shows nothing.
            const std::int64_t status =
                pay::integerOf(result.is_object() && result.contains("resultStatus") ? &result["resultStatus"] : nullptr)
                    .value_or(0);
            switch (status) {
            case 9000:
                notice(tr("充值成功"));
                // The new balance comes from the server rather than from adding the amount here.
                getAccountMuvMon();
                break;
            case 4000: notice(tr("订单支付失败")); break;
            case 6001: notice(tr("用户中途取消")); break;
            case 6002: notice(tr("网络连接出错")); break;
            case 8000: notice(tr("正在处理中")); break;
            default: break;
            }
        });
        return;
    }
    notice(tr("充值渠道错误 "));
}

// ------------------------------------------------------------ web-page channel

void Mo9PayViewController::viewWillAppear()
{
    // Appearing again, for instance when something on top of it closes, must not open the browser
    // a second time.
    if (loaded_)
        return;
    loaded_ = true;
    onTap(*this, "backButton", &Mo9PayViewController::goBack);
    loadPayRequest();
}

void Mo9PayViewController::loadPayRequest()
{
    // The overlay goes up before the browser is asked to open. Success takes it down at once; on
    // failure it is left to run out by itself.
    webViewDidStartLoad();
    // The browser shows the page; from here the player pays there.
    if (platform::urlOpener()->open(payRequestUrl))
        webViewDidFinishLoad();
    else
        sdkLog("the pay page could not be opened"); // the overlay goes after its 10 s
}

void Mo9PayViewController::webViewDidStartLoad()
{
    QXWidgetLayerDesigner::GetInstance().showMessage(tr("正在加载.."), view().get());
}

void Mo9PayViewController::webViewDidFinishLoad() { QXWidgetLayerDesigner::GetInstance().hideHUDForView(view().get()); }

void Mo9PayViewController::goBack()
{
    if (auto h = host())
        h->pop(true);
}

} // namespace sdk
