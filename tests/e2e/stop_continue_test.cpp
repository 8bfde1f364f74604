// Stopped from outside (kill -STOP) and continued (fg): the shell has had the
// terminal in between, with its own modes and output. The program takes the
// terminal back: its modes, the whole screen, keys as before.
#include <gtest/gtest.h>
#include <termios.h>

#include <csignal>

#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

// Keys raw and output as written.
bool rawModes(const termios& modes) {
  return !(modes.c_lflag & (ECHO | ICANON | ISIG)) && !(modes.c_oflag & OPOST);
}

TEST(E2eStopContinue, ModesAndTheWholeScreenComeBack) {
  TempFile trace;
  auto session = startOnPortMode(trace);
  ASSERT_TRUE(session);
  ASSERT_TRUE(rawModes(session->terminalModes()));

  session->signal(SIGSTOP);
  ASSERT_TRUE(session->waitUntilStopped());
  // What bash does meanwhile: its own modes, a report, a prompt, a clear.
  termios shell = session->terminalModes();
  shell.c_lflag |= ECHO | ICANON | ISIG;
  shell.c_oflag |= OPOST | ONLCR;
  session->setTerminalModes(shell);
  session->writeAsAnotherProgram("\r\n[1]+  Stopped    ppiterm --simulate\r\n$ fg\r\n");
  session->writeAsAnotherProgram("\x1b[0m\x1b[2J\x1b[H$ ");

  session->signal(SIGCONT);
  ASSERT_TRUE(showsScreen(*session, "port_mode_start"));
  EXPECT_TRUE(session->waitFor([&] { return rawModes(session->terminalModes()); }));

  session->send("1");
  ASSERT_TRUE(showsText(*session, 7, 16, "║   1 - IC01 Port A    Status  0  ║"));
  // Ctrl+C is an ordinary key again (the error box), no signal.
  session->send("\x03");
  ASSERT_TRUE(showsScreen(*session, "error_box"));
  EXPECT_FALSE(session->exited());
  session->send("zq");
  EXPECT_TRUE(endsWith(*session, 0));
  EXPECT_TRUE(trace.lines().empty()) << trace.contents();
}

}  // namespace
}  // namespace ppiterm
