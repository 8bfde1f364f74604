#include "board/self_test.h"

#include <algorithm>

#include "board/board_sequences.h"
#include "board/port_report.h"
#include "bus/epp_bus.h"

namespace ppiterm {
namespace {

// One line's bit in every reading, as a column: bit i of the column is the
// line's bit in reading i.
using Column = std::vector<bool>;

Column columnOf(std::span<const PatternReading> readings, std::uint8_t PatternReading::*side,
                int bit) {
  Column column;
  for (const PatternReading& reading : readings) column.push_back((reading.*side >> bit) & 1);
  return column;
}

// Each reading's AND (`both`) or OR of the two lines.
Column combined(const Column& a, const Column& b, bool both) {
  Column column(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) column[i] = both ? a[i] && b[i] : a[i] || b[i];
  return column;
}

LineFault faultOf(int bit, const Column& read, const std::vector<Column>& driven) {
  if (read == Column(read.size(), false)) return {LineFault::Kind::kStuckAt0, bit};
  if (read == Column(read.size(), true)) return {LineFault::Kind::kStuckAt1, bit};
  for (int other = 0; other < 8; ++other) {
    if (other != bit && read == driven[static_cast<std::size_t>(other)]) {
      return {LineFault::Kind::kCrossed, bit, other};
    }
  }
  const Column& own = driven[static_cast<std::size_t>(bit)];
  for (int other = 0; other < 8; ++other) {
    if (other == bit) continue;
    const Column& theirs = driven[static_cast<std::size_t>(other)];
    if (read == combined(own, theirs, true) || read == combined(own, theirs, false)) {
      return {LineFault::Kind::kBridged, std::min(bit, other), std::max(bit, other)};
    }
  }
  return {LineFault::Kind::kWrongReadings, bit};
}

std::string bitText(int bit) {
  return "Bit " + std::to_string(bit);
}

// The JSON name of each LineFault::Kind, in its order.
constexpr std::string_view kFaultKeys[] = {"stuck-at-0", "stuck-at-1-or-open", "bridged", "crossed",
                                           "wrong-readings"};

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

// The facing port of PN 1-6 on the cable.
int facingPort(int pn) {
  return pn <= 3 ? pn + 3 : pn - 3;
}

class SelfTest {
 public:
  SelfTest(EppBus& bus, BoardState& board) : bus_(bus), board_(board) {}

  SelfTestResult run() {
    BusOperation operation(bus_);
    if (direction(Chip::IC01)) direction(Chip::IC02);
    resetBoard(bus_);
    board_.directions = BoardState{}.directions;
    computeControlWords(board_);
    return std::move(result_);
  }

 private:
  // Every pair with `driving`'s ports as outputs; false when a chip did not answer.
  bool direction(Chip driving) {
    const int first = driving == Chip::IC01 ? 1 : 4;
    for (int pn = kFirstPort; pn <= kLastBoardPort; ++pn) {
      board_.directions[static_cast<std::size_t>(pn)] = chipOf(pn) == driving ? kOutput : kInput;
    }
    computeControlWords(board_);
    resetBoard(bus_);
    // After the reset both chips are inputs, so no two outputs meet on a line
    // while they are programmed, in the order of the initialisation.
    for (Chip chip : {Chip::IC01, Chip::IC02}) {
      if (!answered({chip, SilentChip::Access::kControlWord},
                    [&] { programChip(bus_, board_, chip); })) {
        return false;
      }
    }
    for (int from = first; from < first + 3; ++from) {
      if (!pair(from)) return false;
    }
    return true;
  }

  bool pair(int from) {
    PairTest test{from, facingPort(from), {}, {}};
    for (std::uint8_t pattern : selfTestPatterns()) {
      if (!answered({chipOf(from), SilentChip::Access::kWrite, from},
                    [&] { writePortByte(bus_, from, pattern); })) {
        return false;
      }
      std::uint8_t read = 0;
      if (!answered({chipOf(test.to), SilentChip::Access::kRead, test.to},
                    [&] { read = readPortByte(bus_, test.to); })) {
        return false;
      }
      test.readings.push_back({pattern, read});
    }
    test.faults = findLineFaults(test.readings);
    result_.pairs.push_back(std::move(test));
    return true;
  }

  template <typename Accesses>
  bool answered(const SilentChip& access, Accesses&& accesses) {
    BusOperation part(bus_);
    accesses();
    if (part.allAnswered()) return true;
    result_.silent = access;
    return false;
  }

  EppBus& bus_;
  BoardState& board_;
  SelfTestResult result_;
};

}  // namespace

const std::vector<std::uint8_t>& selfTestPatterns() {
  static const std::vector<std::uint8_t> patterns = [] {
    std::vector<std::uint8_t> bytes{0x00, 0xFF, 0x55, 0xAA};
    for (int bit = 0; bit < 8; ++bit) bytes.push_back(static_cast<std::uint8_t>(1u << bit));
    for (int bit = 0; bit < 8; ++bit) bytes.push_back(static_cast<std::uint8_t>(~(1u << bit)));
    return bytes;
  }();
  return patterns;
}

int SelfTestResult::faultCount() const {
  int count = 0;
  for (const PairTest& pair : pairs) count += static_cast<int>(pair.faults.size());
  return count;
}

SelfTestResult runSelfTest(EppBus& bus, BoardState& board) {
  return SelfTest(bus, board).run();
}

std::vector<LineFault> findLineFaults(std::span<const PatternReading> readings) {
  std::vector<Column> driven;
  for (int bit = 0; bit < 8; ++bit)
    driven.push_back(columnOf(readings, &PatternReading::driven, bit));
  std::vector<LineFault> faults;
  for (int bit = 0; bit < 8; ++bit) {
    const Column read = columnOf(readings, &PatternReading::read, bit);
    if (read == driven[static_cast<std::size_t>(bit)]) continue;
    const LineFault fault = faultOf(bit, read, driven);
    if (std::find(faults.begin(), faults.end(), fault) == faults.end()) faults.push_back(fault);
  }
  return faults;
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
              ",\"fault\":" + jsonString(kFaultKeys[static_cast<std::size_t>(fault.kind)]);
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
  const std::string text =
      std::string("keine Antwort von ") + (silent.chip == Chip::IC01 ? "IC01" : "IC02") + " beim ";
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
