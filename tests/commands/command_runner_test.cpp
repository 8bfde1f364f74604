#include "commands/command_runner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <deque>

#include "bus/trace_port.h"
#include "commands/command_parser.h"

namespace ppiterm {
namespace {

using Lines = std::vector<std::string>;
using namespace std::chrono_literals;

// A back end whose reads give scripted bytes; a missing byte is an access no
// board answered (0xFF). Writes are answered unless told. Claims and
// releases go into the log as "claim" and "release".
class ScriptedPort : public PortIo {
 public:
  PortRead readStatus() override { return read(PortRegister::kStatus); }
  bool writeControl(std::uint8_t value) override { return write(PortRegister::kControl, value); }
  bool writeEppAddress(std::uint8_t value) override {
    return write(PortRegister::kEppAddress, value);
  }
  bool writeEppData(std::uint8_t value) override { return write(PortRegister::kEppData, value); }
  PortRead readEppData() override { return read(PortRegister::kEppData); }
  void claim() override { claims.push_back("claim"); }
  void release() override { claims.push_back("release"); }

  std::deque<std::optional<std::uint8_t>> reads;
  bool writesUnanswered = false;
  // Each access takes this long on `clock`, where given.
  std::chrono::steady_clock::duration* clock = nullptr;
  std::chrono::steady_clock::duration accessTime{};
  Lines log;
  Lines claims;

 private:
  PortRead read(PortRegister reg) {
    std::optional<std::uint8_t> value;
    if (!reads.empty()) {
      value = reads.front();
      reads.pop_front();
    }
    if (clock) *clock += accessTime;
    log.push_back(
        TracePort::traceLine('R', registerAddress(kPrinterPortBase, reg), value.value_or(0xFF)));
    return {value.value_or(0xFF), value.has_value()};
  }
  bool write(PortRegister reg, std::uint8_t value) {
    if (clock) *clock += accessTime;
    log.push_back(TracePort::traceLine('W', registerAddress(kPrinterPortBase, reg), value));
    return !writesUnanswered;
  }
};

// The commands on the scripted port, with their output and messages kept.
struct Commands {
  ScriptedPort port;
  BoardState board;
  EppBus bus{port};
  Lines out;
  Lines messages;
  std::vector<std::chrono::milliseconds> pauses;
  int pausesUntilStop = -1;  // the pause that a signal ends; -1: none
  int signalAfterCommands = -1;
  // The line after this many that the output does not take before a signal
  // comes; -1: it takes all.
  int outputBlockedAt = -1;
  // The signal comes once the port has seen this many accesses; -1: not so.
  int signalAtAccess = -1;
  int signal = SIGTERM;  // the one that comes
  int noted = 0;         // once come, it stays noted
  int commandsStarted = 0;
  int clock = 0;  // the lines' times: second 1, 2, ... of the epoch
  // The time-outs' clock: the pauses, and `accessTime` for each access.
  std::chrono::steady_clock::duration slept{};
  std::chrono::steady_clock::duration accessTime{};
  std::string format;
  std::size_t flushed = 0;                  // the lines out when it last flushed
  std::vector<std::size_t> flushedAtPause;  // `flushed` at each pause

  int operator()(const std::vector<Command>& commands, bool json = false) {
    port.clock = &slept;
    port.accessTime = accessTime;
    CommandEnvironment environment{
        .bus = bus,
        .board = board,
        .portPlace = "über /dev/parport0",
        .json = json,
        .format = format,
        .output = [this](std::string_view line) -> CommandStep {
          // A reader that stopped reading, and a signal that ends the wait
          // for it, as the standard output tells them.
          if (static_cast<int>(out.size()) == outputBlockedAt) {
            noted = signal;
            return 128 + signal;
          }
          out.emplace_back(line);
          return kGoOn;
        },
        .outputPart = nullptr,
        .flush =
            [this] {
              flushed = out.size();
              return kGoOn;
            },
        .report = [this](std::string_view message) { messages.emplace_back(message); },
        .pauseUntil =
            [this](std::chrono::steady_clock::time_point deadline) {
              const auto duration = deadline - std::chrono::steady_clock::time_point(slept);
              pauses.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(duration));
              flushedAtPause.push_back(flushed);
              slept += duration;
              if (static_cast<int>(pauses.size()) == pausesUntilStop) noted = signal;
              noteAtAccess();
              return noted == 0;
            },
        .stopSignal =
            [this] {
              if (commandsStarted++ == signalAfterCommands) noted = signal;
              noteAtAccess();
              return noted;
            },
        .now = [this] { return TimePoint(std::chrono::seconds(++clock)); },
        .clock = [this] { return std::chrono::steady_clock::time_point(slept); },
    };
    CommandContext context = commandContext(environment);
    return runCommands(commands, context);
  }

