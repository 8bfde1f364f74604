// Several programs on one board through the ppdev driver model: each claims
// the port for one operation at a time, so a watch, a script and the screens
// work side by side, no transfer is split by another's access, and a program
// stopped while it holds the port makes the others give up after a bounded
// wait instead of hanging.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/board_run.h"
#include "e2e/command_process.h"
#include "e2e/e2e_support.h"
#include "e2e/pty_session.h"

#ifndef PPITERM_PORT_HOLDER
#error "PPITERM_PORT_HOLDER must name the program that holds the port"
#endif

namespace ppiterm {
namespace {

CommandProcess::Launch launch(const BoardRun& run, const std::vector<std::string>& words) {
  std::vector<std::string> argv = run.command();
  argv.insert(argv.end(), words.begin(), words.end());
  return {argv, run.environment()};
}

bool showsLineWith(const std::vector<std::string>& lines, const std::string& text) {
  for (const std::string& line : lines) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(E2eSharing, AWatchReportsWhatAnotherProgramWrites) {
  BoardRun run(Board::kPpdevModel);
  ASSERT_EQ(runCommand(launch(run, {"init", "1=out"})).exitCode, 0);
  CommandProcess watch(launch(run, {"watch", "4", "--interval", "20"}), "");
  ASSERT_TRUE(watch.waitForLines(1)) << watch.err();

  const CommandResult write = runCommand(launch(run, {"write", "1", "0x5A"}));
  ASSERT_EQ(write.exitCode, 0) << write.err;
  ASSERT_TRUE(watch.waitForLines(2)) << watch.err();
  EXPECT_NE(watch.outLines()[1].find(" 90  5A HEX"), std::string::npos) << watch.out();

  watch.signal(SIGTERM);
  ASSERT_TRUE(watch.waitForExit());
  EXPECT_EQ(watch.exitCode(), 0) << watch.err();
  ASSERT_TRUE(run.everyEndSeenByModel());
  EXPECT_TRUE(run.accessesWithinClaims(3));
}

TEST(E2eSharing, TheScreensStartAndWriteWhileAWatchRuns) {
  BoardRun run(Board::kPpdevModel);
  CommandProcess watch(launch(run, {"watch", "4", "--interval", "20"}), "");
  ASSERT_TRUE(watch.waitForLines(1)) << watch.err();

  auto screens = run.start();
  ASSERT_TRUE(showsScreen(*screens, "port_mode_start"));
  screens->send("1in");
  ASSERT_TRUE(showsText(*screens, 8, 29, "Ausgabe"));
  screens->send("1");
  screens->send("165\r");
  ASSERT_TRUE(showsValue(*screens, 8, 165));
  // The watch sees the initialisation (port 1 an output, latch 0) and the byte.
  for (std::size_t lines = 2; !showsLineWith(watch.outLines(), " 165  A5 HEX"); ++lines) {
    ASSERT_LT(lines, 5u) << watch.out();
    ASSERT_TRUE(watch.waitForLines(lines)) << watch.out();
  }
  screens->send("q");
  ASSERT_TRUE(endsWith(*screens, 0));
  watch.signal(SIGINT);
  ASSERT_TRUE(watch.waitForExit());
  EXPECT_EQ(watch.exitCode(), 0) << watch.err();
  ASSERT_TRUE(run.everyEndSeenByModel());
  EXPECT_TRUE(run.accessesWithinClaims(2));
}

// Ten programs write and read at once; each write of theirs is an address
// and a data cycle that must reach the board together.
TEST(E2eSharing, TenProgramsAtOnceNeverSplitATransfer) {
  BoardRun run(Board::kPpdevModel);
  ASSERT_EQ(runCommand(launch(run, {"init", "1=out", "2=out", "3=out"})).exitCode, 0);
  std::vector<std::unique_ptr<CommandProcess>> programs;
  for (int i = 0; i < 10; ++i) {
    std::vector<std::string> words;
    for (int round = 0; round < 20; ++round) {
      const std::string value = std::to_string(i * 10 + round);
      words.insert(words.end(), {"write", std::to_string(1 + round % 3), value, "read",
                                 std::to_string(4 + round % 3)});
    }
    programs.push_back(std::make_unique<CommandProcess>(launch(run, words), ""));
  }
  for (const auto& program : programs) {
    ASSERT_TRUE(program->waitForExit(20s));
    EXPECT_EQ(program->exitCode(), 0) << program->err();
    EXPECT_EQ(program->outLines().size(), 40u) << program->out();
  }
  ASSERT_TRUE(run.everyEndSeenByModel());
  EXPECT_TRUE(run.accessesWithinClaims(11));
}

// A program stopped while it holds the port (Ctrl+Z, a debugger): the next
// call waits a few seconds and then ends with the "belegt" message and
// status 1; once the holder goes on, the port is free again. The same for a
// holder in our queue (flock first, as a stopped ppiterm) and for one of
// another kind, whose claim alone holds the port.
TEST(E2eSharing, AStoppedHolderMakesTheNextCallGiveUpWithBusy) {
  for (const bool queued : {true, false}) {
    SCOPED_TRACE(queued ? "queued" : "claim only");
    BoardRun run(Board::kPpdevModel);
    ASSERT_EQ(runCommand(launch(run, {"init", "1=out"})).exitCode, 0);
    std::vector<std::string> holderWords = {PPITERM_PORT_HOLDER};
    if (queued) holderWords.push_back("--flock");
    CommandProcess holder({run.modelCommand(holderWords), run.environment()}, "");
    ASSERT_TRUE(holder.waitForLines(1)) << holder.err();

    const auto started = std::chrono::steady_clock::now();
    const CommandResult busy = runCommand(launch(run, {"write", "1", "0x5A"}));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(busy.exitCode, 1);
    EXPECT_NE(busy.err.find("Kein Zugriff auf /dev/parport0: Der Druckerport ist belegt; ein "
                            "anderes Programm hält ihn seit mehr als 3 Sekunden."),
              std::string::npos)
        << busy.err;
    EXPECT_GE(waited, 3s);
    EXPECT_LT(waited, 8s);

    holder.signal(SIGCONT);
    ASSERT_TRUE(holder.waitForExit());
    EXPECT_EQ(holder.exitCode(), 0) << holder.err();
    const CommandResult write = runCommand(launch(run, {"write", "1", "0x5A"}));
    EXPECT_EQ(write.exitCode, 0) << write.err;
  }
}

// The same in the middle of a watch: the sample after the stop gives up. The
// holder comes while the watch runs, so it keeps to our queue (a program of
// another kind could come while the watch holds the port: see below).
TEST(E2eSharing, AWatchGivesUpWithBusyWhenAHolderStops) {
  BoardRun run(Board::kPpdevModel);
  CommandProcess watch(launch(run, {"watch", "4", "--interval", "20"}), "");
  ASSERT_TRUE(watch.waitForLines(1)) << watch.err();
  CommandProcess holder({run.modelCommand({PPITERM_PORT_HOLDER, "--flock"}), run.environment()},
                        "");
  ASSERT_TRUE(holder.waitForLines(1)) << holder.err();
  ASSERT_TRUE(watch.waitForExit(8s));
  EXPECT_EQ(watch.exitCode(), 1);
  EXPECT_NE(watch.err().find("ist belegt"), std::string::npos) << watch.err();
  holder.signal(SIGCONT);
  ASSERT_TRUE(holder.waitForExit());
}

// A stop signal ends a watch as done while it waits for a port another
// program holds, before its first read and between two, as it does while
// it sleeps; another command so stopped ends with 128 + n. The holder is a
// program of another kind (it only claims) or one in our queue (flock
// first, as a ppiterm stopped in the middle of an operation). A program of
// another kind that comes while the watch holds the port is not among them:
// its claim would sleep with the driver's mutex, and the watch's release
// would wait for it, uninterruptibly, as on the kernel.
TEST(E2eSharing, AStopSignalEndsAWatchWaitingForAHeldPortAsDone) {
  const struct {
    std::vector<std::string> words;
    bool holdFirst;  // the port is held before the command starts
    bool queued;     // the holder takes the flock first
    int status;
  } cases[] = {
      {{"watch", "4", "--interval", "20"}, true, false, 0},
      {{"watch", "4", "--interval", "20"}, true, true, 0},
      {{"watch", "4", "--interval", "20"}, false, true, 0},
      {{"read", "4"}, true, false, 128 + SIGINT},
      {{"read", "4"}, true, true, 128 + SIGINT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words) + (c.queued ? " queued" : ""));
    BoardRun run(Board::kPpdevModel);
    std::unique_ptr<CommandProcess> holder;
    std::vector<std::string> holderWords = {PPITERM_PORT_HOLDER};
    if (c.queued) holderWords.push_back("--flock");
    auto hold = [&] {
      holder = std::make_unique<CommandProcess>(
          CommandProcess::Launch{run.modelCommand(holderWords), run.environment()}, "");
      ASSERT_TRUE(holder->waitForLines(1)) << holder->err();
    };
    if (c.holdFirst) hold();
    CommandProcess command(launch(run, c.words), "");
    if (!c.holdFirst) {
      ASSERT_TRUE(command.waitForLines(1)) << command.err();
      hold();
    }
    // Well within the three seconds after which the claim gives up.
    std::this_thread::sleep_for(500ms);
    command.signal(SIGINT);
    ASSERT_TRUE(command.waitForExit());
    EXPECT_EQ(command.exitCode(), c.status) << command.err();
    EXPECT_EQ(command.err(), "");
    holder->signal(SIGCONT);
    ASSERT_TRUE(holder->waitForExit());
  }
}

// On the screens a key's action that cannot have the port ends the program
// the orderly way, with the message after the restored terminal.
TEST(E2eSharing, TheScreensEndWithBusyWhenAStoppedHolderKeepsThePort) {
  BoardRun run(Board::kPpdevModel);
  TempFile errors;
  std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", errors.path()};
  for (const std::string& word : run.command()) command.push_back(word);
  PtySession screens(PtySession::Options{command, run.environment()});
  ASSERT_TRUE(showsScreen(screens, "port_mode_start"));

  CommandProcess holder({run.modelCommand({PPITERM_PORT_HOLDER}), run.environment()}, "");
  ASSERT_TRUE(holder.waitForLines(1)) << holder.err();
  screens.send("i");
  ASSERT_TRUE(endsWith(screens, 1, 8s));
  EXPECT_NE(errors.contents().find("Der Druckerport ist belegt"), std::string::npos)
      << errors.contents();
  holder.signal(SIGCONT);
  ASSERT_TRUE(holder.waitForExit());
  ASSERT_TRUE(run.everyEndSeenByModel());
  EXPECT_TRUE(run.accessesWithinClaims());
}

}  // namespace
}  // namespace ppiterm
