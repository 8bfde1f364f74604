// The same runs on both back ends: the simulated board, and the ppdev back
// end through its real system calls on the driver model. On the model the
// accesses the board saw must be exactly those the program traced, and the
// program must leave the port so that the board keeps its state.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <fstream>
#include <thread>

#include "e2e/board_run.h"
#include "e2e/command_process.h"
#include "e2e/e2e_support.h"
#include "support/hex_byte.h"

namespace ppiterm {
namespace {

constexpr std::string_view kPrompt = "Datenbyte für den Port eingeben (0-255 oder &H[HEX]): ";

// On the model: the board saw what the program traced, no more and no less.
void expectBoardSawTheTrace(const BoardRun& run) {
  if (run.model()) {
    EXPECT_EQ(run.boardAccesses(), run.trace().lines());
  }
}

// The calls of one process that used the port end as they must for the
// board to keep its state: the mode back to COMPAT, then the release and the
// close (and the end of the process, with nothing left to close).
::testing::AssertionResult releasedInOrder(std::vector<std::string> calls) {
  // The data lines go back to the port on the way, after a read.
  std::erase(calls, "ioctl PPDATADIR 0 = 0");
  const std::vector<std::string> ending = {"ioctl PPSETMODE COMPAT = 0", "ioctl PPRELEASE = 0",
                                           "close = 0", "exit"};
  if (calls.size() >= ending.size() && std::equal(ending.begin(), ending.end(), calls.end() - 4)) {
    return ::testing::AssertionSuccess();
  }
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "the calls end otherwise:\n";
  for (const std::string& call : calls) failure << "  " << call << "\n";
  return failure;
}

// No terminate ran and the board was reset `expected` times (by the
// program's own initialisations).
::testing::AssertionResult resetOnlyBy(const BoardRun& run, int expected) {
  int resets = 0;
  for (const std::string& line : run.modelLog()) {
    if (line.find("terminate") != std::string::npos) {
      return ::testing::AssertionFailure() << "the driver ran " << line;
    }
    if (line.find("board reset") != std::string::npos) ++resets;
  }
  if (resets == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << resets << " board resets, expected " << expected;
}

// The signals whose default action ends a process, as a shell or a service
// manager, a timer, a resource limit or a stray kill sends them.
const std::vector<int> kEndingSignals = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT,  SIGUSR1,
                                         SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,  SIGXCPU,
                                         SIGIO,   SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMAX};

std::string signalName(int signo) {
  if (const char* name = sigabbrev_np(signo)) return name;
  return "RTMIN+" + std::to_string(signo - SIGRTMIN);
}

// Whether process `pid` is in a system call that waits for its output to be
// taken: write() itself, or poll() on the output.
bool waitingToWrite(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string number;
  if (!(in >> number)) return false;
  return number == std::to_string(SYS_write) || number == std::to_string(SYS_poll) ||
         number == std::to_string(SYS_ppoll);
}

// Waits until process `pid` waits to write, and still does a little later.
bool outputBlocked(pid_t pid, std::chrono::milliseconds timeout = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    if (waitingToWrite(pid)) {
      std::this_thread::sleep_for(100ms);
      if (waitingToWrite(pid)) return true;
    }
    std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

class E2eBackEnds : public ::testing::TestWithParam<Board> {};

TEST_P(E2eBackEnds, InitialisationMakesItsSixAccesses) {
  BoardRun run(GetParam());
  auto session = run.start();
  ASSERT_TRUE(showsScreen(*session, "port_mode_start"));
  session->send("15i");
  ASSERT_TRUE(showsScreen(*session, "initialisation_pn1_pn5_output"));
  ASSERT_TRUE(traceReaches(*session, run.trace(), 6));
  EXPECT_EQ(run.trace().lines(), initialisationTrace("8B", "99"));
  expectBoardSawTheTrace(run);
  session->send("q");
  EXPECT_TRUE(endsWith(*session, 0));
}

TEST_P(E2eBackEnds, ByteEntryWritesAndTheCableBringsItBack) {
  BoardRun run(GetParam());
  auto session = run.start();
  ASSERT_TRUE(showsScreen(*session, "port_mode_start"));
  // Port 1 (IC01 A) and port 5 (IC02 B) outputs; the cable joins A to A and
  // B to B, so port 4 reads what port 1 drives and port 2 what port 5 drives.
  session->send("15in");
  ASSERT_TRUE(showsScreen(*session, "transfer_mixed"));
  session->send("1");
  ASSERT_TRUE(showsText(*session, 22, 8, kPrompt));
  session->send("165");
  session->send(keys::kEnter);
  ASSERT_TRUE(showsValue(*session, 8, 165));
  session->send("4");
  ASSERT_TRUE(showsValue(*session, 12, 165));
  session->send("2");
  ASSERT_TRUE(showsValue(*session, 9, 0));
  session->send("3");
  ASSERT_TRUE(showsValue(*session, 10, 255));  // IC01 C and IC02 C both inputs: pulled high
  ASSERT_TRUE(traceReaches(*session, run.trace(), 14));
  const std::vector<std::string> lines = run.trace().lines();
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 6, lines.end()),
            (std::vector<std::string>{"W 37B E8", "W 37C A5", "W 37B D4", "R 37C A5", "W 37B E5",
                                      "R 37C 00", "W 37B E6", "R 37C FF"}));
  expectBoardSawTheTrace(run);
  session->send("q");
  EXPECT_TRUE(endsWith(*session, 0));
}

TEST_P(E2eBackEnds, StatusLinesAreReadAndMasked) {
  struct Case {
    std::uint8_t lines;
    unsigned shown;  // bits 3-5
  };
  for (const Case c : {Case{0x78, 0x38}, Case{0xC7, 0x00}, Case{0x97, 0x10}}) {
    SCOPED_TRACE(hexByte(c.lines));
    BoardRun run(GetParam(), {c.lines, true});
    auto session = run.start();
    ASSERT_TRUE(showsScreen(*session, "port_mode_start"));
    session->send("in7");
    ASSERT_TRUE(showsValue(*session, 16, c.shown));
    ASSERT_TRUE(traceReaches(*session, run.trace(), 7));
    const std::string read = run.trace().lines()[6];
    ASSERT_EQ(read.substr(0, 6), "R 379 ");
    // Bit 0 is the port's time-out flag, not a line of the board.
    EXPECT_EQ(std::stoul(read.substr(6), nullptr, 16) & 0xFEu, c.lines & 0xFEu);
    expectBoardSawTheTrace(run);
    session->send("q");
    EXPECT_TRUE(endsWith(*session, 0));
  }
}

// However the program ends, it leaves the port untouched and, on the model,
// sets the mode back to COMPAT before it releases and closes the port, so
// that the driver does not end EPP mode with an INIT pulse (a reset of the
// board, which would lose the outputs it was programmed with).
TEST_P(E2eBackEnds, EveryEndLeavesTheBoardAsProgrammed) {
  struct Ending {
    std::string name;
    int signal;  // 0: the Q key
    int status;
  };
  std::vector<Ending> endings = {{"Q", 0, 0}};
  // Every signal whose default would end the process, stray ones included.
  for (int signo : kEndingSignals) endings.push_back({signalName(signo), signo, 128 + signo});
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    BoardRun run(GetParam());
    auto session = run.start();
    ASSERT_TRUE(showsScreen(*session, "port_mode_start"));
    session->send("15in");
    ASSERT_TRUE(showsScreen(*session, "transfer_mixed"));
    ASSERT_TRUE(traceReaches(*session, run.trace(), 6));
    if (ending.signal) {
      session->signal(ending.signal);
    } else {
      session->send("q");
    }
    ASSERT_TRUE(endsWith(*session, ending.status));
    EXPECT_TRUE(session->cursorVisible());
    EXPECT_EQ(run.trace().lines(), initialisationTrace("8B", "99"));
    if (!run.model()) continue;

    ASSERT_TRUE(run.endSeenByModel(*session));
    expectBoardSawTheTrace(run);
    EXPECT_TRUE(releasedInOrder(run.modelCalls()));
    EXPECT_TRUE(resetOnlyBy(run, 1)) << "only the initialisation resets the board";
  }
}

