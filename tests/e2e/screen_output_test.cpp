// The output on its own, read back through an emulated terminal: from every
// screen of the fixtures to every other, with each terminal type's
// capabilities, in a window of the screen's size and of 24 rows, what the
// terminal shows afterwards is the new screen.
#include "terminal/screen_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"
#include "e2e/pty_session.h"
#include "support/screen_fixture.h"
#include "terminal/terminfo.h"

// From <term.h>, whose capability macros (lines, columns, ...) would clash
// with the names here.
extern "C" {
struct term;
int setupterm(const char* term, int fd, int* error);
struct term* set_curterm(struct term* terminal);
int del_curterm(struct term* terminal);
}

namespace ppiterm {
namespace {

TerminalCapabilities capabilitiesOf(const char* term) {
  const int fd = ::open("/dev/null", O_WRONLY);
  int error = 0;
  const int result = setupterm(term, fd, &error);
  ::close(fd);
  if (result != 0) ADD_FAILURE() << "no terminfo entry " << term;
  return TerminalCapabilities::fromTerminfo();
}

// "" where `terminal` shows `expected` (a blank by its background alone,
// as a real terminal keeps it) in rows 1 to `lastRow`, the screen's first
// row at window line `top` + 1 and its first column at `left` + 1;
// otherwise the cells that differ.
std::string shownDifference(const ExpectedScreen& expected, const EmulatedTerminal& terminal,
                            int top = 0, int left = 0, int lastRow = kScreenRows) {
  ScreenComparison comparison;
  comparison.blankForegrounds = false;
  comparison.lastRow = lastRow;
  return screenDifference(
      expected, [&](int row, int column) { return terminal.cell(row + top, column + left); },
      comparison);
}

Screen screenOf(const ExpectedScreen& fixture) {
  Screen screen;
  screen.cells = fixture.cells;
  screen.cursor.visible = false;
  return screen;
}

std::vector<std::string> fixtureNames() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(PPITERM_FIXTURES)) {
    if (entry.path().extension() == ".screen") names.push_back(entry.path().stem().string());
  }
  return names;
}

class ScreenOutputTransitions : public ::testing::TestWithParam<const char*> {};

TEST_P(ScreenOutputTransitions, EveryScreenFromEveryOther) {
  const TerminalCapabilities caps = capabilitiesOf(GetParam());
  const std::vector<std::string> names = fixtureNames();
  for (int rows : {kScreenRows, kScreenRows - 1}) {
    for (const std::string& from : names) {
      for (const std::string& to : names) {
        SCOPED_TRACE(from + " -> " + to + " in " + std::to_string(rows) + " rows");
        ScreenOutput output(caps);
        EmulatedTerminal terminal(rows, kScreenColumns);
        ScreenPlacement placement;
        placement.windowRows = rows;
        placement.rows = rows;
        const ExpectedScreen expected = loadScreenFixture(to);
        std::string bytes;
        output.update(screenOf(loadScreenFixture(from)), placement, bytes);
        output.update(screenOf(expected), placement, bytes);
        terminal.feed(bytes);
        ASSERT_EQ(shownDifference(expected, terminal, 0, 0, rows), "");
      }
    }
  }
}

// Colours that change from cell to cell, a single cell of one between cells
// of another among them, blanks too: each cell in its own colours, however
// the output runs them together.
TEST_P(ScreenOutputTransitions, ColoursChangingFromCellToCell) {
  const TerminalCapabilities caps = capabilitiesOf(GetParam());
  ExpectedScreen expected = loadScreenFixture("port_mode_start");
  constexpr TextAttribute kPattern[] = {0x1F, 0x14, 0x1F, 0x1F, 0x1A, 0x14, 0x1A, 0x70,
                                        0x1F, 0x70, 0x70, 0x14, 0x14, 0x1F, 0x1A, 0x1F};
  for (int column = 5; column <= 76; ++column) {
    const std::size_t i = static_cast<std::size_t>(column) % std::size(kPattern);
    const char character = column % 7 == 0 ? ' ' : static_cast<char>('a' + column % 26);
    expected.cells[Screen::index(22, column)] =
        ScreenCell{static_cast<std::uint8_t>(character), kPattern[i]};
  }
  ScreenOutput output(caps);
  EmulatedTerminal terminal(kScreenRows, kScreenColumns);
  std::string bytes;
  output.update(screenOf(loadScreenFixture("port_mode_start")), ScreenPlacement{}, bytes);
  output.update(screenOf(expected), ScreenPlacement{}, bytes);
  terminal.feed(bytes);
  EXPECT_EQ(shownDifference(expected, terminal), "");
}

