// Writing an output port: the byte entry on row 22, its refusals and its break.
#include <gtest/gtest.h>
#include <vterm.h>

#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

constexpr std::string_view kPrompt = "Datenbyte für den Port eingeben (0-255 oder &H[HEX]): ";

// Port 3 output, initialised, on the transfer screen, with the entry for port 3 open.
std::unique_ptr<PtySession> openEntryForPort3(const TempFile& trace) {
  auto session = startOnPortMode(trace);
  if (!session) return session;
  session->send("3");
  EXPECT_TRUE(showsScreen(*session, "port_mode_after_3"));
  EXPECT_TRUE(initialises(*session, trace, "i", "92", "9B"));
  session->send("n");
  EXPECT_TRUE(showsText(*session, 10, 8, "║  3   IC01 Port C   Ausgabe"));
  session->send("3");
  EXPECT_TRUE(showsText(*session, 22, 8, kPrompt));
  EXPECT_EQ(session->cell(10, 13).character, 'X');
  return session;
}

std::vector<std::string> lastTwo(const TempFile& trace) {
  const std::vector<std::string> lines = trace.lines();
  if (lines.size() < 2) return lines;
  return {lines.end() - 2, lines.end()};
}

bool entryLineCleared(const PtySession& session) {
  for (int column = 5; column <= 74; ++column) {
    if (session.cell(22, column).character != ' ') return false;
  }
  return true;
}

TEST(E2eByteEntry, AcceptedEntriesAreShownThenWritten) {
  TempFile trace;
  auto session = openEntryForPort3(trace);
  ASSERT_FALSE(HasFailure());

  session->send("&H5A");
  ASSERT_TRUE(showsText(*session, 22, 62, "&H5A"));
  session->send(keys::kEnter);
  ASSERT_TRUE(showsText(*session, 10, 37, " 90 "));
  EXPECT_TRUE(showsText(*session, 10, 43, "5A HEX"));
  EXPECT_TRUE(showsText(*session, 10, 53, " 0 1 0 1  1 0 1 0"));
  ASSERT_TRUE(traceReaches(*session, trace, 8));
  EXPECT_EQ(lastTwo(trace), (std::vector<std::string>{"W 37B EA", "W 37C 5A"}));
  EXPECT_TRUE(session->waitFor([&] { return entryLineCleared(*session); }))
      << session->screenText();
  EXPECT_EQ(session->bells(), 0);

  // Backspace edits the entry; the new value replaces the old one completely.
  session->send("3");
  ASSERT_TRUE(showsText(*session, 22, 8, kPrompt));
  session->send("19");
  session->send(keys::kBackspace);
  session->send(keys::kBackspace);
  session->send("7");
  session->send(keys::kEnter);
  ASSERT_TRUE(showsText(*session, 10, 37, " 7  "));
  EXPECT_TRUE(showsText(*session, 10, 43, "07 HEX"));
  EXPECT_TRUE(showsText(*session, 10, 53, " 0 0 0 0  0 1 1 1"));
  ASSERT_TRUE(traceReaches(*session, trace, 10));
  EXPECT_EQ(lastTwo(trace), (std::vector<std::string>{"W 37B EA", "W 37C 07"}));

  session->send("q");
  ASSERT_TRUE(endsWith(*session, 0));
}