INSTANTIATE_TEST_SUITE_P(, E2eBackEnds, ::testing::Values(Board::kSimulated, Board::kPpdevModel),
                         [](const ::testing::TestParamInfo<Board>& board) {
                           return boardName(board.param);
                         });

// What only a real driver does: a board that does not answer, and a port
// another process uses.

TEST(E2ePpdevModel, ABoardThatDoesNotAnswerReadsAs255WithoutHanging) {
  BoardRun run(Board::kPpdevModel, {0x78, false});
  auto session = run.start();
  ASSERT_TRUE(showsScreen(*session, "port_mode_start"));
  session->send("in1");
  ASSERT_TRUE(showsValue(*session, 8, 255));
  session->send("6");
  ASSERT_TRUE(showsValue(*session, 14, 255));
  session->send("q");
  ASSERT_TRUE(endsWith(*session, 0));
  ASSERT_TRUE(run.endSeenByModel(*session));
  int unanswered = 0;
  for (const std::string& call : run.modelCalls()) {
    if (call.rfind("read ", 0) == 0) {
      EXPECT_EQ(call, "read 1 EPP = -1 EAGAIN");
      ++unanswered;
    }
  }
  EXPECT_EQ(unanswered, 2);
}

// The port is claimed for each key's action only: a second program started
// while the screens wait for a key gets the board too, and sees what the
// first wrote when it reads.
TEST(E2ePpdevModel, TwoScreensShareTheBoard) {
  BoardRun run(Board::kPpdevModel);
  auto first = run.start();
  ASSERT_TRUE(showsScreen(*first, "port_mode_start"));
  first->send("1in");
  ASSERT_TRUE(showsText(*first, 8, 29, "Ausgabe"));
  auto second = run.start();
  ASSERT_TRUE(showsScreen(*second, "port_mode_start"));
  second->send("1in");
  ASSERT_TRUE(showsText(*second, 8, 29, "Ausgabe"));
  first->send("1");
  first->send("90\r");
  ASSERT_TRUE(showsValue(*first, 8, 90));
  // The value is shown before it is written: both initialisations, then the write.
  ASSERT_TRUE(traceReaches(*first, run.trace(), 14));
  second->send("4");
  EXPECT_TRUE(showsValue(*second, 12, 90));
  first->send("q");
  second->send("q");
  ASSERT_TRUE(endsWith(*first, 0));
  ASSERT_TRUE(endsWith(*second, 0));
  ASSERT_TRUE(run.everyEndSeenByModel());
  for (const std::vector<std::string>& calls : run.modelCallsByProcess()) {
    EXPECT_TRUE(releasedInOrder(calls));
  }
  EXPECT_TRUE(resetOnlyBy(run, 2)) << "only the two initialisations reset the board";
}

