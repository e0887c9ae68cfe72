/*
 * Takes a store purchase from order to credit. requestOrderID obtains an order id, writes it to a
 * plist record and asks the store for the product; the answer leads to buyProduct, which queues a
 * payment carrying the order id as applicationUsername. Queue updates are reported to the game,
 * and a paid transaction stays queued until finishPaid is called for it. That order id ties
 * payment, record and account together, so an older purchase is still reported for its own account
 * after a newer one has replaced the members.
 */
#include "sdk/pay/QXIAPHelper.h"

#include "sdk/core/QXWidgetLayerDesigner.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/VZUserData.h"
#include "sdk/core/myNetWork.h"
#include "sdk/pay/PayAccount.h"
#include "sdk/pay/VZPostLog.h"
#include "sdk/util/Utils.h"

#include "base/Platform.h"
#include "platform/PropertyList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sdk {

using platform::PlistValue;
using namespace storekit;

namespace {

// Holds the one shared instance, built on first use. After resetShared empties it, the next
// sharedIAPHelper call builds and registers a new helper.
std::shared_ptr<QXIAPHelper>& slot()
{
    static std::shared_ptr<QXIAPHelper> s;
    return s;
}

// Also used when the reply code is 1 but no usable order id came with it; the default text then
// shows code 1.
std::string orderRefusal(std::int64_t code)
{
    switch (code) {
    case 3: return tr("签名错误");
    case 5: return tr("Token不存在");
    case 7: return tr("商品ID不存在");
    case 8: return tr("商品ID价格不正确");
    case 9: return tr("自定义数据格式不正确");
    default: return tr("创建订单失败,Error Code:{0}", std::to_string(code));
    }
}

// A missing key and a value that is not text both read as empty, so callers can compare the result
// without checking the type first.
std::string textAt(const PlistValue& rec, const char* key)
{
    const PlistValue* v = rec.find(key);
    return v && v->is(PlistValue::Kind::String) ? v->text() : std::string();
}

// The record as a dictionary; false when it is missing or not ours to change.
bool readRecord(PlistValue& rec)
{
    return platform::readPlistFile(QXIAPHelper::getTransPlistPath(), rec, PlistValue::Kind::Dictionary) ==
           platform::PlistRead::Ok;
}

bool writeRecord(const PlistValue& rec)
{
    if (platform::writePlistFile(QXIAPHelper::getTransPlistPath(), rec))
        return true;
    sdkLog("the pending purchase could not be written");
    return false;
}

// The accounts of the orders whose transactions the queue still holds, as the
// record keeps them ("Accounts": order -> account id).
PlistValue openOrderAccounts()
{
    // Keeps only orders the queue still holds, so entries for finished purchases drop out and the
    // map does not grow with each new order. It reads the record on disk and must therefore run
    // before the new record is written over it.
    PlistValue kept = PlistValue::dictionary();
    PlistValue rec;
    if (!readRecord(rec))
        return kept;
    const PlistValue* accounts = rec.find("Accounts");
    for (const auto& t : SKPaymentQueue::defaultQueue().transactions()) {
        const std::string& order = t->payment.applicationUsername;
        const PlistValue* a = accounts ? accounts->find(order) : nullptr;
        // An order missing from "Accounts" can still be the record's own, whose account also
        // stands at the top level under "AccountID".
        if (a && a->is(PlistValue::Kind::String))
            kept.entries()[order] = *a;
        else if (!order.empty() && textAt(rec, "OrderID") == order)
            kept.entries()[order] = PlistValue::string(textAt(rec, "AccountID"));
    }
    return kept;
}

} // namespace

QXIAPHelper& QXIAPHelper::sharedIAPHelper()
{
    auto& s = slot();
    if (!s) {
        // s refers to the slot itself, so the instance is in place before the observer is
        // registered: a call back into sharedIAPHelper during registration finds this helper and
        // builds no second one. It must be owned by a shared_ptr, as shared_from_this is used
        // later.
        s = std::make_shared<QXIAPHelper>();
        s->productId.clear();
        SKPaymentQueue& queue = SKPaymentQueue::defaultQueue();
        queue.addTransactionObserver(s);
        // Purchases the queue could not read may have been paid and never
        // credited: the player hears of it, and where the file now lies.
        if (!queue.setAside().empty()) {
            // The dialog shows the file name alone: "docs/a.bak" becomes "a.bak". Without a slash,
            // rfind gives npos, npos + 1 wraps to 0 and the whole text is shown.
            const std::string& aside = queue.setAside();
            QXWidgetLayerDesigner::GetInstance().SimpleDialog(
                tr("充值记录文件已损坏，已另存为数据文件夹中的 {0}。如有已付款但未到账的充值，请联系客服。",
                   aside.substr(aside.rfind('/') + 1)));
        }
    }
    return *s;
}

