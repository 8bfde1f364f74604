// The port-mode screen and its error box, as the operator sees them.
#include <gtest/gtest.h>

#include <functional>

#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

TEST(E2ePortMode, StartScreenAndToggledDirections) {
  TempFile trace;
  auto session = startOnPortMode(trace);
  ASSERT_TRUE(session);

  session->send("3");
  ASSERT_TRUE(showsScreen(*session, "port_mode_after_3"));
  session->send("3");
  ASSERT_TRUE(showsScreen(*session, "port_mode_start"));

  session->send("123456");
  ASSERT_TRUE(showsScreen(*session, "port_mode_all_output"));
  EXPECT_EQ(session->bells(), 0);
  // Choosing directions touches nothing on the board.
  EXPECT_TRUE(trace.lines().empty()) << trace.contents();
}

TEST(E2ePortMode, UnknownKeysOpenTheErrorBoxAndOnlyZLeavesIt) {
  TempFile trace;
  auto session = startOnPortMode(trace);
  ASSERT_TRUE(session);
  session->send("3");
  ASSERT_TRUE(showsScreen(*session, "port_mode_after_3"));

  const struct {
    const char* name;
    std::function<void(PtySession&)> press;
  } unknownKeys[] = {
      {"x", [](PtySession& s) { s.send("x"); }},
      {"F1", [](PtySession& s) { s.press(VTERM_KEY_FUNCTION(1)); }},
      {"ESC O P", [](PtySession& s) { s.send(keys::kF1); }},
      {"Up", [](PtySession& s) { s.press(VTERM_KEY_UP); }},
      {"ESC [ A", [](PtySession& s) { s.send(keys::kUp); }},
      {"0", [](PtySession& s) { s.send("0"); }},
      {"7", [](PtySession& s) { s.send("7"); }},
      // Ordinary keys here, not signals.
      {"Ctrl+C", [](PtySession& s) { s.send(keys::kCtrlC); }},
      {"Ctrl+Z", [](PtySession& s) { s.send("\x1a"); }},
  };
  for (const auto& key : unknownKeys) {
    SCOPED_TRACE(key.name);
    key.press(*session);
    ASSERT_TRUE(showsScreen(*session, "error_box"));
    // The box lists I and Q but ignores them: had either acted, the menu
    // would not follow the Z, or the program would have ended.
    session->send("iqz");
    ASSERT_TRUE(showsScreen(*session, "port_mode_after_3"));
  }

  session->send("x");
  ASSERT_TRUE(showsScreen(*session, "error_box"));
  session->send("Z");
  ASSERT_TRUE(showsScreen(*session, "port_mode_after_3"));
  EXPECT_FALSE(session->exited());
  EXPECT_TRUE(trace.lines().empty()) << trace.contents();
}

TEST(E2ePortMode, QuitInEitherCaseEndsWithStatus0) {
  for (const char* quit : {"q", "Q"}) {
    SCOPED_TRACE(quit);
    TempFile trace;
    auto session = startOnPortMode(trace);
    ASSERT_TRUE(session);
    session->send("3");
    ASSERT_TRUE(showsScreen(*session, "port_mode_after_3"));
    session->send(quit);
    ASSERT_TRUE(endsWith(*session, 0));
    EXPECT_FALSE(session->altScreen());
    EXPECT_TRUE(session->cursorVisible());
    EXPECT_TRUE(trace.lines().empty()) << trace.contents();
  }
}

// The screens and keys do not depend on the 256-colour entry: with 8 colours
// the bright foregrounds come as bold.
TEST(E2ePortMode, OtherTerminalTypes) {
  for (const char* term : {"xterm", "screen", "tmux-256color"}) {
    SCOPED_TRACE(term);
    TempFile trace;
    PtySession session(
        {ppitermCommand({"--simulate", "--trace", trace.path()}), {std::string("TERM=") + term}});
    ASSERT_TRUE(showsScreen(session, "port_mode_start"));
    session.send("3");
    ASSERT_TRUE(showsScreen(session, "port_mode_after_3"));
    session.press(VTERM_KEY_FUNCTION(1));
    ASSERT_TRUE(showsScreen(session, "error_box"));
    session.send("z");
    ASSERT_TRUE(showsScreen(session, "port_mode_after_3"));
    session.send("q");
    EXPECT_TRUE(endsWith(session, 0));
  }
}

TEST(E2ePortMode, ResizingTheWindowIsNoKeyPress) {
  TempFile trace;
  auto session = startOnPortMode(trace);
  ASSERT_TRUE(session);
  session->resize(30, 100);
  ASSERT_TRUE(session->waitUntilIdle());
  session->resize(20, 60);  // too small for the screen
  ASSERT_TRUE(session->waitUntilIdle());
  EXPECT_NE(session->screenText().find("Fenster zu klein"), std::string::npos)
      << session->screenText();
  session->resize(25, 80);
  ASSERT_TRUE(session->waitUntilIdle());
  // A resize must not reach the menu as an unknown key (error box); each was
  // taken before the program went back to waiting, so this screen is final.
  ASSERT_TRUE(showsScreen(*session, "port_mode_start"));
  session->send("3");
  ASSERT_TRUE(showsScreen(*session, "port_mode_after_3"));
}

}  // namespace
}  // namespace ppiterm
