// The credit ledger against a model of a lawful server. The model keeps each
// account's balance and its paid orders, reads the link's messages in order,
// answers each "totalSilver" with its balance, pushes its balance when it
// likes (also while answers of ours are still unread), changes it by other
// means, refuses a credit it has no word of yet, and either pairs each paid
// order with one credit of its amount or credits every "increaseSilver".
// Links go and come back, the program ends with its kept file as written up
// to there and starts again, as either of two accounts. The ledger is held
// to its contract (CreditLedger.h):
//   (a) a purchase is finished only by what the contract names: a pair of
//       its window rising by its amount, backed by a credit of that amount
//       the server made between the two counts, or else by another change
//       of the balance there (W1); its kept balance shown by every count of
//       its window, backed by a credit of the amount not yet spent, or else
//       met by other means (W2); a second credit shown by a send made at its
//       kept balance (backed, or W2);
//   (b) a server that credits every credit credits an amount more often than
//       it was paid only where a credit's proof was lost as the contract
//       names it (W3, W4);
//   (c) every open purchase goes at every login that lives long enough;
//   (d) the player is told at most once a login, and in every login where a
//       purchase stayed open after it went;
//   (e) a finished purchase leaves nothing kept;
//   (f) once the server takes every credit and nothing else moves the
//       balance, two logins per account finish every purchase; with a server
//       that pairs orders every paid order is credited, and a purchase left
//       open is one whose credit's proof was lost (W3, W4).
// The rate of each window on the CI mix is bounded, so a change that widens
// one fails. CREDIT_LEDGER_SEQUENCES=N runs N random sequences per server in
// place of the fixed seeds and prints the rate of each window.
#include "quests/CreditLedgerContract.h"
#include "quests/store/CreditLedger.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ledgersim {

constexpr int kSilver[7] = {0, 75, 375, 1225, 2475, 4100, 8100};
using store::CreditLedger;

enum class Mode { PairsOrders, CreditsEvery };

// What many sequences found: the named windows where they happened.
struct Tally {
    long sequences = 0, steps = 0, finishes = 0, credits = 0;
    long w1 = 0;       // finished uncredited: another change of the amount between a pair of its window
    long w2 = 0;       // finished uncredited: a kept balance met by other means
    long w3Double = 0; // credited twice by a server that credits every credit: its answer never reached the window
    long w3Open = 0;   // the same, left open by a server that pairs orders
    long w4Double = 0; // credited twice: the balance moved by other means around the credit
    long w4Open = 0;   // the same, left open
    // Of the credits whose proof was lost, those sent where more counts were
    // pushes than a send covers, and those sent after a W1 finish on the link
    // (whatever else lost them).
    long beyondCover = 0, afterW1 = 0;
    // Of those, the ones lost to more pushes than a window weighs before the server read the credit.
    long lostToPushes = 0;
};

class World : public store::I_CreditWire, public store::I_CreditKeep {
public:
    World(Mode mode, unsigned seed, Tally& tally) : mode_(mode), rng_(seed), tally_(tally) {}

    struct Account {
        long long balance = 1000;
        std::map<int, int> unconfirmed, unpaired; // amount -> paid orders the server has no word of / not credited
        std::map<int, long> paid, credited, finished, shortfall;
    };
    struct Purchase {
        std::string id;
        int account = 0;
        int tier = 0;
        bool open = true;
        bool told = true; // the platform store told the program (its word may come after the server's)
    };
    struct Count {
        long long value = 0;
        int answers = 0; // the link's total it answers; 0: pushed
        long time = 0;
        int proofOf = -1; // the first count the server made after it read this credit (index in sent_)
    };
    struct Msg {
        bool total = true;
        int silver = 0;
        int sent = -1; // the credit's index in sent_
    };
    // A credit as it left; the proof of one the server took may be lost.
    struct Sent {
        int account = 0, link = 0, silver = 0;
        std::string tx;       // the purchase it was sent for
        long long shown = 0;  // the balance the link showed when it left
        long long made = 0;   // the balance it made if taken, moved by every credit proved after it
        bool applied = false, proofDelivered = false;
        int pushesAtSend = 0, hiddenAtSend = 0;
        bool w1Before = false; // a W1 finish on its link before it left
        // Why its proof was lost, where it was.
        bool linkEnded = false, pushes = false, hidden = false, otherMeans = false;
        bool beyondCover = false;
        bool lost() const { return linkEnded || pushes || hidden || otherMeans; }
    };
    // The send whose window is open, as the model sees it.
    struct Flight {
        bool active = false;
        int first = 0, end = 0; // the first count weighed and the last of the window, by the contract's words
        int requestsAfter = 0;
        long long shown = 0;
        bool shownKept = false; // the balance shown was one of the purchase's kept balances
        bool allShown = true;   // every count since the send showed that balance
        int countsAtSend = 0, totalsBefore = 0;
    };