// The simulated board joins port A of IC01 to port A of IC02 by a cable, so a
// byte written to port 1 is read back on port 4.
TEST(E2eByteEntry, WrittenByteIsReadBackOverTheLoopback) {
  TempFile trace;
  auto session = startOnPortMode(trace);
  ASSERT_TRUE(session);
  session->send("1in");
  ASSERT_TRUE(showsText(*session, 8, 8, "║  1   IC01 Port A   Ausgabe"));
  session->send("1");
  ASSERT_TRUE(showsText(*session, 22, 8, kPrompt));
  session->send("165");
  session->send(keys::kEnter);
  ASSERT_TRUE(traceReaches(*session, trace, 8));
  EXPECT_EQ(lastTwo(trace), (std::vector<std::string>{"W 37B E8", "W 37C A5"}));

  session->send("4");
  ASSERT_TRUE(traceReaches(*session, trace, 10));
  EXPECT_EQ(lastTwo(trace), (std::vector<std::string>{"W 37B D4", "R 37C A5"}));
  // Columns 37 to 69: decimal, hexadecimal field at 43, bits at 53.
  const std::string fields = std::string(" 165  ") + "A5 HEX" + "    " + " 1 0 1 0  0 1 0 1";
  EXPECT_TRUE(showsText(*session, 12, 37, fields));
  EXPECT_TRUE(showsText(*session, 8, 37, fields));
  EXPECT_EQ(session->cell(12, 13).character, 'X');
  EXPECT_EQ(session->cell(8, 13).character, ' ');
}

TEST(E2eByteEntry, RefusedEntriesRingAndWriteNothing) {
  TempFile trace;
  auto session = openEntryForPort3(trace);
  ASSERT_FALSE(HasFailure());

  const struct {
    const char* entry;
    int bells;
  } refused[] = {{"256", 1}, {"x7", 2}, {"-1", 3}, {"1E999", 4}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.entry);
    session->send(r.entry);
    ASSERT_TRUE(showsText(*session, 22, 62, r.entry));
    session->send(keys::kEnter);
    ASSERT_TRUE(session->waitFor([&] { return session->bells() >= r.bells; }))
        << "bells: " << session->bells();
    // Asked again: the prompt and an empty entry.
    ASSERT_TRUE(showsText(*session, 22, 8, std::string(kPrompt) + std::string(18, ' ')));
  }

  // Enter alone asks again without a sound; Q then leaves the entry.
  session->send(keys::kEnter);
  session->send("q");
  session->send(keys::kEnter);
  ASSERT_TRUE(session->waitFor([&] { return entryLineCleared(*session); }))
      << session->screenText();
  EXPECT_EQ(session->bells(), 4);
  EXPECT_EQ(trace.lines().size(), 6u) << trace.contents();
  EXPECT_EQ(session->cell(10, 13).character, 'X');
  EXPECT_EQ(session->cell(10, 38).character, ' ') << "no value shown on row 10";

  session->send("Q");
  ASSERT_TRUE(endsWith(*session, 0));
  EXPECT_EQ(trace.lines().size(), 6u) << trace.contents();
}

// Keys that the terminal sends as escape sequences reach the entry as keys,
// not as Escape (which would clear the text) and characters.
TEST(E2eByteEntry, SpecialKeysActInTheEntry) {
  TempFile trace;
  auto session = openEntryForPort3(trace);
  ASSERT_FALSE(HasFailure());

  session->send("12");
  ASSERT_TRUE(showsText(*session, 22, 62, "12 "));
  session->press(VTERM_KEY_UP);  // the bell, nothing else
  ASSERT_TRUE(session->waitFor([&] { return session->bells() == 1; })) << session->bells();
  session->press(VTERM_KEY_FUNCTION(1));  // nothing, no bell
  session->press(VTERM_KEY_HOME);
  session->send("9");  // overwrites the 1
  ASSERT_TRUE(showsText(*session, 22, 62, "92 "));
  session->press(VTERM_KEY_LEFT);
  session->press(VTERM_KEY_INS);
  session->send("0");  // inserted before the 9
  ASSERT_TRUE(showsText(*session, 22, 62, "092 "));
  session->press(VTERM_KEY_END);
  session->send("");  // Esc clears the text
  ASSERT_TRUE(showsText(*session, 22, 62, "    "));
  session->send("77");
  session->send(keys::kEnter);
  ASSERT_TRUE(traceReaches(*session, trace, 8));
  EXPECT_EQ(lastTwo(trace), (std::vector<std::string>{"W 37B EA", "W 37C 4D"}));
  EXPECT_TRUE(showsText(*session, 10, 37, " 77 "));
  EXPECT_EQ(session->bells(), 1);
}