// The commands for scripts: each call opens and leaves the port on its own,
// also when a signal ends a watch, and the next call finds the board as the
// last one left it.
TEST(E2ePpdevModel, CommandsLeaveThePortSoTheBoardKeepsItsState) {
  struct Case {
    std::string name;
    std::vector<std::string> words;
    int signal;  // 0: the command ends by itself
    int status;
  };
  const std::vector<std::string> watch = {"watch", "4", "--interval", "20"};
  std::vector<Case> cases = {{"write", {"write", "1", "0x5A"}, 0, 0}};
  // SIGINT, SIGTERM and SIGHUP end a watch as done; any other ending signal
  // with 128 + its number, also the orderly way.
  for (int signo : kEndingSignals) {
    const bool stop = signo == SIGINT || signo == SIGTERM || signo == SIGHUP;
    cases.push_back({"watch, " + signalName(signo), watch, signo, stop ? 0 : 128 + signo});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoardRun run(Board::kPpdevModel);
    auto launch = [&](std::vector<std::string> words) {
      std::vector<std::string> argv = run.command();
      argv.insert(argv.end(), words.begin(), words.end());
      return CommandProcess::Launch{argv, run.environment()};
    };
    ASSERT_EQ(runCommand(launch({"init", "1=out", "write", "1", "0x5A"})).exitCode, 0);

    CommandProcess process(launch(c.words), "");
    if (c.signal) {
      ASSERT_TRUE(process.waitForLines(1)) << process.err();
      process.signal(c.signal);
    }
    ASSERT_TRUE(process.waitForExit());
    EXPECT_EQ(process.exitCode(), c.status) << process.err();

    const CommandResult read = runCommand(launch({"read", "4"}));
    ASSERT_EQ(read.exitCode, 0) << read.err;
    ASSERT_EQ(read.lines.size(), 1u) << read.out;
    EXPECT_NE(read.lines[0].find(" 90  5A HEX"), std::string::npos) << read.lines[0];

    ASSERT_TRUE(run.everyEndSeenByModel());
    const auto processes = run.modelCallsByProcess();
    EXPECT_EQ(processes.size(), 3u);
    for (const std::vector<std::string>& calls : processes) EXPECT_TRUE(releasedInOrder(calls));
    EXPECT_TRUE(resetOnlyBy(run, 1)) << "only the init resets the board";
    EXPECT_EQ(run.boardAccesses(), run.trace().lines());
  }
}

