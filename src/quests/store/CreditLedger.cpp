// The credit ledger (see CreditLedger.h for its contract with the server).
#include "quests/store/CreditLedger.h"

#include <algorithm>
#include <climits>
#include <cstdint>

// CREDIT_LEDGER_FAULT=N (a test build's switch, never the shipped program's)
// puts back one known fault, so that the simulation can be shown to find it.
#ifndef CREDIT_LEDGER_FAULT
#define CREDIT_LEDGER_FAULT 0
#endif

namespace store {

namespace {
constexpr bool fault(int n) { return CREDIT_LEDGER_FAULT == n; }
// The header's figures as the ledger uses them (a test build may narrow one).
constexpr int kTotals = fault(13) ? 3 : CreditLedger::kTotalsAfterCredit;
constexpr int kCover = fault(14) ? 0 : CreditLedger::kHiddenCovered;
constexpr std::size_t kKeepAtMost = fault(15) ? SIZE_MAX : CreditLedger::kKeptBalances;
} // namespace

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
    p.kept = keep_.kept(keyOf(transaction, p), order, tier);
    if (auto spare = spare_.find(silver); spare != spare_.end() && spare->second > 0) {
        --spare->second;
        finish(transaction);
        return;
    }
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
    answered_ = countsBeforeAsking_ = 0;
    unproven_.clear();
    heldOnLink_ = false;
    flight_ = Flight{};
    for (auto& [t, p] : open_)
        p.triedOnLink = false;
}

