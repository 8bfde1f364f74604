#include "console/line_entry.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "support/console_text.h"
#include "support/headless_terminal.h"
#include "support/typed_keys.h"

namespace ppiterm {
namespace {

// The byte entry's prompt: 54 characters, from column 8 to 61 of row 22.
constexpr Cp437View kPrompt = "Datenbyte für den Port eingeben (0-255 oder &H[HEX]): "_cp;
// The prompt as rowText shows it.
const std::string kPromptText = cp437ToUtf8(kPrompt);
constexpr int kEntryColumn = 62;

const std::string kLeft = keys::extended(keys::kLeft);
const std::string kRight = keys::extended(keys::kRight);
const std::string kHome = keys::extended(keys::kHome);
const std::string kEnd = keys::extended(keys::kEnd);
const std::string kIns = keys::extended(keys::kIns);
const std::string kDel = keys::extended(keys::kDel);
const std::string kCtrlLeft = keys::extended(keys::kCtrlLeft);
const std::string kCtrlRight = keys::extended(keys::kCtrlRight);
const std::string kCtrlEnd = keys::extended(keys::kCtrlEnd);
const std::string kUp = keys::extended(keys::kUp);
const std::string kF1 = keys::extended(keys::kF1);
const std::string kAltEnter = keys::extended(28);
const std::string kEnter(1, keys::kEnter);

// The characters of a UTF-8 text.
std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

class LineEntryTest : public ::testing::Test {
 protected:
  LineEntryTest() {
    console.setColour(15, 1);
    console.clearScreen();
  }

  void press(const std::vector<std::string>& sequence) { typeKeys(terminal, sequence); }

  // Fills rows 1 to 21 with a recognisable pattern, like the transfer screen's box.
  void drawForm() {
    for (int row = 1; row <= 21; ++row) {
      console.moveTo(row, 1);
      console.writeText("row "_cp + utf8ToCp437(std::to_string(row)));
    }
  }

  // The returned item as UTF-8.
  std::string entryAt(int row, int column) {
    console.moveTo(row, column);
    return cp437ToUtf8(readLine(console, kPrompt));
  }

  std::string row(int r, int from = 1, int to = kScreenColumns) const {
    return rowText(console.screen(), r, from, to);
  }

