#include "process/signal_handlers.h"

#include <signal.h>
#include <unistd.h>

#include <array>

#include "console/terminal_restore.h"

namespace ppiterm::signal_handlers {
namespace {

// Set once at start, before any handler can run.
void (*volatile exitAction)() noexcept = nullptr;

constexpr std::array<int, 4> kEndingSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr std::array<int, 5> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void runExitAction() {
  if (auto action = exitAction) action();
}

void onEndingSignal(int signo) {
  runExitAction();
  terminal_restore::restoreNow();
  _exit(128 + signo);
}

void onFatalSignal(int signo) {
  // SA_RESETHAND has put back the default action; SA_NODEFER lets it act now.
  runExitAction();
  terminal_restore::restoreNow();
  raise(signo);
}

void onContinue(int) {
  terminal_restore::noteContinued();
}

void installOne(int signo, void (*handler)(int), int flags) {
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

void install() {
  // A signal ignored from the start (nohup, a background job) stays ignored.
  for (int signo : kEndingSignals) {
    if (!ignored(signo)) installOne(signo, onEndingSignal, 0);
  }
  for (int signo : kFatalSignals) installOne(signo, onFatalSignal, SA_RESETHAND | SA_NODEFER);
  installOne(SIGTSTP, SIG_IGN, 0);
  installOne(SIGPIPE, SIG_IGN, 0);
  installOne(SIGCONT, onContinue, 0);
}

}  // namespace ppiterm::signal_handlers