// A port whose firmware mode has no EPP: ppdev would emulate EPP in software,
// which no board answers. Every call that needs EPP is refused with the
// firmware's setting named, before anything reaches the board; the status
// lines are read as usual.
TEST(E2ePpdevModel, APortWithoutEppIsNamedAsSuchAndOnlyItsStatusLinesAreRead) {
  BoardRun::Setup setup;
  setup.modes = "PCSPP,TRISTATE";
  BoardRun run(Board::kPpdevModel, setup);
  auto launch = [&](std::vector<std::string> words) {
    std::vector<std::string> argv = run.command();
    argv.insert(argv.end(), words.begin(), words.end());
    return CommandProcess::Launch{argv, run.environment()};
  };
  for (const std::vector<std::string>& words : {std::vector<std::string>{"write", "1", "0x5A"},
                                                {"read", "4"},
                                                {"init", "1=out"},
                                                {"selftest"}}) {
    SCOPED_TRACE(words[0]);
    const CommandResult refused = runCommand(launch(words));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("Kein EPP-Zugriff über /dev/parport0: Der Druckerport arbeitet "
                               "nicht im EPP-Modus; der Treiber meldet nur „PCSPP,TRISTATE“"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("auf „EPP“ oder „ECP+EPP“"), std::string::npos) << refused.err;
  }
  const CommandResult status = runCommand(launch({"status"}));
  EXPECT_EQ(status.exitCode, 0) << status.err;
  ASSERT_TRUE(run.everyEndSeenByModel());
  for (const std::string& access : run.boardAccesses()) {
    EXPECT_EQ(access.rfind("R 379 ", 0), 0u) << "more than the status lines: " << access;
  }
}

// --device names the ppdev node of a printer port or nothing: any other
// file is refused before it is opened, for root as for anyone.
TEST(E2ePpdevModel, ADeviceThatIsNoPpdevNodeIsRefusedUnopened) {
  TempDirectory directory;
  directory.write("notes", "kept");
  for (const std::string& device :
       {std::string("/dev/null"), directory.path("notes"), directory.path()}) {
    SCOPED_TRACE(device);
    const CommandResult result = runPpiterm({"--device", device, "write", "1", "5"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "ppiterm: Kein Zugriff auf " + device +
                              ": Kein ppdev-Gerät eines Druckerports. Tipp: Wählen Sie mit "
                              "--device das Gerät des Druckerports (/dev/parportN), oder "
                              "starten Sie mit --simulate ohne Hardware.\n");
  }
  EXPECT_EQ(directory.read("notes"), "kept");
}

// Where the screens cannot run (standard output no terminal, a TERM without
// a usable description), the program says so and ends before it opens the
// port.
TEST(E2ePpdevModel, ScreensThatCannotRunLeaveThePortUnopened) {
  struct Case {
    const char* redirect;
    const char* term;
    const char* message;
  };
  for (const Case& refused : {Case{">/dev/null", "xterm-256color", "Die Standardausgabe ist kein"},
                              Case{"", "no-such-terminal", "TERM ist nicht gesetzt oder unbekannt"},
                              Case{"", "dumb", "kann den Cursor nicht frei setzen"}}) {
    SCOPED_TRACE(std::string(refused.redirect) + " TERM=" + refused.term);
    BoardRun run(Board::kPpdevModel);
    std::vector<std::string> argv = {"/bin/sh", "-c",
                                     std::string("exec \"$@\" ") + refused.redirect, "sh"};
    for (const std::string& word : run.command()) argv.push_back(word);
    std::vector<std::string> environment = run.environment();
    environment.push_back(std::string("TERM=") + refused.term);
    PtySession session({argv, environment});
    ASSERT_TRUE(session.waitForExit(5s)) << session.screenText();
    EXPECT_EQ(session.exitCode(), 1);
    EXPECT_NE(messagesUnbroken(session.output()).find(refused.message), std::string::npos)
        << session.output();
    for (const std::string& line : run.modelLog()) {
      EXPECT_NE(line.rfind("open ", 0), 0u) << line;
    }
  }
}

// With standard error closed, the port must not become descriptor 2: the
// message about the board that does not answer would go out as EPP cycles.
TEST(E2ePpdevModel, AMessageWithStandardErrorClosedDoesNotReachThePort) {
  BoardRun run(Board::kPpdevModel, {0x78, false});
  std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" 2>&-", "sh"};
  for (const std::string& word : run.command()) argv.push_back(word);
  argv.insert(argv.end(), {"read", "1"});
  const CommandResult result = runCommand({argv, run.environment()});
  EXPECT_EQ(result.exitCode, 3);
  ASSERT_TRUE(run.everyEndSeenByModel());
  std::vector<std::string> writes;
  for (const std::string& call : run.modelCalls()) {
    if (call.rfind("write ", 0) == 0) writes.push_back(call);
  }
  EXPECT_EQ(writes, (std::vector<std::string>{"write E4 EPP|ADDR = 0"}));
  EXPECT_TRUE(releasedInOrder(run.modelCalls()));
}

