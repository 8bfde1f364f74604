#include "terminal/terminal_keys.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "signals/signal_table.h"

namespace ppiterm {
namespace {

// A SIGCONT at the worst moment: after the last look at the flag and before
// the wait for keys begins. Its byte in the self-pipe ends the wait at once;
// the continue is acted on and the wait goes on for the key. In a child of
// its own, which enters the screens' phase; a wait that never ended would be
// ended by the alarm (status 128 + SIGALRM).
TEST(TerminalKeys, AContinueJustBeforeTheWaitIsActedOnAtOnce) {
  const pid_t child = fork();
  if (child == 0) {
    signals::enter(signals::Phase::kStart);
    signals::enter(signals::Phase::kScreens);
    int input[2];
    if (::pipe(input) != 0) _exit(98);
    int continues = 0;
    TerminalKeys keys(input[0], {[] {},
                                 [&] {
                                   ++continues;
                                   [[maybe_unused]] const ssize_t written =
                                       ::write(input[1], "k", 1);
                                 },
                                 [] { return false; },
                                 [] {},
                                 {}});
    raise(SIGCONT);  // noted, its byte in the pipe
    alarm(10);
    if (!keys.fetch(-1)) _exit(97);
    if (continues != 1 || keys.next(false) != "k") _exit(96);
    _exit(signals::takeContinued() ? 95 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace ppiterm
