// The screens in a locale whose character set is not UTF-8: the German
// letters in that set where it has them (Latin-1), the frames through the
// terminal's line-drawing set (drawn single), and where the set lacks the
// German letters (Cyrillic) a "?" for each and a notice after the end. Each
// screen compared whole. A locale of plain ASCII keeps UTF-8.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "console/cp437_text.h"
#include "e2e/e2e_support.h"
#include "support/screen_fixture.h"
#include "util/utf8.h"

namespace ppiterm {
namespace {

// The line-drawing set has single lines only; without `germanLetters` the
// letters outside ASCII show as "?".
ExpectedScreen drawnSingle(ExpectedScreen screen, bool germanLetters) {
  static const std::map<char32_t, char32_t> kSingle = {
      {U'═', U'─'}, {U'║', U'│'}, {U'╔', U'┌'}, {U'╗', U'┐'},
      {U'╚', U'└'}, {U'╝', U'┘'}, {U'╠', U'├'}, {U'╣', U'┤'},
  };
  for (ScreenCell& cell : screen.cells) {
    const char32_t shown = cp437ToUnicode(cell.character);
    if (auto single = kSingle.find(shown); single != kSingle.end()) {
      cell.character = *unicodeToCp437(single->second);
    } else if (!germanLetters && shown >= 0x80) {
      cell.character = '?';
    }
  }
  return screen;
}

// The session's output fed to `emulated` as a Latin-1 terminal reads it.
void feedAsLatin1(const PtySession& session, EmulatedTerminal& emulated) {
  std::string utf8Output;
  for (char byte : session.output()) utf8::append(utf8Output, static_cast<unsigned char>(byte));
  emulated.feed(utf8Output);
}

// With `latin1`, the screen is read from the output as a Latin-1 terminal
// shows it; otherwise from the session's emulated UTF-8 terminal.
::testing::AssertionResult showsDrawnSingle(PtySession& session, std::string_view fixture,
                                            bool latin1) {
  const ExpectedScreen expected = drawnSingle(loadScreenFixture(fixture), latin1);
  ScreenComparison comparison;
  comparison.blankForegrounds = false;
  std::string difference;
  const bool same = session.waitFor([&] {
    if (latin1) {
      // One emulator for the whole screen, not one per cell.
      EmulatedTerminal emulated(kScreenRows, kScreenColumns);
      feedAsLatin1(session, emulated);
      difference = screenDifference(
          expected, [&](int row, int column) { return emulated.cell(row, column); }, comparison);
    } else {
      difference = screenDifference(expected, session.cells(), comparison);
    }
    return difference.empty();
  });
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << fixture << ":\n" << difference;
}

// Every screen with German letters and frames, and the end.
void walkTheScreens(PtySession& session, const TempFile& trace, bool latin1) {
  ASSERT_TRUE(showsDrawnSingle(session, "port_mode_start", latin1));
  session.send("x");
  ASSERT_TRUE(showsDrawnSingle(session, "error_box", latin1));
  session.send("z");
  ASSERT_TRUE(showsDrawnSingle(session, "port_mode_start", latin1));
  ASSERT_TRUE(initialises(session, trace, "i", "9B", "9B"));
  ASSERT_TRUE(showsDrawnSingle(session, "initialisation_all_input", latin1));
  session.send("n");
  ASSERT_TRUE(showsDrawnSingle(session, "transfer_start", latin1));
  session.send("q");
  ASSERT_TRUE(endsWith(session, 0));
}

constexpr std::string_view kNotice = "Der Zeichensatz der Locale hat keine Umlaute";

TEST(E2eLocale, Latin1ThroughTheLineDrawingSet) {
  const MadeLocale latin1("de_DE", "ISO-8859-1");
  ASSERT_TRUE(latin1.made()) << "localedef made no " << latin1.name();
  TempFile trace;
  PtySession session(
      {ppitermCommand({"--simulate", "--trace", trace.path()}), latin1.environment()});
  walkTheScreens(session, trace, true);
  EXPECT_EQ(session.output().find(kNotice), std::string::npos);
}

// A Latin-1 terminal sends a typed ä as the single byte E4: on a menu it is
// a wrong key, as any key the menu does not list; the byte entry shows it as
// the letter and takes it as any other first character that is neither a
// letter A to Z nor a number ("#", "-"): as the number 0, which it writes.
TEST(E2eLocale, Latin1KeysAreTheirLetters) {
  const MadeLocale latin1("de_DE", "ISO-8859-1");
  ASSERT_TRUE(latin1.made()) << "localedef made no " << latin1.name();
  TempFile trace;
  PtySession session(
      {ppitermCommand({"--simulate", "--trace", trace.path()}), latin1.environment()});
  ASSERT_TRUE(showsDrawnSingle(session, "port_mode_start", true));
  session.send("\xE4");
  ASSERT_TRUE(showsDrawnSingle(session, "error_box", true));
  session.send("z");
  ASSERT_TRUE(showsDrawnSingle(session, "port_mode_start", true));
  session.send("3");
  ASSERT_TRUE(initialises(session, trace, "i", "92", "9B"));
  session.send("n3");
  // The prompt from column 8, the entry from column 62.
  const auto entryShows = [&](std::uint8_t first, std::uint8_t second) {
    return session.waitFor([&] {
      EmulatedTerminal emulated(kScreenRows, kScreenColumns);
      feedAsLatin1(session, emulated);
      return emulated.cell(22, 8).character == 'D' && emulated.cell(22, 62).character == first &&
             emulated.cell(22, 63).character == second;
    });
  };
  ASSERT_TRUE(entryShows(' ', ' '));
  session.send(
      "\xE4"
      "7");
  EXPECT_TRUE(entryShows(*unicodeToCp437(U'ä'), '7'));
  const int bells = session.bells();
  session.send("\r");
  ASSERT_TRUE(traceReaches(session, trace, 8));
  EXPECT_EQ(trace.lines().back(), "W 37C 00");
  EXPECT_EQ(session.bells(), bells);
  session.send("q");
  ASSERT_TRUE(endsWith(session, 0));
}

// ISO-8859-5 (Cyrillic) has neither the German letters nor box glyphs.
TEST(E2eLocale, ACharacterSetWithoutUmlautsShowsQuestionMarksAndSaysSo) {
  const MadeLocale cyrillic("ru_RU", "ISO-8859-5");
  ASSERT_TRUE(cyrillic.made()) << "localedef made no " << cyrillic.name();
  TempFile trace;
  PtySession session(
      {ppitermCommand({"--simulate", "--trace", trace.path()}), cyrillic.environment()});
  walkTheScreens(session, trace, false);
  EXPECT_NE(session.output().find(kNotice), std::string::npos);
}

// A locale of plain ASCII is no locale set up: the screens stay in UTF-8.
TEST(E2eLocale, TheCLocaleKeepsUtf8) {
  TempFile trace;
  PtySession session({ppitermCommand({"--simulate", "--trace", trace.path()}), {"LANG=C"}});
  ASSERT_TRUE(showsScreen(session, "port_mode_start"));
  session.send("q");
  ASSERT_TRUE(endsWith(session, 0));
  EXPECT_EQ(session.output().find(kNotice), std::string::npos);
}

}  // namespace
}  // namespace ppiterm
