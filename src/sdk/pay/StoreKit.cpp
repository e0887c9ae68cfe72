/*
 * Carries each payment from a saved Purchasing entry to the outcome a backend gives, and hands
 * observers a snapshot of every change. addPayment records the transaction through update, then
 * settle asks the backend and records the answer the same way; askDeferred is the later route for
 * payments left Deferred. update writes the file before it posts the news, and load rebuilds the
 * open list from that file at the next start. Interrupted payments then wait for an observer
 * before they go on. One mutex guards the process's backend and default queue; the members of a
 * store or a queue have no lock.
 */
#include "sdk/pay/StoreKit.h"

#include "sdk/core/Dispatch.h"
#include "sdk/core/SdkLog.h"
#include "sdk/util/JsonReply.h"

#include "base/Platform.h"
#include "platform/Crypto.h"
#include "platform/PropertyList.h"
#include "core/config/DataFiles.h"
#include "core/text/TextConv.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace sdk::storekit {

using platform::PlistValue;

namespace {

// Ties an outcome's text to the state and error code a payment ends with. The mark for no error is
// -1 because 0 is a real code, SKErrorUnknown, so callers test for error >= 0.
struct OutcomeName {
    const char* name;
    SKPaymentTransactionState state;
    int error; // -1: none
};

// The full set of outcome names; knownOutcome accepts exactly these. Four of the failures differ
// from "failed" only in their error code.
const OutcomeName kOutcomes[] = {
    {"purchased", SKPaymentTransactionState::Purchased, -1},
    {"deferred", SKPaymentTransactionState::Deferred, -1},
    {"cancelled", SKPaymentTransactionState::Failed, SKErrorPaymentCancelled},
    {"failed", SKPaymentTransactionState::Failed, SKErrorUnknown},
    {"invalid", SKPaymentTransactionState::Failed, SKErrorPaymentInvalid},
    {"notallowed", SKPaymentTransactionState::Failed, SKErrorPaymentNotAllowed},
    {"notavailable", SKPaymentTransactionState::Failed, SKErrorStoreProductNotAvailable},
    {"clientinvalid", SKPaymentTransactionState::Failed, SKErrorClientInvalid},
};

// Exact, case-sensitive match. The pointer goes into the static table, so it stays valid; null
// means the name is unknown.
const OutcomeName* outcomeNamed(const std::string& n)
{
    for (const auto& o : kOutcomes)
        if (n == o.name)
            return &o;
    return nullptr;
}

// Takes a JSON number, or a text that is a number to its last character: "4.99" gives 4.99, while
// "" and "4.99 CNY" give nothing.
std::optional<double> priceOf(const nlohmann::json& v)
{
    if (v.is_number())
        return v.get<double>();
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        char* end = nullptr;
        const double d = std::strtod(s.c_str(), &end);
        // The first test refuses text in which strtod found no number, the second refuses anything
        // left after the number.
        if (end != s.c_str() && *end == '\0')
            return d;
    }
    return std::nullopt;
}

// Guards both g_backend and g_queue. It is not recursive, so nothing that calls storeBackend() may
// run while it is held.
std::mutex g_backendMutex;
std::shared_ptr<I_StoreBackend> g_backend;
std::shared_ptr<SKPaymentQueue> g_queue;

// Indexed by the value of SKPaymentTransactionState, so the order must follow the enum: Deferred
// is 4 and kStates[4] is "deferred". The same words are stored in the queue file, so changing one
// makes entries saved under the old word unreadable.
const char* const kStates[] = {"purchasing", "purchased", "failed", "restored", "deferred"};

// Writes the keys that fromPlist reads back; a key changed here must change there too.
PlistValue toPlist(const SKPaymentTransaction& t)
{
    PlistValue::Dictionary d{
        {"id", PlistValue::string(t.transactionIdentifier)},
        {"product", PlistValue::string(t.payment.productIdentifier)},
        {"quantity", PlistValue::integer(t.payment.quantity)},
        {"mark", PlistValue::string(t.payment.applicationUsername)},
        {"state", PlistValue::string(stateName(t.transactionState))},
        {"receipt", PlistValue::data(t.transactionReceipt)},
        {"date", PlistValue::integer(t.transactionDate)},
    };
    // The presence of "error" is what tells fromPlist that there was one. Its value could not, as
    // code 0 is a valid error.
    if (t.error) {
        d["error"] = PlistValue::integer(t.error->code);
        d["errorText"] = PlistValue::string(t.error->localizedDescription);
    }
    return PlistValue::dictionary(std::move(d));
}