// The cursor's shape where the entry has no Ss: DECSCUSR in a window of GNU
// screen (which keeps it for a window attached anew), in a pane of tmux
// (TMUX set, whatever the entry: its default TERM screen, or linux) and on
// the terminals known to take it (rxvt-unicode, konsole, PuTTY, mintty);
// with Ss through Ss, as elsewhere; any other entry without Ss gets no shape
// at all. An unchanged shape is not sent again.
TEST(ScreenOutputCursorShapes, DecscusrWhereTheTerminalTakesItWithoutSs) {
  const struct {
    const char* term;
    bool gnuScreen;
    bool tmux;
    const char* block;
    const char* underline;
  } cases[] = {
      {"screen", true, false, "\x1b[2 q", "\x1b[4 q"},
      {"screen-256color", true, false, "\x1b[2 q", "\x1b[4 q"},
      {"screen.xterm-256color", true, false, "\x1b[2 q", "\x1b[4 q"},
      {"screen", false, false, "", ""},
      {"xterm-256color", false, false, "\x1b[2 q", "\x1b[4 q"},
      {"screen", false, true, "\x1b[2 q", "\x1b[4 q"},
      {"linux", false, true, "\x1b[2 q", "\x1b[4 q"},
      {"tmux-256color", false, true, "\x1b[2 q", "\x1b[4 q"},
      {"rxvt-unicode-256color", false, false, "\x1b[2 q", "\x1b[4 q"},
      {"rxvt", false, false, "\x1b[2 q", "\x1b[4 q"},
      {"konsole", false, false, "\x1b[2 q", "\x1b[4 q"},
      {"putty-256color", false, false, "\x1b[2 q", "\x1b[4 q"},
      {"mintty", false, false, "\x1b[2 q", "\x1b[4 q"},
      {"vt220", false, false, "", ""},
  };
  const std::regex shapeSequence("(\x1bP)?\x1b\\[[0-9] q(\x1b\\\\)?");
  const char* const term = std::getenv("TERM");
  const std::string termBefore = term != nullptr ? term : "";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.term) + (c.gnuScreen ? " in GNU screen" : "") +
                 (c.tmux ? " in tmux" : ""));
    if (c.tmux) {
      setenv("TMUX", "/tmp/tmux-1000/default,4242,0", 1);
    } else {
      unsetenv("TMUX");
    }
    // GNU screen's windows: STY, and TERM its window's entry.
    if (c.gnuScreen) {
      setenv("STY", "4242.pts-0.host", 1);
      setenv("TERM", c.term, 1);
    } else {
      unsetenv("STY");
    }
    TerminalCapabilities caps = capabilitiesOf(c.term);
    EXPECT_EQ(caps.gnuScreen, c.gnuScreen);
    ScreenOutput output(caps);
    Screen screen = screenOf(loadScreenFixture("port_mode_start"));
    screen.cursor = Cursor{22, 62, true, CursorShape::kBlock};
    const auto shapesSent = [&] {
      std::string bytes;
      output.update(screen, ScreenPlacement{}, bytes);
      std::string shapes;
      for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), shapeSequence);
           it != std::sregex_iterator(); ++it) {
        shapes += it->str();
      }
      return shapes;
    };
    EXPECT_EQ(shapesSent(), c.block);
    screen.cursor.shape = CursorShape::kUnderline;
    EXPECT_EQ(shapesSent(), c.underline);
    screen.cursor.column = 63;
    EXPECT_EQ(shapesSent(), "");
    if (c.tmux) {
      EXPECT_FALSE(caps.linuxCursorShapes);
    }
    del_curterm(set_curterm(nullptr));  // before the next one is loaded
  }
  unsetenv("TMUX");
  unsetenv("STY");
  setenv("TERM", termBefore.c_str(), 1);
}

