#include "board/self_test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>

#include "bus/trace_port.h"
#include "simulator/cable_fault.h"
#include "simulator/simulated_board.h"
#include "simulator/simulated_port.h"

namespace ppiterm {
namespace {

using Lines = std::vector<std::string>;

// The simulated board with every access recorded as the trace writes it;
// `silentIc02Writes`/`silentIc02Reads` make IC02 answer no data cycle of
// that kind (the cycle times out).
class RecordedBoard : public PortIo {
 public:
  PortRead readStatus() override { return read(0x379, simulated_.readStatus()); }
  bool writeControl(std::uint8_t value) override {
    write(0x37A, value);
    return simulated_.writeControl(value);
  }
  bool writeEppAddress(std::uint8_t value) override {
    write(0x37B, value);
    address_ = value;
    return simulated_.writeEppAddress(value);
  }
  bool writeEppData(std::uint8_t value) override {
    write(0x37C, value);
    if (silentIc02Writes && ic02Selected()) return false;
    return simulated_.writeEppData(value);
  }
  PortRead readEppData() override {
    if (silentIc02Reads && ic02Selected()) return read(0x37C, {0xFF, false});
    return read(0x37C, simulated_.readEppData());
  }

 private:
  SimulatedPort simulated_;

 public:
  SimulatedBoard& board = simulated_.board();
  bool silentIc02Writes = false;
  bool silentIc02Reads = false;
  Lines log;

