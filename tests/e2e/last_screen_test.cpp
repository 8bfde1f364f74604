// Every orderly end leaves the last screen on the terminal as it was, in
// place and in its colours, with the cursor visible in its start-up shape.
#include <gtest/gtest.h>
#include <vterm.h>

#include <algorithm>
#include <cstdio>
#include <regex>

#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

struct End {
  const char* name;
  const char* keys;     // from the start to the screen that is ended
  const char* shown;    // a text of that screen, waited for before the end
  const char* endKeys;  // what ends the program
  bool repeatEndKey;    // pressed until the end (the pause discards early keys)
};

const End kEnds[] = {
    {"menu Q", "3", "DW-IC01: 92", "q", false},
    {"question box Q", "15i", "Initialisierung wiederholen? (J/N)", "Q", false},
    {"transfer screen Q", "in17", " 0 0 1 1  1 0 0 0", "q", false},
    {"break in the byte entry", "3in312\x03", "Beliebige Taste zum Fortsetzen drücken", "x", true},
};

using Snapshot = std::vector<ScreenCell>;

Snapshot snapshot(const PtySession& session) {
  Snapshot cells;
  for (int row = 1; row <= session.rows(); ++row) {
    for (int column = 1; column <= session.columns(); ++column) {
      cells.push_back(session.cell(row, column));
    }
  }
  return cells;
}

std::string differences(const Snapshot& before, const PtySession& after) {
  std::string listed;
  int count = 0;
  std::size_t at = 0;
  for (int row = 1; row <= after.rows(); ++row) {
    for (int column = 1; column <= after.columns(); ++column, ++at) {
      const ScreenCell now = after.cell(row, column);
      if (now == before[at]) continue;
      if (++count > 6) continue;
      char line[96];
      std::snprintf(line, sizeof line,
                    "  row %d, column %d: CP437 %02X attribute %02X -> %02X %02X\n", row, column,
                    before[at].character, before[at].attribute, now.character, now.attribute);
      listed += line;
    }
  }
  if (count == 0) return "";
  return std::to_string(count) + " cell(s) changed at the end:\n" + listed + "after the end:\n" +
         after.screenText();
}

void checkEnds(int rows, int columns) {
  for (const End& end : kEnds) {
    SCOPED_TRACE(std::string(end.name) + " in a " + std::to_string(columns) + "x" +
                 std::to_string(rows) + " window");
    TempFile trace;
    PtySession::Options options;
    options.argv = ppitermCommand({"--simulate", "--sim-status", "0x38", "--trace", trace.path()});
    options.rows = rows;
    options.columns = columns;
    PtySession session(options);
    ASSERT_TRUE(session.waitFor([&] {
      return session.screenText().find("Betriebsart") != std::string::npos;
    })) << session.screenText();
    session.send(end.keys);
    ASSERT_TRUE(session.waitFor([&] {
      return session.screenText().find(end.shown) != std::string::npos;
    })) << session.screenText();
    ASSERT_TRUE(session.waitUntilIdle());
    const Snapshot before = snapshot(session);

    const auto deadline = std::chrono::steady_clock::now() + 5s;
    do {
      session.send(end.endKeys);
      session.waitForExit(end.repeatEndKey ? 250ms : 5s);
    } while (end.repeatEndKey && !session.exited() && std::chrono::steady_clock::now() < deadline);
    ASSERT_TRUE(endsWith(session, 0));
    const std::string changed = differences(before, session);
    EXPECT_TRUE(changed.empty()) << changed;
    EXPECT_TRUE(session.cursorVisible());
    // The emulated terminal starts with a block cursor; the end gives that back.
    EXPECT_TRUE(session.cursorShape() == 0 || session.cursorShape() == VTERM_PROP_CURSORSHAPE_BLOCK)
        << "cursor shape " << session.cursorShape();
  }
}

TEST(E2eLastScreen, StaysInPlaceInAWindowOfTheScreensSize) {
  checkEnds(25, 80);
}

TEST(E2eLastScreen, StaysInPlaceInALargerWindow) {
  checkEnds(30, 100);
}

TEST(E2eLastScreen, StaysInPlaceInA24RowWindow) {
  checkEnds(24, 80);
}

// The program sets the cursor's shape (underline, block in insert mode) only
// where the terminal has cursor styles, and at the end gives back the shape
// the terminal had at the start (here a steady bar, as a shell set it), which
// the terminal reported when asked (DECRQSS).
TEST(E2eLastScreen, CursorShapeGoesBackToTheShapeAtTheStart) {
  const struct {
    const char* term;
    bool cursorStyles;
  } terminals[] = {{"xterm-256color", true},
                   {"tmux-256color", true},
                   {"xterm", true},
                   {"screen", false},
                   {"linux", false}};
  const std::regex shapeSequence("\x1b\\[([0-9]) q");
  for (const auto& terminal : terminals) {
    SCOPED_TRACE(terminal.term);
    TempFile trace;
    PtySession session({ppitermCommand({"--simulate", "--trace", trace.path()}),
                        {std::string("TERM=") + terminal.term}});
    session.writeAsAnotherProgram("\x1b[6 q");  // before the program's first output is read
    ASSERT_TRUE(showsScreen(session, "port_mode_start"));
    session.send("3in3");
    ASSERT_TRUE(showsText(session, 22, 8, "Datenbyte"));
    session.press(VTERM_KEY_INS);
    session.send("q\r");
    ASSERT_TRUE(session.waitFor([&] { return session.cell(22, 8).character == ' '; }));
    session.send("q");
    ASSERT_TRUE(endsWith(session, 0));

    std::vector<std::string> shapes;
    const std::string& output = session.output();
    for (auto it = std::sregex_iterator(output.begin(), output.end(), shapeSequence);
         it != std::sregex_iterator(); ++it) {
      shapes.push_back((*it)[1].str());
    }
    if (terminal.cursorStyles) {
      ASSERT_GE(shapes.size(), 3u) << "underline, block, underline, then the shape at the start";
      EXPECT_EQ(shapes.back(), "6");
      EXPECT_EQ(std::count(shapes.begin(), shapes.end(), "6"), 1);
      EXPECT_EQ(session.cursorShape(), VTERM_PROP_CURSORSHAPE_BAR_LEFT);
    } else {
      EXPECT_TRUE(shapes.empty()) << shapes.size() << " shape sequences";
    }
  }
}

}  // namespace
}  // namespace ppiterm
