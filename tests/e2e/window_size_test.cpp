// The screen in windows of the sizes terminals open at, and in one too small.
#include <gtest/gtest.h>
#include <vterm.h>

#include <ostream>
#include <string>
#include <vector>

#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

// Every screen of the fixtures, reached as an operator reaches it.
struct Step {
  const char* keys;
  const char* fixture;
};
const Step kEveryScreen[] = {
    {"", "port_mode_start"},
    {"3", "port_mode_after_3"},
    {"x", "error_box"},
    {"z", "port_mode_after_3"},
    {"3", "port_mode_start"},
    {"123456", "port_mode_all_output"},
    {"123456", "port_mode_start"},
    {"i", "initialisation_all_input"},
    {"n", "transfer_start"},
    {"i", "port_mode_start"},
    {"15i", "initialisation_pn1_pn5_output"},
    {"n", "transfer_mixed"},
};

struct Window {
  const char* term;
  int rows;
};

void PrintTo(const Window& window, std::ostream* out) {
  *out << "TERM=" << window.term << ", " << window.rows << " rows";
}

std::string windowName(const ::testing::TestParamInfo<Window>& info) {
  return testNameOf(std::string(info.param.term) + "_" + std::to_string(info.param.rows));
}

class EveryScreen : public ::testing::TestWithParam<Window> {};

TEST_P(EveryScreen, IsSeenWhole) {
  const Window window = GetParam();
  TempFile trace;
  PtySession::Options options;
  options.argv = ppitermCommand({"--simulate", "--trace", trace.path()});
  options.environment = {std::string("TERM=") + window.term};
  options.rows = window.rows;
  PtySession session(options);
  for (const Step& step : kEveryScreen) {
    SCOPED_TRACE(std::string("after \"") + step.keys + "\"");
    session.send(step.keys);
    ASSERT_TRUE(showsScreen(session, step.fixture));
  }
  EXPECT_EQ(session.bells(), 0);
  session.send("q");
  EXPECT_TRUE(endsWith(session, 0));
}

INSTANTIATE_TEST_SUITE_P(Terminals, EveryScreen,
                         ::testing::Values(Window{"xterm-256color", 24},
                                           Window{"tmux-256color", 24}, Window{"xterm", 24},
                                           Window{"screen", 24}, Window{"linux", 24},
                                           Window{"tmux-256color", 25}, Window{"xterm", 25},
                                           Window{"screen", 25}, Window{"linux", 25}),
                         windowName);

PtySession::Options simulatedIn(const TempFile& trace, int rows, int columns) {
  PtySession::Options options;
  options.argv = ppitermCommand({"--simulate", "--trace", trace.path()});
  options.rows = rows;
  options.columns = columns;
  return options;
}

// Row 25 holds the function-key line while it is on: a 24-row window then
// shows rows 2-25, and rows 1-24 again once the line is off.
TEST(E2eShortWindow, FollowsTheFunctionKeyLine) {
  TempFile trace;
  PtySession session(simulatedIn(trace, 24, 80));
  ASSERT_TRUE(showsScreen(session, "port_mode_start"));
  session.send("3in3");
  const std::string prompt = "Datenbyte für den Port eingeben (0-255 oder &H[HEX]): ";
  ASSERT_TRUE(showsText(session, 22, 8, prompt));
  std::string line;
  for (int field = 1; field <= 10; ++field) {
    std::string text = std::to_string(field);
    text.resize(8, ' ');
    line += text;
  }

  session.send("\x14");  // Ctrl+T
  ASSERT_TRUE(showsText(session, 24, 1, line));
  EXPECT_TRUE(showsText(session, 21, 8, prompt));
  EXPECT_TRUE(showsText(session, 2, 8, "╔═══"));
  EXPECT_TRUE(session.waitFor([&] { return session.cursorRow() == 21; })) << session.cursorRow();

  session.send("\x14");
  ASSERT_TRUE(showsText(session, 22, 8, prompt));
  EXPECT_TRUE(showsText(session, 3, 8, "╔═══"));
  EXPECT_TRUE(showsText(session, 24, 1, std::string(80, ' ')));
  session.send("7\r");
  ASSERT_TRUE(traceReaches(session, trace, 8));
  EXPECT_EQ(trace.lines()[7], "W 37C 07");
}

// Below 80x24 the screen is hidden behind a notice. Keys typed then must not
// act blind: each rings the bell and is dropped, and the board is left alone
// until the screen is visible again.
TEST(E2eTooSmallWindow, KeysRingAndLeaveTheBoardAlone) {
  const struct {
    int rows;
    int columns;
  } windows[] = {{20, 70}, {24, 79}, {23, 80}};
  for (const auto& window : windows) {
    SCOPED_TRACE(std::to_string(window.columns) + "x" + std::to_string(window.rows));
    TempFile trace;
    PtySession session(simulatedIn(trace, window.rows, window.columns));
    ASSERT_TRUE(session.waitFor([&] {
      return session.screenText().find("Fenster zu klein") != std::string::npos;
    })) << session.screenText();
    EXPECT_NE(session.screenText().find("80x24"), std::string::npos) << session.screenText();

    session.send("in1");
    session.send("\x1bOq");  // keypad 1
    session.press(VTERM_KEY_FUNCTION(1));
    ASSERT_TRUE(session.waitFor([&] { return session.bells() >= 5; })) << session.bells();
    ASSERT_TRUE(session.waitUntilIdle());
    EXPECT_EQ(session.bells(), 5) << "one bell a key";
    EXPECT_TRUE(trace.lines().empty()) << trace.contents();

    // Nothing was kept for later: the screen comes back as it was.
    session.resize(25, 80);
    ASSERT_TRUE(showsScreen(session, "port_mode_start"));
    ASSERT_TRUE(session.waitUntilIdle());
    ASSERT_TRUE(showsScreen(session, "port_mode_start"));
    EXPECT_TRUE(trace.lines().empty()) << trace.contents();
    session.send("3i");
    ASSERT_TRUE(traceReaches(session, trace, 6));
    EXPECT_EQ(trace.lines(), initialisationTrace("92", "9B"));
    EXPECT_EQ(session.bells(), 5);
  }
}

}  // namespace
}  // namespace ppiterm