// Where a terminal has neither colours nor bold (wy50), the error box's red
// frame is set apart by dim, or else by standout; where it has bold (vt100)
// by bold.
TEST(ScreenOutputMonochrome, TheErrorFrameStandsApartWithoutBold) {
  const struct {
    const char* term;
    const char* emphasis;
  } cases[] = {
      {"wy50", "dim"}, {"vt100", "bold"}, {"adm3a", ""},  // nothing to set it apart with
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.term);
    const TerminalCapabilities caps = capabilitiesOf(c.term);
    const std::string emphasis = *c.emphasis ? terminfo::text(c.emphasis) : "";
    EXPECT_EQ(caps.bold, emphasis);
    ScreenOutput output(caps);
    std::string bytes;
    output.update(screenOf(loadScreenFixture("error_box")), ScreenPlacement{}, bytes);
    if (!emphasis.empty()) {
      EXPECT_NE(bytes.find(emphasis), std::string::npos);
    }
    del_curterm(set_curterm(nullptr));
  }
}

// Where the terminal cannot hide the cursor (no civis), a hidden cursor
// stands where the screen has it after every update, in the window's rows
// that show the screen, not after the last cell written.
TEST(ScreenOutputCursor, WhereItCannotBeHiddenItStandsWhereTheScreenHasIt) {
  for (const char* term : {"vt100", "ansi", "xterm-mono"}) {
    for (int rows : {kScreenRows, kScreenRows - 1}) {
      SCOPED_TRACE(std::string(term) + " in " + std::to_string(rows) + " rows");
      const TerminalCapabilities caps = capabilitiesOf(term);
      ASSERT_EQ(caps.cursorHidden, "");
      ScreenOutput output(caps);
      EmulatedTerminal terminal(rows, kScreenColumns);
      ScreenPlacement placement;
      placement.windowRows = rows;
      placement.rows = rows;
      Screen screen = screenOf(loadScreenFixture("port_mode_start"));
      screen.cursor = Cursor{22, 62, false, CursorShape::kUnderline};
      std::string bytes;
      output.update(screen, placement, bytes);
      for (const int column : {30, 31, 79, 80}) {
        screen.at(7, column).character = 'X';
        output.update(screen, placement, bytes);
        terminal.feed(bytes);
        bytes.clear();
        EXPECT_EQ(terminal.cursorRow(), 22);
        EXPECT_EQ(terminal.cursorColumn(), 62);
      }
      // On row 25, which a window of 24 rows does not show: on its last row.
      screen.cursor.row = kScreenRows;
      screen.at(3, 3).character = 'Y';
      output.update(screen, placement, bytes);
      terminal.feed(bytes);
      EXPECT_EQ(terminal.cursorRow(), rows);
      EXPECT_EQ(terminal.cursorColumn(), 62);
      del_curterm(set_curterm(nullptr));
    }
  }
}

// A short gap of unchanged cells between two changed ones may be written
// again instead of moved over, but only where its bytes are its glyphs:
// not CP437's 0x7F (a house, where the byte would be DEL, which moves
// nothing), nor the glyphs below 0x20.
TEST_P(ScreenOutputTransitions, GapsOfGlyphsThatAreNoPlainBytes) {
  const TerminalCapabilities caps = capabilitiesOf(GetParam());
  for (const std::uint8_t gap : {std::uint8_t{0x7F}, std::uint8_t{0x10}, std::uint8_t{'x'}}) {
    SCOPED_TRACE(static_cast<int>(gap));
    Screen screen = screenOf(loadScreenFixture("transfer_start"));
    const TextAttribute attribute = screen.at(10, 40).attribute;
    for (int column = 40; column <= 44; ++column) screen.at(10, column) = {'a', attribute};
    screen.at(10, 41).character = gap;
    screen.at(10, 43).character = gap;
    ScreenOutput output(caps);
    EmulatedTerminal terminal(kScreenRows, kScreenColumns);
    std::string bytes;
    output.update(screen, ScreenPlacement{}, bytes);
    screen.at(10, 40).character = 'b';
    screen.at(10, 42).character = 'c';
    screen.at(10, 44).character = 'd';
    output.update(screen, ScreenPlacement{}, bytes);
    terminal.feed(bytes);
    ExpectedScreen expected;
    expected.cells = screen.cells;
    EXPECT_EQ(shownDifference(expected, terminal), "");
  }
}