// With nothing on the port, every script ends as on a PC whose board is
// unplugged: status 3 and the same message on the simulated port without a
// board as through ppdev, where only the place of the port differs.
TEST(E2eNoBoard, AScriptOnAPortWithoutABoardEndsWithStatus3OnEveryBackEnd) {
  const std::vector<std::vector<std::string>> scripts = {
      {"read", "1"},     {"write", "1", "90"},
      {"init", "1=out"}, {"status", "set", "4", "3"},
      {"selftest"},      {"wait", "4", "0", "--timeout", "0"},
      {"session"},
  };
  auto runOn = [](Board board, const std::vector<std::string>& script) {
    BoardRun run(board, {0x78, false});
    std::vector<std::string> argv = run.command();
    argv.insert(argv.end(), script.begin(), script.end());
    CommandResult result = runCommand({argv, run.environment()}, "read 2\n");
    const std::string place =
        run.model() ? "über /dev/parport0" : "am simulierten Port ohne Karte (--sim-board none)";
    for (std::string* text : {&result.out, &result.err}) {
      for (std::size_t at; (at = text->find(place)) != std::string::npos;) {
        text->replace(at, place.size(), "PLACE");
      }
    }
    return result;
  };
  for (const std::vector<std::string>& script : scripts) {
    SCOPED_TRACE(testing::PrintToString(script));
    const CommandResult simulated = runOn(Board::kSimulated, script);
    const CommandResult model = runOn(Board::kPpdevModel, script);
    EXPECT_EQ(simulated.exitCode, 3) << simulated.err;
    // A session's messages are in its answers.
    EXPECT_NE((simulated.err + simulated.out).find("PLACE (EPP-Zeitüberschreitung)"),
              std::string::npos)
        << simulated.err;
    EXPECT_EQ(model.exitCode, simulated.exitCode);
    EXPECT_EQ(model.err, simulated.err);
    EXPECT_EQ(model.out, simulated.out);
  }
}

// A command whose output nobody reads, and the screens on a terminal that
// nobody reads, still end on SIGTERM within a short time, the port left the
// orderly way.
TEST(E2ePpdevModel, SIGTERMEndsACommandWhoseOutputIsBlocked) {
  BoardRun run(Board::kPpdevModel);
  std::vector<std::string> argv = run.command();
  argv.push_back("read");
  // Far more than a pipe holds.
  for (int i = 0; i < 5000; ++i) argv.push_back("1");
  CommandProcess process(CommandProcess::Launch{argv, run.environment()}, "");
  ASSERT_TRUE(outputBlocked(process.pid()));
  process.signal(SIGTERM);
  EXPECT_TRUE(endsUnread(process.pid(), 2s)) << "still running with its output blocked";
  ASSERT_TRUE(process.waitForExit());
  EXPECT_EQ(process.exitCode(), 128 + SIGTERM);
  ASSERT_TRUE(run.everyEndSeenByModel());
  EXPECT_TRUE(releasedInOrder(run.modelCalls()));
  EXPECT_TRUE(resetOnlyBy(run, 0));
}

TEST(E2ePpdevModel, SIGTERMEndsTheScreensOnATerminalNobodyReads) {
  BoardRun run(Board::kPpdevModel);
  auto session = run.start();
  ASSERT_TRUE(showsScreen(*session, "port_mode_start"));
  session->send("15in");
  ASSERT_TRUE(showsScreen(*session, "transfer_mixed"));
  // Every change of size repaints the whole screen; nothing is read any more.
  for (int i = 0; i < 200 && !outputBlocked(session->pid(), 0ms); ++i) {
    session->resize(i % 2 ? 25 : 40, i % 2 ? 80 : 132);
  }
  ASSERT_TRUE(outputBlocked(session->pid()));
  session->signal(SIGTERM);
  EXPECT_TRUE(endsUnread(session->pid(), 3s)) << "still running on the terminal nobody reads";
  ASSERT_TRUE(endsWith(*session, 128 + SIGTERM));
  ASSERT_TRUE(run.endSeenByModel(*session));
  EXPECT_TRUE(releasedInOrder(run.modelCalls()));
  EXPECT_TRUE(resetOnlyBy(run, 1));
}

}  // namespace
}  // namespace ppiterm