void CreditLedger::count(long long coins)
{
    if (!loggedIn_)
        return;
    ++counts_;
    if (totals_ == 0)
        ++countsBeforeAsking_; // pushes: nothing of ours was asked yet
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
    if (fault(2) && heldOnLink_)
        return;
    auto next = open_.end();
    auto matches = [this](const Purchase& p) {
        if (fault(6))
            return false;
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
    // it at the login where it goes again, whatever its window shows; save
    // where the link shows the balance its earlier send would have made,
    // which its window is to finish (should it close without, it is told).
    const bool atKept = std::find(p.kept.begin(), p.kept.end(), lastCount_) != p.kept.end();
    if ((p.tries > 0 || !p.kept.empty()) && (!atKept || fault(18)))
        tell();
    p.triedOnLink = true;
    ++p.tries;
    const std::vector<long long> earlier = p.kept;
    // What the others' earlier sends would make, our own credits may make
    // from now on: only this purchase's balances stay while its window is
    // open. The others' come back moved by this credit once it is proved:
    // then the balance moved after their sends only by what the ledger knows.
    // This purchase's earlier ones stay while the balance is at one of them
    // (its earlier send may be the one taken); and what this send makes is
    // kept before it leaves: the program may end any time after.
    std::vector<std::pair<std::string, std::vector<long long>>> others;
    for (auto& [t, other] : open_)
        if (&other != &p && !other.kept.empty()) {
            others.push_back({t, other.kept});
            other.kept.clear();
            keep_.keep(keyOf(t, other), other.tier, other.kept);
        }
    if (std::find(p.kept.begin(), p.kept.end(), lastCount_) == p.kept.end())
        p.kept.clear();
    p.kept.push_back(lastCount_ + p.silver);
    trim(p.kept);
    keep_.keep(keyOf(transaction, p), p.tier, p.kept);
    auto untried = [&] {
        // Nothing of the credit left: every line is as it was.
        if (p.kept != earlier) {
            p.kept = earlier;
            keep_.keep(keyOf(transaction, p), p.tier, p.kept);
        }
        for (auto& [t, kept] : others)
            if (auto o = open_.find(t); o != open_.end()) {
                o->second.kept = kept;
                keep_.keep(keyOf(t, o->second), o->second.tier, kept);
            }
        tell();
    };
    // Where the counts stand (see the header): some counts here are surely
    // pushes; every other one since the last answer known to have come may
    // be one too, standing in for an answer still owed. Should the window
    // reach its end without the credit, it asks once more for each, so that
    // it reaches past them and still closes on counts sure to come.
    const int before = totals_;
    const int pushesAtLeast = std::max(countsBeforeAsking_, counts_ - before);
    const int hidden = std::max(0, counts_ - answered_ - pushesAtLeast);
    if (!wire_.askTotal())
        return untried();
    ++totals_;
    if (!wire_.credit(p.silver))
        return untried();
    const int cover = fault(9) || fault(10) ? 0 : std::min(hidden, kCover);
    const int askedNow = kTotals + (fault(19) ? cover : 0);
    for (int i = 0; i < askedNow; ++i) {
        if (!wire_.askTotal()) {
            tell(); // it left without the requests whose answers weigh it
            return;
        }
        ++totals_;
    }
    // The answer to the send's first request stands at the earliest after
    // every count here and every answer still owed; the first count the
    // server can make after it read the credit, one later.
    const int first = before + pushesAtLeast + 1;
    flight_.transaction = transaction;
    flight_.silver = p.silver;
    flight_.firstWeighed = fault(11) ? counts_ + 1 : first + 1;
    flight_.windowEnd = first + askedNow;
    flight_.cover = askedNow > kTotals ? 0 : cover;
    if (fault(7))
        --flight_.windowEnd;
    if (fault(8))
        ++flight_.windowEnd;
    if (fault(9))
        flight_.windowEnd = counts_ + 1 + kTotals;
    if (fault(1))
        flight_.windowEnd = INT_MAX;
    flight_.shownBefore = lastCount_;
    flight_.stayed = true;
    flight_.earlier = earlier;
    flight_.others = std::move(others);
    unproven_.push_back({p.silver, before + 1});
}

// One count of the link while a credit's window is open: the pair it makes
// with the count before, once the count may be one the server made after it
// read the credit.
void CreditLedger::weigh(long long before, long long coins)
{
    auto it = open_.find(flight_.transaction);
    if (it == open_.end()) {
        flight_ = Flight{};
        return;
    }
    Purchase& p = it->second;
    flight_.stayed = fault(12) ? coins == flight_.shownBefore : flight_.stayed && coins == flight_.shownBefore;
    const bool rise = fault(5) ? coins == flight_.shownBefore + p.silver : coins - before == p.silver;
    if (counts_ >= flight_.firstWeighed && rise) {
        const Flight f = flight_;
        flight_ = Flight{};
        // The server read a credit of this amount before it made this
        // count: its answers to every request before the earliest send of
        // the link this credit can be came before it.
        for (const auto& [silver, firstTotal] : unproven_)
            if (silver == p.silver) {
                answered_ = std::max(answered_, firstTotal);
                break;
            }
        unproven_.erase(std::remove_if(unproven_.begin(), unproven_.end(),
                                       [&](const auto& u) { return u.second <= answered_; }),
                        unproven_.end());
        // A send made where its own earlier send would have left the balance
        // shows a second credit of the amount: the earlier one was taken too.
        const bool second = std::find(f.earlier.begin(), f.earlier.end(), f.shownBefore) != f.earlier.end();
        finish(f.transaction); // (p is gone with it)
        if (second) {
            bool paired = false;
            for (auto& [t, other] : open_)
                if (other.silver == f.silver) {
                    const std::string alsoTaken = t;
                    finish(alsoTaken);
                    paired = true;
                    break;
                }
            // None open: the server paired the repeat with an order the
            // platform store has not told of yet (or credited the first
            // purchase twice): it pays for the next purchase of the amount
            // told in this run.
            if (!paired && !fault(16))
                ++spare_[f.silver];
        }
        // The balance moved by this credit after the others' earlier sends.
        for (auto& [t, kept] : f.others) {
            auto o = open_.find(t);
            if (o == open_.end() || fault(17))
                continue;
            std::vector<long long> moved = kept;
            for (long long& b : moved)
                b += f.silver;
            o->second.kept = moved;
            keep_.keep(keyOf(t, o->second), o->second.tier, moved);
        }
        return;
    }
    if (counts_ < flight_.windowEnd)
        return;
    if (flight_.cover > 0) {
        // Its answer may stand behind pushes that stood in for answers
        // still owed: the window reaches past them on answers of its own.
        const int cover = flight_.cover;
        flight_.cover = 0;
        for (int i = 0; i < cover; ++i) {
            if (!wire_.askTotal()) {
                flight_ = Flight{};
                tell();
                return;
            }
            ++totals_;
            ++flight_.windowEnd;
        }
        return;
    }
    const Flight f = flight_;
    flight_ = Flight{};
    // The balance stayed where an earlier send whose window showed no credit
    // put it: that send was taken, this one refused.
    if (f.stayed && std::find(f.earlier.begin(), f.earlier.end(), f.shownBefore) != f.earlier.end()) {
        finish(f.transaction);
        return;
    }
    // Refused, or its answer beyond the window: open, and told.
    heldOnLink_ = true;
    tell();
}

// A purchase keeps its latest balances.
void CreditLedger::trim(std::vector<long long>& kept)
{
    if (kept.size() > kKeepAtMost)
        kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(kKeepAtMost));
}

void CreditLedger::finish(const std::string& transaction)
{
    auto it = open_.find(transaction);
    const Purchase p = it->second;
    open_.erase(it);
    wire_.finished(p.order, p.tier);
    // After the finish: a program ended between the two finds the purchase
    // open at its next start with the balance its send made.
    if (!fault(4))
        keep_.keep(keyOf(transaction, p), p.tier, {});
}

std::string CreditLedger::keyOf(const std::string& transaction, const Purchase& p) const
{
    return fault(3) ? "tier" + std::to_string(p.tier) : transaction;
}

void CreditLedger::tell()
{
    if (told_)
        return;
    told_ = true;
    wire_.tellWaiting();
}

} // namespace store
