// What a screen change costs on the line: one write, and bytes near the least
// that shows the change. The exact figures belong to the benchmark; this
// catches a gross regression (a doubling) with room to spare.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "e2e/e2e_support.h"
#include "support/screen_fixture.h"

namespace ppiterm {
namespace {

// The write system calls the process has made so far (/proc/PID/io).
long writeCalls(const PtySession& session) {
  std::ifstream io("/proc/" + std::to_string(session.pid()) + "/io");
  std::string name;
  long value = 0;
  while (io >> name >> value) {
    if (name == "syscw:") return value;
  }
  return -1;
}

std::size_t utf8Bytes(std::uint8_t character) {
  return character < 0x80 ? 1 : 3;  // the box glyphs and umlauts of the screens
}

// The least that turns `before` into `after`: each changed cell, with a move
// and a colour change on each row that has any; or, where the terminal
// clears in the background colour, a clear and the cells that are not blank.
std::size_t leastBytes(const ExpectedScreen& before, const ExpectedScreen& after,
                       bool clearsInBackground) {
  std::size_t changed = 0;
  std::size_t filled = 20;
  for (int row = 1; row <= kScreenRows; ++row) {
    bool rowChanged = false;
    bool rowFilled = false;
    for (int column = 1; column <= kScreenColumns; ++column) {
      const ScreenCell& cell = after.at(row, column);
      if (cell.character != ' ') {
        filled += utf8Bytes(cell.character);
        rowFilled = true;
      }
      if (cell == before.at(row, column)) continue;
      changed += utf8Bytes(cell.character);
      rowChanged = true;
    }
    changed += rowChanged ? 13 : 0;
    filled += rowFilled ? 13 : 0;
  }
  return clearsInBackground ? std::min(changed, filled) : changed;
}

TEST(E2eOutputCost, AFullScreenChangeIsOneWriteWithinItsBudget) {
  const struct {
    const char* term;
    bool clearsInBackground;  // terminfo's bce
  } terminals[] = {
      {"xterm-256color", true}, {"linux", true}, {"tmux-256color", false}, {"screen", false}};
  for (const auto& terminal : terminals) {
    SCOPED_TRACE(terminal.term);
    // No trace file: its lines would be writes too.
    PtySession session({ppitermCommand({"--simulate"}), {std::string("TERM=") + terminal.term}});
    ASSERT_TRUE(showsScreen(session, "port_mode_start"));
    ASSERT_TRUE(session.waitUntilIdle());
    const struct {
      const char* key;
      const char* from;
      const char* fixture;
    } changes[] = {{"x", "port_mode_start", "error_box"}, {"z", "error_box", "port_mode_start"}};
    for (const auto& change : changes) {
      SCOPED_TRACE(change.fixture);
      const long writesBefore = writeCalls(session);
      const std::size_t bytesBefore = session.output().size();
      session.send(change.key);
      ASSERT_TRUE(showsScreen(session, change.fixture));
      ASSERT_TRUE(session.waitUntilIdle());
      EXPECT_EQ(writeCalls(session) - writesBefore, 1);
      const std::size_t bytes = session.output().size() - bytesBefore;
      const std::size_t budget =
          2 * leastBytes(loadScreenFixture(change.from), loadScreenFixture(change.fixture),
                         terminal.clearsInBackground);
      EXPECT_LE(bytes, budget);
    }
  }
}

}  // namespace
}  // namespace ppiterm
