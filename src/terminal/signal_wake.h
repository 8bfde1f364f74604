#pragma once

#include <signal.h>

namespace ppiterm {

// A signal's note for a wait that polls: the handler calls note(), which sets
// a flag and writes a byte into a pipe the wait watches, so a signal at any
// moment, also just before the wait, ends it. The pipe is read only once the
// flag is seen, so a wait that ends for another reason costs no system call
// here; the flag is set before the byte is written, so no byte is left
// behind without it (a wait would wake for nothing, again and again), and a
// signal between take()'s clearing and its reading is acted on with this one.
class SignalWake {
 public:
  void note() noexcept;  // async-signal-safe
  // The descriptor to poll, made on first use; -1 where no pipe could be made.
  int watch();
  int descriptor() const { return fds_[0]; }
  // Whether a signal came since the last take().
  bool take();

 private:
  volatile sig_atomic_t noted_ = 0;
  int fds_[2] = {-1, -1};
};

}  // namespace ppiterm
