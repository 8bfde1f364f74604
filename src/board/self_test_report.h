#pragma once

#include <string>

#include "board/line_faults.h"
#include "board/self_test.h"

namespace ppiterm {

// "Bit 3 fest auf 0", "Bit 3 und Bit 5 verbunden (Brücke)": one fault as the
// report names it.
std::string lineFaultText(const LineFault& fault);

// "Port 1 → Port 4 (IC01 Port A → IC02 Port A): in Ordnung", or the faults
// after the colon, separated by "; ".
std::string pairTestText(const PairTest& pair);
// {"command":"selftest","from":1,"to":4,"ok":false,"faults":[{"bit":3,"fault":"stuck-at-0"}]};
// a bridge {"bit":3,"fault":"bridged","with":5}, a crossed line
// {"bit":5,"fault":"crossed","receives":3}; the other faults "stuck-at-1-or-open" and
// "wrong-readings".
std::string pairTestJson(const PairTest& pair);

// The summary after the pairs of a complete test: passed, or how many faults
// in how many pairs; and that the board is reset.
std::string selfTestSummary(const SelfTestResult& result);

// "keine Antwort von IC02 beim Lesen von Port 4": the access a test ended at.
std::string silentChipText(const SelfTestResult& result);
// The sentence a report of 48 lines "fest auf 1 oder offen" gets, with its
// leading blank: what no board at all looks like. Empty otherwise.
std::string noBoardText(const SelfTestResult& result);

// "Die Karte ist zurückgesetzt: Alle Ports sind Eingänge."
std::string boardResetText();

}  // namespace ppiterm
