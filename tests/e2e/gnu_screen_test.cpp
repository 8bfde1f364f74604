// The program in a window of real GNU screen, which runs on the emulated
// terminal: the line entry's cursor is a block in insert mode and an
// underline in overwrite mode there too, where the window's entry
// (screen-256color) has no cursor shapes, and the end gives the terminal its
// default shape back. No question goes through screen to its terminal.
#include <gtest/gtest.h>
#include <vterm.h>
#include <vterm_keycodes.h>

#include <cstdlib>
#include <string>

#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

// No start-up message, no utmp entry (whose failure screen would show), bells
// passed on, and the whole session ended when its terminal hangs up: never
// left running detached after a test that failed.
constexpr std::string_view kScreenrc =
    "startup_message off\n"
    "deflogin off\n"
    "vbell off\n"
    "autodetach off\n";

// GNU screen with its sockets in `directory`, its window's TERM `term`,
// running ppiterm on the simulated board; after the program's end the window
// shows "ended STATUS" and waits for Enter.
PtySession::Options inGnuScreen(const TempDirectory& directory, const std::string& term,
                                const TempFile& trace) {
  directory.write("screenrc", kScreenrc);
  return {{"screen", "-c", directory.path("screenrc"), "-T", term, "/bin/sh", "-c",
           "\"$0\" \"$@\"; echo \"ended $?\"; read line", ppitermBinary(), "--simulate", "--trace",
           trace.path()},
          {"SCREENDIR=" + directory.path(), "SYSSCREENRC=/dev/null"}};
}

// Both with an entry of screen's own without Ss (screen-256color; screen
// would take "screen" for screen.xterm-256color, the entry for its windows on
// this terminal) and with one that has Ss (screen.xterm-256color): DECSCUSR,
// which screen (4.09) takes itself and sends on to its terminal.
TEST(E2eGnuScreen, InsertAndOverwriteCursorsDiffer) {
  for (const std::string term : {"screen-256color", "screen.xterm-256color"}) {
    SCOPED_TRACE(term);
    TempDirectory directory;
    TempFile trace;
    PtySession session(inGnuScreen(directory, term, trace));
    ASSERT_TRUE(showsScreen(session, "port_mode_start"));
    session.send("3in3");
    ASSERT_TRUE(showsText(session, 22, 8, "Datenbyte"));
    const auto cursorAt = [&](int shape) {
      return session.waitFor([&] {
        return session.cursorVisible() && session.cursorRow() == 22 &&
               session.cursorColumn() == 62 && session.cursorShape() == shape;
      });
    };
    EXPECT_TRUE(cursorAt(VTERM_PROP_CURSORSHAPE_UNDERLINE)) << "shape " << session.cursorShape();
    session.press(VTERM_KEY_INS);
    EXPECT_TRUE(cursorAt(VTERM_PROP_CURSORSHAPE_BLOCK)) << "shape " << session.cursorShape();
    session.press(VTERM_KEY_INS);
    EXPECT_TRUE(cursorAt(VTERM_PROP_CURSORSHAPE_UNDERLINE)) << "shape " << session.cursorShape();
    session.send("12\r");
    ASSERT_TRUE(showsText(session, 10, 37, " 12 "));

    // The underline was the last shape: the end's DECSCUSR 0 makes it the
    // terminal's default, a block.
    session.send("q");
    ASSERT_TRUE(session.waitFor([&] {
      return session.screenText().find("ended 0") != std::string::npos;
    })) << session.screenText();
    EXPECT_TRUE(session.waitFor([&] {
      return session.cursorShape() == VTERM_PROP_CURSORSHAPE_BLOCK;
    })) << "shape "
        << session.cursorShape();
    // The cursor-shape question (DECRQSS) would have come out as text.
    EXPECT_EQ(session.output().find("$q"), std::string::npos);
    session.send("\r");
    ASSERT_TRUE(session.waitForExit());
    EXPECT_EQ(session.exitCode(), 0);
  }
}

// Detached and attached anew, the window shows the entry's cursor shape
// again: screen keeps a DECSCUSR for its window and sends it to the terminal
// it is attached to (a shape passed through in a device control string would
// be lost). The emulated terminal of the new attach starts with a block, so
// an underline there can only be the window's own.
TEST(E2eGnuScreen, TheCursorShapeOutlastsADetach) {
  TempDirectory directory;
  TempFile trace;
  PtySession::Options options = inGnuScreen(directory, "screen-256color", trace);
  options.argv.insert(options.argv.begin() + 1, {"-S", "ppiterm-detach"});
  const std::vector<std::string> screenEnvironment = options.environment;
  // However the test ends, the session ends with it.
  struct SessionEnd {
    std::string command;
    ~SessionEnd() { [[maybe_unused]] const int status = std::system(command.c_str()); }
  } end{"SCREENDIR='" + directory.path() + "' screen -S ppiterm-detach -X quit >/dev/null 2>&1"};
  const auto cursorAt = [](PtySession& session, int shape) {
    return session.waitFor([&] {
      return session.cursorVisible() && session.cursorRow() == 22 && session.cursorColumn() == 62 &&
             session.cursorShape() == shape;
    });
  };
  {
    PtySession first(options);
    ASSERT_TRUE(showsScreen(first, "port_mode_start"));
    first.send("3in3");
    ASSERT_TRUE(showsText(first, 22, 8, "Datenbyte"));
    ASSERT_TRUE(cursorAt(first, VTERM_PROP_CURSORSHAPE_UNDERLINE)) << first.cursorShape();
    // Detached from outside, as another login would (screen -d).
    const std::string detach =
        "SCREENDIR='" + directory.path() + "' screen -d ppiterm-detach >/dev/null 2>&1";
    ASSERT_EQ(std::system(detach.c_str()), 0);
    ASSERT_TRUE(first.waitForExit()) << first.screenText();
  }
  PtySession second({{"screen", "-r", "ppiterm-detach"}, screenEnvironment});
  ASSERT_TRUE(showsText(second, 22, 8, "Datenbyte"));
  EXPECT_TRUE(cursorAt(second, VTERM_PROP_CURSORSHAPE_UNDERLINE)) << second.cursorShape();
  second.press(VTERM_KEY_INS);
  EXPECT_TRUE(cursorAt(second, VTERM_PROP_CURSORSHAPE_BLOCK)) << second.cursorShape();
  second.send("12\r");
  ASSERT_TRUE(showsText(second, 10, 37, " 12 "));
  second.send("q");
  ASSERT_TRUE(second.waitFor([&] {
    return second.screenText().find("ended 0") != std::string::npos;
  })) << second.screenText();
  second.send("\r");
  ASSERT_TRUE(second.waitForExit());
}

}  // namespace
}  // namespace ppiterm
