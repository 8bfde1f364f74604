#include "signals/signal_table.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "signals/signal_waits.h"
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

class SignalTable : public PseudoTerminalTest {
 protected:
  // A child with the handlers and the terminal registered gets `signo`;
  // returns its wait status after checking that the terminal was restored,
  // and puts the terminal back in raw mode for the next signal.
  int statusAfterSignal(int signo) {
    const int status = statusOfChild([&] {
      rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      signals::enter(signals::Phase::kStart);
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

TEST_F(SignalTable, EndingSignalsRestoreAndExitWith128PlusSignal) {
  for (int signo : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGUSR1, SIGALRM, SIGXCPU, SIGRTMIN}) {
    int status = statusAfterSignal(signo);
    ASSERT_TRUE(WIFEXITED(status)) << signo;
    EXPECT_EQ(WEXITSTATUS(status), 128 + signo) << signo;
  }
}

TEST_F(SignalTable, AHangUpIgnoredFromTheStartStaysIgnored) {
  int status = statusOfChild([&] {
    signal(SIGHUP, SIG_IGN);
    signals::enter(signals::Phase::kStart);
    terminal_restore::registerTerminal(slave_, previous_, "restored");
    raise(SIGHUP);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(output(), "");
}

TEST_F(SignalTable, FatalSignalsRestoreAndKeepTheirDefaultAction) {
  for (int signo : {SIGSEGV, SIGABRT, SIGFPE}) {
    int status = statusAfterSignal(signo);
    ASSERT_TRUE(WIFSIGNALED(status)) << signo;
    EXPECT_EQ(WTERMSIG(status), signo);
  }
}

TEST_F(SignalTable, BrokenPipeDoesNotKill) {
  int status = statusOfChild([] {
    signals::enter(signals::Phase::kStart);
    int pipeFds[2];
    if (pipe(pipeFds) != 0) _exit(98);
    ::close(pipeFds[0]);
    bool failed = ::write(pipeFds[1], "x", 1) < 0 && errno == EPIPE;
    _exit(failed ? 0 : 97);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// What a signal does in each phase, the way the program lives through it: a
// child enters the phase with a terminal registered and gets the signal.
// Where it goes on, its status says what it noted.
TEST_F(SignalTable, EachPhaseAnswersItsSignals) {
  using signals::Phase;
  constexpr int kNoted = 70, kResized = 71, kContinued = 72, kNothing = 73;
  const struct {
    Phase phase;
    int signo;
    int status;
    bool restored;
  } cases[] = {
      {Phase::kStart, SIGTERM, 128 + SIGTERM, true},
      {Phase::kStart, SIGWINCH, kNothing, false},
      {Phase::kStart, SIGTSTP, kNothing, false},
      {Phase::kStartOfWatch, SIGINT, 0, true},
      {Phase::kStartOfWatch, SIGHUP, 0, true},
      {Phase::kStartOfWatch, SIGQUIT, 128 + SIGQUIT, true},
      {Phase::kScreens, SIGTERM, 128 + SIGTERM, true},
      {Phase::kScreens, SIGWINCH, kResized, false},
      {Phase::kScreens, SIGCONT, kContinued, false},
      {Phase::kScreens, SIGTSTP, kNothing, false},
      {Phase::kCommands, SIGTERM, kNoted, false},
      {Phase::kCommands, SIGRTMIN + 3, kNoted, false},
      {Phase::kCommands, SIGCONT, kContinued, false},
  };
  for (const auto& c : cases) {
    const int status = statusOfChild([&] {
      signals::enter(Phase::kStart);
      signals::enter(c.phase);
      terminal_restore::registerTerminal(slave_, previous_, "restored");
      raise(c.signo);
      _exit(signals::noted() == c.signo ? kNoted
            : signals::takeResized()    ? kResized
            : signals::takeContinued()  ? kContinued
                                        : kNothing);
    });
    const int phase = static_cast<int>(c.phase);
    ASSERT_TRUE(WIFEXITED(status)) << phase << " " << c.signo;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << phase << " " << c.signo;
    EXPECT_EQ(output(), c.restored ? "restored" : "") << phase << " " << c.signo;
    termios raw = previous_;
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
  }
}

// A noted signal ends the commands' waits: one that came just before the
// pause as well as one that comes during it.
TEST_F(SignalTable, ANotedSignalEndsTheCommandsWaits) {
  const int status = statusOfChild([] {
    signals::enter(signals::Phase::kStart);
    signals::enter(signals::Phase::kCommands);
    const itimerval soon{{0, 0}, {0, 50'000}};
    setitimer(ITIMER_REAL, &soon, nullptr);  // SIGALRM, noted within the pause
    if (signals::pause(std::chrono::seconds(30))) _exit(97);
    if (signals::noted() != SIGALRM) _exit(96);
    raise(SIGTERM);  // noted first stays noted
    if (signals::pause(std::chrono::seconds(30)) || signals::noted() != SIGALRM) _exit(95);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// For the life of a claim its timer's signal only says that the time is up;
// afterwards it is one of the phase's ending signals again.
TEST_F(SignalTable, AClaimTakesItsTimersSignalForItsLifeAlone) {
  const int status = statusOfChild([] {
    signals::enter(signals::Phase::kStart);
    const int timer = SIGRTMIN + 3;
    {
      const signals::ClaimPhase claim(timer);
      if (claim.timedOut()) _exit(97);
      raise(timer);
      if (!claim.timedOut()) _exit(96);
    }
    raise(timer);
    _exit(95);
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGRTMIN + 3);
}

}  // namespace
}  // namespace ppiterm
