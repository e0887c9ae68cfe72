#include "sdk/bridge/SDKBridge.h"

#include "contracts/I_GameSDK.h"
#include "platform/App.h"
#include "platform/NetInfo.h"
#include "sdk/core/ReplyCodes.h"
#include "sdk/core/Screens.h"
#include "sdk/core/SdkConfigProblem.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/Dispatch.h"
#include "sdk/core/QXWidgetLayerDesigner.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/SdkTexts.h"

namespace {

using IPurchase = I_GameSDK;
// The role id every pay order carries.
const char* const kGameRoleId = SDKBridge::kRoleId;

std::shared_ptr<PlatformSDK>& instanceSlot()
{
    static std::shared_ptr<PlatformSDK> instance;
    return instance;
}

// A member of a delegate's dictionary as text (numbers as their digits).
std::string member(const sdk::ResultDict& dict, const char* key)
{
    if (!dict || !dict->is_object())
        return std::string();
    auto it = dict->find(key);
    if (it == dict->end())
        return std::string();
    if (it->is_string())
        return it->get<std::string>();
    if (it->is_number_integer())
        return it->dump();
    return std::string();
}

} // namespace

// ---- PlatformSDK

std::shared_ptr<PlatformSDK> PlatformSDK::sharedInstance()
{
    auto& slot = instanceSlot();
    if (!slot)
        slot.reset(new PlatformSDK());
    return slot;
}

void PlatformSDK::resetShared() { instanceSlot().reset(); }

void PlatformSDK::initSDK()
{
    isInitSuccess = false;
    BasePlatformSDK::initSDK();
    channelId = kChannel;
    auto& facade = sdk::QuenrixPlatform::sharedUserData();
    auto self = sharedInstance();
    facade.setQuenrixInitDelegate(self);
    facade.setQuenrixCutDelegate(self);
    // Paid purchases of earlier runs are reported before anything is paid.
    facade.setQuenrixPayDelegate(self);
    // The answer comes on the main queue: ask only once there is one.
    std::weak_ptr<PlatformSDK> weak = self;
    sdk::whenMainLoopRuns([weak] {
        if (weak.lock())
            sdk::QuenrixPlatform::sharedUserData().quenrixInit();
    });
}

void PlatformSDK::login()
{
    if (!isInitSuccess) {
        loginPending = true;
        sdk::sdkLog("login waits for the initialisation");
        if (initFailure != 0)
            showInitFailure();
        return;
    }
    loginPending = false;
    auto& facade = sdk::QuenrixPlatform::sharedUserData();
    facade.setQuenrixLoginDelegate(sharedInstance());
    facade.quenrixLogin(false);
}

void PlatformSDK::quenrixInitCallBack(std::int64_t code, const sdk::ResultDict&)
{
    sdk::sdkLog("quenrixInitCallBack:" + std::to_string(code));
    if (code != sdk::QuenrixPlatform::kInitDone) {
        // The facade tries again itself; a sign-in waiting on it tells the player.
        initFailure = code;
        if (loginPending)
            showInitFailure();
        return;
    }
    initFailure = 0;
    isInitSuccess = true;
    if (loginPending)
        login();
}

void PlatformSDK::showInitFailure()
{
    auto host = sdk::screenHost();
    if (failureShown_ || !host)
        return;
    failureShown_ = true;
    auto& facade = sdk::QuenrixPlatform::sharedUserData();
    facade.stopInitRetries();
    std::string why;
    if (!sdk::sdkConfigProblem().empty())
        why = sdk::tr("账号服务的配置文件无法使用，请重新安装游戏");
    else if (auto text = sdk::sharedReplyText(initFailure))
        why = sdk::tr("账号服务拒绝了本游戏：") + sdk::tr(*text);
    else
        why = sdk::tr("无法连接到账号服务器，请检查网络后重试");
    std::weak_ptr<PlatformSDK> weak = sharedInstance();
    host->showAlert({sdk::tr("温馨提示"), why, {sdk::tr("重试"), sdk::tr("退出")}, [weak](int index) {
                         auto self = weak.lock();
                         if (!self)
                             return;
                         self->failureShown_ = false;
                         if (index == 0)
                             sdk::QuenrixPlatform::sharedUserData().quenrixInit();
                         else
                             platform::requestExit(0);
                     }});
}