    // ---- the ledger's outlets ----
    bool askTotal() override
    {
        if (killAfterStep_)
            return true; // the program has ended: nothing leaves
        if (!linkUp_)
            return false;
        up_.push_back({true, 0, -1});
        ++totalsSent_;
        if (flight_.active) { // nothing else of ours goes while its window is open
            ++flight_.requestsAfter;
            flight_.end = flight_.first - 1 + flight_.requestsAfter;
        }
        return true;
    }
    bool credit(int silver) override
    {
        if (killAfterStep_)
            return true;
        if (!linkUp_)
            return false;
        Sent x;
        x.account = account_;
        x.link = link_;
        x.silver = silver;
        x.pushesAtSend = pushesDelivered_;
        const int totalsBefore = totalsSent_ - 1; // the send's first request is out
        // Pushes among the counts here that the link's requests outnumber
        // could stand in for: the ledger cannot tell them from answers.
        const int pushesAtLeast = std::max(countsBeforeAsking_, countsDelivered_ - totalsBefore);
        x.hiddenAtSend = pushesDelivered_ - pushesAtLeast;
        x.w1Before = w1OnLink_;
        x.shown = lastCount_ ? lastCount_->value : 0;
        x.made = x.shown + silver;
        sent_.push_back(x);
        up_.push_back({false, silver, int(sent_.size()) - 1});
        ++sentOnLink_[silver];
        flight_ = Flight{};
        flight_.active = true;
        flight_.countsAtSend = countsDelivered_;
        flight_.totalsBefore = totalsBefore;
        flight_.first = totalsBefore + pushesAtLeast + 2;
        flight_.end = flight_.first - 1;
        flight_.shown = lastCount_ ? lastCount_->value : 0;
        flight_.shownKept = sendingShownKept_;
        lastFinishAt_ = -1;
        return true;
    }
    void finished(const std::string& order, int tier) override
    {
        ++tally_.finishes;
        Purchase* p = nullptr;
        for (auto& q : store_)
            if (q.open && q.id == order)
                p = &q;
        if (!p || p->tier != tier || p->account != account_)
            return fail("finished " + order + ", which the store does not hold open for this account");
        p->open = false;
        note("F" + order);
        if (keptEraseEndsProgram_) {
            killAfterStep_ = true;
            keptEraseEndsProgram_ = false;
            lostErase_.insert(order);
        }
        Account& a = acc();
        const int s = kSilver[tier];
        ++a.finished[s];
        ++finishedOnLink_[s];
        auto& unused = unusedCredits_[account_][s];
        auto spend = [&](long from, long to) {
            for (auto it = unused.begin(); it != unused.end(); ++it)
                if (*it > from && *it <= to) {
                    unused.erase(it);
                    return true;
                }
            return false;
        };
        if (telling_ == order) {
            // Told after a second credit of its amount was shown with no open
            // purchase to take it (its order paired with the repeat, or the
            // first purchase credited twice).
            if (spareSeconds_[s] <= 0)
                return fail("(a) " + order + " finished when told, with no second credit of " + std::to_string(s) +
                            " shown spare in this run");
            --spareSeconds_[s];
            if (!spend(-1, time_)) {
                ++tally_.w2;
                ++a.shortfall[s];
            }
            return;
        }
        if (!flight_.active || !lastCount_)
            return fail("(a) " + order + " finished with no window open");
        const int at = countsDelivered_;
        const bool second = lastFinishAt_ == at && lastFinishSecondable_;
        const bool pair = prevCount_ && lastCount_->value - prevCount_->value == s && at >= flight_.first &&
                          at <= flight_.end;
        const bool keptRoad = flight_.shownKept && flight_.allShown && at == flight_.end;
        lastFinishAt_ = at;
        lastFinishSecondable_ = false;
        if (second) {
            // A second credit of the amount shown by a send at its kept balance.
            --spareSeconds_[s];
            if (!spend(-1, lastCount_->time)) {
                ++tally_.w2;
                ++a.shortfall[s];
            }
            return;
        }
        if (pair) {
            lastFinishSecondable_ = flight_.shownKept;
            if (flight_.shownKept)
                ++spareSeconds_[s];
            // What every earlier send made, were it taken, moved by this credit.
            for (std::size_t i = 0; i + 1 < sent_.size(); ++i)
                if (sent_[i].account == account_)
                    sent_[i].made += s;
            if (spend(prevCount_->time, lastCount_->time))
                return;
            bool other = false;
            for (long t : otherTimes_[account_])
                other = other || (t > prevCount_->time && t <= lastCount_->time);
            if (!other)
                return fail("(a) " + order + " finished by a rise of " + std::to_string(s) +
                            " that neither a credit nor another change made");
            ++tally_.w1;
            ++a.shortfall[s];
            w1OnLink_ = true;
            return;
        }
        if (keptRoad) {
            // A balance one of its sends made, moved by the credits proved since.
            bool own = false;
            for (const Sent& x : sent_)
                own = own || (x.tx == order && x.account == account_ && x.made == flight_.shown);
            if (!own)
                return fail("(a) " + order + " finished by a kept balance none of its own sends made, moved by the "
                            "credits proved since");
            if (!spend(-1, lastCount_->time)) {
                ++tally_.w2;
                ++a.shortfall[s];
            }
            return;
        }
        fail("(a) " + order + " finished at count " + std::to_string(at) + " of its link (window " +
             std::to_string(flight_.first) + " to " + std::to_string(flight_.end) +
             "), by no road the contract names");
    }
    void tellWaiting() override
    {
        if (++toldThisLogin_ > 1)
            fail("(d) told twice in one login");
    }

    // ---- the kept file of the data folder ----
    std::vector<long long> kept(const std::string& transaction, const std::string&, int tier) override
    {
        auto& lines = kept_[account_];
        auto it = lines.find(transaction);
        return it != lines.end() && it->second.first == tier ? it->second.second : std::vector<long long>{};
    }
    void keep(const std::string& transaction, int tier, const std::vector<long long>& balances) override
    {
        // What a send keeps before it leaves: the balance it makes, after the
        // earlier ones while the balance shown is one of them (the line as
        // it was before, then).
        if (!balances.empty() && lastCount_) {
            auto& lines = kept_[account_];
            auto it = lines.find(transaction);
            sendingShownKept_ = it != lines.end() && std::find(it->second.second.begin(), it->second.second.end(),
                                                                lastCount_->value) != it->second.second.end();
        }
        if (balances.empty() && lastCount_) {
            auto& lines = kept_[account_];
            auto it = lines.find(transaction);
            if (it != lines.end() &&
                std::find(it->second.second.begin(), it->second.second.end(), lastCount_->value) !=
                    it->second.second.end())
                matchCleared_ = transaction;
        }
        if (balances.size() > ledgercontract::kKeptBalances)
            fail("(e) " + transaction + " keeps " + std::to_string(balances.size()) + " balances");
        if (killAfterStep_)
            return; // the program ended before this write
        if (balances.empty())
            kept_[account_].erase(transaction);
        else
            kept_[account_][transaction] = {tier, balances};
    }