void QXIAPHelper::resetShared() { slot().reset(); }

std::string QXIAPHelper::getTransPlistPath() { return platform::getDocumentsDir() + "/" + kTransFile; }
std::string QXIAPHelper::getCurrentTime() { return Utils::getCurrentTime(); }
std::string QXIAPHelper::getcurentTimer() { return Utils::getcurentTimer(); }

std::int64_t QXIAPHelper::hundredths(double price)
{
    // A price past any store's (or not a number) is no price.
    if (!std::isfinite(price) || price <= 0 || price >= 1e15)
        return 0;
    // Rounds instead of cutting off, because many prices have no exact binary form: 19.99 * 100 is
    // slightly below 1999 and a cast would give 1998. The limit above keeps the product under
    // 1e17, well within 64 bits.
    return std::llround(price * 100.0);
}

void QXIAPHelper::report(std::int64_t code, nlohmann::json result)
{
    QuenrixPlatform::sharedUserData().sendPayResult(code, std::move(result));
}

// Failures take this path so that the game gets a code and a "message" together with whatever the
// result already holds. A result that is not an object is replaced first, since setting a key on
// an array, for example, would throw.
void QXIAPHelper::fail(std::int64_t code, const std::string& message, bool alert, nlohmann::json result)
{
    if (alert)
        QXWidgetLayerDesigner::GetInstance().SimpleDialog(message);
    if (!result.is_object())
        result = nlohmann::json::object();
    result["message"] = message;
    report(code, std::move(result));
}

void QXIAPHelper::requestOrderID(const ViewControllerPtr& vc, const std::string& product, const std::string& extraData)
{
    const VZUserInfo account = pay::currentAccount();
    nlohmann::json fields = {{"path", "api/v1/IOSCreateOrder.ashx"},
                             {"method", "40"},
                             {"token", account.token},
                             {"productid", product},
                             {"self", extraData}};
    // The reply can arrive after resetShared or after the calling page has closed. Weak pointers
    // let the callback notice the first and keep neither object alive for the request.
    std::weak_ptr<QXIAPHelper> weak = shared_from_this();
    std::weak_ptr<ViewController> weakVc = vc;
    myNetWork::sharedManager().networkWithGetParam(
        std::move(fields),
        [weak, weakVc, product, extraData](const std::optional<nlohmann::json>& reply, std::int64_t code) {
            auto self = weak.lock();
            if (!self)
                return;
            if (code != 1) {
                self->fail(kPayOrderRefused, orderRefusal(code), true);
                return;
            }
            std::string order;
            if (reply && reply->is_object() && reply->contains("order")) {
                const nlohmann::json& o = (*reply)["order"];
                order = o.is_string() ? o.get<std::string>() : o.is_number_integer() ? o.dump() : std::string();
            }
            if (order.empty()) {
                // Without an order id no payment could be matched to it.
                self->fail(kPayOrderRefused, orderRefusal(code), true);
                return;
            }
            // The members change only once the order id is known, so a refused or failed request
            // leaves those of the purchase before it untouched.
            self->orderId = order;
            self->viewController = weakVc;
            self->productId = product;
            self->extraData = extraData;
            self->productPrice = 0;
            const VZUserInfo now = pay::currentAccount();
            VZPostLog::sharedLog().setLogData(self->orderId, self->productId, now.accountId);
            // Starts a fresh record, which drops the receipt and price of the order before. Only
            // the accounts of orders still in the queue are carried over, read from the old file
            // before writeRecord replaces it.
            PlistValue rec = PlistValue::dictionary({{"OrderID", PlistValue::string(self->orderId)},
                                                     {"ProductID", PlistValue::string(self->productId)},
                                                     {"AccountID", PlistValue::string(now.accountId)},
                                                     {"Accounts", openOrderAccounts()}});
            // The new order has no transaction yet, so openOrderAccounts cannot have found it and
            // it is added by hand. Writing this before the payment is queued means the account can
            // be looked up even if the program restarts in between.
            rec.entries()["Accounts"].entries()[self->orderId] = PlistValue::string(now.accountId);
            writeRecord(rec);
            self->requestProducts({self->productId});
        },
        [weak](const NetError&) {
            if (auto self = weak.lock())
                self->fail(kPayNetworkError, "network error!", false);
        });
}