  void noteAtAccess() {
    if (signalAtAccess >= 0 && static_cast<int>(port.log.size()) >= signalAtAccess) noted = signal;
  }
};

// The time of the line at second `n`, as a line shows it.
std::string at(int n) {
  return isoTime(TimePoint(std::chrono::seconds(n)));
}

CommandList parse(std::vector<std::string> words) {
  CommandList list = parseCommands(words, nullptr);
  EXPECT_EQ(list.error, "");
  return list;
}

constexpr std::string_view kHint =
    " (EPP-Zeitüberschreitung). So antwortet der Port, wenn keine Karte angeschlossen ist, das "
    "Kabel nicht steckt oder die Karte keinen Strom hat. Tipp: Prüfen Sie das Kabel und die "
    "Stromversorgung der Karte, und initialisieren Sie sie dann mit init.";

TEST(CommandRun, TheCommandsPrintWhatTheyDidInOrder) {
  Commands run;
  run.port.reads = {0xA5, 0x3F};
  EXPECT_EQ(run(parse({"init", "4=out", "write", "4", "165", "read", "1", "status"}).commands), 0);
  EXPECT_EQ(run.out,
            (Lines{"DW-IC01: 9B  DW-IC02: 8B", "4  165  A5 HEX  1 0 1 0  0 1 0 1  IC02 Port A",
                   "1  165  A5 HEX  1 0 1 0  0 1 0 1  IC01 Port A",
                   "7   56  38 HEX  0 0 1 1  1 0 0 0  benutzerdef. Eingang"}));
  EXPECT_EQ(run.port.log,
            (Lines{"W 37A 00", "W 37A 04", "W 37B EB", "W 37C 9B", "W 37B DB", "W 37C 8B",
                   "W 37B D8", "W 37C A5", "W 37B E4", "R 37C A5", "R 379 3F"}));
  EXPECT_EQ(run.messages, Lines{});
}

// A read no board answers is no value: the message names the port, the run ends with 3.
TEST(CommandRun, NoAnswerIsReportedInsteadOfAValue) {
  const struct {
    std::vector<std::string> words;
    bool writesUnanswered;
    Lines out;
    std::string message;
    std::size_t accesses;  // the run stops after the access that got no answer
  } cases[] = {
      {{"read", "1", "2", "read", "3"},
       false,
       {"1    5  05 HEX  0 0 0 0  0 1 0 1  IC01 Port A"},
       "Port 2 (IC01 Port B): keine Antwort beim Lesen über /dev/parport0",
       4},
      {{"write", "6", "1", "read", "1"},
       true,
       {},
       "Port 6 (IC02 Port C): keine Antwort beim Schreiben über /dev/parport0",
       2},
      {{"init", "read", "1"},
       true,
       {},
       "Initialisierung: keine Antwort beim Schreiben über /dev/parport0",
       6},
      // A bit change whose read got no answer writes nothing made from it.
      {{"read", "1", "set", "2", "0"},
       false,
       {"1    5  05 HEX  0 0 0 0  0 1 0 1  IC01 Port A"},
       "Port 2 (IC01 Port B): keine Antwort beim Ändern der Bits über /dev/parport0",
       4},
      {{"read", "1", "toggle", "6", "0"},
       false,
       {"1    5  05 HEX  0 0 0 0  0 1 0 1  IC01 Port A"},
       "Port 6 (IC02 Port C): keine Antwort beim Ändern der Bits über /dev/parport0",
       4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    Commands run;
    run.port.reads = {0x05, std::nullopt};
    run.port.writesUnanswered = c.writesUnanswered;
    EXPECT_EQ(run(parse(c.words).commands), 3);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.messages, Lines{c.message + std::string(kHint)});
    EXPECT_EQ(run.port.log.size(), c.accesses);
  }
}

TEST(CommandRun, WatchPrintsTheStartAndEachChangeThenEndsAfterTheCount) {
  Commands run;
  // Ports 4 and 7, read in turn: 4 changes twice, 7 once; the third change ends it.
  run.port.reads = {0x01, 0x78, 0x01, 0x78, 0x02, 0x78, 0x02, 0x40, 0x03, 0x40, 0x09, 0x09};
  EXPECT_EQ(
      run(parse({"watch", "4", "7", "--interval", "250", "--count", "3", "read", "5"}).commands),
      0);
  const std::string first = "  vorher -  geändert -  ";
  EXPECT_EQ(run.out,
            (Lines{
                at(1) + "  4    1  01 HEX  0 0 0 0  0 0 0 1" + first + "IC02 Port A",
                at(1) + "  7   56  38 HEX  0 0 1 1  1 0 0 0" + first + "benutzerdef. Eingang",
                at(3) + "  4    2  02 HEX  0 0 0 0  0 0 1 0  vorher 1  geändert " +
                    "00000011  IC02 Port A",
                at(4) + "  7    0  00 HEX  0 0 0 0  0 0 0 0  vorher 56  geändert " +
                    "00111000  benutzerdef. Eingang",
                at(5) + "  4    3  03 HEX  0 0 0 0  0 0 1 1  vorher 2  geändert " +
                    "00000001  IC02 Port A",
                "5    9  09 HEX  0 0 0 0  1 0 0 1  IC02 Port B",
            }));
  EXPECT_EQ(run.pauses, std::vector<std::chrono::milliseconds>(4, 250ms));
}

// A stop signal ends a watch as done; during any other command it ends the
// run after that command, and the commands after it do not run.
TEST(CommandRun, StopSignals) {
  Commands watching;
  watching.port.reads = {0x01, 0x01, 0x02};
  watching.pausesUntilStop = 3;
  EXPECT_EQ(watching(parse({"watch", "1", "read", "2"}).commands), 0);
  EXPECT_EQ(watching.out.size(), 2u);
  EXPECT_EQ(watching.port.log.size(), 6u) << "read 2 did not run";

  Commands reading;
  reading.port.reads = {0x01, 0x02};
  reading.signalAfterCommands = 1;
  EXPECT_EQ(reading(parse({"read", "1", "read", "2"}).commands), 128 + SIGTERM);
  EXPECT_EQ(reading.out.size(), 1u);
  EXPECT_EQ(reading.port.log.size(), 2u);

  // A stray signal is no way to end a watch as done.
  Commands stray;
  stray.port.reads = {0x01, 0x01};
  stray.pausesUntilStop = 2;
  stray.signal = SIGUSR1;
  EXPECT_EQ(stray(parse({"watch", "1", "read", "2"}).commands), 128 + SIGUSR1);
  EXPECT_EQ(stray.port.log.size(), 4u) << "read 2 did not run";
}

// A signal that comes during a command's accesses is noted; the command
// finishes its bus sequence, then the run ends with 128 + n (over the
// self-test's fault that a board of FF shows) and the next command does
// not run, the last command included.
TEST(CommandRun, ASignalDuringACommandEndsTheRunOnceItsAccessesAreDone) {
  const struct {
    std::vector<std::string> words;
    int signalAtAccess;
    std::size_t accesses;  // all of the command under way, none of the next
  } cases[] = {
      {{"init"}, 3, 6},
      {{"init", "read", "1"}, 3, 6},
      {{"write", "1", "5", "read", "2"}, 1, 2},
      {{"selftest"}, 10, 0},  // 0: the whole self-test, counted below
  };
  Commands whole;
  whole.port.reads = std::deque<std::optional<std::uint8_t>>(4096, 0xFF);
  whole(parse({"selftest"}).commands);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    Commands run;
    run.port.reads = std::deque<std::optional<std::uint8_t>>(4096, 0xFF);
    run.signalAtAccess = c.signalAtAccess;
    EXPECT_EQ(run(parse(c.words).commands), 128 + SIGTERM);
    EXPECT_EQ(run.port.log.size(), c.accesses ? c.accesses : whole.port.log.size());
  }
  // A watch is the one command such a signal ends as done, also while its
  // output waits for a reader; a stray signal ends it with 128 + n.
  const struct {
    std::vector<std::string> words;
    int signo;
    int status;
  } blocked[] = {
      {{"watch", "1", "2"}, SIGINT, 0},
      {{"watch", "1", "2"}, SIGUSR1, 128 + SIGUSR1},
      {{"read", "1", "2"}, SIGINT, 128 + SIGINT},
  };
  for (const auto& c : blocked) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    Commands run;
    run.port.reads = {0x01, 0x02};
    run.outputBlockedAt = 1;
    run.signal = c.signo;
    EXPECT_EQ(run(parse(c.words).commands), c.status);
  }
  // A signal noted during a watch's read.
  Commands watching;
  watching.port.reads = {0x01, 0x01};
  watching.signalAtAccess = 2;
  EXPECT_EQ(watching(parse({"watch", "1", "read", "2"}).commands), 0);
  EXPECT_EQ(watching.port.log.size(), 2u);
}

}  // namespace
}  // namespace ppiterm