// Few cells changed from one update to the next, anywhere in a row (its
// first and last columns, on either side of every fourth column), in
// character or colours or both, blanks whose foreground alone changes among
// them: after every update the terminal shows the screen.
TEST_P(ScreenOutputTransitions, SmallChangesAnywhere) {
  const TerminalCapabilities caps = capabilitiesOf(GetParam());
  constexpr std::uint8_t kCharacters[] = {' ', ' ', 'a', 'Z', '0', 0xCD, 0xBA, 0x84};
  constexpr TextAttribute kAttributes[] = {0x1F, 0x1F, 0x1E, 0x14, 0x1A, 0x70, 0x17};
  // The window of the screen's size, and a larger one with the screen in
  // its middle.
  struct Window {
    int rows;
    int columns;
  };
  for (const Window window : {Window{kScreenRows, kScreenColumns}, Window{29, 91}}) {
    SCOPED_TRACE(std::to_string(window.rows) + "x" + std::to_string(window.columns));
    ScreenPlacement placement;
    placement.windowRows = window.rows;
    placement.windowColumns = window.columns;
    placement.top = (window.rows - kScreenRows) / 2;
    placement.left = (window.columns - kScreenColumns) / 2;
    std::mt19937 random(20261224);
    const auto pick = [&](int count) {
      return std::uniform_int_distribution<int>(0, count - 1)(random);
    };
    Screen screen = screenOf(loadScreenFixture("transfer_start"));
    ScreenOutput output(caps);
    EmulatedTerminal terminal(window.rows, window.columns);
    std::string bytes;
    output.update(screen, placement, bytes);
    for (int update = 0; update < 400; ++update) {
      const int cells = 1 + pick(6);
      const int row = 1 + pick(kScreenRows);
      for (int n = 0; n < cells; ++n) {
        // Most in one row, near one another; some anywhere.
        const int column = pick(4) == 0 ? 1 + pick(kScreenColumns)
                                        : std::clamp(4 * pick(21) + pick(3) - 1, 1, kScreenColumns);
        ScreenCell& cell = screen.at(pick(4) == 0 ? 1 + pick(kScreenRows) : row, column);
        switch (pick(3)) {
          case 0:
            cell.character = kCharacters[pick(std::size(kCharacters))];
            break;
          case 1:
            cell.attribute = kAttributes[pick(std::size(kAttributes))];
            break;
          default:
            cell = {kCharacters[pick(std::size(kCharacters))],
                    kAttributes[pick(std::size(kAttributes))]};
        }
      }
      output.update(screen, placement, bytes);
      terminal.feed(bytes);
      bytes.clear();
      ExpectedScreen expected;
      expected.cells = screen.cells;
      ASSERT_EQ(shownDifference(expected, terminal, placement.top, placement.left), "")
          << "after update " << update;
    }
  }
}

// In a character set of one byte a character (Latin-1) the box glyphs go
// through the terminal's line-drawing set: after small changes and large ones
// (where a repaint is tried as well and may be dropped again) the terminal is
// in the set each glyph needs, from the first draw on, also where smacs only
// shifts to a second set that enacs makes the line-drawing one (vt100, linux,
// GNU screen).
class LineDrawingOutput : public ::testing::TestWithParam<const char*> {};

