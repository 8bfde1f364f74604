#include "process/signal_handlers.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "support/pseudo_terminal.h"
#include "terminal/terminal_restore.h"

namespace ppiterm {
namespace {

// Runs `body` in a child process, which ends with status 0 unless `body`
// ends it otherwise; returns the child's wait status.
template <typename Body>
int statusOfChild(Body body) {
  pid_t child = fork();
  if (child == 0) {
    body();
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

class SignalHandlers : public PseudoTerminalTest {
 protected:
  // A child with the handlers and the terminal registered gets `signo`;
  // returns its wait status after checking that the terminal was restored,
  // and puts the terminal back in raw mode for the next signal.
  int statusAfterSignal(int signo) {
    const int status = statusOfChild([&] {
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      signal_handlers::install();
      terminal_restore::registerTerminal(slave_, previous_, "restored");
      raise(signo);
      _exit(99);
    });
    EXPECT_EQ(output(), "restored") << signo;
    EXPECT_TRUE(modesRestored()) << signo;
    termios raw = previous_;
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
    return status;
  }
};

TEST_F(SignalHandlers, EndingSignalsRestoreAndExitWith128PlusSignal) {
  for (int signo : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGUSR1, SIGALRM, SIGXCPU, SIGRTMIN}) {
    int status = statusAfterSignal(signo);
    ASSERT_TRUE(WIFEXITED(status)) << signo;
    EXPECT_EQ(WEXITSTATUS(status), 128 + signo) << signo;
  }
}

TEST_F(SignalHandlers, AHangUpIgnoredFromTheStartStaysIgnored) {
  int status = statusOfChild([&] {
    signal(SIGHUP, SIG_IGN);
    signal_handlers::install();
    terminal_restore::registerTerminal(slave_, previous_, "restored");
    raise(SIGHUP);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(output(), "");
}

TEST_F(SignalHandlers, FatalSignalsRestoreAndKeepTheirDefaultAction) {
  for (int signo : {SIGSEGV, SIGABRT, SIGFPE}) {
    int status = statusAfterSignal(signo);
    ASSERT_TRUE(WIFSIGNALED(status)) << signo;
    EXPECT_EQ(WTERMSIG(status), signo);
  }
}

TEST_F(SignalHandlers, BrokenPipeDoesNotKill) {
  int status = statusOfChild([] {
    signal_handlers::install();
    int pipeFds[2];
    if (pipe(pipeFds) != 0) _exit(98);
    ::close(pipeFds[0]);
    bool failed = ::write(pipeFds[1], "x", 1) < 0 && errno == EPIPE;
    _exit(failed ? 0 : 97);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SignalHandlers, AContinueReachesTheTerminalRestore) {
  int status = statusOfChild([] {
    signal_handlers::install();
    terminal_restore::takeContinued();
    raise(SIGCONT);
    _exit(terminal_restore::takeContinued() ? 0 : 97);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace ppiterm
