#include "process/command_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <deque>

#include "bus/trace_port.h"
#include "process/command_line.h"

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
  Lines log;
  Lines claims;

 private:
  PortRead read(PortRegister reg) {
    std::optional<std::uint8_t> value;
    if (!reads.empty()) {
      value = reads.front();
      reads.pop_front();
    }
    log.push_back(
        TracePort::traceLine('R', registerAddress(kPrinterPortBase, reg), value.value_or(0xFF)));
    return {value.value_or(0xFF), value.has_value()};
  }
  bool write(PortRegister reg, std::uint8_t value) {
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
  int signal = SIGTERM;  // the one that comes
  int noted = 0;         // once come, it stays noted
  int commandsStarted = 0;
  int clock = 0;

  int operator()(const std::vector<Command>& commands, bool json = false) {
    CommandEnvironment environment{
        .bus = bus,
        .board = board,
        .portPlace = "über /dev/parport0",
        .json = json,
        .output =
            [this](std::string_view line) {
              out.emplace_back(line);
              return std::optional<int>();
            },
        .flush = nullptr,
        .report = [this](std::string_view message) { messages.emplace_back(message); },
        .pause =
            [this](std::chrono::milliseconds duration) {
              pauses.push_back(duration);
              if (static_cast<int>(pauses.size()) == pausesUntilStop) noted = signal;
              return noted == 0;
            },
        .stopSignal =
            [this] {
              if (commandsStarted++ == signalAfterCommands) noted = signal;
              return noted;
            },
        .now = [this] { return "T" + std::to_string(++clock); },
    };
    return runCommands(commands, environment);
  }
};

CommandList parse(std::vector<std::string> words) {
  CommandList list = parseCommands(words, nullptr);
  EXPECT_EQ(list.error, "");
  return list;
}

constexpr std::string_view kHint =
    " (EPP-Zeitüberschreitung). Tipp: Prüfen Sie das Kabel und die Stromversorgung der Karte, und "
    "initialisieren Sie sie dann mit init.";

TEST(CommandRun, TheCommandsPrintWhatTheyDidInOrder) {
  Commands run;
  run.port.reads = {0xA5, 0x3F};
  EXPECT_EQ(run(parse({"init", "4=out", "write", "4", "165", "read", "1", "status"}).commands), 0);
  EXPECT_EQ(run.out, (Lines{"DW-IC01: 9B  DW-IC02: 8B",
                            "4  IC02 Port A           165  A5 HEX   1 0 1 0  0 1 0 1",
                            "1  IC01 Port A           165  A5 HEX   1 0 1 0  0 1 0 1",
                            "7  benutzerdef. Eingang   56  38 HEX   0 0 1 1  1 0 0 0"}));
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
       {"1  IC01 Port A             5  05 HEX   0 0 0 0  0 1 0 1"},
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
  EXPECT_EQ(run.out, (Lines{
                         "T1  4  IC02 Port A             1  01 HEX   0 0 0 0  0 0 0 1",
                         "T1  7  benutzerdef. Eingang   56  38 HEX   0 0 1 1  1 0 0 0",
                         "T3  4  IC02 Port A             2  02 HEX   0 0 0 0  0 0 1 0",
                         "T4  7  benutzerdef. Eingang    0  00 HEX   0 0 0 0  0 0 0 0",
                         "T5  4  IC02 Port A             3  03 HEX   0 0 0 0  0 0 1 1",
                         "5  IC02 Port B             9  09 HEX   0 0 0 0  1 0 0 1",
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

}  // namespace
}  // namespace ppiterm
