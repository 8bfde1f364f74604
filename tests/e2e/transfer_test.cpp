// The data-transfer screen: port reads, the status lines, redraw and return.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

// The X stands on `markedRow` (0: on no row) and column 13 is blank elsewhere.
::testing::AssertionResult markerOnlyOn(PtySession& session, int markedRow) {
  if (markedRow > 0 &&
      !session.waitFor([&] { return session.cell(markedRow, 13).character == 'X'; })) {
    return ::testing::AssertionFailure() << "no X on row " << markedRow << ":\n"
                                         << session.screenText();
  }
  for (int row : {8, 9, 10, 12, 13, 14, 16}) {
    if (row != markedRow && session.cell(row, 13).character != ' ') {
      return ::testing::AssertionFailure() << "column 13 of row " << row << " is not blank:\n"
                                           << session.screenText();
    }
  }
  return ::testing::AssertionSuccess();
}

// The byte of a read in the trace: "R 37C 5A" -> 0x5A.
unsigned readValue(const std::string& line, std::string_view address = "37C") {
  const std::regex form("R " + std::string(address) + " ([0-9A-F]{2})");
  std::smatch match;
  if (!std::regex_match(line, match, form)) {
    ADD_FAILURE() << "not a read of " << address << ": " << line;
    return 0;
  }
  return static_cast<unsigned>(std::stoul(match[1].str(), nullptr, 16));
}

TEST(E2eTransfer, ReadsStatusLinesRedrawAndReturn) {
  TempFile trace;
  auto session = startOnPortMode(trace, {"--sim-status", "0xFF"});
  ASSERT_TRUE(session);
  ASSERT_TRUE(initialises(*session, trace, "i", "9B", "9B"));
  ASSERT_TRUE(showsScreen(*session, "initialisation_all_input"));
  session->send("n");
  ASSERT_TRUE(showsScreen(*session, "transfer_start"));

  // Port 1: address byte, one data read; the byte read is what is shown.
  session->send("1");
  ASSERT_TRUE(traceReaches(*session, trace, 8));
  std::vector<std::string> lines = trace.lines();
  EXPECT_EQ(lines[6], "W 37B E4");
  const unsigned port1 = readValue(lines[7]);
  EXPECT_TRUE(showsValue(*session, 8, port1));
  EXPECT_TRUE(markerOnlyOn(*session, 8));

  // Port 6 of the other chip, on row 14; the value on row 8 stays.
  session->send("6");
  ASSERT_TRUE(traceReaches(*session, trace, 10));
  lines = trace.lines();
  EXPECT_EQ(lines[8], "W 37B D6");
  EXPECT_TRUE(showsValue(*session, 14, readValue(lines[9])));
  EXPECT_TRUE(markerOnlyOn(*session, 14));
  EXPECT_TRUE(showsValue(*session, 8, port1));

  // Port 7: one status read, masked to the three lines; the marker stays.
  session->send("7");
  // (The simulated port puts its time-out flag into bit 0, which the mask drops.)
  ASSERT_TRUE(traceReaches(*session, trace, 11));
  EXPECT_EQ(readValue(trace.lines()[10], "379") & 0xF8u, 0xF8u);
  EXPECT_TRUE(showsValue(*session, 16, 56));
  EXPECT_TRUE(markerOnlyOn(*session, 14));

  // Keys that are no command are ignored: nothing is read or drawn.
  session->send("089");
  session->send(keys::kF1);
  session->send("l");
  ASSERT_TRUE(showsScreen(*session, "transfer_start"));
  EXPECT_EQ(trace.lines().size(), 11u);
  EXPECT_EQ(session->bells(), 0);

  session->send("i");
  ASSERT_TRUE(showsScreen(*session, "port_mode_start"));
  ASSERT_TRUE(initialises(*session, trace, "i", "9B", "9B"));
  ASSERT_TRUE(showsScreen(*session, "initialisation_all_input"));
  session->send("n");
  ASSERT_TRUE(showsScreen(*session, "transfer_start"));

  session->send("Q");
  ASSERT_TRUE(endsWith(*session, 0));
}

TEST(E2eTransfer, DirectionWordsFollowTheChosenDirections) {
  TempFile trace;
  auto session = startOnTransfer(trace);
  ASSERT_TRUE(session);

  // Directions changed after leaving the screen reach it through a new
  // initialisation, with the chips programmed for them.
  ASSERT_TRUE(initialises(*session, trace, "i15i", "8B", "99"));
  ASSERT_TRUE(showsScreen(*session, "initialisation_pn1_pn5_output"));
  session->send("N");
  ASSERT_TRUE(showsScreen(*session, "transfer_mixed"));
}

TEST(E2eTransfer, StatusLinesAreMaskedToBits3To5) {
  TempFile trace;
  auto session = startOnTransfer(trace, {"--sim-status", "0xC7"});
  ASSERT_TRUE(session);
  session->send("7");
  ASSERT_TRUE(traceReaches(*session, trace, 7));
  EXPECT_EQ(readValue(trace.lines()[6], "379") & 0xF8u, 0xC0u);
  EXPECT_TRUE(showsValue(*session, 16, 0));
  EXPECT_TRUE(markerOnlyOn(*session, 0));
}

}  // namespace
}  // namespace ppiterm
