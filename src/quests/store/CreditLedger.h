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
// How a credit is proved. Each send is "totalSilver", "increaseSilver", 
// "totalSilver" on one link, and nothing else of ours goes until its turn:
// the link's count at the position of the second "totalSilver" (counts come
// in order, so its answer is that count or a later one). At the turn the
// count and the one before it are weighed: the balance rose by exactly the
// credit's amount: the server took it, the purchase is finished. Otherwise it
// was refused or is not read yet: it stays open, the player is told (once a
// login), and it goes again at the next login, this run or the next; no later
// count of the link weighs it again, and the next purchase goes.
// A send whose turn never came (the link or the program ended) keeps the
// balances it would make. When the next send of that purchase finds the
// balance at one of them and the server leaves it there, the earlier send was
// taken and the repeat refused: finished.
//
// Windows the wire leaves open (no answer to "increaseSilver" names it):
//   W1 the balance rises by exactly the credit's amount between the two
//      counts weighed by other means than the credit (a reward, or a push
//      that came before the server read the credit, showing such a change),
//      and the credit is refused: finished uncredited.
//   W2 a send's turn never came, the balance is at what it would have made
//      by other means at the next send, and that send is refused: finished
//      uncredited.
//   W3 the server read the credit, but its answer never reached the ledger
//      (the link or the program ended) or a push took the turn before it:
//      the credit goes again; a server that credits every "increaseSilver"
//      credits it twice, one that takes each order once leaves it open and
//      told (without an earlier balance to match).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace store {

// What the ledger keeps across runs: for each purchase of the signed-in
// account, by the platform store's transaction id, the balances its sends
// whose turn never came would make.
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

private:
    struct Purchase {
        std::string order;
        int tier = 0;
        int silver = 0;
        std::vector<long long> kept; // balances of sends whose turn never came
        int tries = 0;               // sends, this run
        bool triedOnLink = false;
    };
    struct Flight {
        std::string transaction; // empty: nothing in flight
        int answerAt = 0;        // the link's count position of its turn
        std::vector<long long> earlier; // the balances kept before this send
    };
    void sendNext();
    void send(const std::string& transaction, Purchase& p);
    void turn(long long before, long long coins);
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
