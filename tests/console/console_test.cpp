#include "console/console.h"

#include <gtest/gtest.h>

#include "console/cp437_text.h"
#include "console/fatal_error.h"
#include "support/console_text.h"
#include "support/fatal_errors.h"
#include "support/headless_terminal.h"

namespace ppiterm {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  std::string row(int r, int from = 1, int to = kScreenColumns) const {
    return rowText(console, r, from, to);
  }
  void expectCursor(int r, int c) const {
    EXPECT_EQ(console.cursor().row, r);
    EXPECT_EQ(console.cursor().column, c);
  }
  void fillRows() {
    for (int r = 1; r <= kScreenRows; ++r) {
      console.moveTo(r, 1);
      console.writeText(Cp437String(1, cp437Char(static_cast<std::uint8_t>('A' + r - 1))));
    }
  }

  HeadlessTerminal terminal;
  Console console{terminal};
};

TEST_F(ConsoleTest, ColourAttributeRule) {
  const struct {
    int fg, bg;
    TextAttribute attribute;
  } cases[] = {{15, 1, 0x1F}, {4, 1, 0x14},   {10, 1, 0x1A}, {7, 0, 0x07},
               {16, 0, 0x80}, {31, 15, 0xFF}, {20, 9, 0x94}, {0, 8, 0x00}};
  for (const auto& c : cases) {
    console.setColour(c.fg, c.bg);
    EXPECT_EQ(console.attribute(), c.attribute) << c.fg << " on " << c.bg;
  }
}

TEST_F(ConsoleTest, StartsGreyOnBlackAndSetColourChangesNoCell) {
  EXPECT_EQ(console.attribute(), 0x07);
  console.clearScreen();
  console.setColour(4, 1);
  for (const ScreenCell& cell : console.screen().cells) EXPECT_EQ(cell.attribute, 0x07);
}

TEST_F(ConsoleTest, ClearScreenBlanksAllRowsAndHidesTheCursor) {
  console.setColour(15, 1);
  console.moveTo(7, 9);
  console.writeText("junk"_cp);
  console.clearScreen();
  for (const ScreenCell& cell : console.screen().cells) EXPECT_EQ(cell, (ScreenCell{' ', 0x1F}));
  expectCursor(1, 1);
  EXPECT_FALSE(console.cursor().visible);
}

TEST_F(ConsoleTest, OutOfRangeArgumentsRaiseFatalErrorFive) {
  auto expectFatal5 = [](auto&& call) { EXPECT_TRUE(raisesFatalError(5, call)); };
  expectFatal5([&] { console.setColour(32, 1); });
  expectFatal5([&] { console.setColour(15, 16); });
  expectFatal5([&] { console.setColour(-1, 1); });
  expectFatal5([&] { console.moveTo(0, 1); });
  expectFatal5([&] { console.moveTo(26, 1); });
  expectFatal5([&] { console.moveTo(1, 81); });
  expectFatal5([&] { console.moveTo(1, 0); });
  console.moveTo(25, 80);  // the corners are fine
  console.moveTo(1, 1);
}

TEST_F(ConsoleTest, EmptyWriteLineIsAPlainLineAdvance) {
  console.clearScreen();
  console.writeLine(""_cp);
  expectCursor(2, 1);
  console.writeLine(""_cp);
  console.writeLine(""_cp);
  expectCursor(4, 1);
  for (const ScreenCell& cell : console.screen().cells) EXPECT_EQ(cell.character, ' ');
}

TEST_F(ConsoleTest, ItemRule) {
  const struct {
    int column;
    int length;
    int textRow;     // where the item starts
    int textColumn;  //
    int cursorRow;   // after the line advance
  } cases[] = {
      {75, 10, 6, 1, 7},  // does not fit: starts on the next row
      {75, 6, 5, 75, 6},  // fits exactly up to column 80
      {1, 80, 5, 1, 6},   // 80 bytes from column 1 fill the row, one advance
      {1, 85, 5, 1, 7},   // longer than a row: wraps
      {2, 85, 6, 1, 8},   // longer than a row, not in column 1: starts on the next row
  };
  for (const auto& c : cases) {
    console.clearScreen();
    console.moveTo(5, c.column);
    Cp437String item(static_cast<std::size_t>(c.length), cp437Char('x'));
    item[0] = cp437Char('S');
    console.writeLine(item);
    EXPECT_EQ(console.cell(c.textRow, c.textColumn).character, 'S') << c.column << "/" << c.length;
    expectCursor(c.cursorRow, 1);
  }
}

TEST_F(ConsoleTest, WriteNumberIsAnItemWithATrailingBlank) {
  console.clearScreen();
  console.moveTo(16, 37);
  console.writeNumber(255);
  EXPECT_EQ(row(16, 36, 42), "  255  ");
  console.moveTo(16, 37);
  console.writeNumber(5);
  EXPECT_EQ(row(16, 37, 41), " 5 5 ") << "only columns 37 to 39 change";
  console.moveTo(3, 1);
  console.writeNumber(-5);
  EXPECT_EQ(row(3, 1, 4), "-5  ");
}