void PlatformSDK::_loginVerifyFailed()
{
    // The game's middleware did not confirm the sign-in: said, with a retry
    // of the same verification and the way out.
    auto host = sdk::screenHost();
    if (failureShown_ || !host)
        return;
    failureShown_ = true;
    std::weak_ptr<PlatformSDK> weak = sharedInstance();
    host->showAlert({sdk::tr("温馨提示"), sdk::tr("登录验证失败，请稍后重试"), {sdk::tr("重试"), sdk::tr("退出")},
                     [weak](int index) {
                         auto self = weak.lock();
                         if (!self)
                             return;
                         self->failureShown_ = false;
                         if (index == 0)
                             self->retryLoginVerify();
                         else
                             platform::requestExit(0);
                     }});
}

void PlatformSDK::verifiedSessionUnusable()
{
    sdk::sdkLog("登陆验证失败!!!! the verified session cannot be sent");
    _loginVerifyFailed();
}

void PlatformSDK::quenrixLoginCallBack(std::int64_t code, const sdk::ResultDict& result)
{
    // The dictionary carries the token: only the code is logged.
    sdk::sdkLog("quenrixLoginCallBack loginState:" + std::to_string(code));
    if (code != sdk::QuenrixPlatform::kLoginDone) {
        if (listener)
            listener->onLoginFail();
        return;
    }
    sdk::QuenrixPlatform::sharedUserData().quenrixShowToolBar(1);
    _doLoginVerify(member(result, "accountID"), member(result, "token"));
}

void PlatformSDK::_doPay()
{
    payRoleId = roleId.value_or(std::string());
    auto& facade = sdk::QuenrixPlatform::sharedUserData();
    facade.setQuenrixPayDelegate(sharedInstance());
    sdk::sdkLog("_doPay order:" + order);
    facade.quenrixPayWithView(viewCtrl, productId.value_or(std::string()), order);
}

bool PlatformSDK::isOpenPayment(const sdk::ResultDict& result) const
{
    // The pay flows hand the game's order back as the extra data they got
    // (Base64 of it): only that ties a result to the payment in progress.
    const std::string extra = member(result, "extraData");
    return payOpen && !order.empty() && !extra.empty() && SDKUtils::decodeBase64String(extra) == order;
}

std::string PlatformSDK::gameOrder(const std::string& storeOrder) const
{
    auto it = gameOrders_.find(storeOrder);
    return it != gameOrders_.end() ? it->second : storeOrder;
}

void PlatformSDK::quenrixPayCallBack(std::int64_t code, const sdk::ResultDict& result)
{
    sdk::sdkLog("quenrixPayCallBack payState:" + std::to_string(code));
    const bool open = isOpenPayment(result);
    const std::string storeOrder = member(result, "order");
    const std::string transaction = member(result, "transaction");
    if (open && !storeOrder.empty())
        gameOrders_[storeOrder] = order;
    if (code == sdk::QuenrixPlatform::kPayDone) {
        if (!open && transaction.empty()) {
            sdk::sdkLog("a paid result of order " + storeOrder + " that names no purchase: credited to nothing");
            return;
        }
        const std::string product = open && !payProductId.empty() ? payProductId : member(result, "productid");
        tellPurchase(IPurchase::kPurchasePaid, product, open ? order : gameOrder(storeOrder), transaction,
                     member(result, "account"));
        if (open)
            endPayment(true);
        return;
    }
    if (code == sdk::QuenrixPlatform::kPayWaiting) {
        // The payment asked for ends here: the store pays or refuses it later.
        if (open)
            payOpen = false;
        if (!transaction.empty())
            tellPurchase(IPurchase::kPurchaseWaiting, member(result, "productid"), gameOrder(storeOrder), transaction,
                         member(result, "account"));
        return;
    }
    if (!open && !transaction.empty()) {
        // A payment that waited was refused: the payment in progress, if any, goes on.
        tellPurchase(IPurchase::kPurchaseDeclined, member(result, "productid"), gameOrder(storeOrder), transaction,
                     member(result, "account"));
        return;
    }
    if (!payOpen) {
        sdk::sdkLog("a pay result without a payment in progress is not the game's");
        return;
    }
    if (listener)
        listener->onPayFail(order);
    endPayment(false);
}

