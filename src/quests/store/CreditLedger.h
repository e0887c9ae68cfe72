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
// kTotalsAfterCredit more "totalSilver" on one link, and nothing else of ours
// goes until its window closed. The window is the link's counts from the send
// up to the position of the last request's answer if nothing were pushed
// (counts come in order, so every answer is that count or a later one). Its
// counts are weighed in pairs, the balance shown before the send first: a
// rise of exactly the credit's amount from one to the next: the server took
// it, the purchase is finished. The answers to the first and second requests
// show the balance before and after the server read the credit; up to
// kPushesWeighed counts the server pushed before it read the credit still
// leave the second answer in the window.
// A window without that rise leaves the purchase open: the player is told
// (once a login, and at each login where an open purchase goes again, as a
// server that never reads it closes no window) and it goes again at the next
// login, this run or the next; no later count of the link weighs it again,
// and the next purchase goes.
// What its sends would have made stays kept (in the kept file, for the next
// run too): a window whose counts were taken by pushes may hide a credit the
// server took. When the next send of that purchase finds the balance at one
// of them and the server leaves it there to its window's end, the earlier
// send was taken and the repeat refused: finished.
//
// Windows the wire leaves open (no answer to "increaseSilver" names it):
//   W1 the balance rises by exactly the credit's amount between two counts of
//      its window by other means than the credit (a reward, goods bought), and
//      the credit is refused: finished uncredited.
//   W2 a purchase's kept balance is met by other means at its next send, and
//      that send is refused: finished uncredited.
//   W3 the server took the credit, but its answer never reached the ledger
//      (the link or the program ended first, or more than kPushesWeighed
//      pushes came before it): the credit goes again; a server that credits
//      every "increaseSilver" credits it twice, one that takes each order once
//      refuses the repeat and the kept balance finishes it (save where the
//      balance moved meanwhile: then it stays open, told at every login).
#pragma once

#include <cstddef>
#include <map>
#include <string>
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

    static constexpr std::size_t kKeptBalances = 8; // per purchase, the latest
    // "totalSilver" requests after each credit, and the pushes a window weighs past.
    static constexpr int kTotalsAfterCredit = 5;
    static constexpr int kPushesWeighed = kTotalsAfterCredit - 1;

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
        int windowEnd = 0;       // the link's count position where its window closes
        long long shownBefore = 0;      // the balance the link showed at the send
        std::vector<long long> earlier; // the balances kept before this send
    };
    void sendNext();
    void send(const std::string& transaction, Purchase& p);
    void weigh(long long before, long long coins);
    void tell();
    void finish(const std::string& transaction);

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
    Flight flight_;
};

} // namespace store
