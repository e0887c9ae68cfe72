// `QXIAPHelper`: the purchase of a product through the store (the sandbox
// store on Linux) against a publisher order. It creates the order at the web
// API ("IOSCreateOrder"), asks the store for the product, hands the payment
// to the store's queue with the order id as the payment's mark, and reports
// the outcome to the facade's pay delegate with a pay result code (100 to
// 121, `PayCode`).
//
// The purchase in progress is also written to "transfile.plist" in the
// documents folder (mode 0600): order, product and the account id (never the
// login token), then the price and, once the store reports it purchased, the
// receipt (Base64 of its raw bytes) and the transaction id. Beside them it
// keeps the account of every order whose transaction the queue still holds
// ("Accounts": order -> account id), so a purchase that waits or stays
// unfinished names, in this run or a later one, the account that ordered it.
//
// Every paid transaction the store delivers (the purchase in progress, one
// that waited for approval, one an earlier run left open) is reported paid
// with its own order, product id and transaction id, and stays open: it is
// finished only when the game has credited it (finishPaid), so one paid but
// not yet credited when the program ended is reported again at the next
// start. A payment the store leaves waiting for approval is reported as
// waiting (107), a failed one with its code; each result names its order,
// product, transaction and the account that ordered it ("account", "" when
// no record names it), and only the purchase in progress carries its
// extra data (the game's order, as the facade passed it), so the game can
// tell it from any other. The client credits nothing itself: the report goes
// to the game, whose server decides.
//
// One process-wide object, made when the SDK's initialisation is answered,
// observing the default payment queue from then on. Main thread only.
#pragma once

#include "sdk/core/Screens.h"
#include "sdk/pay/StoreKit.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace sdk {

// The pay result codes every pay flow of the SDK reports.
enum PayCode : std::int64_t {
    kPayPaid = 100,
    kPayCancelled = 101,
    kPayProductUnavailable = 102,
    kPayOrderRefused = 103,
    kPayClientNotAllowed = 104,
    kPayDeviceNotAllowed = 105,
    kPayNotInStore = 106,
    kPayWaiting = 107,
    kPayStoreFailed = 110,
    kPayCurrencyRefused = 120,
    kPayNetworkError = 121,
};

class QXIAPHelper : public storekit::SKProductsRequestDelegate,
                    public storekit::SKPaymentTransactionObserver,
                    public std::enable_shared_from_this<QXIAPHelper> {
public:
    static constexpr const char* kTransFile = "transfile.plist";

    // Made once; from then on it observes the default payment queue.
    static QXIAPHelper& sharedIAPHelper();
    // Forgets the shared object (tests: a new run).
    static void resetShared();

    // Starts a purchase: the order request, then the store.
    void requestOrderID(const ViewControllerPtr& viewController, const std::string& productId,
                        const std::string& extraData);
    void requestProducts(const std::set<std::string>& ids);
    // Every open paid or waiting transaction of the queue reported again.
    void reportOpenPurchases();
    // Finishes the paid transaction of that id; false when none is open.
    bool finishPaid(const std::string& transactionId);
    void buyProduct(const std::string& productId);
    static std::string getTransPlistPath();

    static std::string getCurrentTime();
    static std::string getcurentTimer();

    // A store price in hundredths, rounded to the nearest (4.99 gives 499).
    static std::int64_t hundredths(double price);

    // The store's callbacks.
    void productsRequestDidReceiveResponse(storekit::SKProductsRequest& request,
                                           const storekit::SKProductsResponse& response) override;
    void requestDidFailWithError(storekit::SKProductsRequest& request, const storekit::SKError& error) override;
    void paymentQueueUpdatedTransactions(storekit::SKPaymentQueue& queue,
                                         const std::vector<storekit::SKPaymentTransactionPtr>& transactions) override;

    std::map<std::string, storekit::SKProduct> productDict;
    std::string orderId;
    std::string productId;
    // The extra data of the purchase in progress, as the facade passed it.
    std::string extraData;
    std::int64_t productPrice = 0;
    std::weak_ptr<ViewController> viewController;

private:
    void purchased(storekit::SKPaymentQueue& queue, const storekit::SKPaymentTransactionPtr& t);
    void failed(storekit::SKPaymentQueue& queue, const storekit::SKPaymentTransactionPtr& t);
    bool inProgress(const storekit::SKPaymentTransaction& t) const;
    // The order, product, transaction, account and (the purchase in progress only) extra data.
    nlohmann::json resultFor(const storekit::SKPaymentTransaction& t) const;
    // The account id the record keeps for the order; "" when none.
    static std::string accountOf(const std::string& order);
    void report(std::int64_t code, nlohmann::json result);
    void fail(std::int64_t code, const std::string& message, bool alert, nlohmann::json result = {});

    std::shared_ptr<storekit::SKProductsRequest> request_;
};

} // namespace sdk