// Gives nothing for an entry that is no dictionary, has no id or product, or names an unknown
// state; load counts such an entry as damage. Other missing keys fall back to empty text or the
// member's default.
std::optional<SKPaymentTransaction> fromPlist(const PlistValue& v)
{
    if (!v.is(PlistValue::Kind::Dictionary))
        return std::nullopt;
    auto text = [&](const char* k) {
        const PlistValue* e = v.find(k);
        return e ? e->text() : std::string();
    };
    SKPaymentTransaction t;
    t.transactionIdentifier = text("id");
    t.payment.productIdentifier = text("product");
    t.payment.applicationUsername = text("mark");
    // A stored quantity below 1 is raised to 1, so a saved 0 or -3 comes back as 1.
    if (const PlistValue* q = v.find("quantity"))
        t.payment.quantity = static_cast<int>(std::max<std::int64_t>(1, q->asInteger()));
    const std::string state = text("state");
    auto it = std::find_if(std::begin(kStates), std::end(kStates), [&](const char* s) { return state == s; });
    if (it == std::end(kStates) || t.transactionIdentifier.empty() || t.payment.productIdentifier.empty())
        return std::nullopt;
    // The position in kStates is the enum value, the reverse of stateName.
    t.transactionState = static_cast<SKPaymentTransactionState>(it - std::begin(kStates));
    t.transactionReceipt = text("receipt");
    if (const PlistValue* d = v.find("date"))
        t.transactionDate = d->asInteger();
    if (const PlistValue* e = v.find("error"))
        t.error = SKError{static_cast<int>(e->asInteger()), text("errorText")};
    return t;
}

} // namespace

const char* stateName(SKPaymentTransactionState s) { return kStates[static_cast<int>(s)]; }

// ------------------------------------------------------------ sandbox

std::optional<std::shared_ptr<SandboxStore>> SandboxStore::parse(const std::string& json)
{
    // Text that does not parse becomes a null JSON value, which the object check below turns away
    // like any other non-object.
    const nlohmann::json j = parseJson(json).value_or(nlohmann::json());
    if (!j.is_object())
        return std::nullopt;
    auto store = std::make_shared<SandboxStore>();
    // A switch that is absent or not a boolean leaves the member's default: payments allowed,
    // products requests answered.
    if (auto it = j.find("canMakePayments"); it != j.end() && it->is_boolean())
        store->canMakePayments_ = it->get<bool>();
    if (auto it = j.find("productsRequestFails"); it != j.end() && it->is_boolean())
        store->productsRequestFails_ = it->get<bool>();
    if (auto it = j.find("products"); it != j.end() && it->is_array()) {
        for (const auto& p : *it) {
            if (!p.is_object() || !p.contains("id") || !p["id"].is_string())
                continue;
            SKProduct prod;
            prod.productIdentifier = p["id"].get<std::string>();
            prod.localizedTitle = p.value("title", "");
            prod.localizedDescription = p.value("description", "");
            // A product without a price reads as null here and is left out, as is one with a
            // negative price. A price of 0 is accepted.
            auto price = priceOf(p.value("price", nlohmann::json()));
            if (!price || *price < 0) {
                sdkLog("sandbox store: product " + prod.productIdentifier + " has no valid price");
                continue;
            }
            prod.price = *price;
            std::string outcome = p.value("outcome", "purchased");
            if (!knownOutcome(outcome)) {
                sdkLog("sandbox store: unknown outcome " + outcome);
                outcome = "purchased";
            }
            // Products are keyed by identifier, so when the list names one twice the later entry
            // replaces the earlier.
            store->setProduct(prod, outcome);
        }
    }
    return store;
}

// The environment variable counts only when it is not empty. If the file it names cannot be used,
// the result is an empty store, with no second try at the resource file.
std::shared_ptr<SandboxStore> SandboxStore::fromResources()
{
    const char* env = std::getenv("CUBECLIENT_SANDBOX_STORE");
    const std::string path =
        env && *env ? std::string(env) : platform::getResourceDir() + "/config/sandbox_store.json";
    std::string bytes;
    if (platform::readWholeFile(path, bytes))
        if (auto s = parse(bytes))
            return *s;
    sdkLog("the sandbox store file is missing or malformed: no products");
    return std::make_shared<SandboxStore>();
}