void PlatformSDK::tellPurchase(int state, const std::string& productId, const std::string& theOrder,
                               const std::string& transaction, const std::string& account)
{
    if (state == IPurchase::kPurchasePaid && !transaction.empty()) {
        if (toldPaid_.count(transaction))
            return; // with the game already
    }
    if (!purchasesTaken || !Game_purchaseCb)
        return; // the store keeps it open: told when the game takes purchases
    // A purchase is the account's that ordered it: told only while that
    // account is signed in (one of a record that names nobody, to the
    // account signed in), else it waits, open, for that account's sign-in.
    if (!signedInAccount || (!account.empty() && account != *signedInAccount)) {
        sdk::sdkLog("a purchase of order " + theOrder + " waits for the sign-in of the account that ordered it");
        return;
    }
    if (state == IPurchase::kPurchasePaid && !transaction.empty()) {
        toldPaid_.insert(transaction);
        toFinish_[theOrder] = transaction;
    }
    const std::string pid = platformId.value_or(std::string());
    // Copies: the game may start the next payment from here.
    const PurchaseCallback game = Game_purchaseCb;
    const std::string product = productId, o = theOrder, id = transaction;
    game(state, product.c_str(), pid.c_str(), kGameRoleId, o.c_str(), id.c_str());
}

void PlatformSDK::takePurchases()
{
    purchasesTaken = true;
    if (auto flow = sdk::QuenrixPlatform::sharedUserData().storePayFlow())
        flow->reportOpenPurchases();
}

void PlatformSDK::_loginVerified()
{
    // The purchases of the account now signed in that waited for it.
    if (purchasesTaken)
        takePurchases();
}

void PlatformSDK::purchaseCredited(const std::string& theOrder, const std::string& productId)
{
    auto it = toFinish_.find(theOrder);
    if (it == toFinish_.end()) {
        sdk::sdkLog("credited order " + theOrder + " (" + productId + ") has no open store purchase");
        return;
    }
    const std::string transaction = it->second;
    toFinish_.erase(it);
    auto flow = sdk::QuenrixPlatform::sharedUserData().storePayFlow();
    if (!flow || !flow->finishPaid(transaction))
        sdk::sdkLog("the store holds no paid transaction " + transaction);
}

void PlatformSDK::_payOrderFailed()
{
    if (payOpen)
        endPayment(false);
}

void PlatformSDK::endPayment(bool paid)
{
    payOpen = false;
    const std::string pid = platformId.value_or(std::string());
    // Copies: the game's callback may start the next payment.
    const std::string role = payRoleId, theOrder = order;
    if (auto game = Game_payCb)
        game(paid, pid.c_str(), role.c_str(), theOrder.c_str());
}

void PlatformSDK::quenrixCutCallBack(std::int64_t code, const sdk::ResultDict&)
{
    sdk::sdkLog("quenrixCutCallBack:" + std::to_string(code));
    if (code != sdk::QuenrixPlatform::kCutSignedOut)
        return;
    // Nobody's purchases are told until the next account signed in.
    signedInAccount.reset();
    login();
    // The game's sign-in at the central server was the old account's: the
    // game opens a new one for the record of this sign-in.
    if (auto told = SDKBridge::shared().onSignedOut)
        told();
}

// ---- SDKBridge

SDKBridge& SDKBridge::shared()
{
    static SDKBridge bridge;
    return bridge;
}

std::string SDKBridge::getLocalIp() { return platform::localIPv4().value_or(kFallbackIp); }

void SDKBridge::initSDK() { PlatformSDK::sharedInstance()->initSDK(); }

void SDKBridge::login()
{
    auto p = PlatformSDK::sharedInstance();
    p->onConect = onConnect;
    p->login();
}

std::pair<std::string, std::string> SDKBridge::getSession()
{
    auto p = PlatformSDK::sharedInstance();
    return {p->m_session.value_or(std::string()), p->channelId};
}

void SDKBridge::sessionUnusable() { PlatformSDK::sharedInstance()->verifiedSessionUnusable(); }

void SDKBridge::pay(int price, int count, const std::string& productId, const std::string& productName)
{
    auto p = PlatformSDK::sharedInstance();
    if (p->payOpen) {
        // One payment at a time, whoever asks: a second one would take the
        // first one's order, and its result would credit the wrong purchase.
        // The open payment keeps its callback; the asker hears nothing.
        sdk::sdkLog("a payment is in progress: " + productId + " refused");
        sdk::QXWidgetLayerDesigner::GetInstance().SimpleDialog(sdk::tr(kPaymentOpenNotice));
        return;
    }
    p->Game_payCb = payCb;
    p->payOpen = true;
    p->payRoleId = kRoleId;
    p->payProductId = productId;
    p->pay(price, count, productId, productName, kCpRecord, kRoleId, "r1", "0");
}
