// The store-kit layer over the sandbox store: products requests, payments
// through the queue with their states, binary receipts, and unfinished
// transactions kept in the queue's file and delivered again after a restart.
#include "base/Platform.h"
#include "platform/PropertyList.h"
#include "sdk/core/Dispatch.h"
#include "sdk/pay/StoreKit.h"
#include "support/ScopedDataDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using namespace sdk;
using namespace sdk::storekit;

namespace {

// Stands in as queue observer and as request delegate, keeping what it is told for the test to
// read later. Transactions are kept in order of arrival, and states() reads them only when called.
// Two states of one payment can therefore be told apart only because the queue hands over a
// separate object for each.
class Recorder : public SKPaymentTransactionObserver, public SKProductsRequestDelegate {
public:
    void paymentQueueUpdatedTransactions(SKPaymentQueue&, const std::vector<SKPaymentTransactionPtr>& list) override
    {
        for (const auto& t : list)
            seen.push_back(t);
    }
    void productsRequestDidReceiveResponse(SKProductsRequest&, const SKProductsResponse& r) override { response = r; }
    void requestDidFailWithError(SKProductsRequest&, const SKError& e) override { error = e; }

    std::vector<std::string> states() const
    {
        std::vector<std::string> s;
        for (const auto& t : seen)
            s.push_back(t->payment.productIdentifier + ":" + stateName(t->transactionState));
        return s;
    }
    std::vector<SKPaymentTransactionPtr> seen;
    // Empty optionals tell "not answered" from an answer with empty lists, which the cancelled
    // request depends on.
    std::optional<SKProductsResponse> response;
    std::optional<SKError> error;
};

// A price may be a number or a text holding one, so "6.00" and 0.99 are both accepted while "six"
// is not.
const char* kStore = R"({"products": [
    {"id": "gem60", "title": "六十宝石", "price": "6.00"},
    {"id": "cheap", "price": 0.99, "outcome": "deferred"},
    {"id": "nope", "price": "six"},
    {"title": "no id", "price": 1},
    {"id": "odd", "price": 1, "outcome": "exploded"}]})";

class StoreKitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Dispatch and store are installed globally before a test makes requests, because
        // SKProductsRequest is given neither of them.
        setDispatch(dispatch);
        store = *SandboxStore::parse(kStore);
        setStoreBackend(store);
    }
    void TearDown() override
    {
        // The globals would otherwise keep this test's store, queue and dispatch into the next
        // test.
        setStoreBackend(nullptr);
        SKPaymentQueue::setDefaultQueue(nullptr);
        setDispatch(nullptr);
    }
    std::string queueFile() const { return platform::getDocumentsDir() + "/queue.plist"; }
    // Each queue opens the same file, so a second call acts as a restart of the program. It is
    // given whatever store the member holds at that moment, which lets a test swap the store
    // between runs.
    std::shared_ptr<SKPaymentQueue> newQueue() { return std::make_shared<SKPaymentQueue>(queueFile(), store); }

    // Declared first, so the data directory exists before the other members and is removed only
    // after them.
    testsupport::ScopedDataDir dirs;
    std::shared_ptr<ManualDispatch> dispatch = std::make_shared<ManualDispatch>();
    std::shared_ptr<SandboxStore> store;
};

} // namespace

TEST_F(StoreKitTest, ProductsComeFromTheSandboxFileAndAFailingRequestReachesTheDelegate)
{
    EXPECT_FALSE(SandboxStore::parse("[1]"));
    auto r = std::make_shared<Recorder>();
    // The identifiers are asked for out of order, yet both lists come back sorted: gem60 is
    // requested first but cheap leads the found products.
    auto req = SKProductsRequest::initWithProductIdentifiers({"gem60", "cheap", "nope", "odd", "missing"});
    req->delegate = r;
    req->start();
    EXPECT_FALSE(r->response); // answers come on the main queue
    dispatch->runMain();
    ASSERT_TRUE(r->response);
    std::vector<std::string> found;
    for (const auto& p : r->response->products)
        found.push_back(p.productIdentifier);
    // Entries without a valid price or id are dropped; an unknown outcome becomes "purchased".
    EXPECT_EQ((std::vector<std::string>{"cheap", "gem60", "odd"}), found);
    EXPECT_EQ((std::vector<std::string>{"missing", "nope"}), r->response->invalidProductIdentifiers);
    EXPECT_DOUBLE_EQ(0.99, r->response->products[0].price);
    EXPECT_EQ("六十宝石", r->response->products[1].localizedTitle);

    store->setProductsRequestFails(true);
    auto failing = std::make_shared<Recorder>();
    auto req2 = SKProductsRequest::initWithProductIdentifiers({"gem60"});
    req2->delegate = failing;
    req2->start();
    dispatch->runMain();
    EXPECT_FALSE(failing->response);
    EXPECT_TRUE(failing->error);

    // A cancelled request answers nobody.
    auto quiet = std::make_shared<Recorder>();
    auto req3 = SKProductsRequest::initWithProductIdentifiers({"gem60"});
    req3->delegate = quiet;
    req3->start();
    // The store is still set to fail, so without the cancel this request would have ended in an
    // error. Both answers are checked for that reason.
    req3->cancel();
    dispatch->runMain();
    EXPECT_FALSE(quiet->response || quiet->error);
}

