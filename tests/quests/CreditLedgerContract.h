// The credit ledger's figures as its tests hold it to them, stated here and
// not read from the ledger: a ledger whose own figures shrink (a narrower
// window, fewer requests for pushes standing in for answers) must fail these
// tests, not pass them by lending them its own smaller numbers.
#pragma once

namespace ledgercontract {

// "totalSilver" requests a send makes after its "increaseSilver", before any
// it adds for counts that may be pushes standing in for answers still owed.
constexpr int kTotalsAfterCredit = 5;
// Pushes the link had not shown at the send that may come before the server
// reads the credit, with the count after the credit still in the window.
constexpr int kPushesWeighed = 4;
// Counts of the link that may be pushes standing in for answers still owed,
// which a send covers with a request of its own each.
constexpr int kHiddenCovered = 10;
// Balances a purchase's kept line holds at most: its latest sends'.
constexpr unsigned kKeptBalances = 8;

} // namespace ledgercontract