bool SandboxStore::knownOutcome(const std::string& outcome) { return outcomeNamed(outcome) != nullptr; }

// An unknown outcome is stored as "purchased". Together with the check in setOutcome this keeps
// only known names in products_, which lets pay use the result of outcomeNamed without a null
// check.
void SandboxStore::setProduct(const SKProduct& product, const std::string& outcome)
{
    products_[product.productIdentifier] = {product, knownOutcome(outcome) ? outcome : "purchased"};
}

void SandboxStore::removeProduct(const std::string& id) { products_.erase(id); }

bool SandboxStore::setOutcome(const std::string& productId, const std::string& outcome)
{
    auto it = products_.find(productId);
    if (it == products_.end() || !knownOutcome(outcome))
        return false;
    it->second.outcome = outcome;
    return true;
}

// Fails as a whole only when the failure switch is on, and only then writes to `error`. Otherwise
// each identifier lands in one of the two lists, so a request of nothing but unknown products
// still succeeds.
std::optional<SKProductsResponse> SandboxStore::products(const std::set<std::string>& ids, SKError& error)
{
    if (productsRequestFails_) {
        error = {SKErrorUnknown, "Cannot connect to the store"};
        return std::nullopt;
    }
    SKProductsResponse r;
    for (const auto& id : ids) {
        auto it = products_.find(id);
        if (it != products_.end())
            r.products.push_back(it->second.product);
        else
            r.invalidProductIdentifiers.push_back(id);
    }
    return r;
}

// The marker's length is passed explicitly because its third byte is zero; without the 5 the
// string would end after two bytes. Callers must handle the result as bytes with a length, not as
// C text.
std::string SandboxStore::receiptFor(const SKPayment& payment, const std::string& transactionId)
{
    // A signed container in real stores; here a marker that no UTF-8 reader
    // takes (0x30 0x82 ... 0xff) and the transaction's fields.
    std::string r("\x30\x82\x00\xff\xfe", 5);
    r += nlohmann::json{{"transaction", transactionId},
                        {"product", payment.productIdentifier},
                        {"quantity", payment.quantity},
                        {"mark", payment.applicationUsername},
                        {"sandbox", true}}
             .dump();
    return r;
}

// Checks run in a fixed order: the payments switch, then whether the product exists, then the
// product's outcome. So with payments off, an unknown product reports SKErrorPaymentNotAllowed
// rather than SKErrorStoreProductNotAvailable.
I_StoreBackend::Outcome SandboxStore::pay(const SKPayment& payment, const std::string& transactionId)
{
    // Counted before the checks, so refused payments are included.
    ++paymentsTaken_;
    Outcome o;
    if (!canMakePayments_) {
        o.state = SKPaymentTransactionState::Failed;
        o.error = SKError{SKErrorPaymentNotAllowed, "payments are switched off"};
        return o;
    }
    auto it = products_.find(payment.productIdentifier);
    if (it == products_.end()) {
        o.state = SKPaymentTransactionState::Failed;
        o.error = SKError{SKErrorStoreProductNotAvailable, "product not in the sandbox"};
        return o;
    }
    const OutcomeName* n = outcomeNamed(it->second.outcome);
    o.state = n->state;
    if (n->error >= 0)
        o.error = SKError{n->error, n->name};
    if (o.state == SKPaymentTransactionState::Purchased)
        o.receipt = receiptFor(payment, transactionId);
    // Remembered in this object's memory only. A store made later does not have the id, and that
    // is how decided recognises a payment from an earlier run.
    if (o.state == SKPaymentTransactionState::Deferred)
        waiting_[transactionId] = payment.productIdentifier;
    return o;
}

// Moves every waiting payment of the product from waiting_ to decisions_, then wakes the watchers,
// which fetch the result through decided. It returns true for a known outcome even if nothing was
// waiting.
bool SandboxStore::decideDeferred(const std::string& productId, const std::string& outcome)
{
    if (!knownOutcome(outcome))
        return false;
    for (const auto& [id, product] : waiting_)
        if (product == productId)
            decisions_[id] = outcome;
    // Erased in a second pass because the loop above is still walking waiting_.
    for (auto it = waiting_.begin(); it != waiting_.end();)
        it = decisions_.count(it->first) ? waiting_.erase(it) : std::next(it);
    const auto watchers = watchers_; // a watcher may add another
    for (const auto& w : watchers)
        w();
    return true;
}