// The cursor shows only while the entry waits for a key: an underline at the
// entry position in overwrite mode, a block in insert mode.
TEST(E2eByteEntry, CursorShowsWhereAndInWhichModeTheEntryTypes) {
  TempFile trace;
  auto session = startOnPortMode(trace);
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->waitUntilIdle());
  EXPECT_FALSE(session->cursorVisible());

  session->send("3in3");
  ASSERT_TRUE(showsText(*session, 22, 8, kPrompt));
  const auto cursorAt = [&](int column, int shape) {
    return session->waitFor([&] {
      return session->cursorVisible() && session->cursorRow() == 22 &&
             session->cursorColumn() == column && session->cursorShape() == shape;
    });
  };
  EXPECT_TRUE(cursorAt(62, VTERM_PROP_CURSORSHAPE_UNDERLINE))
      << session->cursorRow() << "," << session->cursorColumn() << " shape "
      << session->cursorShape() << " visible " << session->cursorVisible();
  session->send("12");
  EXPECT_TRUE(cursorAt(64, VTERM_PROP_CURSORSHAPE_UNDERLINE));
  session->press(VTERM_KEY_INS);
  EXPECT_TRUE(cursorAt(64, VTERM_PROP_CURSORSHAPE_BLOCK)) << "shape " << session->cursorShape();
  session->press(VTERM_KEY_HOME);  // leaves insert mode
  EXPECT_TRUE(cursorAt(62, VTERM_PROP_CURSORSHAPE_UNDERLINE)) << "shape " << session->cursorShape();

  session->send(keys::kEnter);
  ASSERT_TRUE(showsText(*session, 10, 37, " 12 "));
  EXPECT_TRUE(session->waitFor([&] { return !session->cursorVisible(); }));
}

// A comma outside quotes refuses the line: the message and a fresh prompt at
// column 1 below the entry, while the box above the entry stays where it is,
// so that later values still stand beside their own port's label.
TEST(E2eByteEntry, RefusedLineKeepsTheBoxInPlaceAndAsksAgain) {
  TempFile trace;
  auto session = openEntryForPort3(trace);
  ASSERT_FALSE(HasFailure());

  session->send("1,2");
  session->send(keys::kEnter);
  ASSERT_TRUE(showsText(*session, 24, 1, kPrompt));
  EXPECT_TRUE(showsText(*session, 23, 1, "Korrigieren Sie die Eingabe"));
  EXPECT_TRUE(showsText(*session, 3, 8, "╔═══"));
  EXPECT_TRUE(showsText(*session, 10, 8, "║  3 X IC01 Port C   Ausgabe"));
  EXPECT_TRUE(showsText(*session, 21, 8, "╚═══"));
  EXPECT_TRUE(showsText(*session, 25, 1, std::string(80, ' ')));
  EXPECT_EQ(trace.lines().size(), 6u);

  session->send("5");
  ASSERT_TRUE(showsText(*session, 24, 55, "5"));
  session->send(keys::kEnter);
  ASSERT_TRUE(traceReaches(*session, trace, 8));
  EXPECT_EQ(lastTwo(trace), (std::vector<std::string>{"W 37B EA", "W 37C 05"}));
  EXPECT_TRUE(showsText(*session, 10, 8, "║  3 X IC01 Port C   Ausgabe  5    05 HEX"));
  EXPECT_TRUE(showsText(*session, 3, 8, "╔═══"));
  EXPECT_EQ(session->bells(), 0);
}

