// The initialisation: reset and programming of both chips, its report and
// the question box.
#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

std::vector<std::string> twice(const std::vector<std::string>& once) {
  std::vector<std::string> both = once;
  both.insert(both.end(), once.begin(), once.end());
  return both;
}

TEST(E2eInitialisation, ReportTraceAndReturnWithDirectionsKept) {
  TempFile trace;
  auto session = startOnPortMode(trace);
  ASSERT_TRUE(session);

  ASSERT_TRUE(initialises(*session, trace, "15i", "8B", "99"));
  ASSERT_TRUE(showsScreen(*session, "initialisation_pn1_pn5_output"));

  session->send("j");
  ASSERT_TRUE(showsText(*session, 18, 16, "║   DW-IC01: 8B    DW-IC02: 99    ║"));
  EXPECT_TRUE(showsText(*session, 7, 16, "║   1 - IC01 Port A    Status  0  ║", 0ms));
  EXPECT_TRUE(showsText(*session, 8, 16, "║   2 - IC01 Port B    Status  1  ║", 0ms));
  EXPECT_TRUE(showsText(*session, 12, 16, "║   5 - IC02 Port B    Status  0  ║", 0ms));
  EXPECT_TRUE(showsText(*session, 13, 16, "║   6 - IC02 Port C    Status  1  ║", 0ms));

  // Nothing changed, yet the whole sequence runs again, reset included.
  ASSERT_TRUE(initialises(*session, trace, "i", "8B", "99"));
  ASSERT_TRUE(showsScreen(*session, "initialisation_pn1_pn5_output"));
  EXPECT_EQ(trace.lines(), twice(initialisationTrace("8B", "99")));
}

TEST(E2eInitialisation, QuestionBoxIgnoresOtherKeysAndQuitKeepsTheReport) {
  TempFile trace;
  auto session = startOnPortMode(trace);
  ASSERT_TRUE(session);

  ASSERT_TRUE(initialises(*session, trace, "I", "9B", "9B"));
  ASSERT_TRUE(showsScreen(*session, "initialisation_all_input"));

  // I, Z, digits and cursor keys do nothing here: no new initialisation, no
  // other screen, and the Q that follows still ends the program.
  session->send("iz3");
  session->send(keys::kUp);
  session->send("q");
  ASSERT_TRUE(endsWith(*session, 0));
  EXPECT_EQ(trace.lines(), initialisationTrace("9B", "9B"));
}

TEST(E2eInitialisation, ControlWordsFollowEveryDirection) {
  TempFile trace;
  auto session = startOnPortMode(trace);
  ASSERT_TRUE(session);
  session->send("123456");
  ASSERT_TRUE(showsScreen(*session, "port_mode_all_output"));
  ASSERT_TRUE(initialises(*session, trace, "i", "80", "80"));
  EXPECT_TRUE(
      showsText(*session, 10, 1, " Ports von IC01 ...... :       Adreßbyte: EB   Kontrolbyte: 80"));
  EXPECT_TRUE(
      showsText(*session, 11, 1, " Ports von IC02 ...... :       Adreßbyte: DB   Kontrolbyte: 80"));
}

}  // namespace
}  // namespace ppiterm
