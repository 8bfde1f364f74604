// The program in a pane of real tmux, started from the shell there, on the
// emulated terminal: with the pane's TERM left at tmux's default (screen, an
// entry without cursor shapes) the line entry's cursor is still an underline
// in overwrite mode and a block in insert mode; after a stop from outside and
// "fg" in the shell the screen and the shape come back; the end gives the
// terminal's default shape back.
#include <gtest/gtest.h>
#include <signal.h>
#include <vterm.h>
#include <vterm_keycodes.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

// The process whose command line is exactly `argv`, or -1.
pid_t processOf(const std::vector<std::string>& argv) {
  std::string wanted;
  for (const std::string& argument : argv) wanted += argument + '\0';
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    const std::string commandLine{std::istreambuf_iterator<char>(in), {}};
    if (commandLine == wanted) return static_cast<pid_t>(std::stol(name));
  }
  return -1;
}

TEST(E2eTmux, CursorShapesAndAStopFromOutsideWithTheDefaultTerm) {
  TempDirectory directory;
  TempFile trace;
  // No status line, the pane's TERM as tmux sets it by default, Escape passed
  // on at once; a shell with a prompt of its own.
  directory.write("tmux.conf",
                  "set -g status off\n"
                  "set -g default-terminal screen\n"
                  "set -sg escape-time 0\n");
  directory.write("bashrc", "PS1='prompt$ '\n");
  PtySession session({{"tmux", "-S", directory.path("socket"), "-f", directory.path("tmux.conf"),
                       "new-session", "bash", "--rcfile", directory.path("bashrc"), "-i"},
                      std::vector<std::string>{}});
  const auto screenHas = [&](std::string_view text) {
    return session.waitFor([&] { return session.screenText().find(text) != std::string::npos; });
  };
  ASSERT_TRUE(screenHas("prompt$")) << session.screenText();
  const std::vector<std::string> command = ppitermCommand({"--simulate", "--trace", trace.path()});
  std::string typed;
  for (const std::string& argument : command) typed += argument + " ";
  session.send(typed + "\r");
  ASSERT_TRUE(showsScreen(session, "port_mode_start"));
  session.send("3");
  ASSERT_TRUE(initialises(session, trace, "i", "92", "9B"));
  session.send("n3");
  ASSERT_TRUE(showsText(session, 22, 8, "Datenbyte"));
  const auto cursorAt = [&](int column, int shape) {
    return session.waitFor([&] {
      return session.cursorVisible() && session.cursorRow() == 22 &&
             session.cursorColumn() == column && session.cursorShape() == shape;
    });
  };
  EXPECT_TRUE(cursorAt(62, VTERM_PROP_CURSORSHAPE_UNDERLINE)) << "shape " << session.cursorShape();
  session.press(VTERM_KEY_INS);
  EXPECT_TRUE(cursorAt(62, VTERM_PROP_CURSORSHAPE_BLOCK)) << "shape " << session.cursorShape();
  session.send("1");
  ASSERT_TRUE(cursorAt(63, VTERM_PROP_CURSORSHAPE_BLOCK)) << "shape " << session.cursorShape();

  // Ctrl+Z is a key in the program's raw mode: stopped from outside, the
  // shell takes the terminal; "fg" continues it.
  const pid_t program = processOf(command);
  ASSERT_GT(program, 0);
  ASSERT_EQ(::kill(program, SIGSTOP), 0);
  ASSERT_TRUE(screenHas("Stopped")) << session.screenText();
  session.send("fg\r");
  ASSERT_TRUE(session.waitFor([&] {
    return session.rowText(22).find("Datenbyte") != std::string::npos &&
           session.screenText().find("Stopped") == std::string::npos &&
           session.cell(22, 62).character == '1';
  })) << session.screenText();
  EXPECT_TRUE(cursorAt(63, VTERM_PROP_CURSORSHAPE_BLOCK)) << "shape " << session.cursorShape();
  session.send("2\r");
  ASSERT_TRUE(showsText(session, 10, 37, " 12 "));

  // The underline last, then the end: DECSCUSR 0, the terminal's default
  // shape (a block).
  session.send("3");
  ASSERT_TRUE(cursorAt(62, VTERM_PROP_CURSORSHAPE_UNDERLINE)) << "shape " << session.cursorShape();
  session.send("q\r");  // leaves the entry
  ASSERT_TRUE(session.waitFor([&] {
    return session.rowText(22).find("Datenbyte") == std::string::npos;
  })) << session.screenText();
  session.send("Q");
  ASSERT_TRUE(session.waitFor([&] {
    return session.rowText(session.rows()).starts_with("prompt$");
  })) << session.screenText();
  EXPECT_TRUE(session.waitFor([&] {
    return session.cursorShape() == VTERM_PROP_CURSORSHAPE_BLOCK;
  })) << "shape "
      << session.cursorShape();
  session.send("exit\r");
  ASSERT_TRUE(session.waitForExit());
}

}  // namespace
}  // namespace ppiterm