    // ---- steps ----
    void start(int account)
    {
        account_ = account;
        running_ = true;
        ledger_ = std::make_unique<CreditLedger>(*this, *this);
        newLink();
        note("start" + std::to_string(account));
        spareSeconds_.clear();
        // The platform store tells every purchase it holds open for the account.
        for (std::size_t i = 0; i < store_.size(); ++i)
            if (store_[i].open && store_[i].account == account_)
                tell(store_[i]);
        afterStep();
    }
    // A purchase paid; confirmed: the server has the receipt; told: the
    // program has the platform store's word (it may come later than the
    // server's receipt: storeTells).
    void pay(int tier, bool confirmed, bool told = true)
    {
        Purchase p;
        p.id = "T" + std::to_string(store_.size() + 1);
        p.account = account_;
        p.tier = tier;
        p.told = told || !confirmed;
        store_.push_back(p);
        const int s = kSilver[tier];
        ++acc().paid[s];
        ++(confirmed ? acc().unpaired : acc().unconfirmed)[s];
        note("pay" + std::to_string(tier) + (confirmed ? "" : "?") + (p.told ? "" : "-"));
        if (running_ && p.told)
            tell(store_.back());
        afterStep();
    }
    // The platform store's word of the earliest purchase it has not told yet.
    void storeTells()
    {
        if (!running_)
            return;
        for (auto& p : store_)
            if (p.open && !p.told && p.account == account_) {
                note("told" + p.id);
                tell(p);
                afterStep();
                return;
            }
    }
    // The server gets word of a paid order (its receipt confirmed).
    void confirm()
    {
        for (auto& [s, n] : acc().unconfirmed)
            if (n > 0) {
                --n;
                ++acc().unpaired[s];
                note("ok" + std::to_string(s));
                return;
            }
    }
    void serverReads()
    {
        if (!linkUp_ || up_.empty())
            return;
        const Msg m = up_.front();
        up_.pop_front();
        ++time_;
        Account& a = acc();
        if (m.total) {
            ++totalsRead_;
            made({a.balance, totalsRead_, time_});
            note("R");
            return;
        }
        bool take = false;
        if (mode_ == Mode::PairsOrders) {
            take = a.unpaired[m.silver] > 0;
            if (take)
                --a.unpaired[m.silver];
        } else {
            take = !(refusing_ && rnd(4) == 0);
        }
        note(std::string(take ? "C+" : "C-") + std::to_string(m.silver));
        if (!take)
            return;
        a.balance += m.silver;
        ++a.credited[m.silver];
        unusedCredits_[account_][m.silver].push_back(time_);
        ++tally_.credits;
        Sent& x = sent_[m.sent];
        x.applied = true;
        // Pushes between the send and the server's read of the credit; and
        // another change since the last count the server made.
        x.pushes = pushesMade_ - x.pushesAtSend > ledgercontract::kPushesWeighed;
        x.beyondCover = x.hiddenAtSend > ledgercontract::kHiddenCovered;
        x.hidden = x.beyondCover || (x.hiddenAtSend > 0 && x.w1Before);
        x.otherMeans = otherSinceCount_;
        proofPending_ = m.sent;
        if (mode_ == Mode::CreditsEvery) {
            long allowed = a.paid[m.silver];
            for (const Sent& y : sent_)
                allowed += y.account == account_ && y.silver == m.silver && y.applied && y.lost();
            if (a.credited[m.silver] > allowed)
                fail("(b) " + std::to_string(m.silver) + " credited " + std::to_string(a.credited[m.silver]) +
                     " times for " + std::to_string(a.paid[m.silver]) + " paid, no proof lost");
        }
    }
    void push()
    {
        if (!linkUp_)
            return;
        ++time_;
        ++pushesMade_;
        made({acc().balance, 0, time_});
        note("P");
    }
    void otherChange(long long delta)
    {
        ++time_;
        Account& a = acc();
        if (a.balance + delta < 0)
            delta = -a.balance;
        a.balance += delta;
        otherTimes_[account_].push_back(time_);
        otherSinceCount_ = true;
        if (proofPending_ >= 0)
            sent_[proofPending_].otherMeans = true; // between its read and the next count the server makes
        note("O" + std::to_string(delta));
    }
    void clientReads()
    {
        if (!linkUp_ || down_.empty())
            return;
        const Count c = down_.front();
        down_.pop_front();
        ++countsDelivered_;
        if (totalsSent_ == 0)
            ++countsBeforeAsking_;
        if (c.answers == 0)
            ++pushesDelivered_;
        if (c.proofOf >= 0)
            sent_[c.proofOf].proofDelivered = true;
        if (flight_.active && c.value != flight_.shown)
            flight_.allShown = false;
        prevCount_ = lastCount_;
        lastCount_ = c;
        note("v" + std::to_string(c.value));
        withLedger([&] { ledger_->count(c.value); });
        afterStep();
    }
    void linkLost()
    {
        if (!linkUp_)
            return;
        checkLogin();
        endLink();
        ledger_->linkGone();
        note("lost");
    }
    void login()
    {
        if (linkUp_ || !running_)
            return;
        newLink();
        withLedger([&] { ledger_->loggedIn(); });
        note("login");
        afterStep();
    }
    void kill()
    {
        if (!running_)
            return;
        if (linkUp_)
            checkLogin();
        endLink();
        ledger_.reset();
        running_ = false;
        killAfterStep_ = false;
        note("kill");
    }
    // Everything on the link read both ways, for as long as the ledger sends.
    void drain()
    {
        note("D");
        for (int guard = 0; linkUp_ && guard < 100000 && (!up_.empty() || !down_.empty()); ++guard) {
            while (linkUp_ && !up_.empty())
                serverReads();
            clientReads();
        }
        drained_ = linkUp_;
        stepsSinceDrain_ = 0;
    }
    // The server reads until it has read a credit (or nothing is left).
    void serverReadsTheCredit()
    {
        while (linkUp_ && !up_.empty()) {
            const bool credit = !up_.front().total;
            serverReads();
            if (credit)
                return;
        }
    }
    // The client reads one count at a time until the ledger finished something or nothing is left.
    void clientReadsUntilAFinish()
    {
        const long finishes = tally_.finishes;
        while (linkUp_ && !down_.empty() && tally_.finishes == finishes)
            clientReads();
    }
    void checkKept()
    {
        for (auto& [account, lines] : kept_)
            for (auto& [id, line] : lines)
                for (auto& p : store_)
                    if (p.id == id && !p.open && !lostErase_.count(id))
                        fail("(e) " + id + " is finished but its line is kept");
    }

