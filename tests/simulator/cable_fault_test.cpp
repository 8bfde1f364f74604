/*
 * Checks the text form of cable faults in both directions, and the rule that two faults may not
 * share a line. Tables feed parseCableFault, whose result carries either a fault or a German error
 * text; cableFaultText turns the fault back into its one normal spelling. The conflict check then
 * works on faults parsed the same way, so it compares lines and not spellings.
 */
#include "simulator/cable_fault.h"

#include <gtest/gtest.h>

namespace ppiterm {
namespace {

using Kind = CableFault::Kind;

TEST(CableFault, EachFormIsReadAndWrittenWithTheIc02PortNumber) {
  // Ports 1, 2 and 3 come back as 4, 5 and 6 with the bit unchanged, so "3.7=open" is written as
  // "6.7=open".
  const struct {
    std::string_view faultText;
    CableFault fault;
    std::string_view text;
  } cases[] = {
      {"4.3=0", {Kind::kStuckAt0, PpiPort::kA, 3}, "4.3=0"},
      {"1.3=0", {Kind::kStuckAt0, PpiPort::kA, 3}, "4.3=0"},  // the other end of the same line
      {"5.0=1", {Kind::kStuckAt1, PpiPort::kB, 0}, "5.0=1"},
      {"3.7=open", {Kind::kOpen, PpiPort::kC, 7}, "6.7=open"},
      {"4.3=4.5", {Kind::kBridge, PpiPort::kA, 3, 5}, "4.3=4.5"},
      {"4.5=1.3", {Kind::kBridge, PpiPort::kA, 3, 5}, "4.3=4.5"},  // the lower bit first
      {"6.0=3.7", {Kind::kBridge, PpiPort::kC, 0, 7}, "6.0=6.7"},
  };
  for (const auto& c : cases) {
    const CableFaultParse parsed = parseCableFault(c.faultText);
    // Stops the test here on a refusal, since the next lines dereference the fault.
    ASSERT_TRUE(parsed.fault) << c.faultText << ": " << parsed.error;
    EXPECT_EQ(*parsed.fault, c.fault) << c.faultText;
    EXPECT_EQ(cableFaultText(*parsed.fault), c.text);
    // The normal spelling must parse to the same fault, or a fault would change when written out
    // and read again.
    EXPECT_EQ(parseCableFault(c.text).fault, c.fault) << "written back: " << c.text;
  }
}

TEST(CableFault, WhatIsNoFaultIsRefusedWithTheReason) {
  const struct {
    std::string_view faultText;
    std::string_view reason;  // a part of the message
  } cases[] = {
      {"", "\"\" ungültig"},
      {"4.3", "\"4.3\" ungültig"},
      {"7.3=0", "ungültig"},
      {"0.3=0", "ungültig"},
      {"4.8=0", "ungültig"},
      {"4,3=0", "ungültig"},
      {"43=0", "ungültig"},
      {" 4.3=0", "ungültig"},
      {"4.3=2", "erwartet 0, 1, open"},
      {"4.3=", "erwartet 0, 1, open"},
      {"4.3=OPEN", "erwartet 0, 1, open"},
      {"4.3=0 ", "erwartet 0, 1, open"},
      {"4.3=4.3", "zwei verschiedene Leitungen"},
      {"4.3=1.3", "zwei verschiedene Leitungen"},
      {"4.3=5.3", "desselben Portpaars"},
  };
  for (const auto& c : cases) {
    const CableFaultParse parsed = parseCableFault(c.faultText);
    EXPECT_FALSE(parsed.fault) << c.faultText;
    EXPECT_NE(parsed.error.find(c.reason), std::string::npos)
        << c.faultText << ": " << parsed.error;
  }
}

TEST(CableFault, ALineHasOneFaultAtMost) {
  // Dereferences without a check, so pass only texts that parse.
  auto fault = [](std::string_view faultText) { return *parseCableFault(faultText).fault; };
  EXPECT_EQ(cableFaultConflict({fault("4.3=0"), fault("5.3=0"), fault("4.4=4.5")}), "");
  // 1.3 and 4.3 are one line, so these conflict although the texts differ; the message names the
  // line by its 4.3 form.
  EXPECT_EQ(cableFaultConflict({fault("4.3=0"), fault("1.3=1")}),
            "Die Leitung 4.3 hat schon einen Fehler; jede Leitung kann nur einen haben");
  // A bridge occupies both of its lines: here the second one, 4.5, collides.
  EXPECT_NE(cableFaultConflict({fault("4.3=4.5"), fault("4.5=open")}), "");
  EXPECT_NE(cableFaultConflict({fault("4.3=4.5"), fault("4.5=4.6")}), "");
}

}  // namespace
}  // namespace ppiterm
