#include "terminal/terminal_keys.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "signals/signal_table.h"

namespace ppiterm {
namespace {

// A SIGCONT at the worst moment: after the last look at the flag and before
// the wait for keys begins. Its byte in the self-pipe ends the wait at once,
// so that the terminal can act on it, and the next wait takes the key. In a
// child of its own, which enters the screens' phase; a wait that never ended
// would be ended by the alarm (status 128 + SIGALRM).
TEST(TerminalKeys, AContinueJustBeforeTheWaitEndsItAtOnce) {
  const pid_t child = fork();
  if (child == 0) {
    signals::enter(signals::Phase::kStart);
    signals::enter(signals::Phase::kScreens);
    int input[2];
    if (::pipe(input) != 0) _exit(98);
    TerminalKeys keys(input[0]);
    raise(SIGCONT);  // noted, its byte in the pipe
    alarm(10);
    if (keys.fetch(-1) || keys.inputAtEnd()) _exit(97);
    if (!signals::takeContinued()) _exit(96);
    if (::write(input[1], "k", 1) != 1 || !keys.fetch(-1)) _exit(95);
    const std::optional<TerminalKeys::Read> read = keys.next(false);
    _exit(read && read->decoded.key == "k" && !read->hidden ? 0 : 94);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Keys whose bytes came while the notice hid the screen are marked, also when
// they are taken later; those that came after are not.
TEST(TerminalKeys, KeysThatCameWhileHiddenStayHidden) {
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  TerminalKeys keys(input[0]);
  ASSERT_EQ(::write(input[1], "ab", 2), 2);
  ASSERT_TRUE(keys.fetch(-1));
  keys.hideWhatCame();
  ASSERT_EQ(::write(input[1], "c", 1), 1);
  ASSERT_TRUE(keys.fetch(-1));
  std::string seen;
  while (std::optional<TerminalKeys::Read> read = keys.next(false)) {
    seen += read->decoded.key + (read->hidden ? "-" : "+");
  }
  EXPECT_EQ(seen, "a-b-c+");
  ::close(input[0]);
  ::close(input[1]);
}

}  // namespace
}  // namespace ppiterm