void QXIAPHelper::requestProducts(const std::set<std::string>& ids)
{
    if (SKPaymentQueue::canMakePayments())
        sdkLog("请求成功");
    // request_ keeps the request alive while it runs and marks it as the current one: assigning a
    // newer request makes a late answer to the older one fail the address test in both delegate
    // methods. The delegate is set before start so that no answer can be missed.
    request_ = SKProductsRequest::initWithProductIdentifiers(ids);
    request_->delegate = shared_from_this();
    request_->start();
}

void QXIAPHelper::productsRequestDidReceiveResponse(SKProductsRequest& request, const SKProductsResponse& response)
{
    if (&request != request_.get())
        return; // an answer to a request a newer purchase replaced
    // This may release the last reference to the request, so the parameter must not be used below
    // this line.
    request_.reset();
    // The dictionary mirrors the latest answer only; a product left over from an earlier one could
    // otherwise be bought though the store no longer lists it.
    productDict.clear();
    for (const auto& p : response.products)
        productDict[p.productIdentifier] = p;
    if (!productId.empty())
        buyProduct(productId);
}

void QXIAPHelper::requestDidFailWithError(SKProductsRequest& request, const SKError& error)
{
    if (&request != request_.get())
        return;
    request_.reset();
    sdkLog("products request failed: " + error.localizedDescription);
    // Else the purchase would wait for ever.
    if (!productId.empty())
        fail(kPayNetworkError, "network error!", false);
}

// Needs productDict filled by the products answer, and orderId set by the order reply. A product
// the store did not return ends here with an alert and a report, and no payment is queued.
void QXIAPHelper::buyProduct(const std::string& id)
{
    auto it = productDict.find(id);
    if (it == productDict.end()) {
        QXWidgetLayerDesigner::GetInstance().SimpleDialog(tr("当前产品不可购买"));
        report(kPayProductUnavailable, nlohmann::json{{"message", "productid error"}});
        return;
    }
    productPrice = hundredths(it->second.price);
    PlistValue rec;
    // Adds the price to the record already on disk. If that cannot be read nothing is written, so
    // a file of another kind is not replaced.
    if (readRecord(rec)) {
        rec.entries()["productPrice"] = PlistValue::integer(productPrice);
        writeRecord(rec);
    }
    SKPayment payment;
    payment.productIdentifier = id;
    payment.quantity = 1;
    // The order id travels with the transaction, and inProgress, accountOf and purchased all match
    // by it. Without it a later update could not be traced to its order or account.
    payment.applicationUsername = orderId;
    SKPaymentQueue::defaultQueue().addPayment(payment);
}

void QXIAPHelper::paymentQueueUpdatedTransactions(SKPaymentQueue& queue, const std::vector<SKPaymentTransactionPtr>& list)
{
    // A snapshot of the queue to check each update against. An entry counts only if the same
    // identifier is still there in the same state: a Deferred update for a transaction that is by
    // now Purchased is passed over.
    const auto open = queue.transactions();
    for (const auto& t : list) {
        // A word the queue has since overtaken (the transaction changed
        // state again, or was finished) is no longer true: skipped.
        const bool current = std::any_of(open.begin(), open.end(), [&](const SKPaymentTransactionPtr& o) {
            return o->transactionIdentifier == t->transactionIdentifier && o->transactionState == t->transactionState;
        });
        if (!current)
            continue;
        switch (t->transactionState) {
        case SKPaymentTransactionState::Purchased:
            purchased(queue, t);
            break;
        case SKPaymentTransactionState::Failed:
            failed(queue, t);
            break;
        case SKPaymentTransactionState::Deferred:
            // Open until someone decides; the game hears that it waits.
            report(kPayWaiting, resultFor(*t));
            break;
        default:
            break; // still being paid
        }
    }
}

// Repeats the reports for purchases still open, from the queue and not from the members, so it
// also covers those of an earlier run. Failed ones are not repeated, as failed finishes them at
// once. The game can hear of one paid transaction more than once; the "transaction" value
// identifies it.
void QXIAPHelper::reportOpenPurchases()
{
    for (const auto& t : SKPaymentQueue::defaultQueue().transactions()) {
        if (t->transactionState == SKPaymentTransactionState::Purchased)
            report(kPayPaid, resultFor(*t));
        else if (t->transactionState == SKPaymentTransactionState::Deferred)
            report(kPayWaiting, resultFor(*t));
    }
}

