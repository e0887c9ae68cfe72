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

#include <cmath>
#include <cstdio>

namespace sdk {

using platform::PlistValue;
using namespace storekit;

namespace {

std::shared_ptr<QXIAPHelper>& slot()
{
    static std::shared_ptr<QXIAPHelper> s;
    return s;
}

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

} // namespace

QXIAPHelper& QXIAPHelper::sharedIAPHelper()
{
    auto& s = slot();
    if (!s) {
        s = std::make_shared<QXIAPHelper>();
        s->productId.clear();
        SKPaymentQueue::defaultQueue().addTransactionObserver(s);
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
    return std::llround(price * 100.0);
}

void QXIAPHelper::report(std::int64_t code, nlohmann::json result)
{
    QuenrixPlatform::sharedUserData().sendPayResult(code, std::move(result));
}

void QXIAPHelper::fail(std::int64_t code, const std::string& message, bool alert)
{
    if (alert)
        QXWidgetLayerDesigner::GetInstance().SimpleDialog(message);
    report(code, nlohmann::json{{"message", message}});
}

void QXIAPHelper::requestOrderID(const ViewControllerPtr& vc, const std::string& product, const std::string& extraData)
{
    const VZUserInfo account = pay::currentAccount();
    nlohmann::json fields = {{"path", "api/v1/IOSCreateOrder.ashx"},
                             {"method", "40"},
                             {"token", account.token},
                             {"productid", product},
                             {"self", extraData}};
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
            self->orderId = order;
            self->viewController = weakVc;
            self->productId = product;
            self->extraData = extraData;
            self->productPrice = 0;
            const VZUserInfo now = pay::currentAccount();
            VZPostLog::sharedLog().setLogData(self->orderId, self->productId, now.accountId);
            PlistValue rec = PlistValue::dictionary({{"OrderID", PlistValue::string(self->orderId)},
                                                     {"ProductID", PlistValue::string(self->productId)},
                                                     {"AccountID", PlistValue::string(now.accountId)}});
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
    request_ = SKProductsRequest::initWithProductIdentifiers(ids);
    request_->delegate = shared_from_this();
    request_->start();
}

void QXIAPHelper::productsRequestDidReceiveResponse(SKProductsRequest& request, const SKProductsResponse& response)
{
    if (&request != request_.get())
        return; // an answer to a request a newer purchase replaced
    request_.reset();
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
    if (readRecord(rec)) {
        rec.entries()["productPrice"] = PlistValue::integer(productPrice);
        writeRecord(rec);
    }
    SKPayment payment;
    payment.productIdentifier = id;
    payment.quantity = 1;
    payment.applicationUsername = orderId;
    SKPaymentQueue::defaultQueue().addPayment(payment);
}

void QXIAPHelper::paymentQueueUpdatedTransactions(SKPaymentQueue& queue, const std::vector<SKPaymentTransactionPtr>& list)
{
    for (const auto& t : list) {
        switch (t->transactionState) {
        case SKPaymentTransactionState::Purchased:
            purchased(queue, t);
            break;
        case SKPaymentTransactionState::Failed:
            failed(queue, t);
            break;
        default:
            break; // still open
        }
    }
}

bool QXIAPHelper::inProgress(const SKPaymentTransaction& t) const
{
    return !orderId.empty() && t.payment.applicationUsername == orderId && t.payment.productIdentifier == productId;
}

nlohmann::json QXIAPHelper::paidResult(const SKPaymentTransaction& t) const
{
    nlohmann::json r{{"order", t.payment.applicationUsername}, {"productid", t.payment.productIdentifier}};
    if (inProgress(t))
        r["extraData"] = extraData;
    return r;
}

void QXIAPHelper::purchased(SKPaymentQueue& queue, const SKPaymentTransactionPtr& t)
{
    const std::string order = t->payment.applicationUsername;
    const std::string product = t->payment.productIdentifier;
    PlistValue rec;
    if (!readRecord(rec) || order.empty() || textAt(rec, "OrderID") != order || textAt(rec, "ProductID") != product) {
        settleOther(queue, t);
        return;
    }
    const PlistValue* reported = rec.find("Reported");
    if (textAt(rec, "TransIdentifier") == t->transactionIdentifier && reported && reported->asBoolean()) {
        // Reported in an earlier run that ended before the finish.
        queue.finishTransaction(t);
        return;
    }
    rec.entries()["TransReceipt"] = PlistValue::string(Utils::base64EncodedStringFrom(t->transactionReceipt));
    rec.entries()["TransIdentifier"] = PlistValue::string(t->transactionIdentifier);
    if (!writeRecord(rec))
        return; // open: delivered again at the next start
    report(kPayPaid, paidResult(*t));
    rec.entries()["Reported"] = PlistValue::boolean(true);
    writeRecord(rec);
    queue.finishTransaction(t);
}

void QXIAPHelper::settleOther(SKPaymentQueue& queue, const SKPaymentTransactionPtr& t)
{
    if (inProgress(*t)) {
        // This run's purchase whose record is lost: open, so the next start
        // settles it rather than nobody.
        sdkLog("the purchase in progress has no record: its transaction stays open");
        return;
    }
    // Paid, but for a purchase the record does not describe (one of an
    // earlier run, or one a newer order replaced): reported once for its own
    // order, never as the purchase in progress, and finished.
    sdkLog("a paid transaction of another purchase is settled for its own order");
    report(kPayPaid, paidResult(*t));
    queue.finishTransaction(t);
}

void QXIAPHelper::failed(SKPaymentQueue& queue, const SKPaymentTransactionPtr& t)
{
    queue.finishTransaction(t);
    if (t->payment.applicationUsername.empty() || t->payment.applicationUsername != orderId ||
        t->payment.productIdentifier != productId) {
        sdkLog("a failed transaction of another purchase finished");
        return;
    }
    const int code = t->error ? t->error->code : SKErrorUnknown;
    switch (code) {
    case SKErrorPaymentCancelled: fail(kPayCancelled, "user cancel!", false); break;
    case SKErrorClientInvalid: fail(kPayClientNotAllowed, tr("客户端不允许发出请求"), true); break;
    case SKErrorPaymentInvalid: fail(kPayProductUnavailable, tr("产品ID不可用"), true); break;
    case SKErrorPaymentNotAllowed: fail(kPayDeviceNotAllowed, tr("设备不支持支付"), true); break;
    case SKErrorStoreProductNotAvailable: fail(kPayNotInStore, tr("产品在当前的Store不可用"), true); break;
    default: fail(kPayStoreFailed, tr("errorCode={0},网络异常,请重试", "110"), true);
    }
}

} // namespace sdk