TEST_P(LineDrawingOutput, EachGlyphInItsSetAfterSmallAndLargeChanges) {
  const TerminalCapabilities caps = capabilitiesOf(GetParam());
  const GlyphEncoding glyphs("ISO-8859-1", caps.lineDrawingCharacters);
  ASSERT_TRUE(glyphs.usesLineDrawing());
  // Plain characters and box glyphs that the line-drawing set has as they are.
  constexpr std::uint8_t kCharacters[] = {' ', ' ', 'a', 'Z', '0', '-', 0xC4, 0xB3, 0xDA, 0xD9};
  constexpr TextAttribute kAttributes[] = {0x1F, 0x1F, 0x1E, 0x14, 0x1A, 0x70, 0x17, 0x4F};
  std::mt19937 random(20261224);
  const auto pick = [&](int count) {
    return std::uniform_int_distribution<int>(0, count - 1)(random);
  };
  const auto anyCharacter = [&] { return kCharacters[pick(std::size(kCharacters))]; };
  const auto anyAttribute = [&] { return kAttributes[pick(std::size(kAttributes))]; };
  Screen screen = screenOf(loadScreenFixture("port_mode_start"));
  for (ScreenCell& cell : screen.cells) {
    if (cell.character >= 0x80) cell.character = 0xC4;
  }
  ScreenOutput output(caps, glyphs);
  EmulatedTerminal terminal(kScreenRows, kScreenColumns);
  std::string bytes;
  for (int update = 0; update < 300; ++update) {
    if (update > 0 && pick(16) == 0) {
      // Another screen: blanks of one colour, a line of box glyphs and text.
      const TextAttribute attribute = anyAttribute();
      for (ScreenCell& cell : screen.cells) cell = {' ', attribute};
      const int row = 1 + pick(kScreenRows);
      for (int column = 1 + pick(20); column <= 60; ++column) {
        screen.at(row, column) = {anyCharacter(), attribute};
      }
    } else if (update > 0 && pick(8) == 0) {
      // Many rows changed at once.
      const TextAttribute attribute = anyAttribute();
      const int first = 1 + pick(kScreenRows);
      for (int row = first; row <= std::min(kScreenRows, first + pick(15)); ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
          if (pick(3) != 0) screen.at(row, column) = {anyCharacter(), attribute};
        }
      }
    } else if (update > 0) {
      const int row = 1 + pick(kScreenRows);
      for (int n = 0, cells = 1 + pick(8); n < cells; ++n) {
        screen.at(pick(4) == 0 ? 1 + pick(kScreenRows) : row, 1 + pick(kScreenColumns)) = {
            anyCharacter(), pick(2) == 0 ? anyAttribute() : screen.at(row, 1).attribute};
      }
    }
    output.update(screen, ScreenPlacement{}, bytes);
    terminal.feed(bytes);
    bytes.clear();
    ExpectedScreen expected;
    expected.cells = screen.cells;
    if (caps.colours == 0) {
      // Without colours (vt100, vt220) the characters only.
      for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
          expected.cells[Screen::index(row, column)].attribute =
              terminal.cell(row, column).attribute;
        }
      }
    }
    ASSERT_EQ(shownDifference(expected, terminal), "") << "after update " << update;
  }
}

// Not ansi: its line-drawing set is the PC's own characters, which the
// emulated terminal does not have.
INSTANTIATE_TEST_SUITE_P(Terminals, LineDrawingOutput,
                         ::testing::Values("xterm-256color", "xterm", "rxvt-unicode", "linux",
                                           "screen", "vt100", "vt220"),
                         [](const auto& param) { return testNameOf(param.param); });

// The output alone is cheap to try: besides the types every suite runs on,
// other colour types of the base terminfo set, with their other ways to
// move, erase and wrap (cygwin wraps at the last cell at once). Not pcansi:
// it wraps so too but cannot insert, so its last cell keeps the default
// colours, as the manual page says.
constexpr const char* kOutputTerminalTypes[] = {"xterm-256color",  "tmux-256color", "xterm",
                                                "screen",          "linux",         "ansi",
                                                "screen-256color", "rxvt-unicode",  "cygwin"};

INSTANTIATE_TEST_SUITE_P(Terminals, ScreenOutputTransitions,
                         ::testing::ValuesIn(kOutputTerminalTypes),
                         [](const auto& param) { return testNameOf(param.param); });

}  // namespace
}  // namespace ppiterm
