/*
 * Checks what a user sees when the program ends: the line for a fatal error, the pause for a key
 * and the screen left behind. The tests draw on a Console over a HeadlessTerminal, then read back
 * the console's rows and cells or the terminal's counters. The errors come from real calls with
 * values out of range, so message and address are those of the place that failed.
 */
#include "process/termination.h"

#include <gtest/gtest.h>

#include <regex>

#include "console/console.h"
#include "console/cp437_text.h"
#include "screens/number_parsing.h"
#include "support/console_text.h"
#include "support/fatal_errors.h"
#include "support/headless_terminal.h"

namespace ppiterm {
namespace {

class TerminationTest : public ::testing::Test {
 protected:
  // Colour 15 on 1 is attribute 0x1F (1 * 16 + 15). Clearing after setting it gives the blank
  // cells that attribute, which later checks rely on.
  void SetUp() override {
    console.setColour(15, 1);
    console.clearScreen();
  }
  // Leading blanks stay, so the text also shows its column. On a blank row the search yields npos,
  // and npos + 1 wraps to 0: the result is empty.
  std::string row(int r) const {
    std::string text = rowText(console, r);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }

  // Must stand before `console`, which is built on it and has to be destroyed first.
  HeadlessTerminal terminal;
  Console console{terminal};
};

FatalError raised(auto&& call) {
  return raisedFatalError(call);
}

TEST_F(TerminationTest, ReportLineNamesMessageModuleAndLocation) {
  const std::regex form(
      "(Unzulässiger Funktionsaufruf|Überlauf) in Modul [A-Z0-9_ ]{8} an Adresse "
      "[0-9A-F]{4}:[0-9A-F]{4}");
  FatalError five = raised([&] { console.moveTo(26, 1); });
  FatalError six = raised([] { roundToInteger(32767.5); });
  EXPECT_TRUE(std::regex_match(cp437ToUtf8(fatalReportLine(five)), form))
      << cp437ToUtf8(fatalReportLine(five));
  EXPECT_TRUE(std::regex_match(cp437ToUtf8(fatalReportLine(six)), form))
      << cp437ToUtf8(fatalReportLine(six));
  EXPECT_TRUE(cp437ToUtf8(fatalReportLine(five)).starts_with("Unzulässiger Funktionsaufruf in "));
  EXPECT_TRUE(cp437ToUtf8(fatalReportLine(six)).starts_with("Überlauf in "));
  // The last 9 characters are the address: four digits, a colon, four digits.
  EXPECT_NE(fatalReportLine(five).substr(fatalReportLine(five).size() - 9),
            fatalReportLine(six).substr(fatalReportLine(six).size() - 9))
      << "the location tells the two places apart";
}

TEST_F(TerminationTest, ReportStartsAtTheOutputPositionInTheCellsColours) {
  console.setColour(10, 1);
  console.moveTo(22, 8);
  console.writeText("abc"_cp);
  console.setColour(4, 0);
  // By now the current colour is 4 on 0 and "abc" stands in 10 on 1. Finding 0x1F in row 23 shows
  // that the report took neither, but kept what clearScreen left there.
  FatalError error = raised([&] { console.setColour(40, 1); });
  writeFatalReport(console, error);
  EXPECT_EQ(row(22), "       abc");
  EXPECT_TRUE(row(23).starts_with("Unzulässiger Funktionsaufruf in Modul ")) << row(23);
  EXPECT_EQ(console.cell(23, 1).attribute, 0x1F) << "the colours of the cell it lands in";
  EXPECT_EQ(console.cursor().row, 24);
  EXPECT_EQ(console.cursor().column, 1);
}

TEST_F(TerminationTest, ReportOnTheLastRowMovesTheWholeScreenUp) {
  console.moveTo(1, 1);
  console.writeText("top"_cp);
  console.moveTo(25, 5);
  // The refused moveTo leaves the output position on row 25, so the report has to scroll to find
  // room and ends on row 24 above a blank row.
  writeFatalReport(console, raised([&] { console.moveTo(0, 0); }));
  EXPECT_EQ(row(1), "") << "row 1 scrolled away";
  EXPECT_TRUE(row(24).starts_with("Unzulässiger")) << row(24);
  EXPECT_EQ(row(25), "");
}

TEST_F(TerminationTest, PauseOnlyOnATerminal) {
  terminal.type("xy");
  pauseForKey(console);
  EXPECT_EQ(terminal.pendingKeys(), 2U) << "no pause when the terminal is not interactive";
  EXPECT_EQ(row(2), "");

  // The two keys left unread by the first call are still pending here; they are the ones counted
  // as discarded below.
  terminal.setInteractive(true);
  console.moveTo(22, 8);
  console.writeText("12"_cp);
  console.writePlain("*Unterbrochen*"_cp);
  pauseForKey(console);
  EXPECT_EQ(row(22), "       12*Unterbrochen*");
  EXPECT_EQ(row(23), "Beliebige Taste zum Fortsetzen drücken");
  EXPECT_EQ(terminal.pendingKeys(), 0U);
  EXPECT_EQ(terminal.discarded(), 2U) << "keys typed before the pause are dropped";
  EXPECT_EQ(console.cursor().row, 24);
}

TEST_F(TerminationTest, EndBlanksTheFunctionKeyLineAndShowsTheCursor) {
  console.moveTo(3, 3);
  console.writeText("stays"_cp);
  // Sets up a key line and a block cursor first, so that endProgram has something to undo.
  console.setFunctionKeyLine(true);
  console.setCursorShape(CursorShape::kBlock);
  endProgram(console);
  EXPECT_EQ(row(25), "");
  EXPECT_EQ(row(3), "  stays");
  EXPECT_TRUE(terminal.shown().cursor.visible);
  EXPECT_EQ(terminal.shown().cursor.shape, CursorShape::kUnderline);
  EXPECT_EQ(console.cell(25, 1).attribute, 0x1F);
}

}  // namespace
}  // namespace ppiterm
