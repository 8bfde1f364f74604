// The port-mode screen and its error box, as the operator sees them.
#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

TEST(E2ePortMode, StartScreenAndToggledDirections) {
  TempFile trace;
  auto session = startSimulated(trace);
  ASSERT_TRUE(showsScreen(*session, "port_mode_start"));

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
  auto session = startSimulated(trace);
  ASSERT_TRUE(showsScreen(*session, "port_mode_start"));
  session->send("3");
  ASSERT_TRUE(showsScreen(*session, "port_mode_after_3"));

  const std::string_view unknownKeys[] = {"x", keys::kF1, keys::kUp, "0", "7"};
  for (const std::string_view key : unknownKeys) {
    SCOPED_TRACE("key " + std::string(key.substr(key[0] == '\x1b' ? 1 : 0)));
    session->send(key);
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
    auto session = startSimulated(trace);
    ASSERT_TRUE(showsScreen(*session, "port_mode_start"));
    session->send("3");
    ASSERT_TRUE(showsScreen(*session, "port_mode_after_3"));
    session->send(quit);
    ASSERT_TRUE(endsWith(*session, 0));
    EXPECT_FALSE(session->altScreen());
    EXPECT_TRUE(session->cursorVisible());
    EXPECT_TRUE(trace.lines().empty()) << trace.contents();
  }
}

TEST(E2ePortMode, ResizingTheWindowIsNoKeyPress) {
  TempFile trace;
  auto session = startSimulated(trace);
  ASSERT_TRUE(showsScreen(*session, "port_mode_start"));
  session->resize(30, 100);
  session->settle();
  session->resize(25, 80);
  session->settle();
  // A resize must not reach the menu as an unknown key (error box).
  ASSERT_TRUE(showsScreen(*session, "port_mode_start"));
  session->send("3");
  ASSERT_TRUE(showsScreen(*session, "port_mode_after_3"));
}

}  // namespace
}  // namespace ppiterm