// An entry long enough to run past row 24 scrolls the whole screen; the
// form is drawn again in its place before any value is shown, so that the
// next write's value stands beside its own port's label, and the rest of the
// screen is as it was.
TEST(E2eByteEntry, AnEntryThatScrolledTheScreenLeavesTheValuesBesideTheirPorts) {
  TempFile trace;
  auto session = openEntryForPort3(trace);
  ASSERT_FALSE(HasFailure());
  std::vector<std::string> form;
  for (int row = 1; row <= 21; ++row) form.push_back(session->rowText(row));

  session->send(std::string(120, '1'));
  session->send(keys::kEnter);
  // 111...1 is no byte: the bell, and the entry asks again.
  ASSERT_TRUE(session->waitFor([&] { return session->bells() == 1; }));
  ASSERT_TRUE(session->waitUntilIdle());
  EXPECT_TRUE(showsText(*session, 22, 8, kPrompt));
  for (int row = 1; row <= 21; ++row) EXPECT_EQ(session->rowText(row), form[row - 1]) << row;
  EXPECT_EQ(trace.lines().size(), 6u);

  session->send("7");
  session->send(keys::kEnter);
  ASSERT_TRUE(traceReaches(*session, trace, 8));
  EXPECT_EQ(lastTwo(trace), (std::vector<std::string>{"W 37B EA", "W 37C 07"}));
  ASSERT_TRUE(showsText(*session, 10, 8, "║  3 X IC01 Port C   Ausgabe  7    07 HEX"));
  for (int row = 1; row <= 21; ++row) {
    if (row != 10) {
      EXPECT_EQ(session->rowText(row), form[row - 1]) << row;
    }
  }
  EXPECT_TRUE(entryLineCleared(*session));
  for (const int row : {23, 24, 25}) EXPECT_EQ(session->rowText(row), std::string(80, ' ')) << row;
}

// Ctrl+T shows the function-key line on row 25; the screen clear of L draws
// it again, and the end of the program blanks it.
TEST(E2eByteEntry, FunctionKeyLineStaysUntilTheEnd) {
  TempFile trace;
  auto session = openEntryForPort3(trace);
  ASSERT_FALSE(HasFailure());

  std::string line;
  for (int field = 1; field <= 10; ++field) {
    std::string text = std::to_string(field);
    text.resize(8, ' ');
    line += text;
  }
  session->send("\x14");
  ASSERT_TRUE(showsText(*session, 25, 1, line));
  session->send("\x14");
  ASSERT_TRUE(showsText(*session, 25, 1, std::string(80, ' ')));
  session->send("\x14");
  ASSERT_TRUE(showsText(*session, 25, 1, line));

  session->send("q");
  session->send(keys::kEnter);
  session->send("l");
  ASSERT_TRUE(session->waitFor([&] { return session->cell(10, 13).character == ' '; }));
  EXPECT_TRUE(showsText(*session, 25, 1, line));
  EXPECT_EQ(session->cell(25, 1).attribute, 0x1F);

  session->send("q");
  ASSERT_TRUE(endsWith(*session, 0));
  EXPECT_TRUE(showsText(*session, 25, 1, std::string(80, ' '), 0ms));
  EXPECT_EQ(backgroundOf(session->cell(25, 1).attribute), 1);
}

TEST(E2eByteEntry, CtrlCBreaksWithAPauseAndEndsWithStatus0) {
  TempFile trace;
  auto session = openEntryForPort3(trace);
  ASSERT_FALSE(HasFailure());

  session->send("12");
  ASSERT_TRUE(showsText(*session, 22, 62, "12"));
  session->send(keys::kCtrlC);
  ASSERT_TRUE(showsText(*session, 22, 62, "12*Unterbrochen*"));
  ASSERT_TRUE(showsText(*session, 23, 1, "Beliebige Taste zum Fortsetzen drücken"));
  EXPECT_FALSE(session->exited()) << "the pause must wait for a key";

  // Keys typed during the short wait are discarded, so keep pressing one.
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!session->exited() && std::chrono::steady_clock::now() < deadline) {
    session->send("x");
    session->waitForExit(250ms);
  }
  ASSERT_TRUE(endsWith(*session, 0));
  EXPECT_EQ(trace.lines().size(), 6u) << trace.contents();
}

}  // namespace
}  // namespace ppiterm
