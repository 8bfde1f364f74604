// The simulated board of --sim-state shared per operation, as ppdev shares
// a real port: the screens take it for each key's action only, so a script
// beside them gets its answer; a call that cannot have it within 3 seconds
// gives up with "belegt"; and every way the screens end keeps what they
// wrote, as the real board keeps its state.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sstream>

#include "e2e/command_process.h"
#include "e2e/e2e_support.h"
#include "simulator/simulated_board_file.h"

namespace ppiterm {
namespace {

// The decimal value of a text line: "PN  DECIMAL  HH HEX  BITS  NAME".
std::string valueOf(const std::string& line) {
  std::istringstream fields(line);
  std::string pn, value;
  fields >> pn >> value;
  return value;
}

// Port `pn` as a separate call reads it from the file.
std::string readFromFile(const std::string& state, int pn) {
  const CommandResult read =
      runPpiterm({"--simulate", "--sim-state", state, "read", std::to_string(pn)});
  if (read.exitCode != 0 || read.lines.size() != 1)
    return "status " + std::to_string(read.exitCode);
  return valueOf(read.lines[0]);
}

// The screens on `state`: port 1 an output (1 I N 1) and 90 written to it.
std::unique_ptr<PtySession> screensThatWrote90(const TempFile& trace, const std::string& state) {
  auto session = startSimulated(trace, {"--sim-state", state});
  EXPECT_TRUE(showsScreen(*session, "port_mode_start"));
  session->send("1in1");
  EXPECT_TRUE(showsText(*session, 22, 8, "Datenbyte für den Port eingeben"));
  session->send("90\r");
  EXPECT_TRUE(traceReaches(*session, trace, 8));
  return session;
}

TEST(E2eSharedBoard, AScriptBesideTheScreensGetsItsAnswerWhileTheyRun) {
  TempDirectory directory;
  TempFile trace;
  auto session = screensThatWrote90(trace, directory.path("board"));
  // The screens wait for a key and hold nothing.
  EXPECT_EQ(readFromFile(directory.path("board"), 1), "90");
  const CommandResult write =
      runPpiterm({"--simulate", "--sim-state", directory.path("board"), "write", "1", "17"});
  EXPECT_EQ(write.exitCode, 0) << write.err;
  // The screens' next read sees what the script wrote (port 4 reads port 1
  // through the cable).
  session->send("4");
  ASSERT_TRUE(showsValue(*session, 12, 17));
  session->send("q");
  ASSERT_TRUE(endsWith(*session, 0));
  EXPECT_EQ(readFromFile(directory.path("board"), 1), "17");
}

// Another program holds the board (here this test, as a program stopped
// while it holds it would): each kind of call gives up after 3 seconds with
// the same message, the screens at a key's action too.
TEST(E2eSharedBoard, ACallThatCannotHaveTheBoardGivesUpWithBusyAfter3Seconds) {
  TempDirectory directory;
  const std::string state = directory.path("board");
  ASSERT_EQ(runPpiterm({"--simulate", "--sim-state", state, "init", "1=out"}).exitCode, 0);
  SimulatedBoardFile holderFile(state, std::nullopt);
  SimulatedBoard held;
  ASSERT_EQ(holderFile.take(held, {}), SimulatedBoardFile::Take::kTaken);

  const std::string busy = "Kein Zugriff auf die simulierte Karte in " + state +
                           ": Sie ist belegt; ein anderes Programm hält sie seit mehr als 3 "
                           "Sekunden.";
  TempFile errors;
  const std::vector<std::string> screens = {
      "/bin/sh",       "-c",         "exec \"$@\" 2>\"$0\"", errors.path(),
      ppitermBinary(), "--simulate", "--sim-state",          state};
  const auto started = std::chrono::steady_clock::now();
  // Started while the board is held: refused before the screens are drawn.
  PtySession refused(PtySession::Options{screens, {}});
  std::vector<std::unique_ptr<CommandProcess>> calls;
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"read", "4"}, {"watch", "4", "--count", "1"}, {"session"}}) {
    std::vector<std::string> argv = {"--simulate", "--sim-state", state};
    argv.insert(argv.end(), words.begin(), words.end());
    calls.push_back(std::make_unique<CommandProcess>(argv, "read 4\n"));
  }
  for (const auto& call : calls) {
    ASSERT_TRUE(call->waitForExit(10s));
    EXPECT_EQ(call->exitCode(), 1);
    // A session answers on standard output, the other calls on standard error.
    EXPECT_NE((call->err() + call->out()).find(busy), std::string::npos) << call->err();
    EXPECT_EQ(call->out().find("255"), std::string::npos) << call->out();
  }
  ASSERT_TRUE(refused.waitForExit(10s));
  EXPECT_EQ(refused.exitCode(), 1);
  EXPECT_NE(errors.contents().find(busy), std::string::npos) << errors.contents();
  EXPECT_GE(std::chrono::steady_clock::now() - started, 3s);

  // Screens started while it was free end at the key whose action finds it
  // held.
  holderFile.give(held);
  TempFile moreErrors;
  std::vector<std::string> later = screens;
  later[3] = moreErrors.path();
  PtySession running(PtySession::Options{later, {}});
  ASSERT_TRUE(showsScreen(running, "port_mode_start"));
  ASSERT_EQ(holderFile.take(held, {}), SimulatedBoardFile::Take::kTaken);
  running.send("i");
  ASSERT_TRUE(endsWith(running, 1, 10s));
  EXPECT_NE(moreErrors.contents().find(busy), std::string::npos) << moreErrors.contents();
  holderFile.give(held);
}

// The board keeps its programming on every way out; so does the simulated
// one behind the screens.
TEST(E2eSharedBoard, EveryWayTheScreensEndKeepsWhatTheyWrote) {
  const struct {
    const char* way;
    int signo;  // 0: Q, -1: the terminal hangs up
  } ways[] = {{"Q", 0},           {"SIGHUP", SIGHUP},   {"SIGTERM", SIGTERM},
              {"SIGINT", SIGINT}, {"SIGUSR1", SIGUSR1}, {"hang-up", -1}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    TempDirectory directory;
    TempFile trace;
    auto session = screensThatWrote90(trace, directory.path("board"));
    if (way.signo == 0) {
      session->send("q");
      ASSERT_TRUE(endsWith(*session, 0));
    } else if (way.signo > 0) {
      session->signal(way.signo);
      ASSERT_TRUE(endsWith(*session, 128 + way.signo));
    } else {
      session->hangUp();
      ASSERT_TRUE(session->waitForExit());
    }
    EXPECT_EQ(readFromFile(directory.path("board"), 1), "90");
  }
}

}  // namespace
}  // namespace ppiterm
