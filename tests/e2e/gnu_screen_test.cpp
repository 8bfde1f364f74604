// The program in a window of real GNU screen, which runs on the emulated
// terminal: the line entry's cursor is a block in insert mode and an
// underline in overwrite mode there too, where the window's entry
// (screen-256color) has no cursor shapes, and the end gives the terminal its
// default shape back. No question goes through screen to its terminal.
#include <gtest/gtest.h>
#include <vterm.h>
#include <vterm_keycodes.h>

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

// An entry of screen's own without Ss (screen-256color; screen would take
// "screen" for screen.xterm-256color, the entry for its windows on this
// terminal): the shapes passed through in a device control string;
// screen.xterm-256color (Ss): DECSCUSR, which this screen handles itself.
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

}  // namespace
}  // namespace ppiterm
