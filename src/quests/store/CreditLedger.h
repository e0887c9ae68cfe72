// The credit ledger: a paid top-up from the platform store's word until the
// game server has credited it, when the store's purchase is finished. Plain
// logic: link events, coin counts, purchases in; requests, finishes and words
// to the player out; what it must remember across runs in a small kept store.
//
// The contract with the server.
// The client relies on:
//   - a server reads one link's messages in order and answers each
//     "totalSilver" with its balance after all it read before.
// The client does not rely on:
//   - a count being an answer: a server pushes its balance when it likes (a
//     map entry, entering the scene, a store purchase, a reward);
//   - the balance changing only by credits (rewards, goods bought, another
//     device);
//   - a credit being taken the first time ("increaseSilver" may be refused
//     while the server has no word of the payment yet);
//   - a repeat being refused (one server takes each paid order of the player
//     and amount once, another credits every "increaseSilver").
// The wire carries only the amount: credits of one amount are alike to the
// server, and so they are to the ledger.
//
// How a credit is proved. Each send is "totalSilver", "increaseSilver", then
// kTotalsAfterCredit more "totalSilver" (and more, below, only where its
// window reaches its end without the credit) on one link, and nothing else
// of ours goes until its window closed. Counts are numbered on
// the link as they come. Some counts here are surely pushes: those before
// the link's first request, or as many as outnumber its requests. Counting
// those, the answer to the send's first request stands no earlier than after
// every count here and every answer still owed; the server made every count
// up to there before it read the credit, and none of them is weighed. The
// window's pairs start with that count and the next: a pair that rises by
// exactly the credit's amount, the server took it: the purchase is finished.
// The window ends where the send's last answer would stand if the surely
// pushed counts were all the pushes the server made before it read the
// send: counts sure to come. So the answer after the credit is in the
// window whenever at most kPushesWeighed pushes the link had not shown at
// the send came before the server read the credit, and no other count here
// was a push.
// Other counts here may be pushes too, standing in for answers of earlier
// requests still owed: no count says which it is. The ledger knows an
// answer came where a pair rose by a credit's amount: the server read that
// credit (or the earliest send of that amount on the link whose window
// showed none) before it made the count, and so answered every request of
// ours before it. Each count since that is not surely a push may be one: a
// window that reaches its end without the credit asks once more for each (at
// most kHiddenCovered) and reaches that much further, so its answer stays in
// it whatever an earlier window or the login left owed. Where nothing was
// pushed the answer comes first, and a send asks only its own requests.
// A window without that rise leaves the purchase open: the player is told
// (once a login, and at each login where an open purchase goes again, as a
// server that never reads it closes no window) and it goes again at the next
// login, this run or the next; no later count of the link weighs it again,
// and the next purchase goes.
// What its sends would have made stays kept (in the kept file, for the next
// run too): a window whose counts were taken by pushes may hide a credit the
// server took. Another purchase's credit may make such a balance too: while
// its window is open only its own purchase keeps balances; a window that
// proves its credit gives the others theirs back, moved by its amount (the
// balance moved after their sends only by a credit the ledger proved); one
// that does not leaves them none. At a login a purchase whose kept balance
// the link shows goes first, and the player is not told of it: its window
// is to finish it (should it close without, the player is told). When that
// send finds the balance at one of them and every count of its window shows
// it, the earlier send was taken and the repeat refused: finished. When that
// send's window rises by its amount instead, the server took two credits of
// the amount: another open purchase of that amount is finished with it (a
// server that takes each order once paired the repeat with that one's
// order; one that credits every "increaseSilver" credited the first
// purchase twice, which pays for the second). With none open, the second
// credit finishes the next purchase of the amount the platform store tells
// of in this run: the server may have its receipt, and so pair the repeat
// with its order, before the program has the store's word.
//
// Windows the wire leaves open (no answer to "increaseSilver" names it):
//   W1 the balance rises by exactly the credit's amount between two counts of
//      its window by other means than the credit (a reward, goods bought),
//      and the credit is refused: finished uncredited, with either server
//      (one that takes each order once keeps its order uncredited). Later
//      windows of the link take that count for proof that the requests
//      before were answered: one may end before its answer (as W3).
//   W2 a purchase's kept balance is met by other means at its next send, and
//      every count of that send's window shows it: the send refused, the
//      purchase is finished uncredited; the send credited (its window
//      rises), a second open purchase of the amount, or the next one told in
//      this run, is finished uncredited. The same cost with either server.
//   W3 the server took the credit, but the count after it never reached the
//      window: the link or the program ended first, or more than
//      kPushesWeighed pushes the link had not shown at the send came before
//      the server read the credit, or more than kHiddenCovered counts here
//      that are not surely pushes were pushes. A server that credits every
//      "increaseSilver" credits it again at its next send: credited twice.
//      One that takes each order once refuses the repeat, and the kept
//      balance finishes it, save where the balance moved meanwhile by other
//      means, or another purchase's send went before the repeat and its
//      window proved nothing (the kept balances go: its credit may have
//      made them), as where the next purchase went while the pushes that
//      closed this window still held its credit unread and more than
//      kPushesWeighed pushes came before the server read that one's too; or
//      the program ended before a purchase whose order the repeat took was
//      told (that one stays open): then it stays open, told at every login,
//      its silver on the server.
//   W4 the balance changed by other means between the last count the server
//      made before it read the credit and the first it made after (no push
//      between them): no pair rises by the amount. The same costs as W3.
// How often, on the project's simulation of both servers (4,000,000 random
// sequences each; other changes of the balance, pushes, lost links and ended
// programs far denser than in play): W1 0.51 % of finishes with either
// server, W2 0.34 % and 0.36 %; W3 2.84 % of credits left open by a server
// that takes each order once, 3.07 % credited twice by one that credits
// every "increaseSilver"; W4 1.00 % and 0.91 %. Of the credits, 0.093 % and
// 0.076 % were read after more pushes than a window weighs.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace store {

