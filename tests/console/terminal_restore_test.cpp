#include "console/terminal_restore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace ppiterm {
namespace {

// A pseudo-terminal: the restore writes to the slave, the test reads the master.
class TerminalRestore : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave_, 0);
    ASSERT_EQ(tcgetattr(slave_, &previous_), 0);
    termios raw = previous_;
    cfmakeraw(&raw);
    ASSERT_EQ(tcsetattr(slave_, TCSANOW, &raw), 0);
  }
  void TearDown() override {
    terminal_restore::unregisterTerminal();
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }

  // Everything the master can read within a short time.
  std::string output() {
    std::string text;
    pollfd in{master_, POLLIN, 0};
    while (::poll(&in, 1, 20) > 0 && (in.revents & POLLIN)) {
      char buffer[512];
      ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
  }

  bool modesRestored() {
    termios now{};
    tcgetattr(slave_, &now);
    return now.c_lflag == previous_.c_lflag && now.c_iflag == previous_.c_iflag &&
           now.c_oflag == previous_.c_oflag;
  }

  int master_ = -1;
  int slave_ = -1;
  termios previous_{};
};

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

// A child with the handlers gets `signo`; returns its wait status.
int statusAfterSignal(int slave, const termios& previous, int signo) {
  pid_t child = fork();
  if (child == 0) {
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    terminal_restore::installHandlers();
    terminal_restore::registerTerminal(slave, previous, "restored");
    raise(signo);
    _exit(99);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST_F(TerminalRestore, EndingSignalsRestoreAndExitWith128PlusSignal) {
  for (int signo : {SIGTERM, SIGHUP, SIGQUIT, SIGINT}) {
    int status = statusAfterSignal(slave_, previous_, signo);
    ASSERT_TRUE(WIFEXITED(status)) << signo;
    EXPECT_EQ(WEXITSTATUS(status), 128 + signo) << signo;
    EXPECT_EQ(output(), "restored") << signo;
    EXPECT_TRUE(modesRestored()) << signo;
    termios raw = previous_;
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
  }
}

TEST_F(TerminalRestore, AHangUpIgnoredFromTheStartStaysIgnored) {
  pid_t child = fork();
  if (child == 0) {
    signal(SIGHUP, SIG_IGN);
    terminal_restore::installHandlers();
    terminal_restore::registerTerminal(slave_, previous_, "restored");
    raise(SIGHUP);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(output(), "");
}

TEST_F(TerminalRestore, FatalSignalsRestoreAndKeepTheirDefaultAction) {
  for (int signo : {SIGSEGV, SIGABRT, SIGFPE}) {
    int status = statusAfterSignal(slave_, previous_, signo);
    ASSERT_TRUE(WIFSIGNALED(status)) << signo;
    EXPECT_EQ(WTERMSIG(status), signo);
    EXPECT_EQ(output(), "restored") << signo;
    EXPECT_TRUE(modesRestored()) << signo;
    termios raw = previous_;
    cfmakeraw(&raw);
    tcsetattr(slave_, TCSANOW, &raw);
  }
}

TEST_F(TerminalRestore, BrokenPipeDoesNotKill) {
  pid_t child = fork();
  if (child == 0) {
    terminal_restore::installHandlers();
    int pipeFds[2];
    if (pipe(pipeFds) != 0) _exit(98);
    ::close(pipeFds[0]);
    bool failed = ::write(pipeFds[1], "x", 1) < 0 && errno == EPIPE;
    _exit(failed ? 0 : 97);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace ppiterm
