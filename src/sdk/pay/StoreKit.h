// The store-kit layer of the SDK's in-app purchases: products requests, the
// payment queue with its transaction observers, and transactions with their
// states. There is no platform store on Linux: a store backend decides what
// the store answers, by default the sandbox store of "config/sandbox_store.json"
// (products, prices and outcomes; tests set them through its calls).
//
// The queue keeps every transaction that is not finished in a property list in
// the documents folder ("storekit_queue.plist", mode 0600) and delivers them
// again to an observer that is added later, in this run or the next one: a
// purchase paid but not yet finished by the app is never lost. Every callback
// (products replies and failures, transaction updates) runs on the main-thread
// queue of the SDK's dispatch. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sdk::storekit {

struct SKProduct {
    std::string productIdentifier;
    std::string localizedTitle;
    std::string localizedDescription;
    double price = 0; // in the store's currency unit
    std::string currencyCode = "CNY";
};

struct SKProductsResponse {
    std::vector<SKProduct> products;
    std::vector<std::string> invalidProductIdentifiers;
};

// The store's error codes.
enum SKErrorCode : int {
    SKErrorUnknown = 0,
    SKErrorClientInvalid = 1,
    SKErrorPaymentCancelled = 2,
    SKErrorPaymentInvalid = 3,
    SKErrorPaymentNotAllowed = 4,
    SKErrorStoreProductNotAvailable = 5,
};

struct SKError {
    int code = SKErrorUnknown;
    std::string localizedDescription;
};

struct SKPayment {
    std::string productIdentifier;
    int quantity = 1;
    // The app's own mark of the payment (the SDK puts the order id here).
    std::string applicationUsername;
};

enum class SKPaymentTransactionState { Purchasing, Purchased, Failed, Restored, Deferred };

struct SKPaymentTransaction {
    std::string transactionIdentifier;
    SKPayment payment;
    SKPaymentTransactionState transactionState = SKPaymentTransactionState::Purchasing;
    std::optional<SKError> error;        // Failed only
    std::string transactionReceipt;      // Purchased only: raw bytes, not text
    std::int64_t transactionDate = 0;    // seconds since 1970
};
using SKPaymentTransactionPtr = std::shared_ptr<const SKPaymentTransaction>;

// ------------------------------------------------------------ the backend

// What the store answers. Calls come from the main thread; the queue and
// the request post the answers to the main-thread queue themselves.
class I_StoreBackend {
public:
    virtual bool canMakePayments() = 0;
    // The products known among the identifiers, or an error when the store
    // cannot be asked.
    virtual std::optional<SKProductsResponse> products(const std::set<std::string>& ids, SKError& error) = 0;
    // How a payment ends: Purchased (with the receipt bytes), Failed (with
    // the error) or Deferred (still waiting for someone's approval).
    struct Outcome {
        SKPaymentTransactionState state = SKPaymentTransactionState::Purchased;
        std::optional<SKError> error;
        std::string receipt;
    };
    virtual Outcome pay(const SKPayment& payment, const std::string& transactionId) = 0;
    // A payment it left Deferred: how it ended once someone decided, nothing
    // while it still waits.
    virtual std::optional<Outcome> decided(const SKPayment&, const std::string& /*transactionId*/)
    {
        return std::nullopt;
    }
    // `onDecision` runs (on the main thread) whenever a deferred payment has
    // been decided; a queue then asks `decided` about those it holds.
    virtual void watchDecisions(std::function<void()> /*onDecision*/) {}
    virtual ~I_StoreBackend() = default;
};

// The sandbox: a list of products with the outcome of paying for each.
// Outcomes: "purchased", "cancelled", "deferred", "failed" (an unknown
// error), "invalid" (payment invalid), "notallowed", "notavailable",
// "clientinvalid". Receipts are binary blobs naming the transaction,
// the product and the payment's mark. A payment left "deferred" waits until
// `decideDeferred` ends it (someone approved or refused it), in this run or,
// for the same store, a later one; one that another store object took (an
// earlier run's) ends with its product's outcome once that is no longer
// "deferred" (the file was edited before this start).
class SandboxStore : public I_StoreBackend {
public:
    struct Product {
        SKProduct product;
        std::string outcome = "purchased";
    };

    // The file's JSON: {"canMakePayments": bool, "productsRequestFails": bool,
    // "products": [{"id", "title", "description", "price" (number or text),
    // "outcome"}]}; nothing when it is no JSON object.
    static std::optional<std::shared_ptr<SandboxStore>> parse(const std::string& json);
    // "config/sandbox_store.json" of the resource tree (or CUBECLIENT_SANDBOX_STORE);
    // an empty store when it is missing or malformed (logged).
    static std::shared_ptr<SandboxStore> fromResources();

    void setProduct(const SKProduct& product, const std::string& outcome = "purchased");
    void removeProduct(const std::string& id);
    // false for an outcome it does not know or a product it does not have.
    bool setOutcome(const std::string& productId, const std::string& outcome);
    void setCanMakePayments(bool can) { canMakePayments_ = can; }
    void setProductsRequestFails(bool fails) { productsRequestFails_ = fails; }
    int paymentsTaken() const { return paymentsTaken_; }
    // Ends every payment of the product that waits (deferred) with `outcome`
    // and tells the queues; false for an outcome it does not know.
    bool decideDeferred(const std::string& productId, const std::string& outcome);