// Three cases: a recorded decision is handed out, a payment this object still holds as waiting
// gives nothing, and an id it does not know follows its product's present outcome. Changing a
// product with setOutcome therefore does not end a payment this object has waiting; decideDeferred
// does.
std::optional<I_StoreBackend::Outcome> SandboxStore::decided(const SKPayment& payment, const std::string& transactionId)
{
    std::string decision;
    if (auto it = decisions_.find(transactionId); it != decisions_.end()) {
        decision = it->second;
        // A decision is handed out once. One that no queue has fetched stays in decisions_ until
        // asked for.
        decisions_.erase(it);
    } else if (!waiting_.count(transactionId)) {
        // A payment an earlier run left waiting: decided by the product's
        // outcome as the store now reads it (its file edited in between);
        // still "deferred", it waits on.
        auto p = products_.find(payment.productIdentifier);
        if (p == products_.end() || p->second.outcome == "deferred")
            return std::nullopt;
        decision = p->second.outcome;
    } else {
        return std::nullopt;
    }
    const OutcomeName* n = outcomeNamed(decision);
    Outcome o;
    o.state = n->state;
    if (n->error >= 0)
        o.error = SKError{n->error, n->name};
    if (o.state == SKPaymentTransactionState::Purchased)
        o.receipt = receiptFor(payment, transactionId);
    // Reached when decideDeferred was called with "deferred": that call took the id out of
    // waiting_, so it goes back in to be decided again later.
    if (o.state == SKPaymentTransactionState::Deferred)
        waiting_[transactionId] = payment.productIdentifier;
    return o;
}

// Made on first use, and again after setStoreBackend was given null. Loading under the lock works
// because fromResources does not call back into this function.
std::shared_ptr<I_StoreBackend> storeBackend()
{
    std::lock_guard<std::mutex> lock(g_backendMutex);
    if (!g_backend)
        g_backend = SandboxStore::fromResources();
    return g_backend;
}

// Affects later calls of storeBackend() only; a queue keeps the backend it was constructed with.
void setStoreBackend(std::shared_ptr<I_StoreBackend> backend)
{
    std::lock_guard<std::mutex> lock(g_backendMutex);
    g_backend = std::move(backend);
}

// ------------------------------------------------------------ requests

SKProductsRequest::SKProductsRequest(std::set<std::string> ids) : ids_(std::move(ids)) {}

// The backend is asked at once, but the delegate is called from a posted task, so cancel() still
// works, and the delegate can still be set, after start() returns. A second start() does nothing.
// The request must be owned by a shared_ptr, or shared_from_this throws.
void SKProductsRequest::start()
{
    if (started_)
        return;
    started_ = true;
    SKError error;
    std::optional<SKProductsResponse> response = storeBackend()->products(ids_, error);
    auto self = shared_from_this(); // alive until the answer is delivered
    dispatch()->toMain([self, response, error] {
        if (self->cancelled_)
            return;
        auto d = self->delegate.lock();
        if (!d)
            return;
        if (response)
            d->productsRequestDidReceiveResponse(*self, *response);
        else
            d->requestDidFailWithError(*self, error);
    });
}

// ------------------------------------------------------------ the queue

SKPaymentQueue& SKPaymentQueue::defaultQueue()
{
    // The queue is built outside the lock, since storeBackend() takes the same mutex and would
    // deadlock. The second check then keeps whichever queue was stored first.
    std::shared_ptr<SKPaymentQueue> q;
    {
        std::lock_guard<std::mutex> lock(g_backendMutex);
        q = g_queue;
    }
    if (!q) {
        q = std::make_shared<SKPaymentQueue>(platform::getDocumentsDir() + "/" + kFileName, storeBackend());
        std::lock_guard<std::mutex> lock(g_backendMutex);
        if (!g_queue)
            g_queue = q;
        q = g_queue;
    }
    // The caller gets a plain reference that does not keep the queue alive, so it must not be held
    // across setDefaultQueue.
    return *q;
}

void SKPaymentQueue::setDefaultQueue(std::shared_ptr<SKPaymentQueue> queue)
{
    std::lock_guard<std::mutex> lock(g_backendMutex);
    g_queue = std::move(queue);
}

// Asks the process's current backend, which need not be the one an existing queue holds.
bool SKPaymentQueue::canMakePayments() { return storeBackend()->canMakePayments(); }