TEST_F(StoreKitTest, APaymentGoesThroughItsStatesAndOnlyFinishingForgetsIt)
{
    auto queue = newQueue();
    auto r = std::make_shared<Recorder>();
    queue->addTransactionObserver(r);
    queue->addPayment({"gem60", 1, "order-1"});
    EXPECT_TRUE(r->seen.empty());
    dispatch->runMain();
    ASSERT_EQ((std::vector<std::string>{"gem60:purchasing", "gem60:purchased"}), r->states());
    const auto paid = r->seen.back();
    EXPECT_EQ("order-1", paid->payment.applicationUsername);
    // The receipt is binary: it is not valid UTF-8 and keeps its zero byte.
    EXPECT_EQ(std::string("\x30\x82\x00\xff", 4), paid->transactionReceipt.substr(0, 4));
    EXPECT_NE(std::string::npos, paid->transactionReceipt.find("order-1"));

    // Cancelled, refused and waiting payments.
    store->setOutcome("gem60", "cancelled");
    queue->addPayment({"gem60", 1, "order-2"});
    queue->addPayment({"cheap", 1, "order-3"});
    queue->addPayment({"unknown", 1, "order-5"});
    // Permission is judged when a payment is added, not when the queue runs. The three payments
    // above come before this line and still end as cancelled, deferred and not available, although
    // none was processed yet; only order-4 is refused for lack of permission.
    store->setCanMakePayments(false);
    queue->addPayment({"gem60", 1, "order-4"});
    dispatch->runMain();
    // A payment reports several states, and each later one overwrites the earlier under its order
    // name, leaving the final state. The -1 stands for no error.
    std::map<std::string, std::pair<std::string, int>> ends;
    for (const auto& t : r->seen)
        ends[t->payment.applicationUsername] = {stateName(t->transactionState), t->error ? t->error->code : -1};
    EXPECT_EQ(std::make_pair(std::string("failed"), int(SKErrorPaymentCancelled)), ends["order-2"]);
    EXPECT_EQ(std::make_pair(std::string("deferred"), -1), ends["order-3"]);
    EXPECT_EQ(std::make_pair(std::string("failed"), int(SKErrorPaymentNotAllowed)), ends["order-4"]);
    EXPECT_EQ(std::make_pair(std::string("failed"), int(SKErrorStoreProductNotAvailable)), ends["order-5"]);

    // Failed and deferred transactions stay in the queue just like the purchased one, so all five
    // orders are still there.
    EXPECT_EQ(5u, queue->transactions().size());
    EXPECT_TRUE(queue->finishTransaction(paid));
    // Finishing twice is harmless but reports false, as the transaction is no longer held.
    EXPECT_FALSE(queue->finishTransaction(paid));
    EXPECT_EQ(4u, queue->transactions().size());
    struct stat st {};
    ASSERT_EQ(0, ::stat(queueFile().c_str(), &st));
    // The mask drops the file type bits. What remains must be read and write for the owner alone.
    EXPECT_EQ(0600u, st.st_mode & 0777);
}