    // (f): the server takes every credit and nothing else moves the balance.
    void settle()
    {
        note("| settle");
        refusing_ = false;
        keptEraseEndsProgram_ = false;
        for (Account& a : accounts_)
            for (auto& [s, n] : a.unconfirmed) {
                a.unpaired[s] += n;
                n = 0;
            }
        for (int account : {0, 1}) {
            kill();
            start(account);
            drain();
            linkLost();
            login();
            drain();
            linkLost();
            Account& a = accounts_[account];
            for (auto& [s, paid] : a.paid) {
                int open = 0;
                for (auto& p : store_)
                    open += p.open && p.account == account && kSilver[p.tier] == s;
                long lost = 0, lostOther = 0, beyond = 0, afterW1 = 0, toPushes = 0;
                for (const Sent& x : sent_)
                    if (x.account == account && x.silver == s && x.applied && x.lost()) {
                        ++lost;
                        lostOther += x.otherMeans && !x.linkEnded && !x.pushes && !x.hidden;
                        beyond += x.beyondCover;
                        afterW1 += x.hidden && !x.beyondCover;
                        toPushes += x.pushes;
                    }
                if (mode_ == Mode::CreditsEvery && open > 0)
                    fail("(f) " + std::to_string(open) + " purchases of " + std::to_string(s) + " still open");
                // (a purchase finished in a window leaves its order uncredited)
                if (mode_ == Mode::PairsOrders && a.unpaired[s] > a.shortfall[s])
                    fail("(f) " + std::to_string(a.unpaired[s]) + " paid orders of " + std::to_string(s) +
                         " never credited");
                if (mode_ == Mode::PairsOrders && open > lost)
                    fail("(f) " + std::to_string(open) + " purchases of " + std::to_string(s) +
                         " left open, and only " + std::to_string(lost) + " credits of it lost their proof");
                if (mode_ == Mode::PairsOrders) {
                    const long other = std::min<long>(open, lostOther);
                    tally_.w4Open += other;
                    tally_.w3Open += open - other;
                }
                if (mode_ == Mode::CreditsEvery && a.credited[s] > paid) {
                    const long twice = a.credited[s] - paid, other = std::min(twice, lostOther);
                    tally_.w4Double += other;
                    tally_.w3Double += twice - other;
                }
                tally_.beyondCover += beyond;
                tally_.afterW1 += afterW1;
                tally_.lostToPushes += toPushes;
            }
        }
        checkKept();
    }

    // A random sequence of steps.
    void run(int steps)
    {
        start(0);
        for (int i = 0; i < steps && failure_.empty(); ++i) {
            ++tally_.steps;
            const int r = rnd(100);
            if (r < 10) {
                static const int tiers[] = {1, 1, 2, 2, 2, 3, 6};
                if (running_) {
                    const int tier = tiers[rnd(7)];
                    const bool confirmed = rnd(3) != 0;
                    const bool told = !confirmed || rnd(4) != 0;
                    pay(tier, confirmed, told);
                }
            } else if (r < 15) {
                confirm();
            } else if (r < 40) {
                serverReads();
            } else if (r < 62) {
                clientReads();
            } else if (r < 67) {
                push();
            } else if (r < 71) {
                // Rewards and goods bought; some of just a tier's amount; some
                // undone at once (a purchase of goods refused), pushed between.
                static const long long deltas[] = {75, 375, 100, -50, -375, 1225, 20};
                const long long delta = deltas[rnd(7)];
                otherChange(delta);
                if (rnd(2))
                    push();
                if (rnd(4) == 0) {
                    push();
                    otherChange(-delta);
                }
            } else if (r < 75) {
                linkLost();
            } else if (r < 83) {
                if (!running_)
                    start(rnd(5) == 0 ? 1 - account_ : account_);
                else
                    login();
            } else if (r < 86) {
                kill();
            } else if (r < 92) {
                drain();
            } else if (r < 93) {
                keptEraseEndsProgram_ = true; // the next finish's erase never lands
            } else if (r < 96) {
                storeTells();
            }
            if (r < 86 || r >= 92)
                ++stepsSinceDrain_;
        }
        if (failure_.empty())
            settle();
    }

