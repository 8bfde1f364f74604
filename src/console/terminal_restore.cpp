#include "console/terminal_restore.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace ppiterm::terminal_restore {
namespace {

struct ResetBytes {
  char bytes[kMaxResetBytes];
  std::size_t length = 0;
};

// Two buffers: the main program fills the one not in use and then switches,
// so a handler never sees a half-written string.
ResetBytes buffers[2];
volatile sig_atomic_t activeBuffer = 0;
volatile sig_atomic_t registered = 0;
volatile sig_atomic_t restored = 0;
volatile sig_atomic_t continued = 0;
int terminalFd = -1;
// Set once at start, before any handler can run.
void (*volatile exitAction)() noexcept = nullptr;
termios previousModes{};

constexpr std::array<int, 4> kEndingSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void writeAll(int fd, const char* bytes, std::size_t length) {
  // Bounded: a terminal that has gone away fails at once (EIO); only
  // interrupted writes are tried again, a few times.
  for (int attempts = 0; length > 0 && attempts < 16; ++attempts) {
    ssize_t written = ::write(fd, bytes, length);
    if (written > 0) {
      bytes += written;
      length -= static_cast<std::size_t>(written);
    } else if (written < 0 && errno != EINTR) {
      return;
    }
  }
}

void runExitAction() {
  if (auto action = exitAction) action();
}

void onEndingSignal(int signo) {
  runExitAction();
  restoreNow();
  _exit(128 + signo);
}

void onFatalSignal(int signo) {
  // SA_RESETHAND has put back the default action; SA_NODEFER lets it act now.
  runExitAction();
  restoreNow();
  raise(signo);
}

void onContinue(int) {
  continued = 1;
}

void install(int signo, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  for (int other : kEndingSignals) sigaddset(&action.sa_mask, other);
  sigaction(signo, &action, nullptr);
}

bool ignored(int signo) {
  struct sigaction current {};
  return sigaction(signo, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

}  // namespace

void setExitAction(void (*action)() noexcept) {
  exitAction = action;
}

void installHandlers() {
  // A signal ignored from the start (nohup, a background job) stays ignored.
  for (int signo : kEndingSignals) {
    if (!ignored(signo)) install(signo, onEndingSignal, 0);
  }
  for (int signo : kFatalSignals) install(signo, onFatalSignal, SA_RESETHAND | SA_NODEFER);
  install(SIGTSTP, SIG_IGN, 0);
  install(SIGPIPE, SIG_IGN, 0);
  install(SIGCONT, onContinue, 0);
}

bool takeContinued() {
  if (!continued) return false;
  continued = 0;
  return true;
}

void registerTerminal(int fd, const termios& previous, std::string_view resetBytes) {
  registered = 0;
  terminalFd = fd;
  previousModes = previous;
  restored = 0;
  setResetBytes(resetBytes);
  registered = 1;
}

void setResetBytes(std::string_view bytes) {
  int next = 1 - activeBuffer;
  ResetBytes& buffer = buffers[next];
  buffer.length = std::min(bytes.size(), kMaxResetBytes);
  std::memcpy(buffer.bytes, bytes.data(), buffer.length);
  activeBuffer = next;
}

void unregisterTerminal() {
  registered = 0;
}

void restoreNow() noexcept {
  if (!registered || restored) return;
  restored = 1;
  int savedErrno = errno;
  tcsetattr(terminalFd, TCSANOW, &previousModes);
  const ResetBytes& buffer = buffers[activeBuffer];
  writeAll(terminalFd, buffer.bytes, buffer.length);
  errno = savedErrno;
}

}  // namespace ppiterm::terminal_restore