// Closes a paid transaction, to be called once the game has credited it. An identifier the queue
// does not hold, or holds in another state, gives false and changes nothing, so a waiting purchase
// cannot be closed by mistake.
bool QXIAPHelper::finishPaid(const std::string& transactionId)
{
    SKPaymentQueue& queue = SKPaymentQueue::defaultQueue();
    for (const auto& t : queue.transactions())
        if (t->transactionIdentifier == transactionId && t->transactionState == SKPaymentTransactionState::Purchased)
            return queue.finishTransaction(t);
    return false;
}

// The first test matters when no order has been set: a payment without an order id would otherwise
// equal the empty member.
bool QXIAPHelper::inProgress(const SKPaymentTransaction& t) const
{
    return !orderId.empty() && t.payment.applicationUsername == orderId && t.payment.productIdentifier == productId;
}

// Suppose order A of account 7 still waits while account 9 starts order B. The record's top level
// then names B, but "Accounts" holds both, so A still gives 7. The top level is the fallback, and
// an unknown order gives an empty text.
std::string QXIAPHelper::accountOf(const std::string& order)
{
    PlistValue rec;
    if (order.empty() || !readRecord(rec))
        return "";
    if (const PlistValue* accounts = rec.find("Accounts"))
        if (const PlistValue* a = accounts->find(order); a && a->is(PlistValue::Kind::String))
            return a->text();
    return textAt(rec, "OrderID") == order ? textAt(rec, "AccountID") : "";
}

nlohmann::json QXIAPHelper::resultFor(const SKPaymentTransaction& t) const
{
    nlohmann::json r{{"order", t.payment.applicationUsername},
                     {"productid", t.payment.productIdentifier},
                     {"transaction", t.transactionIdentifier},
                     {"account", accountOf(t.payment.applicationUsername)}};
    // extraData lives in memory for the current purchase alone. For an older transaction the key
    // is left out, so that it does not carry another order's data.
    if (inProgress(t))
        r["extraData"] = extraData;
    return r;
}

void QXIAPHelper::purchased(SKPaymentQueue&, const SKPaymentTransactionPtr& t)
{
    const std::string order = t->payment.applicationUsername;
    PlistValue rec;
    // The record describes one order. The receipt is stored only when both order and product
    // match, otherwise an older purchase completing late would put its receipt under the newer
    // order.
    if (!order.empty() && readRecord(rec) && textAt(rec, "OrderID") == order &&
        textAt(rec, "ProductID") == t->payment.productIdentifier) {
        rec.entries()["TransReceipt"] = PlistValue::string(Utils::base64EncodedStringFrom(t->transactionReceipt));
        rec.entries()["TransIdentifier"] = PlistValue::string(t->transactionIdentifier);
        writeRecord(rec);
    }
    // Paid, whichever purchase it is: reported for its own order and left
    // open until the game credited it (finishPaid).
    report(kPayPaid, resultFor(*t));
}

void QXIAPHelper::failed(SKPaymentQueue& queue, const SKPaymentTransactionPtr& t)
{
    // Failed transactions are finished at once, as there is nothing to credit. t is a shared
    // pointer and stays readable afterwards, and inProgress compares it with the members, not with
    // the queue.
    queue.finishTransaction(t);
    // A purchase no longer in progress (one that waited for approval) is
    // reported too, without alert: only its waiting ends.
    const bool current = inProgress(*t);
    // A transaction without an error object is treated as an unknown failure and takes the default
    // branch.
    const int code = t->error ? t->error->code : SKErrorUnknown;
    switch (code) {
    // A cancel is the player's own act, so it is reported without an alert even for the current
    // purchase.
    case SKErrorPaymentCancelled: fail(kPayCancelled, "user cancel!", false, resultFor(*t)); break;
    case SKErrorClientInvalid: fail(kPayClientNotAllowed, tr("客户端不允许发出请求"), current, resultFor(*t)); break;
    case SKErrorPaymentInvalid: fail(kPayProductUnavailable, tr("产品ID不可用"), current, resultFor(*t)); break;
    case SKErrorPaymentNotAllowed: fail(kPayDeviceNotAllowed, tr("设备不支持支付"), current, resultFor(*t)); break;
    case SKErrorStoreProductNotAvailable:
        fail(kPayNotInStore, tr("产品在当前的Store不可用"), current, resultFor(*t));
        break;
    default: fail(kPayStoreFailed, tr("errorCode={0},网络异常,请重试", "110"), current, resultFor(*t));
    }
}

} // namespace sdk