    // The program ends between the next finish and the erase of its kept line.
    void endProgramAtTheNextErase() { keptEraseEndsProgram_ = true; }
    int rnd(int n) { return int(rng_() % unsigned(n)); }
    bool isOpen(const std::string& id) const
    {
        for (auto& p : store_)
            if (p.id == id)
                return p.open;
        return false;
    }
    bool keeps(const std::string& id) const
    {
        auto it = kept_.find(account_);
        return it != kept_.end() && it->second.count(id) != 0;
    }
    Account& acc() { return accounts_[account_]; }
    int told() const { return toldThisLogin_; }
    int totalsSent() const { return totalsSent_; }
    // A server that credits every credit refuses none (a road's own, not chance's).
    void refuseNothing() { refusing_ = false; }
    const std::string& failure() const { return failure_; }
    const std::vector<Sent>& sent() const { return sent_; }
    bool linkUp() const { return linkUp_; }

private:
    void fail(const std::string& what)
    {
        if (failure_.empty())
            failure_ = what + "\n  steps: " + trace_;
    }
    void note(const std::string& s) { trace_ += s + " "; }
    void tell(Purchase& p)
    {
        p.told = true;
        const Purchase q = p; // (the store may grow while the ledger runs)
        telling_ = q.id;
        withLedger([&] { ledger_->paid(q.id, q.id, q.tier, kSilver[q.tier]); });
        telling_.clear();
    }
    void afterStep()
    {
        checkKept();
        if (killAfterStep_)
            kill();
    }
    // A call into the ledger; a send it made is its purchase's, and goes
    // first where the link shows a balance another purchase's earlier send
    // would have made only if that one went already.
    template <class F> void withLedger(F call)
    {
        const std::size_t before = sent_.size();
        matchCleared_.clear();
        sendingShownKept_ = false;
        call();
        if (!ledger_ || sent_.size() == before)
            return;
        Sent& x = sent_.back();
        x.tx = ledger_->inFlight();
        if (!matchCleared_.empty() && matchCleared_ != x.tx && !sentTxOnLink_.count(matchCleared_) &&
            !sendingShownKept_ && isOpen(matchCleared_))
            fail("(c) " + x.tx + " went before " + matchCleared_ + ", whose earlier send made the balance shown");
        sentTxOnLink_.insert(x.tx);
    }
    // A count the server makes: an answer or a push.
    void made(Count c)
    {
        if (proofPending_ >= 0) {
            c.proofOf = proofPending_;
            proofPending_ = -1;
        }
        otherSinceCount_ = false;
        down_.push_back(c);
    }
    void newLink()
    {
        ++link_;
        linkUp_ = true;
        up_.clear();
        down_.clear();
        totalsRead_ = totalsSent_ = countsDelivered_ = pushesDelivered_ = pushesMade_ = countsBeforeAsking_ = 0;
        proofPending_ = -1;
        lastCount_.reset();
        prevCount_.reset();
        flight_ = Flight{};
        w1OnLink_ = false;
        toldThisLogin_ = 0;
        sentOnLink_.clear();
        sentTxOnLink_.clear();
        finishedOnLink_.clear();
        openAtLogin_.clear();
        drained_ = false;
        for (auto& p : store_)
            if (p.open && p.told && p.account == account_)
                ++openAtLogin_[kSilver[p.tier]];
    }
    void endLink()
    {
        // A credit taken whose proof never reached the program lost it.
        for (Sent& x : sent_)
            if (x.link == link_ && x.applied && !x.proofDelivered)
                x.linkEnded = true;
        // The other change that follows would fall between its read and a count no one makes.
        proofPending_ = -1;
        linkUp_ = false;
        up_.clear();
        down_.clear();
        flight_ = Flight{};
        toldThisLogin_ = 0; // told at most once more until the next login
    }
    // (c) and (d) for a login that lived until all it carried was read.
    void checkLogin()
    {
        if (!drained_ || stepsSinceDrain_ > 0 || !up_.empty() || !down_.empty() || !ledger_)
            return;
        for (auto& [s, n] : openAtLogin_)
            if (sentOnLink_[s] + finishedOnLink_[s] < n)
                fail("(c) a purchase of " + std::to_string(s) + " open at the login never went on it");
        bool went = false;
        for (auto& [s, n] : sentOnLink_)
            went = went || n > 0;
        if (ledger_->openCount() > 0 && went && toldThisLogin_ == 0)
            fail("(d) a purchase stayed open after it went, and the player was not told");
    }

    Mode mode_;
    std::mt19937 rng_;
    Tally& tally_;
    std::string trace_, failure_;
    Account accounts_[2];
    std::vector<Purchase> store_; // the platform store's purchases: open until finished
    std::map<int, std::map<std::string, std::pair<int, std::vector<long long>>>> kept_; // account -> lines
    std::map<int, std::vector<long>> otherTimes_;
    std::map<int, std::map<int, std::vector<long>>> unusedCredits_; // account -> amount -> times credited
    std::vector<Sent> sent_;
    int account_ = 0, link_ = 0;
    bool running_ = false, linkUp_ = false, drained_ = false;
    int stepsSinceDrain_ = 0; // (c) and (d) hold a login that ends right after a drain
    bool keptEraseEndsProgram_ = false, killAfterStep_ = false;
    std::set<std::string> lostErase_; // finished, the program ended before its line went
    std::unique_ptr<CreditLedger> ledger_;
    std::deque<Msg> up_;
    std::deque<Count> down_;
    int totalsRead_ = 0, totalsSent_ = 0, countsDelivered_ = 0, pushesDelivered_ = 0, pushesMade_ = 0;
    int countsBeforeAsking_ = 0; // counts before the ledger asked anything on the link: pushes
    int proofPending_ = -1;
    Flight flight_;
    bool sendingShownKept_ = false;
    int lastFinishAt_ = -1;
    bool lastFinishSecondable_ = false;
    bool w1OnLink_ = false;
    long time_ = 0;
    bool refusing_ = true, otherSinceCount_ = false;
    std::optional<Count> lastCount_, prevCount_;
    int toldThisLogin_ = 0;
    std::map<int, int> sentOnLink_, finishedOnLink_, openAtLogin_;
    std::set<std::string> sentTxOnLink_;
    std::string matchCleared_;
    std::string telling_;             // the purchase the platform store is telling the program of
    std::map<int, int> spareSeconds_; // this run: second credits shown that no open purchase took
};

std::string runSequence(Mode mode, unsigned seed, int steps, Tally& tally)
{
    World w(mode, seed, tally);
    w.run(steps);
    ++tally.sequences;
    return w.failure();
}

const char* name(Mode m) { return m == Mode::PairsOrders ? "a server that pairs orders" : "a server that credits every credit"; }

} // namespace ledgersim

using ledgersim::Mode;
using ledgersim::Tally;
using ledgersim::World;
using store::CreditLedger;

namespace {

// The balance asked for at the login is answered, the send goes, and the
// server reads it up to its credit.
void creditRead(World& w)
{
    w.serverReads();
    w.clientReads();
    w.serverReadsTheCredit();
}

// The last credit that left: read and taken by the server, its proof not (yet) read.
void expectTakenUnread(const World& w)
{
    ASSERT_FALSE(w.sent().empty());
    EXPECT_TRUE(w.sent().back().applied) << "the server took the credit";
    EXPECT_FALSE(w.sent().back().proofDelivered) << "its answer was not read";
}

struct Windows {
    long w1 = 0, w2 = 0, w3Double = 0, w3Open = 0, w4Double = 0, w4Open = 0;
};

// The 30 card's credit held unread (its first request answered), the 6 card
// paid meanwhile, the server pushes its balance `pushes` times, then reads
// both; then the link goes and the next login. `after` checks that login.
std::function<void(World&)> heldThirty(int pushes, std::function<void(World&)> after)
{
    return [pushes, after](World& w) {
        w.refuseNothing();
        w.push();
        w.clientReads(); // the map entry's count
        w.pay(2, true);
        w.serverReads();
        w.clientReads();
        w.pay(1, true);
        for (int i = 0; i < pushes; ++i) {
            w.push();
            w.clientReads();
        }
        EXPECT_EQ(1, w.told()) << "the 30's window closed by pushes";
        w.drain();
        EXPECT_TRUE(w.sent().front().pushes) << "the 30's proof lost: more pushes than its window weighs past";
        w.linkLost();
        w.login();
        w.drain();
        after(w);
    };
}

} // namespace

