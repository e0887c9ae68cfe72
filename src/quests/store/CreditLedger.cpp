// The credit ledger (see CreditLedger.h for its contract with the server).
#include "quests/store/CreditLedger.h"

#include <algorithm>

namespace store {

void CreditLedger::paid(const std::string& transaction, const std::string& order, int tier, int silver)
{
    if (transaction.empty() || silver <= 0)
        return;
    auto it = open_.find(transaction);
    if (it != open_.end()) {
        it->second.order = order; // what this run's store knows it by
        return;
    }
    Purchase& p = open_[transaction];
    p.order = order;
    p.tier = tier;
    p.silver = silver;
    p.kept = keep_.kept(transaction, order, tier);
    if (!loggedIn_)
        tell(); // it goes at the next login
    sendNext();
}

void CreditLedger::loggedIn()
{
    linkGone();
    loggedIn_ = true;
    sendNext();
}

void CreditLedger::linkGone()
{
    // A send in flight keeps the balances it would make: its window never closed.
    loggedIn_ = false;
    told_ = false;
    totals_ = counts_ = 0;
    haveCount_ = probed_ = false;
    flight_ = Flight{};
    for (auto& [t, p] : open_)
        p.triedOnLink = false;
}

void CreditLedger::count(long long coins)
{
    if (!loggedIn_)
        return;
    ++counts_;
    const long long before = lastCount_;
    lastCount_ = coins;
    haveCount_ = true;
    if (!flight_.transaction.empty())
        weigh(before, coins);
    sendNext();
}

// Every open purchase goes once a login, one at a time, once the link has
// shown the balance: first one whose earlier send would have made just that
// balance (weighed before anything else of ours changes it), then the one
// sent least often.
void CreditLedger::sendNext()
{
    if (!loggedIn_ || !flight_.transaction.empty())
        return;
    auto next = open_.end();
    auto matches = [this](const Purchase& p) {
        return std::find(p.kept.begin(), p.kept.end(), lastCount_) != p.kept.end();
    };
    for (auto it = open_.begin(); it != open_.end(); ++it) {
        const Purchase& p = it->second;
        if (p.triedOnLink)
            continue;
        if (next == open_.end() || (matches(p) && !matches(next->second)) ||
            (matches(p) == matches(next->second) && p.tries < next->second.tries))
            next = it;
    }
    if (next == open_.end())
        return;
    if (!haveCount_) {
        // The balance first: what a send makes is kept before it leaves.
        if (!probed_) {
            probed_ = true;
            if (wire_.askTotal())
                ++totals_;
            else
                tell();
        }
        return;
    }
    send(next->first, next->second);
}

void CreditLedger::send(const std::string& transaction, Purchase& p)
{
    // A purchase that went before and is still open waits: the player hears
    // it at the login where it goes again, whatever its window shows.
    if (p.tries > 0 || !p.kept.empty())
        tell();
    p.triedOnLink = true;
    ++p.tries;
    const std::vector<long long> earlier = p.kept;
    // What the others' earlier sends would make, our own credits may make
    // from now on: only this purchase's balances stay. Its earlier ones stay
    // while the balance is at one of them (its earlier send may be the one
    // taken); and what this send makes is kept before it leaves: the program
    // may end any time after.
    for (auto& [t, other] : open_)
        if (&other != &p && !other.kept.empty()) {
            other.kept.clear();
            keep_.keep(t, other.tier, other.kept);
        }
    if (std::find(p.kept.begin(), p.kept.end(), lastCount_) == p.kept.end())
        p.kept.clear();
    p.kept.push_back(lastCount_ + p.silver);
    if (p.kept.size() > kKeptBalances)
        p.kept.erase(p.kept.begin());
    keep_.keep(transaction, p.tier, p.kept);
    auto untried = [&] {
        if (p.kept != earlier) {
            p.kept = earlier;
            keep_.keep(transaction, p.tier, p.kept);
        }
        tell();
    };
    if (!wire_.askTotal())
        return untried();
    ++totals_;
    if (!wire_.credit(p.silver))
        return untried();
    // The answers to these come after every count already here; the last
    // one after the answers to the link's earlier requests.
    const int firstAfter = counts_ + 1;
    for (int i = 0; i < kTotalsAfterCredit; ++i) {
        if (!wire_.askTotal()) {
            tell(); // it left without the requests whose answers weigh it
            return;
        }
        ++totals_;
    }
    flight_.transaction = transaction;
    flight_.windowEnd = std::max(firstAfter + kTotalsAfterCredit, totals_);
    flight_.shownBefore = lastCount_;
    flight_.earlier = earlier;
}

// One count of the link while a credit's window is open: the pair it makes
// with the count before.
void CreditLedger::weigh(long long before, long long coins)
{
    auto it = open_.find(flight_.transaction);
    if (it == open_.end()) {
        flight_ = Flight{};
        return;
    }
    Purchase& p = it->second;
    if (coins - before == p.silver) {
        const std::string transaction = flight_.transaction;
        flight_ = Flight{};
        finish(transaction);
        return;
    }
    if (counts_ < flight_.windowEnd)
        return;
    const Flight f = flight_;
    flight_ = Flight{};
    // The balance stayed where an earlier send whose window showed no credit
    // put it: that send was taken, this one refused.
    if (coins == f.shownBefore && std::find(f.earlier.begin(), f.earlier.end(), coins) != f.earlier.end()) {
        finish(f.transaction);
        return;
    }
    // Refused, or its answer beyond the window: open, and told.
    tell();
}

void CreditLedger::finish(const std::string& transaction)
{
    auto it = open_.find(transaction);
    const Purchase p = it->second;
    open_.erase(it);
    wire_.finished(p.order, p.tier);
    // After the finish: a program ended between the two finds the purchase
    // open at its next start with the balance its send made.
    keep_.keep(transaction, p.tier, {});
}

void CreditLedger::tell()
{
    if (told_)
        return;
    told_ = true;
    wire_.tellWaiting();
}

} // namespace store