SKPaymentQueue::SKPaymentQueue(std::string path, std::shared_ptr<I_StoreBackend> backend)
    : path_(std::move(path)), backend_(std::move(backend))
{
    load();
    // The store has no way to drop a watcher, so this callback can outlive the queue. The weak
    // token tells it whether `this` still exists.
    std::weak_ptr<int> alive = alive_;
    backend_->watchDecisions([this, alive] {
        if (!alive.expired())
            askDeferred();
    });
}

// Runs from the constructor, before any observer exists, so it only fills open_ and toSettle_ and
// delivers nothing. A file that is absent is the ordinary empty queue.
void SKPaymentQueue::load()
{
    PlistValue v;
    const platform::PlistRead r = platform::readPlistFile(path_, v, PlistValue::Kind::Array, &setAside_);
    if (r == platform::PlistRead::Absent)
        return;
    if (r != platform::PlistRead::Ok) {
        // Kept aside rather than overwritten: it may hold paid purchases.
        sdkLog("store queue file unreadable; set aside");
        if (std::rename(path_.c_str(), (path_ + ".unreadable").c_str()) == 0)
            setAside_ = path_ + ".unreadable";
        return;
    }
    bool damaged = false;
    for (const auto& item : v.items()) {
        auto t = fromPlist(item);
        if (!t) {
            sdkLog("store queue: a malformed transaction skipped");
            damaged = true;
            continue;
        }
        // Still Purchasing in the file means the earlier run ended before the backend's answer was
        // saved. The id is noted before the transaction is moved from below.
        if (t->transactionState == SKPaymentTransactionState::Purchasing)
            toSettle_.push_back(t->transactionIdentifier);
        open_.push_back(std::make_shared<const SKPaymentTransaction>(std::move(*t)));
    }
    if (!damaged)
        return;
    // The whole file is kept as it was, for the entries that could not be
    // read; the queue goes on with the others.
    setAside_ = datafiles::moveAside(path_);
    datafiles::report(utf8ToWide("store queue " + path_ + " holds purchases that cannot be read; " +
                                 (setAside_.empty() ? "it stays as it is"
                                                    : "moved to " + setAside_ + ", the others kept")));
    // If the file could not be moved, it is left unwritten here so that its unreadable entries
    // survive. If it was moved, the readable entries are saved at once, because path_ no longer
    // holds them.
    if (setAside_.empty())
        setAside_ = path_;
    else
        save();
}

bool SKPaymentQueue::save() const
{
    PlistValue::Array items;
    for (const auto& t : open_)
        items.push_back(toPlist(*t));
    if (!platform::writePlistFile(path_, PlistValue::array(std::move(items)))) {
        sdkLog("store queue file could not be written");
        return false;
    }
    return true;
}

// Posts a snapshot of the transactions to one observer, or to all of them when `only` is empty.
void SKPaymentQueue::deliver(std::vector<SKPaymentTransactionPtr> list, std::weak_ptr<SKPaymentTransactionObserver> only)
{
    if (list.empty())
        return;
    std::weak_ptr<int> alive = alive_;
    // Settled now, not in the task: an observer that dies in between must lead to no delivery, not
    // to a broadcast to all the others.
    const bool toOne = !only.expired();
    dispatch()->toMain([this, alive, list, only, toOne] {
        if (alive.expired())
            return;
        // Strong references are gathered first, so a callback may add or remove observers without
        // disturbing the loop, and each target lives until its call is done. For a broadcast
        // observers_ is read only now, so an observer added since the post also gets it.
        std::vector<std::shared_ptr<SKPaymentTransactionObserver>> targets;
        if (toOne) {
            if (auto o = only.lock())
                targets.push_back(o);
        } else {
            for (const auto& w : observers_)
                if (auto o = w.lock())
                    targets.push_back(o);
        }
        for (const auto& o : targets)
            o->paymentQueueUpdatedTransactions(*this, list);
    });
}

// An observer that is already registered, or already gone, changes nothing. A new one alone gets
// the open transactions, so the others see no repeats; results of the payments resumed below go to
// everyone.
void SKPaymentQueue::addTransactionObserver(std::weak_ptr<SKPaymentTransactionObserver> observer)
{
    auto o = observer.lock();
    if (!o)
        return;
    for (const auto& w : observers_)
        if (w.lock() == o)
            return;
    observers_.push_back(observer);
    deliver(open_, observer);
    // Payments cut short by the end of an earlier run go on now.
    std::vector<std::string> pending;
    // Emptied before settling, so a later observer does not resume the same payments again.
    pending.swap(toSettle_);
    for (const auto& id : pending)
        settle(id);
    askDeferred();
}

