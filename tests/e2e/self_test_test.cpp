// selftest on both back ends: the simulated board with --sim-fault, and the
// ppdev back end on the driver model with the same faults on its board's
// cable (PPDEV_MODEL_FAULTS). Each report is compared whole.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "e2e/board_run.h"
#include "e2e/command_process.h"
#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

using Lines = std::vector<std::string>;

// Appends the words to the run's own command line and passes on its environment, so calls made
// from the same BoardRun are separate processes that reach the same board.
CommandProcess::Launch launch(const BoardRun& run, const std::vector<std::string>& words) {
  std::vector<std::string> argv = run.command();
  argv.insert(argv.end(), words.begin(), words.end());
  return {argv, run.environment()};
}

// Starts with a space because it is joined to the sentence before it, both after a verdict and
// after the message of an aborted test.
const std::string kReset = " Die Karte ist zurückgesetzt: Alle Ports sind Eingänge.";

// The parameter is the back end. Each test builds its BoardRun from GetParam() in its body, as the
// faults differ from case to case.
class E2eSelfTest : public ::testing::TestWithParam<Board> {};

TEST_P(E2eSelfTest, EachFaultOnTheCableIsNamedAtItsLine) {
  const struct {
    // Written port.bit=state, where the port may be either end of the cable. A state of 1 and one
    // of open lead to the same wording in the report.
    std::vector<std::string> faults;
    int status;
    Lines report;
  } cases[] = {
      {{},
       0,
       {"Port 1 → Port 4 (IC01 Port A → IC02 Port A): in Ordnung",
        "Port 2 → Port 5 (IC01 Port B → IC02 Port B): in Ordnung",
        "Port 3 → Port 6 (IC01 Port C → IC02 Port C): in Ordnung",
        "Port 4 → Port 1 (IC02 Port A → IC01 Port A): in Ordnung",
        "Port 5 → Port 2 (IC02 Port B → IC01 Port B): in Ordnung",
        "Port 6 → Port 3 (IC02 Port C → IC01 Port C): in Ordnung",
        "Selbsttest bestanden: Alle 24 Leitungen sind in beiden Richtungen in Ordnung." + kReset}},
      {{"4.3=0"},
       6,
       {"Port 1 → Port 4 (IC01 Port A → IC02 Port A): Bit 3 fest auf 0",
        "Port 2 → Port 5 (IC01 Port B → IC02 Port B): in Ordnung",
        "Port 3 → Port 6 (IC01 Port C → IC02 Port C): in Ordnung",
        "Port 4 → Port 1 (IC02 Port A → IC01 Port A): Bit 3 fest auf 0",
        "Port 5 → Port 2 (IC02 Port B → IC01 Port B): in Ordnung",
        "Port 6 → Port 3 (IC02 Port C → IC01 Port C): in Ordnung",
        "Selbsttest nicht bestanden: 2 Fehler in 2 von 6 Prüfungen." + kReset}},
      {{"2.0=1", "6.6=6.7", "3.4=open"},
       6,
       {"Port 1 → Port 4 (IC01 Port A → IC02 Port A): in Ordnung",
        "Port 2 → Port 5 (IC01 Port B → IC02 Port B): Bit 0 fest auf 1 oder offen",
        "Port 3 → Port 6 (IC01 Port C → IC02 Port C): Bit 4 fest auf 1 oder offen; Bit 6 und "
        "Bit 7 verbunden (Brücke)",
        "Port 4 → Port 1 (IC02 Port A → IC01 Port A): in Ordnung",
        "Port 5 → Port 2 (IC02 Port B → IC01 Port B): Bit 0 fest auf 1 oder offen",
        "Port 6 → Port 3 (IC02 Port C → IC01 Port C): Bit 4 fest auf 1 oder offen; Bit 6 und "
        "Bit 7 verbunden (Brücke)",
        "Selbsttest nicht bestanden: 6 Fehler in 4 von 6 Prüfungen." + kReset}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.faults));
    // A new run for each case, so that neither the faults nor the trace of the case before carry
    // over.
    BoardRun run(GetParam(), {}, c.faults);
    const CommandResult result = runCommand(launch(run, {"selftest"}));
    EXPECT_EQ(result.exitCode, c.status) << result.err;
    EXPECT_EQ(result.lines, c.report);
    // Faults found are a result and belong to the standard output; the error output stays empty
    // even with status 6.
    EXPECT_EQ(result.err, "");
    // Every access is in the trace, the board saw exactly those, and the last
    // two are the reset.
    const Lines trace = run.trace().lines();
    // The same count holds with and without faults: a bad line neither shortens the test nor adds
    // accesses. The assertion also guards the step back by two below.
    ASSERT_EQ(trace.size(), 494u);
    // 37A is the control register of the parallel port and its bit 2 the nInit line: 00 pulls it
    // low, 04 raises it again.
    EXPECT_EQ(Lines(trace.end() - 2, trace.end()), (Lines{"W 37A 00", "W 37A 04"}));
    if (run.model()) {
      ASSERT_TRUE(run.everyEndSeenByModel());
      EXPECT_EQ(run.boardAccesses(), trace);
    }
  }
}

