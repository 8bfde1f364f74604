// What a screen change costs on the line: one write, and bytes near the least
// that shows the change (the benchmark's byte floor). The exact figures belong
// to the benchmark; this catches a gross regression (a doubling) with room to
// spare.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "byte_floor.h"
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
      const char* fixture;
    } changes[] = {{"x", "error_box"}, {"z", "port_mode_start"}};
    for (const auto& change : changes) {
      SCOPED_TRACE(change.fixture);
      const long writesBefore = writeCalls(session);
      const std::size_t bytesBefore = session.output().size();
      const Snapshot before = session.terminal().snapshot();
      session.send(change.key);
      ASSERT_TRUE(showsScreen(session, change.fixture));
      ASSERT_TRUE(session.waitUntilIdle());
      EXPECT_EQ(writeCalls(session) - writesBefore, 1);
      const std::size_t bytes = session.output().size() - bytesBefore;
      const bench::ByteFloor floor =
          bench::byteFloor(before, session.terminal().snapshot(), terminal.clearsInBackground);
      EXPECT_LE(bytes, 2 * floor.bytes()) << "the floor: " << floor.bytes();
    }
  }
}

}  // namespace
}  // namespace ppiterm