namespace ppiterm {
namespace {

// Bits of every port: A and B by a read of the latch and a write of the new
// byte; C by one bit set/reset control word per bit (IC01's at EB, IC02's
// at DB), then a read for the new value; toggle on C reads first as well.
TEST(CommandRun, BitsChangeOnlyTheirBitsWithTheExpectedAccesses) {
  const struct {
    std::vector<std::string> words;
    std::deque<std::optional<std::uint8_t>> reads;
    Lines log;
    std::string value;  // the new value, as the line shows it
  } cases[] = {
      {{"set", "1", "0", "7"}, {0x10}, {"W 37B E4", "R 37C 10", "W 37B E8", "W 37C 91"}, "145"},
      {{"clear", "2", "4"}, {0xFF}, {"W 37B E5", "R 37C FF", "W 37B E9", "W 37C EF"}, "239"},
      {{"toggle", "4", "0", "1"}, {0x01}, {"W 37B D4", "R 37C 01", "W 37B D8", "W 37C 02"}, "2"},
      {{"write", "5", "0x50", "--mask", "0xF0"},
       {0x0F},
       {"W 37B D5", "R 37C 0F", "W 37B D9", "W 37C 5F"},
       "95"},
      {{"set", "3", "2", "5"},
       {0x24},
       {"W 37B EB", "W 37C 05", "W 37B EB", "W 37C 0B", "W 37B E6", "R 37C 24"},
       "36"},
      {{"clear", "6", "7"}, {0x00}, {"W 37B DB", "W 37C 0E", "W 37B D6", "R 37C 00"}, "0"},
      {{"toggle", "6", "0", "3"},
       {0x08, 0x01},
       {"W 37B D6", "R 37C 08", "W 37B DB", "W 37C 01", "W 37B DB", "W 37C 06", "W 37B D6",
        "R 37C 01"},
       "1"},
      {{"write", "3", "0b0101", "--mask", "0x0F"},
       {0x05},
       {"W 37B EB", "W 37C 01", "W 37B EB", "W 37C 02", "W 37B EB", "W 37C 05", "W 37B EB",
        "W 37C 06", "W 37B E6", "R 37C 05"},
       "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    Commands run;
    run.format = "%d";
    run.port.reads = c.reads;
    EXPECT_EQ(run(parse(c.words).commands), 0);
    EXPECT_EQ(run.port.log, c.log);
    EXPECT_EQ(run.out, Lines{c.value});
    EXPECT_EQ(run.messages, Lines{});
  }
}

TEST(CommandRun, WaitEndsWhenTheMaskedValueIsReached) {
  Commands run;
  run.port.reads = {0x00, 0x01, 0x81, 0x55};
  EXPECT_EQ(
      run(parse({"wait", "4", "0x80", "--mask", "0x80", "--interval", "5", "read", "5"}).commands,
          true),
      0);
  EXPECT_EQ(run.pauses, std::vector<std::chrono::milliseconds>(2, 5ms));
  ASSERT_EQ(run.out.size(), 2u);
  EXPECT_EQ(run.out[0],
            "{\"command\":\"wait\",\"time\":\"" + at(1) +
                "\",\"seconds\":1.000,\"port\":4,\"name\":\"IC02 Port A\",\"value\":129}");
  EXPECT_EQ(run.port.log.size(), 8u);
}

// After the time-out: status 5, the message with the last value, and the
// commands after it do not run; the last sleep ends at the time-out.
TEST(CommandRun, WaitTimesOutWithTheLastValue) {
  Commands run;
  run.port.reads = std::deque<std::optional<std::uint8_t>>(10, 0x3C);
  EXPECT_EQ(run(parse({"wait", "1", "0x3D", "--timeout", "25", "--interval", "10", "read", "2"})
                    .commands),
            5);
  EXPECT_EQ(run.pauses, (std::vector<std::chrono::milliseconds>{10ms, 10ms, 5ms}));
  EXPECT_EQ(run.out, Lines{});
  EXPECT_EQ(run.messages, Lines{"wait: Port 1 (IC01 Port A) hat den Wert 0x3D in 25 ms nicht "
                                "erreicht; zuletzt gelesen: 60 (3C HEX)."});
  EXPECT_EQ(run.port.log.size(), 8u) << "four reads of port 1, none of port 2";
}

// While a wait or a watch sleeps, its reader has every line so far, also
// those of the commands before it.
TEST(CommandRun, WaitAndWatchFlushTheOutputBeforeTheySleep) {
  const std::vector<std::string> cases[] = {
      {"read", "5", "wait", "4", "0x80", "--timeout", "20", "--interval", "10"},
      {"read", "5", "watch", "4", "--for", "20", "--interval", "10"},
  };
  for (const auto& words : cases) {
    SCOPED_TRACE(words[2]);
    Commands run;
    run.port.reads = std::deque<std::optional<std::uint8_t>>(10, 0x00);
    run(parse(words).commands);
    ASSERT_FALSE(run.flushedAtPause.empty());
    EXPECT_EQ(run.flushedAtPause.front(), run.out.size()) << "no line comes after the first pause";
  }
}

// watch --for ends after that long, as done, with the next command after it.
TEST(CommandRun, WatchForEndsAfterItsTime) {
  Commands run;
  run.port.reads = std::deque<std::optional<std::uint8_t>>(5, 0x11);
  EXPECT_EQ(run(parse({"watch", "2", "--for", "250", "read", "3"}).commands), 0);
  EXPECT_EQ(run.pauses, (std::vector<std::chrono::milliseconds>{100ms, 100ms, 50ms}));
  EXPECT_EQ(run.out.size(), 2u) << "the first line of the watch and the read";
}

}  // namespace
}  // namespace ppiterm

namespace ppiterm {
namespace {

// A pulse is a set and a clear, each an operation of its own with the port
// released between them while the bit is held; sleep only sleeps.
TEST(CommandRun, PulseSetsHoldsAndClearsItsBitWithThePortFreeMeanwhile) {
  Commands run;
  run.format = "%d";
  run.port.reads = {0x10, 0x11};
  EXPECT_EQ(run(parse({"pulse", "1", "0", "10", "sleep", "25"}).commands), 0);
  EXPECT_EQ(run.port.log, (Lines{"W 37B E4", "R 37C 10", "W 37B E8", "W 37C 11",     // set
                                 "W 37B E4", "R 37C 11", "W 37B E8", "W 37C 10"}));  // clear
  EXPECT_EQ(run.port.claims, (Lines{"claim", "release", "claim", "release"}));
  EXPECT_EQ(run.pauses, (std::vector<std::chrono::milliseconds>{10ms, 25ms}));
  EXPECT_EQ(run.out, (Lines{"17", "16"}));
}

// A signal during the hold cuts it short, but the bit is cleared before the
// run ends with 128 + n; a signal ends a sleep the same way, and the next
// command does not run.
TEST(CommandRun, ASignalDuringAPulseStillClearsTheBit) {
  Commands pulsing;
  pulsing.format = "%d";
  pulsing.port.reads = {0x00, 0x01};
  pulsing.pausesUntilStop = 1;
  EXPECT_EQ(pulsing(parse({"pulse", "2", "0", "1000", "read", "4"}).commands), 128 + SIGTERM);
  EXPECT_EQ(pulsing.out, (Lines{"1", "0"}));
  EXPECT_EQ(pulsing.port.log.size(), 8u) << "the set and the clear, no read of port 4";

  Commands sleeping;
  sleeping.pausesUntilStop = 1;
  EXPECT_EQ(sleeping(parse({"sleep", "1000", "read", "4"}).commands), 128 + SIGTERM);
  EXPECT_EQ(sleeping.port.log, Lines{});
}

}  // namespace
}  // namespace ppiterm

namespace ppiterm {
namespace {

// Watch and wait read on a fixed grid, start + k * interval: the time a read
// takes shortens the sleep after it instead of adding to the period, and a
// read longer than the interval skips grid points rather than moving the
// grid (a read here is two accesses of 3 ms each).
TEST(CommandRun, WatchAndWaitReadOnAFixedGrid) {
  const struct {
    std::vector<std::string> words;
    std::vector<std::chrono::milliseconds> pauses;
    std::size_t accesses;
  } cases[] = {
      {{"watch", "1", "--interval", "10", "--for", "50"}, {4ms, 4ms, 4ms, 4ms, 4ms}, 12},
      {{"watch", "1", "--interval", "5", "--for", "30"}, {4ms, 4ms, 4ms}, 8},
      {{"wait", "1", "0x80", "--interval", "10", "--timeout", "25"}, {4ms, 4ms}, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    Commands run;
    run.accessTime = 3ms;
    run.port.reads = std::deque<std::optional<std::uint8_t>>(20, 0x00);
    run(parse(c.words).commands);
    EXPECT_EQ(run.pauses, c.pauses);
    EXPECT_EQ(run.port.log.size(), c.accesses);
  }
}

}  // namespace
}  // namespace ppiterm