  HeadlessTerminal terminal;
  Console console{terminal};
};

struct EntryCase {
  const char* name;
  std::vector<std::string> keys;  // Enter follows
  std::string returned;           // UTF-8, as the echo
  std::string echo;               // row 22 from column 62, while Enter was awaited
  int cursorIndex;                // cursor index while Enter was awaited
  CursorShape shape = CursorShape::kUnderline;
  int bells = 0;
};

TEST_F(LineEntryTest, KeyTable) {
  const std::string ctrlA(1, keys::ctrl('A'));  // typed: code 1, shown as its glyph
  const EntryCase cases[] = {
      {"plain", keySequence({"12"}), "12", "12", 2},
      {"overwrite after Home", keySequence({"1234", kHome, "9"}), "9234", "9234", 1},
      {"insert after Ins", keySequence({"1234", kHome, kIns, "9"}), "91234", "91234", 1,
       CursorShape::kBlock},
      {"Ctrl+R is Ins", keySequence({"1234", kHome, "\x12", "9"}), "91234", "91234", 1,
       CursorShape::kBlock},
      {"Left ends insert mode", keySequence({"12", kIns, kLeft, "9"}), "19", "19", 2},
      {"Home, End", keySequence({"1234", kHome, kEnd, "5"}), "12345", "12345", 5},
      {"Ctrl+K, Ctrl+N", keySequence({"1234", "\x0b", "\x0e", "5"}), "12345", "12345", 5},
      {"Left at 0 and Ctrl+]", keySequence({"12", "\x1d", kLeft, kLeft, "9"}), "92", "92", 1},
      {"Right inside and Ctrl+backslash", keySequence({"123", kHome, kRight, "\x1c", "9"}), "129",
       "129", 3},
      {"Right at the end types a blank", keySequence({"5", kRight}), "5", "5 ", 2},
      {"Ctrl+Left to the word start", keySequence({"ab  cd", kCtrlLeft, "X"}), "ab  Xd", "ab  Xd",
       5},
      {"Ctrl+Left over separators", keySequence({"ab  cd", kCtrlLeft, kCtrlLeft, "X"}), "Xb  cd",
       "Xb  cd", 1},
      {"Ctrl+B without a word", keySequence({"  ", "\x02", "X"}), "X", "X ", 1},
      {"Ctrl+Right to the next word", keySequence({"ab  cd", kHome, kCtrlRight, "X"}), "ab  Xd",
       "ab  Xd", 5},
      {"Ctrl+F at the last word", keySequence({"ab cd", kHome, "\x06", "\x06", "X"}), "ab cdX",
       "ab cdX", 6},
      {"umlaut separates words",
       keySequence({"a\x84"
                    "b",
                    kCtrlLeft, "X"}),
       "aäX", "aäX", 3},
      {"Backspace", keySequence({"123", "\x08"}), "12", "12", 2},
      {"Backspace at index 0", keySequence({"123", kHome, "\x08"}), "23", "23", 0},
      {"Backspace on empty text", keySequence({"\x08"}), "", "", 0},
      {"Del", keySequence({"123", kHome, kDel}), "23", "23", 0},
      {"Del at the end", keySequence({"123", kDel}), "123", "123", 3},
      {"Ctrl+End", keySequence({"12345", kHome, kRight, kRight, kCtrlEnd}), "12", "12", 2},
      {"Ctrl+E", keySequence({"12345", kLeft, "\x05"}), "1234", "1234", 4},
      {"Esc clears", keySequence({"123", "\x1b"}), "", "", 0},
      {"Ctrl+U clears", keySequence({"123", kLeft, "\x15", "7"}), "7", "7", 1},
      {"Tab at 0", keySequence({"\t", "4"}), "4", "        4", 9},
      {"Tab at 3", keySequence({"123", "\t", "4"}), "123     4", "123     4", 9},
      {"Tab overwrites", keySequence({"1234567890", kHome, kRight, "\t"}), "1       90",
       "1       90", 8},
      {"Ctrl+A is typed", keySequence({ctrlA, "1"}), "☺1", "☺1", 2},
      {"bell keys", keySequence({"1", kUp, "\x07", "\x1e"}), "1", "1", 1, CursorShape::kUnderline,
       3},
      {"silent keys", keySequence({"1", kF1, kAltEnter, "\x0a"}), "1", "1", 1},
      {"blanks around", keySequence({"  12  "}), "12", "  12  ", 6},
      {"quoted blanks", keySequence({"\"  12\""}), "  12", "\"  12\"", 6},
      {"quote not closed", keySequence({"\"12"}), "12", "\"12", 3},
      {"quoted comma", keySequence({"\"1,2\""}), "1,2", "\"1,2\"", 5},
      {"blanks after the quote", keySequence({"\"1\"  "}), "1", "\"1\"  ", 5},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    console.clearScreen();
    terminal = HeadlessTerminal();
    press(c.keys);
    terminal.press(kEnter);
    const int bellsBefore = terminal.bells();

    EXPECT_EQ(entryAt(22, 8), c.returned);

    // What the operator saw while the entry waited for Enter.
    const Screen& seen = terminal.shown();
    EXPECT_EQ(rowText(seen, 22, 8, kEntryColumn - 1), kPromptText);
    const std::string tail = c.echo + std::string(19 - characterCount(c.echo), ' ');
    EXPECT_EQ(rowText(seen, 22, kEntryColumn), tail);
    EXPECT_EQ(seen.cursor.row, 22);
    EXPECT_EQ(seen.cursor.column, kEntryColumn + c.cursorIndex);
    EXPECT_TRUE(seen.cursor.visible);
    EXPECT_EQ(seen.cursor.shape, c.shape);
    EXPECT_EQ(terminal.bells() - bellsBefore, c.bells);

    // After Enter: column 1 of the row below, hidden, underline again.
    EXPECT_EQ(console.cursor().row, 23);
    EXPECT_EQ(console.cursor().column, 1);
    EXPECT_FALSE(console.cursor().visible);
    EXPECT_EQ(console.cursor().shape, CursorShape::kUnderline);
  }
}

TEST_F(LineEntryTest, EchoUsesTheCurrentColours) {
  console.setColour(14, 4);
  terminal.type("7\r");
  entryAt(22, 8);
  EXPECT_EQ(console.cell(22, 8).attribute, 0x4E);
  EXPECT_EQ(console.cell(22, kEntryColumn), (ScreenCell{'7', 0x4E}));
  EXPECT_EQ(console.cell(22, kEntryColumn + 1).attribute, 0x1F);  // never written
}

TEST_F(LineEntryTest, EveryChangeIsShownBeforeTheNextKeyIsAwaited) {
  // A terminal that notes the entry line whenever a key is asked for.
  struct Recorder : HeadlessTerminal {
    std::vector<std::string> seen;
    std::string readKey() override {
      seen.push_back(rowText(shown(), 22, kEntryColumn, kEntryColumn + 3));
      return HeadlessTerminal::readKey();
    }
  } recorder;
  Console entryConsole(recorder);
  typeKeys(recorder, keySequence({"12", kHome, kDel, "\r"}));
  entryConsole.moveTo(22, 8);
  readLine(entryConsole, kPrompt);
  const std::vector<std::string> expected = {"    ", "1   ", "12  ", "12  ", "2   "};
  EXPECT_EQ(recorder.seen, expected);
}

TEST_F(LineEntryTest, TheLongestTextHas255Characters) {
  terminal.type(std::string(255, 'x') + "y");
  terminal.press(kEnter);
  EXPECT_EQ(entryAt(10, 1), std::string(255, 'x'));
  EXPECT_EQ(terminal.bells(), 1);
}

TEST_F(LineEntryTest, FullTextRefusesGrowingKeysButAllowsOverwriting) {
  press(keySequence({std::string(250, 'x'), "\t",  // 6 blanks would make 256: bell
                     kHome, kIns, "a",             // 251
                     kEnd, kRight, "123",          // a blank from Right, then 255
                     "4",                          // bell
                     kHome, kIns, "5",             // inserting: bell
                     kHome, "b", "\r"}));          // overwriting still works
  const std::string text = entryAt(10, 1);
  EXPECT_EQ(text, "b" + std::string(250, 'x') + " 123");
  EXPECT_EQ(terminal.bells(), 3);
}

TEST_F(LineEntryTest, RefusedLineAsksAgainBelowTheMessage) {
  terminal.type("1,2\r5\r");
  EXPECT_EQ(entryAt(10, 8), "5");
  EXPECT_EQ(row(10, 8, kEntryColumn + 2), kPromptText + "1,2");
  EXPECT_EQ(row(11), std::string(80, ' '));
  EXPECT_EQ(row(12, 1, 28), "Korrigieren Sie die Eingabe ");
  EXPECT_EQ(row(13, 1, 55), kPromptText + "5");
  EXPECT_EQ(console.cursor().row, 14);
  EXPECT_EQ(console.cursor().column, 1);
}

TEST_F(LineEntryTest, TextAfterTheClosingQuoteIsRefused) {
  terminal.type("\"1\"2\r\"3\r");
  EXPECT_EQ(entryAt(5, 8), "3");
  EXPECT_EQ(row(7, 1, 27), "Korrigieren Sie die Eingabe");
}

TEST_F(LineEntryTest, RefusalAtTheBottomNeverMovesTheRowsAboveTheEntry) {
  drawForm();
  Screen before = console.screen();
  terminal.type("1,2\r3,4\r5\r");
  EXPECT_EQ(entryAt(22, 8), "5");
  for (int r = 1; r <= 21; ++r) EXPECT_EQ(row(r), rowText(before, r)) << "row " << r;
  // Only the rows from the entry down moved: the last answer stands right
  // above the cursor, the message above it.
  EXPECT_EQ(row(22, 1, 27), "Korrigieren Sie die Eingabe");
  EXPECT_EQ(row(23, 1, 55), kPromptText + "5");
  EXPECT_EQ(row(24), std::string(80, ' '));
  EXPECT_EQ(console.cursor().row, 24);
  EXPECT_EQ(console.cursor().column, 1);
}

TEST_F(LineEntryTest, LongTextWrapsAndScrollsWithTheEntry) {
  drawForm();
  // 19 characters fit on row 22, then 80 on each of rows 23 and 24; the
  // 180th scrolls rows 1 to 24 up by one.
  std::string text;
  for (int i = 0; i < 200; ++i) text += static_cast<char>('a' + i % 26);
  terminal.type(text);
  press(keySequence({kHome, "Z", kEnd, "\r"}));
  text[0] = 'Z';
  EXPECT_EQ(entryAt(22, 8), text);
  const Screen& seen = terminal.shown();  // while Enter was awaited
  EXPECT_EQ(rowText(seen, 1, 1, 5), "row 2");
  EXPECT_EQ(rowText(seen, 21, 8, 61), kPromptText);
  EXPECT_EQ(rowText(seen, 21, kEntryColumn), text.substr(0, 19));
  EXPECT_EQ(rowText(seen, 22), text.substr(19, 80));
  EXPECT_EQ(rowText(seen, 23), text.substr(99, 80));
  EXPECT_EQ(rowText(seen, 24, 1, 21), text.substr(179));
  EXPECT_EQ(rowText(seen, 24, 22), std::string(59, ' '));
  EXPECT_EQ(seen.cursor.row, 24);
  EXPECT_EQ(seen.cursor.column, 22);
  // Enter with the cursor on row 24 scrolls once more.
  EXPECT_EQ(row(20, 8, 61), kPromptText);
  EXPECT_EQ(console.cursor().row, 24);
  EXPECT_EQ(console.cursor().column, 1);
}

TEST_F(LineEntryTest, ShorteningAWrappedTextBlanksTheCellsItLeaves) {
  press(keySequence({std::string(25, '9'), kHome, kCtrlEnd, "1"}));
  terminal.press(kEnter);
  EXPECT_EQ(entryAt(22, 8), "1");
  EXPECT_EQ(row(22, kEntryColumn), "1" + std::string(18, ' '));
  EXPECT_EQ(row(23), std::string(80, ' '));
}

TEST_F(LineEntryTest, TextEndingInColumn80StaysOnItsRowForEnter) {
  terminal.type(std::string(19, '8') + "\r");
  EXPECT_EQ(entryAt(22, 8), std::string(19, '8'));
  EXPECT_EQ(console.cursor().row, 23);
}

TEST_F(LineEntryTest, BreakWritesTheNoticeAfterTheTextAndThrows) {
  press(keySequence({"12", kHome, kIns, "\x03", "34", "\r"}));
  EXPECT_THROW(entryAt(22, 8), BreakRequest);
  EXPECT_EQ(row(22, kEntryColumn, 79), "12*Unterbrochen*  ");
  EXPECT_EQ(console.cell(22, kEntryColumn + 2).attribute, 0x1F);
  EXPECT_EQ(terminal.discarded(), 3u);
  EXPECT_EQ(terminal.pendingKeys(), 0u);
}

TEST_F(LineEntryTest, RunningOutOfKeysEndsTheEntry) {
  terminal.type("12");
  EXPECT_THROW(entryAt(22, 8), InputEnded);
}

TEST_F(LineEntryTest, CtrlTTogglesTheFunctionKeyLineAndKeepsItBetweenEntries) {
  const std::string line =
      "1       2       3       4       5       6       7       8       9       10      ";
  terminal.type(
      "1\x14"
      "2\r");
  EXPECT_EQ(entryAt(22, 8), "12");
  EXPECT_EQ(row(25), line);
  EXPECT_TRUE(console.functionKeyLineShown());

  terminal.type("3\x14\r");
  EXPECT_EQ(entryAt(22, 8), "3");
  EXPECT_EQ(row(25), std::string(80, ' '));
  EXPECT_FALSE(console.functionKeyLineShown());
}

struct ItemCase {
  Cp437View line;
  std::optional<Cp437View> item;
};

TEST(EntryItem, SplitsTheLine) {
  const ItemCase cases[] = {
      {""_cp, ""_cp},         {"   "_cp, ""_cp},           {"12"_cp, "12"_cp},
      {"  12  "_cp, "12"_cp}, {"1 2 "_cp, "1 2"_cp},       {"\"  12\""_cp, "  12"_cp},
      {"\"12"_cp, "12"_cp},   {" \"1,2\" "_cp, "1,2"_cp},  {"\"\""_cp, ""_cp},
      {"1\"2"_cp, "1\"2"_cp}, {"1,2"_cp, std::nullopt},    {"12 ,"_cp, std::nullopt},
      {","_cp, std::nullopt}, {"\"1\"2"_cp, std::nullopt}, {"\"1\" ,"_cp, std::nullopt},
  };
  for (const ItemCase& c : cases) {
    EXPECT_EQ(entryItem(c.line), c.item) << '\'' << cp437ToUtf8(c.line) << '\'';
  }
}

}  // namespace
}  // namespace ppiterm
