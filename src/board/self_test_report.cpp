#include "board/self_test_report.h"

#include "board/board_sequences.h"
#include "board/port_report.h"

namespace ppiterm {
namespace {

std::string bitText(int bit) {
  return "Bit " + std::to_string(bit);
}

std::string_view faultKey(LineFault::Kind kind) {
  switch (kind) {
    case LineFault::Kind::kStuckAt0:
      return "stuck-at-0";
    case LineFault::Kind::kStuckAt1:
      return "stuck-at-1-or-open";
    case LineFault::Kind::kBridged:
      return "bridged";
    case LineFault::Kind::kCrossed:
      return "crossed";
    case LineFault::Kind::kWrongReadings:
      return "wrong-readings";
  }
  return "";
}

std::string chipName(Chip chip) {
  return chip == Chip::IC01 ? "IC01" : "IC02";
}

}  // namespace

std::string lineFaultText(const LineFault& fault) {
  switch (fault.kind) {
    case LineFault::Kind::kStuckAt0:
      return bitText(fault.bit) + " fest auf 0";
    case LineFault::Kind::kStuckAt1:
      return bitText(fault.bit) + " fest auf 1 oder offen";
    case LineFault::Kind::kBridged:
      return bitText(fault.bit) + " und " + bitText(fault.otherBit) + " verbunden (Brücke)";
    case LineFault::Kind::kCrossed:
      return bitText(fault.bit) + " empfängt " + bitText(fault.otherBit) + " (vertauscht)";
    case LineFault::Kind::kWrongReadings:
      return bitText(fault.bit) + " liest falsche Werte";
  }
  return "";
}

std::string pairTestText(const PairTest& pair) {
  std::string line = "Port " + std::to_string(pair.from) + " → Port " + std::to_string(pair.to) +
                     " (" + std::string(portName(pair.from)) + " → " +
                     std::string(portName(pair.to)) + "): ";
  if (pair.faults.empty()) return line + "in Ordnung";
  for (std::size_t i = 0; i < pair.faults.size(); ++i) {
    line += (i ? "; " : "") + lineFaultText(pair.faults[i]);
  }
  return line;
}

std::string pairTestJson(const PairTest& pair) {
  std::string object = "{\"command\":\"selftest\",\"from\":" + std::to_string(pair.from) +
                       ",\"to\":" + std::to_string(pair.to) +
                       ",\"ok\":" + (pair.faults.empty() ? "true" : "false") + ",\"faults\":[";
  for (std::size_t i = 0; i < pair.faults.size(); ++i) {
    const LineFault& fault = pair.faults[i];
    object += (i ? ",{\"bit\":" : "{\"bit\":") + std::to_string(fault.bit) +
              ",\"fault\":" + jsonString(faultKey(fault.kind));
    if (fault.kind == LineFault::Kind::kBridged) {
      object += ",\"with\":" + std::to_string(fault.otherBit);
    } else if (fault.kind == LineFault::Kind::kCrossed) {
      object += ",\"receives\":" + std::to_string(fault.otherBit);
    }
    object += "}";
  }
  return object + "]}";
}

std::string selfTestSummary(const SelfTestResult& result) {
  int faultyPairs = 0;
  for (const PairTest& pair : result.pairs) faultyPairs += pair.faults.empty() ? 0 : 1;
  std::string summary =
      faultyPairs == 0 ? std::string(
                             "Selbsttest bestanden: Alle 24 Leitungen sind in beiden Richtungen in "
                             "Ordnung.")
                       : "Selbsttest nicht bestanden: " + std::to_string(result.faultCount()) +
                             " Fehler in " + std::to_string(faultyPairs) + " von " +
                             std::to_string(result.pairs.size()) + " Prüfungen.";
  return summary + noBoardText(result) + " " + boardResetText();
}

// Every line of both directions fest auf 1 oder offen: every read gave 0xFF,
// which is what a port reads with no board answering where it never sets its
// time-out bit.
std::string noBoardText(const SelfTestResult& result) {
  int stuckHigh = 0;
  for (const PairTest& pair : result.pairs) {
    for (const LineFault& fault : pair.faults) {
      stuckHigh += fault.kind == LineFault::Kind::kStuckAt1 ? 1 : 0;
    }
  }
  if (result.pairs.size() != 6 || stuckHigh != 48 || result.faultCount() != 48) return "";
  return " Alle 48 Leitungen fest auf 1 oder offen: So sieht es aus, wenn keine Karte antwortet "
         "(keine Karte am Port, Kabel nicht gesteckt oder Karte ohne Strom), auch wo der Port "
         "keine EPP-Zeitüberschreitung meldet; prüfen Sie zuerst Kabel und Stromversorgung.";
}

std::string silentChipText(const SelfTestResult& result) {
  if (!result.silent) return "";
  const SilentChip& silent = *result.silent;
  const std::string text = "keine Antwort von " + chipName(silent.chip) + " beim ";
  switch (silent.access) {
    case SilentChip::Access::kControlWord:
      return text + "Schreiben des Steuerworts";
    case SilentChip::Access::kWrite:
      return text + "Schreiben von Port " + std::to_string(silent.port);
    case SilentChip::Access::kRead:
      return text + "Lesen von Port " + std::to_string(silent.port);
  }
  return text;
}

std::string boardResetText() {
  return "Die Karte ist zurückgesetzt: Alle Ports sind Eingänge.";
}

}  // namespace ppiterm
