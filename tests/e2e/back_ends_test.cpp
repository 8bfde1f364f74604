// The same runs on both back ends: the simulated board, and the ppdev back
// end through its real system calls on the driver model. On the model the
// accesses the board saw must be exactly those the program traced, and the
// program must leave the port so that the board keeps its state.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>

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
::testing::AssertionResult releasedInOrder(const std::vector<std::string>& calls) {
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
    const char* name;
    int signal;  // 0: the Q key
    int status;
  };
  for (const Ending ending : {Ending{"Q", 0, 0}, Ending{"SIGTERM", SIGTERM, 128 + SIGTERM},
                              Ending{"SIGHUP", SIGHUP, 128 + SIGHUP}}) {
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
// another process has.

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

TEST(E2ePpdevModel, APortHeldByAnotherProcessIsRefusedWithAHint) {
  BoardRun run(Board::kPpdevModel);
  auto holder = run.start();
  ASSERT_TRUE(showsScreen(*holder, "port_mode_start"));

  TempFile errors;
  std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", errors.path()};
  for (const std::string& word : run.command()) command.push_back(word);
  PtySession second(PtySession::Options{command, run.environment()});
  ASSERT_TRUE(endsWith(second, 1));
  EXPECT_NE(errors.contents().find("Kein Zugriff auf /dev/parport0: Port nicht vorhanden oder von "
                                   "einem anderen Treiber (z. B. lp) belegt."),
            std::string::npos)
      << errors.contents();
  EXPECT_EQ(second.output().find('\x1b'), std::string::npos) << "nothing drawn";

  // The first one still has the port.
  holder->send("in1");
  EXPECT_TRUE(showsValue(*holder, 8, 255));
  holder->send("q");
  ASSERT_TRUE(endsWith(*holder, 0));
  ASSERT_TRUE(run.endSeenByModel(*holder));
  auto third = run.start();
  EXPECT_TRUE(showsScreen(*third, "port_mode_start"));
}

// The commands for scripts: each call opens and leaves the port on its own,
// also when a signal ends a watch, and the next call finds the board as the
// last one left it.
TEST(E2ePpdevModel, CommandsLeaveThePortSoTheBoardKeepsItsState) {
  struct Case {
    const char* name;
    std::vector<std::string> words;
    int signal;  // 0: the command ends by itself
  };
  const std::vector<std::string> watch = {"watch", "4", "--interval", "20"};
  const Case cases[] = {
      {"write", {"write", "1", "0x5A"}, 0},
      {"watch, SIGTERM", watch, SIGTERM},
      {"watch, SIGINT", watch, SIGINT},
      {"watch, SIGHUP", watch, SIGHUP},
  };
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
    EXPECT_EQ(process.exitCode(), 0) << process.err();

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

}  // namespace
}  // namespace ppiterm