 private:
  PortRead read(std::uint16_t address, PortRead result) {
    log.push_back(TracePort::traceLine('R', address, result.value));
    return result;
  }
  void write(std::uint16_t address, std::uint8_t value) {
    log.push_back(TracePort::traceLine('W', address, value));
  }
  bool ic02Selected() const { return (address_ >> 4) == 0xD; }
  std::uint8_t address_ = 0;
};

std::vector<CableFault> faults(const std::vector<std::string_view>& faultTexts) {
  std::vector<CableFault> list;
  for (std::string_view faultText : faultTexts) list.push_back(*parseCableFault(faultText).fault);
  return list;
}

// The report as the selftest command prints it: one line per pair and direction, the summary.
Lines reportOf(const SelfTestResult& result) {
  Lines lines;
  for (const PairTest& pair : result.pairs) lines.push_back(pairTestText(pair));
  lines.push_back(selfTestSummary(result));
  return lines;
}

constexpr const char* kPairNames[] = {
    "",
    "Port 1 → Port 4 (IC01 Port A → IC02 Port A): ",
    "Port 2 → Port 5 (IC01 Port B → IC02 Port B): ",
    "Port 3 → Port 6 (IC01 Port C → IC02 Port C): ",
    "Port 4 → Port 1 (IC02 Port A → IC01 Port A): ",
    "Port 5 → Port 2 (IC02 Port B → IC01 Port B): ",
    "Port 6 → Port 3 (IC02 Port C → IC01 Port C): ",
};

// A fault on the cable shows in both directions of its port pair: `faulty`
// names the pairs by their IC01 port (1-3).
Lines expectedReport(const std::map<int, std::string>& faulty, std::string_view summary) {
  Lines lines;
  for (int from = 1; from <= 6; ++from) {
    auto found = faulty.find(from <= 3 ? from : from - 3);
    lines.push_back(kPairNames[from] +
                    (found == faulty.end() ? std::string("in Ordnung") : found->second));
  }
  lines.push_back(std::string(summary) + " Die Karte ist zurückgesetzt: Alle Ports sind Eingänge.");
  return lines;
}

constexpr std::string_view kPassed =
    "Selbsttest bestanden: Alle 24 Leitungen sind in beiden Richtungen in Ordnung.";

TEST(SelfTest, EachInjectedFaultIsReportedAtItsLineInBothDirections) {
  const struct {
    std::vector<std::string_view> faults;
    std::map<int, std::string> faulty;
    std::string_view summary;
  } cases[] = {
      {{}, {}, kPassed},
      {{"4.3=0"},
       {{1, "Bit 3 fest auf 0"}},
       "Selbsttest nicht bestanden: 2 Fehler in 2 von 6 Prüfungen."},
      {{"1.0=0"},
       {{1, "Bit 0 fest auf 0"}},
       "Selbsttest nicht bestanden: 2 Fehler in 2 von 6 Prüfungen."},
      {{"5.0=1"},
       {{2, "Bit 0 fest auf 1 oder offen"}},
       "Selbsttest nicht bestanden: 2 Fehler in 2 von 6 Prüfungen."},
      {{"6.7=open"},
       {{3, "Bit 7 fest auf 1 oder offen"}},
       "Selbsttest nicht bestanden: 2 Fehler in 2 von 6 Prüfungen."},
      {{"3.2=open"},
       {{3, "Bit 2 fest auf 1 oder offen"}},
       "Selbsttest nicht bestanden: 2 Fehler in 2 von 6 Prüfungen."},
      {{"4.3=4.5"},
       {{1, "Bit 3 und Bit 5 verbunden (Brücke)"}},
       "Selbsttest nicht bestanden: 2 Fehler in 2 von 6 Prüfungen."},
      {{"2.7=5.6"},
       {{2, "Bit 6 und Bit 7 verbunden (Brücke)"}},
       "Selbsttest nicht bestanden: 2 Fehler in 2 von 6 Prüfungen."},
      {{"6.0=6.1"},
       {{3, "Bit 0 und Bit 1 verbunden (Brücke)"}},
       "Selbsttest nicht bestanden: 2 Fehler in 2 von 6 Prüfungen."},
      {{"4.7=1", "4.0=open", "4.2=4.4", "6.5=0"},
       {{1,
         "Bit 0 fest auf 1 oder offen; Bit 2 und Bit 4 verbunden (Brücke); Bit 7 fest auf 1 "
         "oder offen"},
        {3, "Bit 5 fest auf 0"}},
       "Selbsttest nicht bestanden: 8 Fehler in 4 von 6 Prüfungen."},
  };
  for (const auto& c : cases) {
    RecordedBoard port;
    port.board.setFaults(faults(c.faults));
    EppBus bus(port);
    BoardState board;
    const SelfTestResult result = runSelfTest(bus, board);
    EXPECT_TRUE(result.complete());
    EXPECT_EQ(reportOf(result), expectedReport(c.faulty, c.summary))
        << testing::PrintToString(c.faults);
  }
}

std::string byteText(std::uint8_t value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", value);
  return text;
}

// The first direction, written out: the initialisation with IC01 as outputs
// (8 0 = all outputs) and IC02 as inputs, then pair 1 → 4 with each pattern:
// the write to port 1 (address byte E8) and the read of port 4 (D4).
TEST(SelfTest, ThePairIsDrivenAndReadInThisOrder) {
  RecordedBoard port;
  EppBus bus(port);
  BoardState board;
  runSelfTest(bus, board);

  Lines expected = {"W 37A 00", "W 37A 04", "W 37B EB", "W 37C 80", "W 37B DB", "W 37C 9B"};
  for (int pattern : {0x00, 0xFF, 0x55, 0xAA, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20,
                      0x40, 0x80, 0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x7F}) {
    const std::string byte = byteText(static_cast<std::uint8_t>(pattern));
    expected.insert(expected.end(), {"W 37B E8", "W 37C " + byte, "W 37B D4", "R 37C " + byte});
  }
  ASSERT_GE(port.log.size(), expected.size());
  EXPECT_EQ(Lines(port.log.begin(), port.log.begin() + static_cast<long>(expected.size())),
            expected);
  // The second direction begins the same way, IC02 now the outputs; port 4
  // (D8) drives and port 1 (E4) reads.
  const std::size_t second = 6 + 3 * 80;
  EXPECT_EQ(Lines(port.log.begin() + second, port.log.begin() + second + 10),
            (Lines{"W 37A 00", "W 37A 04", "W 37B EB", "W 37C 9B", "W 37B DB", "W 37C 80",
                   "W 37B D8", "W 37C 00", "W 37B E4", "R 37C 00"}));
  EXPECT_EQ(port.log.size(), 2 * second + 2);
}

// At the end the board is as after power-on, and the board state says so.
TEST(SelfTest, TheBoardIsResetToAllInputsAtTheEnd) {
  for (bool silent : {false, true}) {
    RecordedBoard port;
    port.silentIc02Reads = silent;
    EppBus bus(port);
    BoardState board;
    runSelfTest(bus, board);
    EXPECT_EQ(Lines(port.log.end() - 2, port.log.end()), (Lines{"W 37A 00", "W 37A 04"}));
    EXPECT_FALSE(port.board.inReset());
    EXPECT_EQ(port.board.state().ic01, SimulatedBoard::ChipState{});
    EXPECT_EQ(port.board.state().ic02, SimulatedBoard::ChipState{});
    EXPECT_EQ(board.directions, BoardState{}.directions);
    EXPECT_EQ(board.ic01ControlWord, 0x9Bu);
    EXPECT_EQ(board.ic02ControlWord, 0x9Bu);
  }
}

TEST(SelfTest, AChipThatDoesNotAnswerEndsTheTestAndIsNamed) {
  RecordedBoard writes;
  writes.silentIc02Writes = true;
  EppBus writesBus(writes);
  BoardState board;
  SelfTestResult result = runSelfTest(writesBus, board);
  EXPECT_FALSE(result.complete());
  EXPECT_TRUE(result.pairs.empty());
  EXPECT_EQ(silentChipText(result), "keine Antwort von IC02 beim Schreiben des Steuerworts");
  EXPECT_EQ(writes.log.size(), 6u + 2u) << "the initialisation, then the reset";

  RecordedBoard reads;
  reads.silentIc02Reads = true;
  EppBus readsBus(reads);
  result = runSelfTest(readsBus, board);
  EXPECT_TRUE(result.pairs.empty());
  EXPECT_EQ(silentChipText(result), "keine Antwort von IC02 beim Lesen von Port 4");
  EXPECT_EQ(reads.log.size(), 6u + 4u + 2u) << "one pattern, then the reset";
}

// A port with no board that never sets its time-out bit (as --direct finds
// some): every cycle "answered", every read 0xFF. The report says what that
// looks like; a board with only some lines open does not get the sentence.
class NoBoardAnswering : public PortIo {
 public:
  PortRead readStatus() override { return {0x7F, true}; }
  bool writeControl(std::uint8_t) override { return true; }
  bool writeEppAddress(std::uint8_t) override { return true; }
  bool writeEppData(std::uint8_t) override { return true; }
  PortRead readEppData() override { return {0xFF, true}; }
};

TEST(SelfTest, FortyEightLinesStuckAtOneAreNamedAsNoBoard) {
  NoBoardAnswering port;
  EppBus bus(port);
  BoardState board;
  const SelfTestResult result = runSelfTest(bus, board);
  ASSERT_TRUE(result.complete());
  EXPECT_EQ(result.faultCount(), 48);
  EXPECT_EQ(selfTestSummary(result),
            "Selbsttest nicht bestanden: 48 Fehler in 6 von 6 Prüfungen. Alle 48 Leitungen fest "
            "auf 1 oder offen: So sieht es aus, wenn keine Karte antwortet (keine Karte am Port, "
            "Kabel nicht gesteckt oder Karte ohne Strom), auch wo der Port keine "
            "EPP-Zeitüberschreitung meldet; prüfen Sie zuerst Kabel und Stromversorgung. Die "
            "Karte ist zurückgesetzt: Alle Ports sind Eingänge.");

  RecordedBoard open;
  open.board.setFaults({*parseCableFault("4.3=open").fault});
  EppBus openBus(open);
  EXPECT_EQ(noBoardText(runSelfTest(openBus, board)), "");
}

// Each pair is one JSON object with each fault; a JSON reader takes it as meant.
TEST(SelfTest, JsonNamesEachFaultOfThePair) {
  PairTest pair{1,
                4,
                {},
                {{LineFault::Kind::kStuckAt0, 0},
                 {LineFault::Kind::kStuckAt1, 1},
                 {LineFault::Kind::kBridged, 2, 5},
                 {LineFault::Kind::kCrossed, 3, 4},
                 {LineFault::Kind::kWrongReadings, 6}}};
  EXPECT_EQ(nlohmann::json::parse(pairTestJson(pair)), nlohmann::json::parse(R"({
    "command": "selftest", "from": 1, "to": 4, "ok": false, "faults": [
      {"bit": 0, "fault": "stuck-at-0"},
      {"bit": 1, "fault": "stuck-at-1-or-open"},
      {"bit": 2, "fault": "bridged", "with": 5},
      {"bit": 3, "fault": "crossed", "receives": 4},
      {"bit": 6, "fault": "wrong-readings"}]})"));
  EXPECT_EQ(pairTestText(pair),
            "Port 1 → Port 4 (IC01 Port A → IC02 Port A): Bit 0 fest auf 0; Bit 1 fest auf 1 oder "
            "offen; Bit 2 und Bit 5 verbunden (Brücke); Bit 3 empfängt Bit 4 (vertauscht); Bit 6 "
            "liest falsche Werte");
  EXPECT_EQ(
      nlohmann::json::parse(pairTestJson({6, 3, {}, {}})),
      nlohmann::json::parse(R"({"command":"selftest","from":6,"to":3,"ok":true,"faults":[]})"));
}

}  // namespace
}  // namespace ppiterm
