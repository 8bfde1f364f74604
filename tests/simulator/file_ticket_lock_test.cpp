#include "simulator/file_ticket_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace ppiterm {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class LockDirectory {
 public:
  LockDirectory() {
    char name[] = "/tmp/ppiterm-lock-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~LockDirectory() { fs::remove_all(path_); }
  std::string path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

int openLockFile(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}

// Whether some process other than the caller's own description marks the
// byte of `ticket`.
bool ticketMarked(int fd, off_t ticket) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = FileTicketLock::kFirstTicket + ticket;
  probe.l_len = 1;
  return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

bool waitUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(2ms);
  }
  return true;
}

// A process that opens the lock file itself, takes the lock, appends its
// name to `log` while it holds it, and gives it back.
pid_t startTaker(const std::string& lockPath, const std::string& log, const std::string& name) {
  const pid_t child = fork();
  if (child != 0) return child;
  const int fd = openLockFile(lockPath);
  FileTicketLock lock(fd);
  if (lock.take(60s, {}).outcome != FileTicketLock::Outcome::kTaken) _exit(2);
  std::ofstream(log, std::ios::app) << name << "\n";
  lock.release();
  _exit(0);
}

std::string readAll(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int exitCodeOf(pid_t child) {
  int status = 0;
  if (waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The waiters are served in the order they asked, whatever order the kernel
// wakes them in; one killed while it waits leaves its place at once.
TEST(FileTicketLock, WaitersAreServedInTheOrderTheyAskedAndAKilledOneLeavesTheQueue) {
  LockDirectory directory;
  const std::string lockPath = directory.path("board.lock");
  const std::string log = directory.path("log");
  const int fd = openLockFile(lockPath);
  ASSERT_GE(fd, 0);
  FileTicketLock holder(fd);
  ASSERT_EQ(holder.take(0ms, {}).outcome, FileTicketLock::Outcome::kTaken);

  constexpr int kWaiters = 12;
  constexpr int kKilled = 5;
  std::vector<pid_t> waiters;
  for (int i = 1; i <= kWaiters; ++i) {
    waiters.push_back(startTaker(lockPath, log, std::to_string(i)));
    // Each one has drawn its ticket before the next one starts.
    ASSERT_TRUE(waitUntil([&] { return ticketMarked(fd, i); })) << "waiter " << i;
  }
  kill(waiters[kKilled - 1], SIGKILL);
  EXPECT_EQ(exitCodeOf(waiters[kKilled - 1]), 128 + SIGKILL);

  holder.release();
  std::string expected;
  for (int i = 1; i <= kWaiters; ++i) {
    if (i == kKilled) continue;
    EXPECT_EQ(exitCodeOf(waiters[static_cast<std::size_t>(i - 1)]), 0) << "waiter " << i;
    expected += std::to_string(i) + "\n";
  }
  EXPECT_EQ(readAll(log), expected);
  EXPECT_EQ(fs::file_size(lockPath), 0u) << "nothing is written into the lock file";

  // Nobody holds a ticket now: the numbers start again from 0.
  ASSERT_EQ(holder.take(0ms, {}).outcome, FileTicketLock::Outcome::kTaken);
  const int other = openLockFile(lockPath);
  EXPECT_TRUE(ticketMarked(other, 0));
  holder.release();
  close(other);
  close(fd);
}

// No two hold it at once, also when many take it again and again.
TEST(FileTicketLock, OnlyOneHoldsItAtATime) {
  LockDirectory directory;
  const std::string lockPath = directory.path("board.lock");
  const std::string counter = directory.path("counter");
  std::ofstream(counter) << 0;
  constexpr int kProcesses = 8;
  constexpr int kRounds = 50;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      FileTicketLock lock(openLockFile(lockPath));
      for (int round = 0; round < kRounds; ++round) {
        if (lock.take(60s, {}).outcome != FileTicketLock::Outcome::kTaken) _exit(2);
        // A read-modify-write that loses counts unless it is alone.
        int value = 0;
        std::ifstream(counter) >> value;
        std::ofstream(counter) << value + 1;
        lock.release();
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) EXPECT_EQ(exitCodeOf(child), 0);
  int value = 0;
  std::ifstream(counter) >> value;
  EXPECT_EQ(value, kProcesses * kRounds);
}

// A wait ends at its time, or at a signal the stop check accepts; either
// way the waiter leaves the queue, and the one behind it is not held up.
TEST(FileTicketLock, AWaitEndsAtItsTimeOrAStopAndLeavesTheQueue) {
  LockDirectory directory;
  const std::string lockPath = directory.path("board.lock");
  const int fd = openLockFile(lockPath);
  FileTicketLock holder(fd);
  ASSERT_EQ(holder.take(0ms, {}).outcome, FileTicketLock::Outcome::kTaken);

  const int waiterFd = openLockFile(lockPath);
  FileTicketLock waiter(waiterFd);
  EXPECT_EQ(waiter.take(0ms, {}).outcome, FileTicketLock::Outcome::kTimedOut);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(waiter.take(200ms, {}).outcome, FileTicketLock::Outcome::kTimedOut);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  EXPECT_FALSE(waiter.held());
  EXPECT_FALSE(ticketMarked(fd, 1)) << "the ticket is given up";

  // A signal with a handler interrupts the wait; the stop check decides.
  struct sigaction action {};
  action.sa_handler = [](int) {};
  struct sigaction previous {};
  sigaction(SIGUSR2, &action, &previous);
  const pthread_t self = pthread_self();
  std::thread signaller([self] {
    std::this_thread::sleep_for(100ms);
    pthread_kill(self, SIGUSR2);
  });
  EXPECT_EQ(waiter.take(20s, [] { return true; }).outcome, FileTicketLock::Outcome::kStopped);
  signaller.join();
  sigaction(SIGUSR2, &previous, nullptr);
  EXPECT_FALSE(ticketMarked(fd, 1));

  holder.release();
  EXPECT_EQ(waiter.take(0ms, {}).outcome, FileTicketLock::Outcome::kTaken);
  waiter.release();
  close(waiterFd);
  close(fd);
}

}  // namespace
}  // namespace ppiterm