void SKPaymentQueue::askDeferred()
{
    // Only once someone observes: a decision nobody hears stays with the store.
    if (std::none_of(observers_.begin(), observers_.end(), [](const auto& w) { return !w.expired(); }))
        return;
    // Walks a copy because update replaces entries of open_ during the loop.
    for (const auto& t : std::vector<SKPaymentTransactionPtr>(open_)) {
        if (t->transactionState != SKPaymentTransactionState::Deferred)
            continue;
        const auto o = backend_->decided(t->payment, t->transactionIdentifier);
        if (!o)
            continue;
        // Transactions are shared as const, so a change is made on a copy. Snapshots already
        // posted keep the state they were sent with.
        auto next = std::make_shared<SKPaymentTransaction>(*t);
        next->transactionState = o->state;
        next->error = o->error;
        next->transactionReceipt = o->receipt;
        update(next);
    }
}

// Also clears out observers that no longer exist. A broadcast posted earlier but not yet run skips
// the removed one, because it reads the list when it runs.
void SKPaymentQueue::removeTransactionObserver(const std::shared_ptr<SKPaymentTransactionObserver>& observer)
{
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                    [&](const std::weak_ptr<SKPaymentTransactionObserver>& w) {
                                        auto o = w.lock();
                                        return !o || o == observer;
                                    }),
                     observers_.end());
}

// The single path for every state change: replace the entry with the same id or append a new one,
// save, then deliver. Saving comes first so that the file is written before an observer can act on
// the news.
void SKPaymentQueue::update(SKPaymentTransactionPtr t)
{
    auto it = std::find_if(open_.begin(), open_.end(), [&](const SKPaymentTransactionPtr& o) {
        return o->transactionIdentifier == t->transactionIdentifier;
    });
    if (it != open_.end())
        *it = t;
    else
        open_.push_back(t);
    save();
    deliver({t});
}

void SKPaymentQueue::addPayment(const SKPayment& payment)
{
    auto t = std::make_shared<SKPaymentTransaction>();
    t->transactionIdentifier = platform::randomUuid();
    t->payment = payment;
    t->transactionState = SKPaymentTransactionState::Purchasing;
    t->transactionDate = static_cast<std::int64_t>(std::time(nullptr));
    // Recorded before the backend is asked. If the program ends in between, the next run finds the
    // Purchasing entry and settles it under the same transaction id.
    update(t);
    settle(t->transactionIdentifier);
}

// Does nothing unless the transaction is open and still Purchasing, so one that has already been
// answered is not paid a second time.
void SKPaymentQueue::settle(const std::string& id)
{
    auto it = std::find_if(open_.begin(), open_.end(),
                           [&](const SKPaymentTransactionPtr& o) { return o->transactionIdentifier == id; });
    if (it == open_.end() || (*it)->transactionState != SKPaymentTransactionState::Purchasing)
        return;
    const I_StoreBackend::Outcome o = backend_->pay((*it)->payment, id);
    auto t = std::make_shared<SKPaymentTransaction>(**it);
    t->transactionState = o.state;
    t->error = o.error;
    t->transactionReceipt = o.receipt;
    update(t);
}

// Matches by identifier, so an older snapshot of the transaction will do; the state that counts is
// the one the queue holds. Purchasing is refused because the backend's answer is still to come.
bool SKPaymentQueue::finishTransaction(const SKPaymentTransactionPtr& transaction)
{
    if (!transaction)
        return false;
    auto it = std::find_if(open_.begin(), open_.end(), [&](const SKPaymentTransactionPtr& o) {
        return o->transactionIdentifier == transaction->transactionIdentifier;
    });
    if (it == open_.end() || (*it)->transactionState == SKPaymentTransactionState::Purchasing)
        return false;
    open_.erase(it);
    // Without this write the finished transaction would be delivered again at the next start.
    save();
    return true;
}

// Returns a copy of the list, so finishing transactions while walking it is fine. Age order holds
// because update replaces in place and appends only new ones.
std::vector<SKPaymentTransactionPtr> SKPaymentQueue::transactions() const { return open_; }

} // namespace sdk::storekit