// The faults of earlier ledgers and the windows the contract names, each a
// road of its own, held to the state it is named for before the settling logins.
TEST(CreditLedgerRoads, EachRoadReachesItsStateAndEndsAsTheContractSays)
{
    struct Road {
        const char* name;
        Mode mode;
        std::function<void(World&)> steps; // with its checks of the state it is named for
        Windows windows;                   // the named windows it ends in
    };
    const Road roads[] = {
        {"a refused credit, then a reward of just its amount pushed on the same link", Mode::PairsOrders,
         [](World& w) {
             w.pay(2, false);
             w.drain(); // refused
             EXPECT_TRUE(w.isOpen("T1"));
             EXPECT_EQ(1, w.told());
             w.otherChange(375);
             w.push();
             w.drain();
             EXPECT_TRUE(w.isOpen("T1"));
         },
         {}},
        {"a top-up paid after a refused one goes on the same link", Mode::PairsOrders,
         [](World& w) {
             w.pay(2, false);
             w.drain();
             w.pay(1, true);
             w.drain();
             EXPECT_TRUE(w.isOpen("T1"));
             EXPECT_FALSE(w.isOpen("T2")) << "credited and finished on the link where it was paid";
         },
         {}},
        {"two of one tier, the first refused at two logins", Mode::PairsOrders,
         [](World& w) {
             w.pay(2, false);
             w.pay(2, true);
             w.drain();
             w.linkLost();
             w.login();
             w.drain();
             EXPECT_NE(w.isOpen("T1"), w.isOpen("T2")) << "one credited and finished, one refused";
         },
         {}},
        {"a credit taken, the link lost before its answer was read: the next login finishes it by its kept "
         "balance, and the program ends before that finish's kept line goes; the next of the tier is refused once",
         Mode::PairsOrders,
         [](World& w) {
             w.pay(2, true);
             creditRead(w);
             expectTakenUnread(w);
             w.linkLost();
             EXPECT_TRUE(w.isOpen("T1"));
             EXPECT_TRUE(w.keeps("T1"));
             w.login();
             w.endProgramAtTheNextErase();
             w.drain(); // the repeat refused: the balance stays where the first send put it
             EXPECT_FALSE(w.isOpen("T1")) << "finished by its kept balance";
             EXPECT_EQ(1, w.acc().credited[375]) << "no second credit: the finish was the kept balance's";
             EXPECT_TRUE(w.keeps("T1")) << "the program ended before the erase";
             w.start(0);
             w.pay(2, false);
             w.drain();
             EXPECT_TRUE(w.isOpen("T2")) << "the old line finishes no other purchase";
         },
         {}},
        {"account A's credit taken and its answer lost with the program; account B pays the same tier on the "
         "same data folder",
         Mode::PairsOrders,
         [](World& w) {
             w.pay(1, true);
             creditRead(w);
             expectTakenUnread(w);
             w.kill();
             EXPECT_TRUE(w.keeps("T1"));
             w.start(1);
             w.pay(1, false);
             w.drain();
             EXPECT_TRUE(w.isOpen("T2")) << "B's refused credit is not finished by A's kept balance";
             w.confirm();
             w.kill();
             w.start(1);
             w.drain();
             EXPECT_FALSE(w.isOpen("T2"));
             w.kill();
             w.start(0);
             w.drain();
             EXPECT_FALSE(w.isOpen("T1")) << "A's own kept balance finishes A's";
         },
         {}},
        {"a credit taken, the link replaced before its answer was read, a second purchase open", Mode::PairsOrders,
         [](World& w) {
             w.pay(2, true);
             w.pay(1, true);
             creditRead(w);
             expectTakenUnread(w);
             w.linkLost();
             w.login();
             w.drain();
             EXPECT_FALSE(w.isOpen("T1")) << "its kept balance weighed before the second changes it";
             EXPECT_FALSE(w.isOpen("T2"));
         },
         {}},
        {"counts pushed before the server reads the credit (a map entry, the scene) as many as its window weighs past",
         Mode::CreditsEvery,
         [](World& w) {
             w.pay(2, true);
             w.drain();
             w.pay(1, true);
             for (int i = 0; i < ledgercontract::kPushesWeighed; ++i)
                 w.push();
             w.drain();
             EXPECT_FALSE(w.isOpen("T1"));
             EXPECT_FALSE(w.isOpen("T2")) << "finished on the link where it was paid";
         },
         {}},
        {"pushes close the window before the server reads the credit", Mode::PairsOrders,
         [](World& w) {
             w.pay(2, true);
             w.drain();
             w.pay(1, true);
             for (int i = 0; i < 40 && w.told() == 0; ++i) {
                 w.push();
                 w.clientReads();
             }
             EXPECT_TRUE(w.isOpen("T2")) << "its window closed: open, told";
             EXPECT_EQ(1, w.told());
             w.drain();
             EXPECT_TRUE(w.isOpen("T2")) << "no count after its window weighs it";
             EXPECT_TRUE(w.sent().back().pushes) << "the server read it after its window closed";
             w.linkLost();
             w.login();
             w.drain();
             EXPECT_FALSE(w.isOpen("T2")) << "the repeat refused, the balance where its send put it";
         },
         {}},
        {"a kept balance shown at the send, the balance away and back within its window: no proof of the "
         "earlier send",
         Mode::PairsOrders,
         [](World& w) {
             w.pay(2, true);
             creditRead(w);
             expectTakenUnread(w);
             w.linkLost();
             w.login();
             w.serverReads();
             w.clientReads(); // the balance its send made: it goes again
             w.serverReadsTheCredit();
             w.otherChange(-50);
             w.push();
             w.otherChange(50);
             w.drain();
             EXPECT_TRUE(w.isOpen("T1")) << "its kept balance not shown by every count of its window";
         },
         {}}, // (the next login finds the balance there, and it stays)
        {"a reward above the credit's amount pushed before the server reads the credit, which it refuses",
         Mode::PairsOrders,
         [](World& w) {
             w.pay(2, false);
             w.otherChange(500);
             w.push();
             w.drain();
             EXPECT_TRUE(w.isOpen("T1"));
         },
         {}},
        // A window closed by pushes while its own answers were still unread
        // leaves answers owed at the next send: that one's window still holds
        // its answer, and its proof moves the balance the first one's send
        // would have made: the next login finishes that one by it.
        {"the 30 card held unread, the 6 card paid meanwhile, 5 pushes close the 30's window, then the server "
         "takes both",
         Mode::PairsOrders, heldThirty(5, [](World& w) {
             EXPECT_FALSE(w.isOpen("T1")) << "finished by the balance its send made, moved by the 6's credit";
             EXPECT_EQ(1, w.acc().credited[375]);
             EXPECT_EQ(1, w.acc().credited[75]);
             EXPECT_EQ(0, w.told()) << "nothing waits";
         }),
         {}},
        {"the same with a server that credits every credit", Mode::CreditsEvery, heldThirty(5, [](World& w) {
             EXPECT_FALSE(w.isOpen("T1"));
             EXPECT_EQ(2, w.acc().credited[375]) << "its repeat credited: its proof lost to the pushes";
             EXPECT_EQ(1, w.acc().credited[75]);
             EXPECT_EQ(0, w.told());
         }),
         {0, 0, 1, 0, 0, 0}},
        // 12 pushes: the 6's window closes before the server reads either.
        {"the 30 card held unread, the 6 card paid meanwhile, 12 pushes, then the server takes both", Mode::PairsOrders,
         heldThirty(12, [](World& w) {
             EXPECT_TRUE(w.isOpen("T1"));
             EXPECT_TRUE(w.isOpen("T2")) << "its proof lost to the pushes, and with it what moved the 30's balance";
             EXPECT_EQ(1, w.told());
             EXPECT_EQ(1, w.acc().credited[375]);
             EXPECT_EQ(1, w.acc().credited[75]);
         }),
         {0, 0, 0, 2, 0, 0}},
        {"the same with a server that credits every credit", Mode::CreditsEvery, heldThirty(12, [](World& w) {
             EXPECT_FALSE(w.isOpen("T1"));
             EXPECT_FALSE(w.isOpen("T2"));
             EXPECT_EQ(2, w.acc().credited[375]) << "each repeat credited: both proofs lost to the pushes";
             EXPECT_EQ(2, w.acc().credited[75]);
         }),
         {0, 0, 2, 0, 0, 0}},
        // The server has the platform store's receipt before the program has its word.
        {"the 30 card credited, its answer lost with the link; a second 30 card known to the server, not yet to "
         "the program, whose order the first one's repeat takes",
         Mode::PairsOrders,
         [](World& w) {
             w.pay(2, true);
             creditRead(w);
             expectTakenUnread(w);
             w.linkLost();
             w.pay(2, true, false);
             w.login();
             w.drain();
             EXPECT_FALSE(w.isOpen("T1")) << "its repeat rose by its amount at its kept balance";
             EXPECT_EQ(2, w.acc().credited[375]) << "the repeat took the second card's order";
             w.storeTells();
             EXPECT_FALSE(w.isOpen("T2")) << "finished by the credit its order took";
         },
         {}},
        {"the same with a server that credits every credit", Mode::CreditsEvery,
         [](World& w) {
             w.refuseNothing();
             w.pay(2, true);
             creditRead(w);
             w.linkLost();
             w.pay(2, true, false);
             w.login();
             w.drain();
             EXPECT_FALSE(w.isOpen("T1"));
             w.storeTells();
             EXPECT_FALSE(w.isOpen("T2")) << "the first card's second credit pays for it";
             EXPECT_EQ(2, w.acc().credited[375]) << "two credits for two cards";
         },
         {}},
        // A purchase that goes at every login at its kept balance, which moves
        // away and back within each window: its line keeps its latest sends'.
        {"a kept balance shown at ten logins, the balance away and back within each window", Mode::PairsOrders,
         [](World& w) {
             w.pay(2, true);
             creditRead(w);
             expectTakenUnread(w);
             w.linkLost();
             for (int i = 0; i < 10; ++i) {
                 w.login();
                 w.serverReads();
                 w.clientReads();
                 w.serverReadsTheCredit();
                 w.otherChange(-50);
                 w.push();
                 w.otherChange(50);
                 w.drain();
                 EXPECT_TRUE(w.isOpen("T1"));
                 w.linkLost();
             }
         },
         {0, 0, 0, 1, 0, 0}},
        {"the 30 finished on its first answers, the 6 goes with the 30's later answers owed, one push",
         Mode::CreditsEvery,
         [](World& w) {
             w.pay(2, true);
             w.pay(1, true);
             w.serverReads();
             w.clientReads(); // the 30 goes
             w.serverReadsTheCredit();
             w.serverReads();
             w.clientReadsUntilAFinish();
             w.clientReadsUntilAFinish();
             EXPECT_FALSE(w.isOpen("T1")) << "finished on its first answers";
             ASSERT_EQ(2u, w.sent().size()) << "the 6 went";
             w.push();
             w.drain();
             EXPECT_FALSE(w.isOpen("T2"));
             EXPECT_EQ(1, w.acc().credited[75]) << "credited once";
         },
         {}},
        {"two of one amount open, the first's answer lost with the link: its repeat is the second's credit",
         Mode::PairsOrders,
         [](World& w) {
             w.pay(2, true);
             w.pay(2, true);
             creditRead(w);
             expectTakenUnread(w);
             w.linkLost();
             w.login();
             w.drain();
             EXPECT_FALSE(w.isOpen("T1"));
             EXPECT_FALSE(w.isOpen("T2")) << "both orders credited once, both finished";
         },
         {}},
        {"the same with a server that credits every credit", Mode::CreditsEvery,
         [](World& w) {
             w.pay(2, true);
             w.pay(2, true);
             creditRead(w);
             expectTakenUnread(w);
             w.linkLost();
             w.login();
             w.drain();
             EXPECT_FALSE(w.isOpen("T1"));
             EXPECT_FALSE(w.isOpen("T2"));
             EXPECT_EQ(2, w.acc().credited[375]) << "two credits for two purchases";
         },
         {}},
        {"W4: the balance changed by other means between the server's read of the credit and its next answer",
         Mode::PairsOrders,
         [](World& w) {
             w.pay(2, true);
             creditRead(w);
             w.otherChange(-50);
             w.drain();
             EXPECT_TRUE(w.isOpen("T1")) << "no pair rose by its amount";
             EXPECT_TRUE(w.sent().back().otherMeans);
         },
         {0, 0, 0, 0, 0, 1}},
        {"W1: a refused credit, a reward of its amount pushed between its read and its answer", Mode::PairsOrders,
         [](World& w) {
             w.pay(2, false);
             creditRead(w);
             w.otherChange(375);
             w.push();
             w.drain();
             EXPECT_FALSE(w.isOpen("T1")) << "finished uncredited";
             EXPECT_EQ(0, w.acc().credited[375]);
         },
         {1, 0, 0, 0, 0, 0}},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        Tally tally;
        World w(road.mode, 1, tally);
        w.start(0);
        road.steps(w);
        w.settle();
        EXPECT_EQ("", w.failure());
        const Windows& x = road.windows;
        EXPECT_EQ(x.w1, tally.w1);
        EXPECT_EQ(x.w2, tally.w2);
        EXPECT_EQ(x.w3Double, tally.w3Double);
        EXPECT_EQ(x.w3Open, tally.w3Open);
        EXPECT_EQ(x.w4Double, tally.w4Double);
        EXPECT_EQ(x.w4Open, tally.w4Open);
    }
}

