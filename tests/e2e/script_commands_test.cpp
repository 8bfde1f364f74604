// What a script author reaches for: single bits, waiting for a value,
// output cut by position or a format, a waveform file read back by a real
// reader.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <nlohmann/json.hpp>
#include <sstream>

#include "e2e/board_run.h"
#include "e2e/command_process.h"
#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

using Lines = std::vector<std::string>;

std::vector<std::string> fields(const std::string& line) {
  std::istringstream words(line);
  std::vector<std::string> result;
  for (std::string word; words >> word;) result.push_back(word);
  return result;
}

CommandResult onBoard(const BoardRun& run, std::vector<std::string> words) {
  std::vector<std::string> argv = run.command();
  argv.insert(argv.end(), words.begin(), words.end());
  return runCommand({argv, run.environment()});
}

class E2eScriptsOnBothBackEnds : public testing::TestWithParam<Board> {};

// Set, clear, toggle and a masked write on ports A, B and C of IC01, read
// back through the cable on IC02, with the exact bus sequence: A and B a
// read of the latch and a write of the byte, C one bit set/reset control
// word per bit.
TEST_P(E2eScriptsOnBothBackEnds, BitsChangeOnlyTheirBitsWithTheExpectedAccesses) {
  BoardRun run(GetParam());
  CommandResult result =
      onBoard(run, {"--format", "%p %d", "init", "1=out",  "2=out", "3=out", "write",  "1", "0x0F",
                    "set",      "1",     "7",    "clear",  "1",     "0",     "toggle", "1", "1",
                    "write",    "2",     "0x05", "--mask", "0x0F",  "set",   "3",      "0", "5",
                    "toggle",   "3",     "0",    "1",      "read",  "4",     "5",      "6"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.lines, (Lines{"DW-IC01: 80  DW-IC02: 9B", "1 15", "1 143", "1 142", "1 140",
                                 "2 5", "3 33", "3 34", "4 140", "5 5", "6 34"}));
  Lines trace = run.trace().lines();
  ASSERT_GE(trace.size(), 6u);
  trace.erase(trace.begin(), trace.begin() + 6);  // the initialisation
  EXPECT_EQ(trace, (Lines{
                       "W 37B E8", "W 37C 0F",                          // write 1 0x0F
                       "W 37B E4", "R 37C 0F", "W 37B E8", "W 37C 8F",  // set 1 7
                       "W 37B E4", "R 37C 8F", "W 37B E8", "W 37C 8E",  // clear 1 0
                       "W 37B E4", "R 37C 8E", "W 37B E8", "W 37C 8C",  // toggle 1 1
                       "W 37B E5", "R 37C 00", "W 37B E9", "W 37C 05",  // write 2 --mask
                       "W 37B EB", "W 37C 01", "W 37B EB", "W 37C 0B",  // set 3 0 5: two words
                       "W 37B E6", "R 37C 21",                          // and the value after
                       "W 37B E6", "R 37C 21", "W 37B EB", "W 37C 00",  // toggle 3 0 1
                       "W 37B EB", "W 37C 03", "W 37B E6", "R 37C 22",  //
                       "W 37B D4", "R 37C 8C", "W 37B D5", "R 37C 05",  // read 4 5 6
                       "W 37B D6", "R 37C 22",
                   }));
  if (run.model()) {
    EXPECT_EQ(run.boardAccesses(), run.trace().lines());
  }
}

// A wait reads its port and nothing else, until the value comes or the time
// is up: at once here, since port 1 drives it through the cable.
TEST_P(E2eScriptsOnBothBackEnds, WaitReadsOnlyItsPortUntilTheValueOrTheTimeOut) {
  BoardRun run(GetParam());
  CommandResult reached = onBoard(run, {"--format", "%d", "init", "1=out", "write", "1", "0x81",
                                        "wait", "4", "0x80", "--mask", "0xF0"});
  ASSERT_EQ(reached.exitCode, 0) << reached.err;
  EXPECT_EQ(reached.lines.back(), "129");
  Lines trace = run.trace().lines();
  ASSERT_EQ(trace.size(), 10u);
  EXPECT_EQ(Lines(trace.begin() + 6, trace.end()),
            (Lines{"W 37B E8", "W 37C 81", "W 37B D4", "R 37C 81"}));

  CommandResult late =
      onBoard(run, {"wait", "4", "0x00", "--timeout", "40", "--interval", "10", "status"});
  EXPECT_EQ(late.exitCode, 5);
  EXPECT_NE(late.err.find("zuletzt gelesen: "), std::string::npos) << late.err;
  trace = run.trace().lines();
  trace.erase(trace.begin(), trace.begin() + 10);
  ASSERT_GE(trace.size(), 4u) << "a read at the start, after each interval and at the time-out";
  for (std::size_t i = 0; i < trace.size(); i += 2) {
    EXPECT_EQ(trace[i], "W 37B D4");
    EXPECT_EQ(trace[i + 1].substr(0, 6), "R 37C ");
  }
  if (run.model()) {
    EXPECT_EQ(run.boardAccesses(), run.trace().lines());
  }
}

INSTANTIATE_TEST_SUITE_P(BothBackEnds, E2eScriptsOnBothBackEnds,
                         testing::Values(Board::kSimulated, Board::kPpdevModel),
                         [](const testing::TestParamInfo<Board>& board) {
                           return boardName(board.param);
                         });

// A wait ends as soon as another call makes the value; without it, status 5
// and the last value.
TEST(E2eWait, ReachesTheValueAnotherCallMakesOrTimesOut) {
  TempDirectory directory;
  const std::string state = directory.path("board");
  // Port 4 reads its pull-ups (FF) until port 1 drives it low.
  TempFile trace;
  CommandProcess waiting({"--simulate", "--sim-state", state, "--trace", trace.path(), "--format",
                          "%p %d", "wait", "4", "0", "--mask", "0x80", "--timeout", "5000",
                          "status"});
  // Its first read (address byte, data) has found FF: the value comes later.
  ASSERT_TRUE(traceReaches(trace, 2));
  EXPECT_EQ(waiting.exitCode(), -1) << "still waiting";
  ASSERT_EQ(runPpiterm({"--simulate", "--sim-state", state, "init", "1=out"}).exitCode, 0);
  ASSERT_TRUE(waiting.waitForExit());
  EXPECT_EQ(waiting.exitCode(), 0) << waiting.err();
  EXPECT_EQ(waiting.outLines(), (Lines{"4 0", "7 56"}));

  CommandResult late = runPpiterm(
      {"--simulate", "--sim-state", state, "wait", "4", "0x12", "--timeout", "50", "status"});
  EXPECT_EQ(late.exitCode, 5);
  EXPECT_EQ(late.err,
            "ppiterm: wait: Port 4 (IC02 Port A) hat den Wert 0x12 in 50 ms nicht erreicht; "
            "zuletzt gelesen: 0 (00 HEX).\n");
  EXPECT_EQ(late.out, "") << "status did not run";
}

// The text lines keep each field in its place whatever the name; --format
// gives just what is asked for.
TEST(E2eFormats, OutputCutByPositionOrAFormat) {
  CommandResult text = runPpiterm({"--simulate", "read", "4", "7"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  ASSERT_EQ(text.lines.size(), 2u);
  EXPECT_EQ(fields(text.lines[0])[1], "255");
  EXPECT_EQ(fields(text.lines[1])[1], "56");

  CommandResult value = runPpiterm({"--simulate", "--format", "%d", "read", "4"});
  EXPECT_EQ(value.out, "255\n");
  CommandResult all =
      runPpiterm({"--simulate", "--format", "%p|%n|%d|%x|%b|%P|%c|%t|%%", "status"});
  EXPECT_EQ(all.out, "7|benutzerdef. Eingang|56|38|00111000|-|-|-|%\n");

  CommandResult bad = runPpiterm({"--simulate", "--format", "%d %y", "read", "4"});
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.err.find("ppiterm: --format: Unbekanntes Feld %y"), 0u) << bad.err;
  EXPECT_EQ(runPpiterm({"--simulate", "--json", "--format", "%d", "read", "4"}).exitCode, 2);
}

// A watch line and its JSON carry the previous value, the changed bits and
// the time as ISO 8601 and as seconds.
TEST(E2eFormats, WatchLinesCarryThePreviousValueAndTheChangedBits) {
  TempDirectory directory;
  const std::string state = directory.path("board");
  CommandProcess watch({"--simulate", "--sim-state", state, "--json", "watch", "4", "--interval",
                        "5", "--count", "1"});
  ASSERT_TRUE(watch.waitForLines(1)) << watch.err();
  ASSERT_EQ(runPpiterm({"--simulate", "--sim-state", state, "init", "1=out", "write", "1", "0x0F"})
                .exitCode,
            0);
  ASSERT_TRUE(watch.waitForExit());
  ASSERT_EQ(watch.exitCode(), 0) << watch.err();
  const Lines lines = watch.outLines();
  ASSERT_EQ(lines.size(), 2u);
  nlohmann::json first = nlohmann::json::parse(lines[0]);
  nlohmann::json change = nlohmann::json::parse(lines[1]);
  EXPECT_TRUE(first["previous"].is_null());
  EXPECT_EQ(change["previous"], 255);
  const int value = change["value"];
  EXPECT_TRUE(value == 0 || value == 0x0F) << lines[1];
  EXPECT_EQ(change["changed"], 255 ^ value);
  const std::string time = change["time"];
  ASSERT_EQ(time.size(), 29u) << time;  // 2026-12-24T15:00:00.123+01:00
  EXPECT_EQ(time[10], 'T');
  EXPECT_EQ(time[26], ':');
  const double seconds = change["seconds"];
  EXPECT_NEAR(seconds, static_cast<double>(::time(nullptr)), 30.0);
}

// The waveform of a watch, read back by sigrok-cli: the changes another
// call made, in order, while the watch runs and after a signal ended it.
TEST(E2eVcd, AWatchOpensInAWaveformReader) {
  TempDirectory directory;
  const std::string state = directory.path("board");
  const std::string vcd = directory.path("watch.vcd");
  auto call = [&](std::vector<std::string> words) {
    words.insert(words.begin(), {"--simulate", "--sim-state", state});
    ASSERT_EQ(runPpiterm(words).exitCode, 0);
  };
  // The values port 4 held, one after the other, as sigrok-cli reads them.
  auto readBack = [&] {
    CommandResult csv =
        runCommand({{"/bin/sh", "-c", "exec sigrok-cli -I vcd -i \"$1\" -O csv", "sh", vcd}, {}});
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    std::vector<int> values;
    for (const std::string& line : csv.lines) {
      if (line.empty() || line[0] == ';' || line.find(',') == line.npos || line[0] == 'l') continue;
      int value = 0;
      int bit = 0;
      for (char c : line) {
        if (c == '0' || c == '1') value |= (c - '0') << bit++;
      }
      if (values.empty() || values.back() != value) values.push_back(value);
    }
    return values;
  };
  call({"init", "1=out"});
  CommandProcess watch(
      {"--simulate", "--sim-state", state, "watch", "4", "--interval", "5", "--vcd", vcd});
  ASSERT_TRUE(watch.waitForLines(1)) << watch.err();
  call({"write", "1", "0x55"});
  ASSERT_TRUE(watch.waitForLines(2)) << watch.err();
  call({"write", "1", "0xA0"});
  ASSERT_TRUE(watch.waitForLines(3)) << watch.err();
  // While the watch runs, the file is whole up to its last change.
  EXPECT_EQ(readBack(), (std::vector<int>{0x00, 0x55}));
  call({"set", "1", "0"});
  ASSERT_TRUE(watch.waitForLines(4)) << watch.err();
  watch.signal(SIGTERM);
  ASSERT_TRUE(watch.waitForExit());
  EXPECT_EQ(watch.exitCode(), 0) << watch.err();
  EXPECT_EQ(readBack(), (std::vector<int>{0x00, 0x55, 0xA0, 0xA1}));
}

// A pulse of 10 ms, as a watch sampling every millisecond records it on the
// waveform: the bit is high for 10 ms, give or take the sampling and the
// scheduler (wide enough for a loaded machine, narrow enough to catch a hold
// that is rounded up or waits on the port). On the ppdev model, where the
// programs share the port as on the kernel's driver.
TEST(E2eVcd, APulseOfTenMillisecondsIsTenMillisecondsOnTheWaveform) {
  BoardRun run(Board::kPpdevModel);
  TempDirectory directory;
  const std::string vcd = directory.path("pulse.vcd");
  auto onBoard = [&](std::vector<std::string> words) {
    std::vector<std::string> argv = run.command();
    argv.insert(argv.end(), words.begin(), words.end());
    return CommandProcess::Launch{argv, run.environment()};
  };
  ASSERT_EQ(runCommand(onBoard({"init", "1=out"})).exitCode, 0);
  CommandProcess watch(onBoard({"watch", "4", "--interval", "1", "--vcd", vcd}), "");
  ASSERT_TRUE(watch.waitForLines(1)) << watch.err();
  CommandResult pulse = runCommand(onBoard({"--format", "%d", "pulse", "1", "0", "10"}));
  EXPECT_EQ(pulse.exitCode, 0) << pulse.err;
  EXPECT_EQ(pulse.lines, (Lines{"1", "0"}));
  ASSERT_TRUE(watch.waitForLines(3)) << watch.err();
  watch.signal(SIGTERM);
  ASSERT_TRUE(watch.waitForExit());
  // The times (in microseconds) at which P4_0, the first signal "!", changed.
  std::vector<long> changes;
  std::istringstream lines(directory.read("pulse.vcd"));
  long time = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("#")) time = std::stol(line.substr(1));
    if (line == "1!" || (line == "0!" && time > 0)) changes.push_back(time);
  }
  ASSERT_EQ(changes.size(), 2u) << directory.read("pulse.vcd");
  const long held = changes[1] - changes[0];
  EXPECT_GE(held, 9'000) << "sampled every millisecond, the bit was high for at least 10 ms";
  EXPECT_LE(held, 20'000) << held;
}

// watch --interval 1 reads a thousand times a second: the reads keep to
// their grid however long each takes (each read is two lines of the trace).
// A sleep measured from the end of the last read gave about 92 per cent;
// the lower bound leaves a loaded machine room to skip a few grid points.
TEST(E2eScripts, WatchReadsAtItsIntervalWithoutDrift) {
  TempFile trace;
  CommandResult result = runPpiterm(
      {"--simulate", "--trace", trace.path(), "watch", "4", "--interval", "1", "--for", "2000"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::size_t reads = trace.lines().size() / 2;
  EXPECT_LE(reads, 2001u) << "one at the start, one at each millisecond after it";
  EXPECT_GE(reads, 1900u);
}

// A run of 100,000 lines goes out in blocks; a reader that has had enough
// (`| head`) ends the run as done, long before its end.
TEST(E2eOutput, AReaderThatStopsEarlyEndsARunAsDone) {
  TempDirectory directory;
  std::string script;
  for (int i = 0; i < 100'000; ++i) script += "read 1\n";
  directory.write("script", script);
  CommandResult result =
      runCommand({{"/bin/bash", "-c", "set -o pipefail; \"$1\" --simulate run \"$2\" | head -n 2",
                   "sh", ppitermBinary(), directory.path("script")},
                  {}});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.lines.size(), 2u);
  EXPECT_EQ(result.err, "");
}

}  // namespace
}  // namespace ppiterm