// Unlike the text report, the JSON has no closing summary line, hence 6 lines and not 7.
TEST_P(E2eSelfTest, JsonGivesOneObjectPerPairAndDirection) {
  BoardRun run(GetParam(), {}, {"5.1=5.2"});
  const CommandResult result = runCommand(launch(run, {"--json", "selftest"}));
  EXPECT_EQ(result.exitCode, 6) << result.err;
  ASSERT_EQ(result.lines.size(), 6u) << result.out;
  const int from[] = {1, 2, 3, 4, 5, 6};
  for (std::size_t i = 0; i < 6; ++i) {
    const nlohmann::json object = nlohmann::json::parse(result.lines[i]);
    const bool faulty = from[i] == 2 || from[i] == 5;
    EXPECT_EQ(object["from"], from[i]);
    EXPECT_EQ(object["to"], from[i] <= 3 ? from[i] + 3 : from[i] - 3);
    EXPECT_EQ(object["ok"], !faulty);
    // A bridge is listed once, at its lower bit with the higher one as partner. A sound pair has
    // an empty array, not a missing or null field.
    EXPECT_EQ(object["faults"],
              faulty ? nlohmann::json::parse(R"([{"bit":1,"fault":"bridged","with":2}])")
                     : nlohmann::json::array());
  }
}

// The empty first argument leaves out the instantiation prefix; the back end's name ends the test
// name instead.
INSTANTIATE_TEST_SUITE_P(, E2eSelfTest, ::testing::Values(Board::kSimulated, Board::kPpdevModel),
                         [](const ::testing::TestParamInfo<Board>& board) {
                           return boardName(board.param);
                         });

// After the test the board is as after power-on: the next call reads the
// pull-ups on every port, although the test left patterns on the outputs.
TEST(E2eSelfTestModel, TheNextCallFindsTheBoardReset) {
  // Both calls must share this run, since the second has to find the board as the first left it.
  BoardRun run(Board::kPpdevModel);
  ASSERT_EQ(runCommand(launch(run, {"selftest"})).exitCode, 0);
  const CommandResult read = runCommand(launch(run, {"read", "1", "2", "3", "4", "5", "6"}));
  ASSERT_EQ(read.exitCode, 0) << read.err;
  ASSERT_EQ(read.lines.size(), 6u);
  for (const std::string& line : read.lines) {
    EXPECT_NE(line.find(" 255  FF HEX"), std::string::npos) << line;
  }
}

TEST(E2eSelfTestModel, ABoardThatDoesNotAnswerIsNamedWithStatus3) {
  BoardRun run(Board::kPpdevModel, {0x78, false});
  const CommandResult result = runCommand(launch(run, {"selftest", "read", "4"}));
  EXPECT_EQ(result.exitCode, 3);
  // The abort is told on both streams: that the board was reset here, the cause on the error
  // output. No line for read 4 follows, so the failed test ends the call.
  EXPECT_EQ(result.lines, (Lines{"Selbsttest abgebrochen." + kReset}));
  EXPECT_NE(result.err.find("ppiterm: Selbsttest: keine Antwort von IC01 beim Schreiben des "
                            "Steuerworts über /dev/parport0 (EPP-Zeitüberschreitung)."),
            std::string::npos)
      << result.err;
  const Lines trace = run.trace().lines();
  EXPECT_EQ(trace, (Lines{"W 37A 00", "W 37A 04", "W 37B EB", "W 37C 80", "W 37A 00", "W 37A 04"}))
      << "the reset, IC01's control word unanswered, the reset";
}

// The faults given once are kept in the state file with the board.
TEST(E2eSelfTestSimulated, FaultsAreKeptInTheStateFile) {
  // The directory outlives all three calls, which have nothing but the state file in common.
  TempDirectory directory;
  const std::string state = directory.path() + "/board";
  auto ppiterm = [&](std::vector<std::string> words) {
    words.insert(words.begin(), {"--simulate", "--sim-state", state});
    return runPpiterm(words);
  };
  ASSERT_EQ(ppiterm({"--sim-fault", "6.2=0", "status"}).exitCode, 0);
  CommandResult result = ppiterm({"selftest"});
  EXPECT_EQ(result.exitCode, 6) << result.err;
  ASSERT_EQ(result.lines.size(), 7u);
  // The fault was given at port 6, yet it appears here under port 3, which drives that line in
  // this direction.
  EXPECT_EQ(result.lines[2], "Port 3 → Port 6 (IC01 Port C → IC02 Port C): Bit 2 fest auf 0");
  // The word none clears the stored faults before the self-test of the same call runs, so this one
  // passes.
  result = ppiterm({"--sim-fault", "none", "selftest"});
  EXPECT_EQ(result.exitCode, 0) << result.out;
}

// The screens take the faults into the state file too: what port 1 writes
// arrives on port 4 through the faulty line, also for a later call.
TEST(E2eSelfTestSimulated, TheScreensKeepTheFaultsInTheStateFile) {
  TempDirectory directory;
  TempFile trace;
  const std::string state = directory.path("board");
  // A board in the file with a sound cable: the faults given override it.
  ASSERT_EQ(runPpiterm({"--simulate", "--sim-state", state, "init"}).exitCode, 0);
  auto session = startSimulated(trace, {"--sim-state", state, "--sim-fault", "4.0=0"});
  ASSERT_TRUE(showsScreen(*session, "port_mode_start"));
  session->send("1in1");
  ASSERT_TRUE(showsText(*session, 22, 8, "Datenbyte für den Port eingeben"));
  session->send("165\r");
  // Six accesses of the initialisation and two of the write, address and data. Waiting for them
  // makes sure the byte is out before q ends the program.
  ASSERT_TRUE(traceReaches(*session, trace, 8));
  session->send("q");
  ASSERT_TRUE(endsWith(*session, 0));
  // This call gets no --sim-fault, so value and fault both come from the file: 165 is 10100101,
  // and with bit 0 held at 0 port 4 reads 10100100, which is 164 or A4.
  const CommandResult read = runPpiterm({"--simulate", "--sim-state", state, "read", "4"});
  ASSERT_EQ(read.exitCode, 0) << read.err;
  ASSERT_EQ(read.lines.size(), 1u);
  EXPECT_NE(read.lines[0].find(" 164  A4 HEX"), std::string::npos) << read.lines[0];
}

}  // namespace
}  // namespace ppiterm