    bool canMakePayments() override { return canMakePayments_; }
    std::optional<SKProductsResponse> products(const std::set<std::string>& ids, SKError& error) override;
    Outcome pay(const SKPayment& payment, const std::string& transactionId) override;
    std::optional<Outcome> decided(const SKPayment& payment, const std::string& transactionId) override;
    void watchDecisions(std::function<void()> onDecision) override { watchers_.push_back(std::move(onDecision)); }

    static bool knownOutcome(const std::string& outcome);
    // The sandbox receipt of a transaction (binary: it starts with bytes that are no UTF-8).
    static std::string receiptFor(const SKPayment& payment, const std::string& transactionId);

private:
    std::map<std::string, Product> products_;
    bool canMakePayments_ = true;
    bool productsRequestFails_ = false;
    int paymentsTaken_ = 0;
    std::map<std::string, std::string> waiting_;  // deferred transaction id -> its product
    std::map<std::string, std::string> decisions_; // decided transaction id -> outcome
    std::vector<std::function<void()>> watchers_;
};

// The process's backend: the one set, else the sandbox from the resources.
std::shared_ptr<I_StoreBackend> storeBackend();
void setStoreBackend(std::shared_ptr<I_StoreBackend> backend);

// ------------------------------------------------------------ requests

class SKProductsRequest;

class SKProductsRequestDelegate {
public:
    virtual void productsRequestDidReceiveResponse(SKProductsRequest& request, const SKProductsResponse& response) = 0;
    virtual void requestDidFailWithError(SKProductsRequest& request, const SKError& error) = 0;
    virtual ~SKProductsRequestDelegate() = default;
};

// A products request lives until its answer is delivered (it keeps itself
// alive from start); its delegate is held weakly.
class SKProductsRequest : public std::enable_shared_from_this<SKProductsRequest> {
public:
    explicit SKProductsRequest(std::set<std::string> productIdentifiers);
    static std::shared_ptr<SKProductsRequest> initWithProductIdentifiers(std::set<std::string> ids)
    {
        return std::make_shared<SKProductsRequest>(std::move(ids));
    }
    std::weak_ptr<SKProductsRequestDelegate> delegate;
    const std::set<std::string>& productIdentifiers() const { return ids_; }
    // Asks the backend now; the answer reaches the delegate on the main queue.
    void start();
    // No answer is delivered after this.
    void cancel() { cancelled_ = true; }

private:
    std::set<std::string> ids_;
    bool started_ = false;
    bool cancelled_ = false;
};

// ------------------------------------------------------------ the queue

class SKPaymentQueue;

class SKPaymentTransactionObserver {
public:
    virtual void paymentQueueUpdatedTransactions(SKPaymentQueue& queue,
                                                 const std::vector<SKPaymentTransactionPtr>& transactions) = 0;
    virtual ~SKPaymentTransactionObserver() = default;
};

class SKPaymentQueue {
public:
    static constexpr const char* kFileName = "storekit_queue.plist";

    // The queue of the documents folder's file and the process's backend.
    static SKPaymentQueue& defaultQueue();
    // Replaces the default queue (tests: a "restart" reads the file again); null makes a new one on next use.
    static void setDefaultQueue(std::shared_ptr<SKPaymentQueue> queue);
    static bool canMakePayments();

    // Reads the unfinished transactions of the file; those that were still
    // being paid are handed to the backend again when an observer comes, and
    // the store is asked about those that waited for a decision.
    SKPaymentQueue(std::string path, std::shared_ptr<I_StoreBackend> backend);

    // The observer gets every unfinished transaction at once (on the main
    // queue), then every change. Held weakly.
    void addTransactionObserver(std::weak_ptr<SKPaymentTransactionObserver> observer);
    void removeTransactionObserver(const std::shared_ptr<SKPaymentTransactionObserver>& observer);
    // Starts a payment: Purchasing at once, then how the backend ends it.
    void addPayment(const SKPayment& payment);
    // Forgets a transaction that is no longer Purchasing; false for one it does not hold.
    bool finishTransaction(const SKPaymentTransactionPtr& transaction);
    // The unfinished transactions, oldest first.
    std::vector<SKPaymentTransactionPtr> transactions() const;
    const std::string& path() const { return path_; }
    // Where the reading at its creation put purchases it could not read (the
    // file, or some of its entries, damaged): the name that file has now, ""
    // when all was read. What it held may have been paid: the player is told.
    const std::string& setAside() const { return setAside_; }

private:
    void update(SKPaymentTransactionPtr t);
    void settle(const std::string& id);
    // Asks the store about every deferred transaction; those decided change state.
    void askDeferred();
    void deliver(std::vector<SKPaymentTransactionPtr> list, std::weak_ptr<SKPaymentTransactionObserver> only = {});
    bool save() const;
    void load();

    std::string path_;
    std::shared_ptr<I_StoreBackend> backend_;
    std::vector<SKPaymentTransactionPtr> open_;
    std::vector<std::weak_ptr<SKPaymentTransactionObserver>> observers_;
    std::vector<std::string> toSettle_; // Purchasing ones read from the file
    std::string setAside_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

const char* stateName(SKPaymentTransactionState s);

} // namespace sdk::storekit
