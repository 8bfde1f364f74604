#include "process/signal_handlers.h"

#include <signal.h>
#include <unistd.h>

#include <array>

#include "process/ending_signals.h"
#include "terminal/terminal_restore.h"

namespace ppiterm::signal_handlers {
namespace {

// Set once at start, before any handler can run.
void (*volatile exitAction)() noexcept = nullptr;
void (*volatile endReport)() noexcept = nullptr;
// -1: 128 + n.
volatile sig_atomic_t stopSignalStatus = -1;

constexpr std::array<int, 7> kFatalSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL,
                                              SIGABRT, SIGSYS, SIGTRAP};

void runExitAction() {
  if (auto action = exitAction) action();
}

void onEndingSignal(int signo) {
  runExitAction();
  terminal_restore::restoreNow();
  if (auto report = endReport) report();
  const int stopStatus = stopSignalStatus;
  _exit(stopStatus >= 0 && ending_signals::isStopSignal(signo) ? stopStatus : 128 + signo);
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

// Set by install(): while one handler runs, no ending signal starts another.
sigset_t endingMask;

void installOne(int signo, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  action.sa_mask = endingMask;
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

void setEndReport(void (*report)() noexcept) {
  endReport = report;
}

void setStopSignalStatus(int status) {
  stopSignalStatus = status;
}

void install() {
  const std::vector<int> ending = ending_signals::all();
  sigemptyset(&endingMask);
  for (int signo : ending) sigaddset(&endingMask, signo);
  // A signal ignored from the start (nohup, a background job) stays ignored.
  for (int signo : ending) {
    if (!ignored(signo)) installOne(signo, onEndingSignal, 0);
  }
  for (int signo : kFatalSignals) installOne(signo, onFatalSignal, SA_RESETHAND | SA_NODEFER);
  installOne(SIGTSTP, SIG_IGN, 0);
  installOne(SIGPIPE, SIG_IGN, 0);
  // A write past a file-size limit (ulimit -f) fails with EFBIG instead.
  installOne(SIGXFSZ, SIG_IGN, 0);
  installOne(SIGCONT, onContinue, 0);
}

}  // namespace ppiterm::signal_handlers
