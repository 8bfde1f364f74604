#include "terminal/terminal_keys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "terminal/terminal_restore.h"

namespace ppiterm {
namespace {

// Writes a byte into `fd` unless stopped within `patience`: a wait that
// never ends would otherwise hold the test run up.
class Watchdog {
 public:
  Watchdog(int fd, std::chrono::seconds patience)
      : thread_([this, fd, patience] {
          std::unique_lock lock(mutex_);
          if (!stop_.wait_for(lock, patience, [this] { return stopped_; })) {
            [[maybe_unused]] const ssize_t written = ::write(fd, "w", 1);
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    stop_.notify_one();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable stop_;
  bool stopped_ = false;
  std::thread thread_;
};

// A SIGCONT at the worst moment: after the last look at the flag and before
// the wait for keys begins. Its byte in the pipe ends the wait at once; the
// continue is acted on and the wait goes on for the key.
TEST(TerminalKeys, AContinueJustBeforeTheWaitIsActedOnAtOnce) {
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  terminal_restore::takeContinued();  // nothing left over from before
  int continues = 0;
  TerminalKeys keys(input[0], -1, terminal_restore::watchContinued(),
                    {[] {},
                     [&] {
                       ++continues;
                       [[maybe_unused]] const ssize_t written = ::write(input[1], "k", 1);
                     },
                     [] { return false; },
                     [] {},
                     {}});
  terminal_restore::noteContinued();  // what the handler does
  {
    const Watchdog watchdog(input[1], std::chrono::seconds(10));
    EXPECT_TRUE(keys.fetch(-1));
  }
  EXPECT_EQ(continues, 1);
  EXPECT_EQ(keys.next(false), "k");
  EXPECT_FALSE(terminal_restore::takeContinued());
  ::close(input[0]);
  ::close(input[1]);
}

}  // namespace
}  // namespace ppiterm
