#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "terminal/terminal_restore.h"

namespace ppiterm {

// A pseudo-terminal: the restore writes to the slave, the test reads the master.
class PseudoTerminalTest : public ::testing::Test {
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

}  // namespace ppiterm