TEST_F(StoreKitTest, UnfinishedTransactionsAreDeliveredAgainAfterARestart)
{
    {
        // The inner scope ends this queue before the file is edited, so the first run cannot write
        // over the changes.
        auto queue = newQueue();
        // Nobody observes: the app ended before it heard of the payments.
        queue->addPayment({"gem60", 1, "order-1"});
        queue->addPayment({"cheap", 1, "order-2"});
        dispatch->runMain();
    }
    // A payment cut short while it was being paid, written by hand.
    platform::PlistValue file;
    ASSERT_EQ(platform::PlistRead::Ok, platform::readPlistFile(queueFile(), file, platform::PlistValue::Kind::Array));
    // A copy of the first saved entry keeps its product, gem60. It needs its own id and order mark
    // to count as another transaction, and an empty receipt because its payment never completed.
    auto cut = file.items()[0];
    cut.entries()["id"] = platform::PlistValue::string("cut-short");
    cut.entries()["mark"] = platform::PlistValue::string("order-3");
    cut.entries()["state"] = platform::PlistValue::string("purchasing");
    cut.entries()["receipt"] = platform::PlistValue::data("");
    file.items().push_back(cut);
    // An entry that is not a dictionary must be skipped without costing the others their place.
    file.items().push_back(platform::PlistValue::string("garbage"));
    ASSERT_TRUE(platform::writePlistFile(queueFile(), file));

    auto queue = newQueue();
    auto r = std::make_shared<Recorder>();
    const int paymentsBefore = store->paymentsTaken();
    queue->addTransactionObserver(r);
    queue->addTransactionObserver(r); // twice is once
    dispatch->runMain();
    // The two settled transactions come back in their saved states, with no purchasing step. Only
    // the cut-short one is paid again, which gives the last two entries and the single extra
    // payment counted below.
    EXPECT_EQ((std::vector<std::string>{"gem60:purchased", "cheap:deferred", "gem60:purchasing", "gem60:purchased"}),
              r->states());
    EXPECT_EQ(paymentsBefore + 1, store->paymentsTaken());
    // The length 4 is needed because a plain literal would end at its zero byte.
    EXPECT_EQ(std::string("\x30\x82\x00\xff", 4), r->seen[0]->transactionReceipt.substr(0, 4)); // bytes survive the file
    EXPECT_EQ("order-3", r->seen.back()->payment.applicationUsername);
    for (const auto& t : queue->transactions())
        if (t->transactionState != SKPaymentTransactionState::Deferred)
            EXPECT_TRUE(queue->finishTransaction(t));
    // Another queue on the same file shows that finishing also removes the entries on disk, not
    // only in memory.
    EXPECT_EQ(1u, newQueue()->transactions().size()); // the deferred one

    // A damaged file is set aside, not overwritten.
    std::ofstream(queueFile()) << "not a property list";
    // The unreadable file yields an empty queue, while its contents are kept beside it under the
    // added suffix .bad.
    auto fresh = newQueue();
    EXPECT_TRUE(fresh->transactions().empty());
    struct stat st {};
    EXPECT_EQ(0, ::stat((queueFile() + ".bad").c_str(), &st));
}

// A payment an earlier run left waiting, with a store read afresh (the
// program started again): it waits while the store's file still says
// "deferred", and ends with the product's outcome once the file says
// otherwise.
TEST_F(StoreKitTest, AnEarlierRunsWaitingPaymentEndsWithTheOutcomeTheStoresFileNowGives)
{
    store->setOutcome("gem60", "deferred");
    {
        auto queue = newQueue();
        queue->addPayment({"gem60", 1, "order-1"});
        dispatch->runMain();
    }
    // The order of the rows matters: the first run must leave the payment waiting so that the
    // second still has something to settle.
    const struct {
        const char* outcome;
        const char* seen;
    } starts[] = {{"deferred", "gem60:deferred"}, {"purchased", "gem60:purchased"}};
    for (const auto& s : starts) {
        SCOPED_TRACE(s.outcome);
        // The raw string stops inside the outcome's quotes, and the tail closes them, giving
        // "outcome": "deferred" in the first round. The new store replaces the member before
        // newQueue() reads it.
        store = *SandboxStore::parse(std::string(R"({"products": [{"id": "gem60", "price": "6.00", "outcome": ")") +
                                     s.outcome + "\"}]}");
        auto queue = newQueue();
        auto r = std::make_shared<Recorder>();
        queue->addTransactionObserver(r);
        dispatch->runMain();
        ASSERT_FALSE(r->states().empty());
        EXPECT_EQ(s.seen, r->states().back());
        // Still one in both rounds: a purchased transaction also stays until it is finished.
        ASSERT_EQ(1u, queue->transactions().size());
    }
    // This counts on the store of the last round, the one that turned the waiting payment into a
    // purchase.
    EXPECT_EQ(0, store->paymentsTaken()) << "decided, not paid again";
}
