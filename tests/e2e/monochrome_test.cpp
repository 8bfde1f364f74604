// The screens on terminals without colours (a VT100 or VT220 on a serial
// line, xterm-mono): every screen whole, with what the colours mark shown
// another way (the error box's red frame in bold, a light grey background in
// reverse video), and none of the entries' padding ($<5>) on the screen.
#include <gtest/gtest.h>
#include <vterm.h>

#include <string>

#include "e2e/e2e_support.h"
#include "support/screen_fixture.h"

namespace ppiterm {
namespace {

constexpr const char* kMonochromeTypes[] = {"vt100", "vt220", "xterm-mono"};

// What a terminal without colours shows of a fixture's colours, written as
// attributes: reverse video as black on light grey, bold as bright white,
// everything else light grey on black.
ExpectedScreen monochrome(const ExpectedScreen& screen) {
  ExpectedScreen shown = screen;
  for (ScreenCell& cell : shown.cells) {
    const int background = (cell.attribute >> 4) & 0x07;
    const int foreground = cell.attribute & 0x07;  // red and light red alike
    if (background == 7) {
      cell.attribute = 0x70;
    } else if (foreground == 4) {
      cell.attribute = 0x0F;
    } else {
      cell.attribute = 0x07;
    }
  }
  return shown;
}

// The emulated cell with its attributes written the same way.
ScreenCell shownCell(const PtySession& session, int row, int column) {
  const VTermScreenCell vcell = session.terminal().rawCell(row, column);
  ScreenCell cell = cellOfEmulated(vcell);
  cell.attribute = vcell.attrs.reverse ? 0x70 : vcell.attrs.bold ? 0x0F : 0x07;
  return cell;
}

::testing::AssertionResult showsMonochrome(PtySession& session, std::string_view fixture) {
  const ExpectedScreen expected = monochrome(loadScreenFixture(fixture));
  ScreenComparison comparison;
  comparison.blankForegrounds = false;
  std::string difference;
  const bool same = session.waitFor([&] {
    difference = screenDifference(
        expected, [&](int row, int column) { return shownCell(session, row, column); }, comparison);
    return difference.empty();
  });
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << fixture << ":\n" << difference;
}

class Monochrome : public ::testing::TestWithParam<const char*> {};

TEST_P(Monochrome, EveryScreenWhole) {
  TempFile trace;
  PtySession session({ppitermCommand({"--simulate", "--trace", trace.path()}),
                      {std::string("TERM=") + GetParam()}});
  ASSERT_TRUE(showsMonochrome(session, "port_mode_start"));
  session.send("3");
  ASSERT_TRUE(showsMonochrome(session, "port_mode_after_3"));
  session.send("x");
  ASSERT_TRUE(showsMonochrome(session, "error_box"));
  session.send("z");
  ASSERT_TRUE(showsMonochrome(session, "port_mode_after_3"));
  session.send("3");
  ASSERT_TRUE(showsMonochrome(session, "port_mode_start"));
  ASSERT_TRUE(initialises(session, trace, "i", "9B", "9B"));
  ASSERT_TRUE(showsMonochrome(session, "initialisation_all_input"));
  session.send("n");
  ASSERT_TRUE(showsMonochrome(session, "transfer_start"));
  session.send("q");
  EXPECT_TRUE(endsWith(session, 0));
  EXPECT_EQ(session.output().find("$<"), std::string::npos) << "padding written as text";
}

INSTANTIATE_TEST_SUITE_P(Terminals, Monochrome, ::testing::ValuesIn(kMonochromeTypes),
                         [](const auto& param) { return testNameOf(param.param); });

}  // namespace
}  // namespace ppiterm