// What the ledger keeps across runs: for each purchase of the signed-in
// account, by the platform store's transaction id, the balances its sends
// whose window showed no credit would make.
class I_CreditKeep {
public:
    virtual ~I_CreditKeep() = default;
    virtual std::vector<long long> kept(const std::string& transaction, const std::string& order, int tier) = 0;
    // An empty list lets the purchase's line go.
    virtual void keep(const std::string& transaction, int tier, const std::vector<long long>& balances) = 0;
};

// What the ledger sends and says.
class I_CreditWire {
public:
    virtual ~I_CreditWire() = default;
    // "totalSilver" and "increaseSilver" on the link; false: it took nothing.
    virtual bool askTotal() = 0;
    virtual bool credit(int silver) = 0;
    // The server credited it: the platform store's purchase ends (reportPay).
    virtual void finished(const std::string& order, int tier) = 0;
    // A purchase waits for its credit (充值待到账).
    virtual void tellWaiting() = 0;
};

class CreditLedger {
public:
    CreditLedger(I_CreditWire& wire, I_CreditKeep& keep) : wire_(wire), keep_(keep) {}

    // The platform store's word: a purchase paid, in this run or an earlier
    // one; the order is what reportPay names it by in this run.
    void paid(const std::string& transaction, const std::string& order, int tier, int silver);
    // The link's own events: the server took the player's login on a new
    // link; the link went (lost or replaced).
    void loggedIn();
    void linkGone();
    // A coin count of the link ("钱币数量同步").
    void count(long long coins);

    bool isOpen(const std::string& transaction) const { return open_.count(transaction) != 0; }
    std::size_t openCount() const { return open_.size(); }
    // The purchase whose credit's window is open; empty: none.
    const std::string& inFlight() const { return flight_.transaction; }

    static constexpr std::size_t kKeptBalances = 8; // per purchase, the latest
    // "totalSilver" requests after each credit, and the pushes a window weighs past.
    static constexpr int kTotalsAfterCredit = 5;
    static constexpr int kPushesWeighed = kTotalsAfterCredit - 1;
    // The most requests a send adds for pushes that may stand in for answers.
    static constexpr int kHiddenCovered = 2 * kTotalsAfterCredit;

private:
    struct Purchase {
        std::string order;
        int tier = 0;
        int silver = 0;
        std::vector<long long> kept; // balances of sends whose window showed no credit
        int tries = 0;               // sends, this run
        bool triedOnLink = false;
    };
    struct Flight {
        std::string transaction; // empty: nothing in flight
        int silver = 0;
        int firstWeighed = 0;    // the first count whose pair with the one before is weighed
        int windowEnd = 0;       // the link's count position where its window closes
        long long shownBefore = 0;      // the balance the link showed at the send
        bool stayed = true;             // every count since showed that balance
        std::vector<long long> earlier; // the balances kept before this send
        int cover = 0; // requests it asks should its window reach its end unproven
        // The others' kept balances, which it cleared: back, moved by its
        // credit, once that is proved.
        std::vector<std::pair<std::string, std::vector<long long>>> others;
    };
    void sendNext();
    void send(const std::string& transaction, Purchase& p);
    void weigh(long long before, long long coins);
    void tell();
    void finish(const std::string& transaction);
    static void trim(std::vector<long long>& kept);
    std::string keyOf(const std::string& transaction, const Purchase& p) const;

    I_CreditWire& wire_;
    I_CreditKeep& keep_;
    std::map<std::string, Purchase> open_; // by transaction

    // This link's state.
    bool loggedIn_ = true; // the store is made in a world whose server has the player
    bool told_ = false;    // the player was told since the last login
    int totals_ = 0, counts_ = 0;
    bool haveCount_ = false;
    bool probed_ = false; // a lone "totalSilver" asked for the balance
    long long lastCount_ = 0;
    int answered_ = 0;           // the link's requests known to be answered
    int countsBeforeAsking_ = 0; // counts before the link's first request: pushes
    // Sends of the link since whose credits may come yet: amount, first request.
    std::vector<std::pair<int, int>> unproven_;
    bool heldOnLink_ = false; // a window of the link closed without proof
    Flight flight_;
    // Second credits proved with no open purchase of the amount to take them.
    std::map<int, int> spare_;
};

} // namespace store
