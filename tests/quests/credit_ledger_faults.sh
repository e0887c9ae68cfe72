#!/bin/sh
# Builds the credit ledger's simulation once with each known fault put back
# (CREDIT_LEDGER_FAULT=N, a switch of this test build only) and runs it: on
# the CI seeds, and with CREDIT_LEDGER_SEQUENCES=N (default 20000) per server.
# Every fault must fail. Usage: tests/quests/credit_ledger_faults.sh [N] [FAULTS...]
set -u
here=$(cd "$(dirname "$0")/../.." && pwd)
long=${1:-20000}
[ $# -gt 0 ] && shift
faults=${*:-0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19}
out=${TMPDIR:-/tmp}/credit-ledger-faults.$$
mkdir -p "$out"
trap 'rm -rf "$out"' EXIT
names() {
    case $1 in
    0) echo "none (the ledger as it is)";;
    1) echo "a refused credit left in flight for the rest of the link";;
    2) echo "a purchase without proof holds the others to the next login";;
    3) echo "kept lines keyed by tier";;
    4) echo "a kept line not erased with the finish";;
    5) echo "any count of before + amount finishes";;
    6) echo "least tried first, the kept-balance match ignored";;
    7) echo "the window one count short";;
    8) echo "the window one count long";;
    9) echo "answers owed ignored (window from the counts only, no requests for hidden pushes)";;
    10) echo "no requests for pushes hidden among answers owed";;
    11) echo "W1 wider: the pair of the balance shown at the send and the first count after it weighed";;
    12) echo "W2 wider: the kept balance weighed at the window's last count only";;
    13) echo "three requests after each credit, not five (a window weighs 2 pushes, not 4)";;
    14) echo "no cover at all for pushes that may stand in for answers owed";;
    15) echo "kept balances never trimmed";;
    16) echo "a second credit no open purchase takes pays for no purchase told later";;
    17) echo "a proof leaves the other purchases' kept balances cleared";;
    18) echo "a purchase going at its kept balance told at the send";;
    19) echo "the cover asked at the send, whatever its window shows";;
    esac
}
failing() { # the simulation's "failed N" for each server, summed; roads
    sed -n 's/.*; failed \([0-9]*\);.*/\1/p' "$1" | awk '{s+=$1} END {print s+0}'
}
printf '%s | %s | %s | %s | %s\n' "fault" "roads" "simulation on the CI seeds" "CI seeds failing (of 800)" \
    "$long per server failing (of $((2 * long)))"
for f in $faults; do
    bin=$out/sim$f
    if ! echo '#include "quests/CreditLedgerSimulation.h"' |
        g++ -std=c++17 -O2 -DNDEBUG -DCREDIT_LEDGER_FAULT="$f" -I"$here/src" -I"$here/tests" \
            "$here/src/quests/store/CreditLedger.cpp" -x c++ - -lgtest -lgtest_main -pthread -o "$bin"; then
        echo "$f: build failed"
        continue
    fi
    "$bin" --gtest_filter='CreditLedgerRoads.*' > "$out/roads$f" 2>&1 && roads=pass || roads=FAIL
    "$bin" --gtest_filter='CreditLedgerSimulation.*' > "$out/ci$f" 2>&1 && ci=pass || ci=FAIL
    CREDIT_LEDGER_SEQUENCES=$long "$bin" --gtest_filter='CreditLedgerSimulation.*' > "$out/long$f" 2>&1
    printf '%s | %s | %s | %s | %s\n' "$f: $(names "$f")" "$roads" "$ci" "$(failing "$out/ci$f")" \
        "$(failing "$out/long$f")"
done
