// What the program takes from its surroundings: the window's size only from
// the terminal itself, a terminal on standard output or nothing at all, the
// Linux console's own cursor shapes, none of the terminal's output settings.
#include <gtest/gtest.h>
#include <termios.h>
#include <vterm_keycodes.h>

#include <string>

#include "e2e/command_process.h"
#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

constexpr std::string_view kNoTerminalOutput = "Die Standardausgabe ist kein Terminal";

// LINES and COLUMNS name a size the window does not have: the screen follows
// the window, at the start and after a resize.
TEST(E2eEnvironment, LinesAndColumnsAreIgnored) {
  for (const char* setting : {"LINES=30", "LINES=24"}) {
    SCOPED_TRACE(setting);
    TempFile trace;
    PtySession session(
        {ppitermCommand({"--simulate", "--trace", trace.path()}), {setting, "COLUMNS=100"}});
    ASSERT_TRUE(showsScreen(session, "port_mode_start"));
    session.resize(30, 100);
    ASSERT_TRUE(showsScreen(session, "port_mode_start"));
    session.resize(24, 80);
    ASSERT_TRUE(showsScreen(session, "port_mode_start"));
  }
}

// Screens written into a file or a pipe would be escape sequences there: the
// program says so on standard error and ends with status 1, writing nothing.
TEST(E2eEnvironment, StandardOutputMustBeATerminal) {
  const CommandResult piped = runPpiterm({"--simulate"}, "q");
  EXPECT_EQ(piped.exitCode, 1);
  EXPECT_EQ(piped.out, "");
  EXPECT_NE(piped.err.find(kNoTerminalOutput), std::string::npos) << piped.err;

  // Keys and messages on the terminal, the output redirected into a file.
  TempDirectory directory;
  const std::string file = directory.path("out");
  PtySession session({"/bin/sh", "-c", "exec \"$0\" --simulate >\"$1\"", ppitermBinary(), file});
  ASSERT_TRUE(session.waitForExit(5s)) << session.screenText();
  EXPECT_EQ(session.exitCode(), 1);
  EXPECT_EQ(directory.read("out"), "");
  EXPECT_NE(session.output().find(kNoTerminalOutput), std::string::npos) << session.output();
}

// Output settings of the terminal's own (capitals for every letter, a line
// feed for every CR) do not reach the screens, which go out as written; the
// end gives the terminal back with those settings as they were.
TEST(E2eEnvironment, OutputSettingsOfTheTerminalLeaveTheScreensAlone) {
  TempFile trace;
  PtySession session({"/bin/sh", "-c", "stty olcuc ocrnl && exec \"$0\" --simulate --trace \"$1\"",
                      ppitermBinary(), trace.path()});
  ASSERT_TRUE(showsScreen(session, "port_mode_start"));
  session.send("x");
  ASSERT_TRUE(showsScreen(session, "error_box"));
  session.send("z");
  ASSERT_TRUE(initialises(session, trace, "i", "9B", "9B"));
  ASSERT_TRUE(showsScreen(session, "initialisation_all_input"));
  session.send("n");
  ASSERT_TRUE(showsScreen(session, "transfer_start"));
  session.send("q");
  ASSERT_TRUE(endsWith(session, 0));
  const tcflag_t output = session.terminalModes().c_oflag;
  EXPECT_EQ(output & (OPOST | ONLCR | OLCUC | OCRNL), OPOST | ONLCR | OLCUC | OCRNL);
}

// The Linux console has no DECSCUSR: its own CSI ? n c gives the entry's
// underline (2) and the insert mode's block (6), and its cnorm the default
// shape at the end.
TEST(E2eEnvironment, CursorShapesOnTheLinuxConsole) {
  TempFile trace;
  PtySession session({ppitermCommand({"--simulate", "--trace", trace.path()}), {"TERM=linux"}});
  ASSERT_TRUE(showsScreen(session, "port_mode_start"));
  session.send("3in3");
  ASSERT_TRUE(showsText(session, 22, 8, "Datenbyte"));
  ASSERT_TRUE(session.waitUntilIdle());
  const std::size_t entryStart = session.output().size();
  EXPECT_NE(session.output().rfind("\x1b[?2c"), std::string::npos);
  session.press(VTERM_KEY_INS);
  ASSERT_TRUE(session.waitFor(
      [&] { return session.output().find("\x1b[?6c", entryStart) != std::string::npos; }));
  session.press(VTERM_KEY_HOME);  // leaves insert mode
  ASSERT_TRUE(session.waitFor(
      [&] { return session.output().find("\x1b[?2c", entryStart) != std::string::npos; }));
  session.signal(SIGTERM);
  ASSERT_TRUE(endsWith(session, 128 + SIGTERM));
  const std::string& output = session.output();
  EXPECT_GT(output.rfind("\x1b[?0c"), output.rfind("\x1b[?2c"));
  EXPECT_EQ(output.find("\x1b[2 q"), std::string::npos) << "no DECSCUSR on the console";
}

}  // namespace
}  // namespace ppiterm
