#include "signals/signal_table.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <initializer_list>

namespace ppiterm::signals {
namespace {

// What a signal does.
enum class Action {
  kKeep,       // (a claim) as in the phase around it
  kDefault,    // the system's default
  kIgnore,     // ignored: a write past a file-size limit or to a closed pipe fails instead
  kEnd,        // what is left behind put back (Leaving), then _exit(128 + n)
  kEndAsDone,  // the same, but _exit(0): a stop signal ends a watch as done
  kFatal,      // the port and the terminal put back, then the default action
  kNote,       // noted (noted()), waits end; calls are not restarted
  kContinue,   // noted as a continue after a stop (takeContinued())
  kResize,     // noted as a change of the window (takeResized())
  kTimer,      // a claim's timer has run out (ClaimPhase::timedOut()); the wait ends with EINTR
};

using enum Action;

// A group of signals and its action in each phase, in the order of Phase.
struct Row {
  std::initializer_list<int> signals;
  bool realTime;  // the real-time signals the C library leaves to programs too
  std::array<Action, 5> actions;
};

// The keyboard raises none of these while the screens run: in raw mode
// Ctrl+C, Ctrl+\ and Ctrl+Z are ordinary keys, and SIGTSTP is ignored because
// the program cannot be suspended from outside with the terminal in raw mode
// (SIGSTOP still stops it; SIGCONT then redraws). During the commands a
// signal is only noted, so that the command under way finishes its bus
// sequence and the port is released the orderly way.
//
// clang-format off
//      signals                                         start       start of a watch  screens    commands   a claim
const Row kTable[] = {
    {{SIGINT, SIGTERM, SIGHUP}, false,                  {kEnd,      kEndAsDone,       kEnd,      kNote,     kKeep}},
    {{SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT}, true,
                                                        {kEnd,      kEnd,             kEnd,      kNote,     kKeep}},
    {{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP}, false,
                                                        {kFatal,    kFatal,           kFatal,    kFatal,    kKeep}},
    {{SIGTSTP}, false,                                  {kIgnore,   kIgnore,          kIgnore,   kDefault,  kKeep}},
    {{SIGCONT}, false,                                  {kContinue, kContinue,        kContinue, kContinue, kKeep}},
    {{SIGWINCH}, false,                                 {kDefault,  kDefault,         kResize,   kDefault,  kKeep}},
    {{SIGPIPE, SIGXFSZ}, false,                         {kIgnore,   kIgnore,          kIgnore,   kIgnore,   kKeep}},
};
// clang-format on
// The signal a claim's timer sends, which the claim names (ClaimPhase), is
// one of the real-time signals above; only while the claim lives is it kTimer.

template <typename Each>
void forEachSignal(const Row& row, Each each) {
  for (int signo : row.signals) each(signo);
  if (row.realTime) {
    for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) each(signo);
  }
}

// Set by the first enter(), before any handler can run.
sigset_t endingMask;      // while one handler runs, no ending signal starts another
sigset_t ignoredAtStart;  // ending signals ignored when the program started
bool started = false;
int wakePipe[2] = {-1, -1};  // the self-pipe: written by the handlers that note

void (*volatile leaving[static_cast<int>(Leaving::kCount)])() noexcept = {};
volatile sig_atomic_t notedSignal = 0;
volatile sig_atomic_t continued = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t timerFired = 0;

void leave(bool withReport) {
  for (Leaving what : {Leaving::kPort, Leaving::kTerminal, Leaving::kReport}) {
    if (what == Leaving::kReport && !withReport) break;
    if (auto action = leaving[static_cast<int>(what)]) action();
  }
}

// The flag is set before the byte is written, so that a wait woken by the
// byte finds the flag.
void wake() {
  const int savedErrno = errno;
  [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], "", 1);
  errno = savedErrno;
}

// 128 + n, the shell's status of a signal; 0, done.
void onEnd(int signo) {
  leave(true);
  _exit(128 + signo);
}
void onEndAsDone(int) {
  leave(true);
  _exit(0);
}
void onFatal(int signo) {
  // SA_RESETHAND has put back the default action; SA_NODEFER lets it act now.
  leave(false);
  raise(signo);
}
void onNote(int signo) {
  if (notedSignal == 0) notedSignal = signo;
  wake();
}
void onContinue(int) {
  continued = 1;
  wake();
}
void onResize(int) {
  resized = 1;
  wake();
}
void onTimer(int) {
  timerFired = 1;
}

bool ends(Action action) {
  return action == kEnd || action == kEndAsDone || action == kNote;
}

// The handler and flags of each Action, in its order. No SA_RESTART for a
// note: a write that blocks (a reader that does not read) ends with EINTR, so
// that the command can end. SA_RESETHAND puts back the default action of a
// fatal signal, which SA_NODEFER lets act at once when it is raised again.
struct sigaction actionFor(Action action) {
  const struct {
    void (*handler)(int);
    unsigned flags;
  } handling[] = {{SIG_DFL, 0}, {SIG_DFL, 0},     {SIG_IGN, 0},
                  {onEnd, 0},   {onEndAsDone, 0}, {onFatal, SA_RESETHAND | SA_NODEFER},
                  {onNote, 0},  {onContinue, 0},  {onResize, SA_RESTART},
                  {onTimer, 0}};
  struct sigaction result {};
  result.sa_handler = handling[static_cast<int>(action)].handler;
  result.sa_flags = static_cast<int>(handling[static_cast<int>(action)].flags);
  result.sa_mask = endingMask;
  return result;
}

void start() {
  started = true;
  sigemptyset(&endingMask);
  sigemptyset(&ignoredAtStart);
  for (const Row& row : kTable) {
    if (!ends(row.actions[static_cast<int>(Phase::kStart)])) continue;
    forEachSignal(row, [](int signo) {
      sigaddset(&endingMask, signo);
      struct sigaction current {};
      if (sigaction(signo, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
        sigaddset(&ignoredAtStart, signo);
      }
    });
  }
  if (::pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe[0] = wakePipe[1] = -1;
}

}  // namespace

void enter(Phase phase) {
  if (!started) start();
  for (const Row& row : kTable) {
    const Action action = row.actions[static_cast<int>(phase)];
    if (action == kKeep) continue;
    forEachSignal(row, [action](int signo) {
      if (ends(action) && sigismember(&ignoredAtStart, signo)) return;
      const struct sigaction installed = actionFor(action);
      sigaction(signo, &installed, nullptr);
    });
  }
}

bool isStopSignal(int signo) {
  for (int stop : kTable[0].signals) {
    if (stop == signo) return true;
  }
  return false;
}

void onLeaving(Leaving what, void (*action)() noexcept) {
  leaving[static_cast<int>(what)] = action;
}

int noted() {
  return notedSignal;
}

bool takeContinued() {
  if (!continued) return false;
  continued = 0;
  return true;
}

bool takeResized() {
  if (!resized) return false;
  resized = 0;
  return true;
}

int wakeDescriptor() {
  return wakePipe[0];
}

void drainWake() {
  char bytes[64];
  while (wakePipe[0] >= 0 && ::read(wakePipe[0], bytes, sizeof bytes) > 0) {
  }
}

ClaimPhase::ClaimPhase(int signo) : signo_(signo) {
  timerFired = 0;
  const struct sigaction installed = actionFor(kTimer);
  sigaction(signo_, &installed, &previous_);
}

ClaimPhase::~ClaimPhase() {
  sigaction(signo_, &previous_, nullptr);
}

bool ClaimPhase::timedOut() const {
  return timerFired != 0;
}

}  // namespace ppiterm::signals
