#include "terminal/terminal_restore.h"

#include <gtest/gtest.h>

#include <string>

#include "support/pseudo_terminal.h"

namespace ppiterm {
namespace {

using TerminalRestore = PseudoTerminalTest;

TEST_F(TerminalRestore, RestoresModesAndWritesTheLatestBytesOnce) {
  terminal_restore::registerTerminal(slave_, previous_, "first");
  terminal_restore::setResetBytes("\x1b[m\x1b[?25h\x1b[27;1H");
  EXPECT_FALSE(modesRestored());
  terminal_restore::restoreNow();
  EXPECT_TRUE(modesRestored());
  EXPECT_EQ(output(), "\x1b[m\x1b[?25h\x1b[27;1H");
  terminal_restore::restoreNow();
  EXPECT_EQ(output(), "");
}

TEST_F(TerminalRestore, NothingAfterUnregistering) {
  terminal_restore::registerTerminal(slave_, previous_, "bytes");
  terminal_restore::unregisterTerminal();
  terminal_restore::restoreNow();
  EXPECT_FALSE(modesRestored());
  EXPECT_EQ(output(), "");
}

TEST_F(TerminalRestore, OverlongBytesAreCut) {
  terminal_restore::registerTerminal(slave_, previous_, std::string(1000, 'x'));
  terminal_restore::restoreNow();
  EXPECT_EQ(output(), std::string(terminal_restore::kMaxResetBytes, 'x'));
}

}  // namespace
}  // namespace ppiterm