TEST_F(ConsoleTest, BlanksInTheCurrentColours) {
  console.setColour(15, 1);
  console.clearScreen();
  console.setColour(10, 1);
  console.moveTo(22, 60);
  console.writeLine(spaceText(20));
  for (int c = 60; c <= 79; ++c) EXPECT_EQ(console.cell(22, c).attribute, 0x1A) << c;
  EXPECT_EQ(console.cell(22, 80).attribute, 0x1F);
  EXPECT_EQ(console.cell(22, 59).attribute, 0x1F);
  expectCursor(23, 1);
}

// Every length of text, so that the cells written four at a time and the
// rest one by one all get their codes in order and the attribute, and the
// cells around them are left alone.
TEST_F(ConsoleTest, TextOfEveryLengthFillsExactlyItsCells) {
  Cp437String codes;
  for (int i = 0; i < 40; ++i) codes += cp437Char(static_cast<std::uint8_t>(0x81 + 37 * i));
  for (std::size_t length = 1; length <= codes.size(); ++length) {
    SCOPED_TRACE(length);
    console.setColour(7, 0);
    console.clearScreen();
    console.setColour(30, 12);  // every bit of the attribute set but one
    console.moveTo(5, 30);
    console.writeText(Cp437View(codes).substr(0, length));
    for (std::size_t i = 0; i < length; ++i) {
      const int column = 30 + static_cast<int>(i);
      EXPECT_EQ(console.cell(5, column).character, codeOf(codes[i])) << column;
      EXPECT_EQ(console.cell(5, column).attribute, 0xCE) << column;
    }
    EXPECT_EQ(console.cell(5, 29), (ScreenCell{' ', 0x07}));
    EXPECT_EQ(console.cell(5, 30 + static_cast<int>(length)), (ScreenCell{' ', 0x07}));
  }
}

TEST_F(ConsoleTest, WrapHappensOnlyWhenAnotherCharacterFollows) {
  console.clearScreen();
  console.moveTo(3, 79);
  console.writeText("ab"_cp);
  expectCursor(3, 81);
  console.writeText("c"_cp);
  EXPECT_EQ(console.cell(4, 1).character, 'c');
  expectCursor(4, 2);
}

TEST_F(ConsoleTest, LineAdvanceOnRow24ScrollsRowsOneTo24Only) {
  console.clearScreen();
  fillRows();
  console.setColour(15, 1);
  console.moveTo(24, 5);
  console.lineAdvance();
  expectCursor(24, 1);
  EXPECT_EQ(console.cell(1, 1).character, 'B');
  EXPECT_EQ(console.cell(23, 1).character, 'X');
  EXPECT_EQ(row(24), std::string(80, ' '));
  EXPECT_EQ(console.cell(24, 1).attribute, 0x1F);
  EXPECT_EQ(console.cell(25, 1).character, 'Y') << "row 25 lies outside the scrolling area";
  EXPECT_EQ(console.cell(25, 1).attribute, 0x07);

  console.moveTo(25, 1);
  console.lineAdvance();
  expectCursor(24, 1);
  EXPECT_EQ(console.cell(1, 1).character, 'C');
  EXPECT_EQ(console.cell(25, 1).character, 'Y');
}

TEST_F(ConsoleTest, FunctionKeyLineSurvivesClearScreen) {
  console.setColour(15, 1);
  console.clearScreen();
  console.moveTo(10, 10);
  console.setFunctionKeyLine(true);
  expectCursor(10, 10);
  const std::string line =
      "1       2       3       4       5       6       7       8       9       10      ";
  EXPECT_EQ(row(25), line);
  console.clearScreen();
  EXPECT_EQ(row(25), line);
  console.setFunctionKeyLine(false);
  EXPECT_EQ(row(25), std::string(80, ' '));
}

TEST_F(ConsoleTest, PlainOutputKeepsCellColoursAndScrollsAllRowsOnRow25) {
  console.setColour(15, 1);
  console.clearScreen();
  fillRows();
  console.setColour(4, 1);
  console.moveTo(24, 3);
  console.writePlain("ab"_cp);
  EXPECT_EQ(row(24, 1, 4), "X ab");
  EXPECT_EQ(console.cell(24, 3).attribute, 0x1F) << "the cell's colours, not the current ones";
  console.plainLineBreak();
  expectCursor(24, 1);
  console.writePlain("cd"_cp);
  EXPECT_EQ(row(25, 1, 2), "cd");
  console.plainLineBreak();  // on row 25: all 25 rows move up
  EXPECT_EQ(console.cell(1, 1).character, 'B');
  EXPECT_EQ(row(24, 1, 2), "cd");
  expectCursor(24, 1);
  console.writePlain("e"_cp);
  EXPECT_EQ(console.cell(25, 1).character, 'e');
}

TEST_F(ConsoleTest, KeysComeThroughInOrder) {
  terminal.type("q3");
  terminal.press(std::string("\0;", 2));
  EXPECT_EQ(console.waitKey(), "q");
  EXPECT_EQ(console.waitKey(), "3");
  EXPECT_EQ(console.waitKey(), std::string("\0;", 2));
  EXPECT_THROW(console.waitKey(), InputEnded);
}

TEST_F(ConsoleTest, TheScreenIsShownBeforeEveryKeyWait) {
  terminal.type("x");
  console.clearScreen();
  console.moveTo(2, 2);
  console.writeText("hi"_cp);
  console.waitKey();
  EXPECT_EQ(terminal.shown().at(2, 3).character, 'i');
  console.beep();
  EXPECT_EQ(terminal.bells(), 1);
}

}  // namespace
}  // namespace ppiterm