// Purchases one after another on one link with a server that pushes
// nothing: what the ledger knows answered needs no cover, and each send asks
// only its own requests.
TEST(CreditLedgerRoads, PurchasesInARowAskOnlyTheirOwnRequestsWhenNothingIsPushed)
{
    for (int inARow : {5, 20}) {
        SCOPED_TRACE(inARow);
        Tally tally;
        World w(Mode::PairsOrders, 1, tally);
        w.start(0);
        w.push();
        w.clientReads(); // the map entry's count
        std::vector<int> asked;
        for (int i = 0; i < inARow; ++i) {
            const int before = w.totalsSent();
            w.pay(i % 2 ? 1 : 2, true);
            w.drain();
            asked.push_back(w.totalsSent() - before);
            EXPECT_FALSE(w.isOpen("T" + std::to_string(i + 1)));
        }
        EXPECT_EQ(std::vector<int>(inARow, 1 + ledgercontract::kTotalsAfterCredit), asked);
        std::cout << inARow << " in a row, \"totalSilver\" per purchase:";
        int all = 0;
        for (int n : asked) {
            std::cout << " " << n;
            all += n;
        }
        std::cout << "; " << all << " in all" << std::endl;
        w.settle();
        EXPECT_EQ("", w.failure());
    }
}

// Random sequences against both servers: a fixed list of seeds here, where
// the rate of each window is bounded; a long run with CREDIT_LEDGER_SEQUENCES=N.
TEST(CreditLedgerSimulation, RandomSequencesKeepTheContractWithBothServers)
{
    long sequences = 400;
    const char* env = std::getenv("CREDIT_LEDGER_SEQUENCES");
    const bool longRun = env && std::atol(env) > 0;
    if (longRun)
        sequences = std::atol(env);
    struct Bound {
        double w1, w2, w3, w4; // per finish (W1, W2), per credit (W3, W4)
    };
    for (Mode mode : {Mode::PairsOrders, Mode::CreditsEvery}) {
        Tally tally;
        long failed = 0;
        for (long i = 0; i < sequences; ++i) {
            const unsigned seed = unsigned(i * 7919 + 17);
            const std::string failure = ledgersim::runSequence(mode, seed, 60 + int(i % 140), tally);
            if (!failure.empty() && ++failed <= 3)
                ADD_FAILURE() << ledgersim::name(mode) << ", seed " << seed << ": " << failure;
        }
        EXPECT_EQ(0, failed) << ledgersim::name(mode);
        const double finishes = std::max(1L, tally.finishes), credits = std::max(1L, tally.credits);
        const double w1 = tally.w1 / finishes, w2 = tally.w2 / finishes;
        const double w3 = (tally.w3Double + tally.w3Open) / credits, w4 = (tally.w4Double + tally.w4Open) / credits;
        std::cout << ledgersim::name(mode) << ": " << tally.sequences << " sequences, " << tally.steps << " steps, "
                  << tally.credits << " credits, " << tally.finishes << " finishes; failed " << failed << "; W1 "
                  << tally.w1 << ", W2 " << tally.w2 << ", W3 credited twice " << tally.w3Double
                  << ", W3 left open " << tally.w3Open << ", W4 credited twice " << tally.w4Double
                  << ", W4 left open " << tally.w4Open << "; lost credits sent with more pushes hidden than a send "
                  << "covers " << tally.beyondCover << ", sent after a W1 on the link " << tally.afterW1
                  << ", read after more pushes than a window weighs " << tally.lostToPushes << std::endl;
        if (!longRun) {
            // The CI seeds' rates, each a tenth or so above what they measure:
            // a change that widens a window fails here. Measured, a server that
            // pairs orders: W1 16 of 3354 finishes, W2 6, W3 112 of 3486 credits,
            // W4 32; one that credits every credit: W1 13 of 3513, W2 17, W3 119
            // of 3638, W4 30.
            const Bound b = mode == Mode::PairsOrders ? Bound{0.0053, 0.0021, 0.0354, 0.0101}
                                                      : Bound{0.0041, 0.0054, 0.0360, 0.0091};
            EXPECT_LE(w1, b.w1) << "W1 per finish, " << ledgersim::name(mode);
            EXPECT_LE(w2, b.w2) << "W2 per finish, " << ledgersim::name(mode);
            EXPECT_LE(w3, b.w3) << "W3 per credit, " << ledgersim::name(mode);
            EXPECT_LE(w4, b.w4) << "W4 per credit, " << ledgersim::name(mode);
        }
    }
}
