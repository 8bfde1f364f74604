#pragma once

#include <signal.h>

// The one home of the program's signals: what each signal does in each phase
// of a run (the table in signal_table.cpp), the handlers that do it, what an
// ending signal leaves behind in order, and the notes a handler leaves for the
// program: one self-pipe that wakes every wait (signal_waits.h), and one flag
// each for an ending signal during the commands, a continue after a stop and a
// change of the window. Every handler is async-signal-safe.
namespace ppiterm::signals {

enum class Phase {
  kStart,         // from main until the screens or the commands run
  kStartOfWatch,  // the same while a watch is being started
  kScreens,       // the screens: keys in raw mode, the window followed
  kCommands,      // the commands for scripts
  kClaim,         // a wait for the port or a lock, bounded by a timer's signal
};

// Gives every signal its action in `phase` (the table in signal_table.cpp;
// not kClaim: see ClaimPhase). A signal that ends the program and was
// ignored when it started (nohup) stays ignored. The first call also makes
// the self-pipe.
void enter(Phase phase);

// SIGINT, SIGTERM and SIGHUP: what a person or a service manager sends to stop
// a program.
bool isStopSignal(int signo);

// What an ending or fatal signal puts back before the process goes, in this
// order: the port (released, so that the board keeps its state), the terminal
// (its modes and end bytes), then, for an ending signal alone, the report of
// what the trace lost. Each action must be async-signal-safe; nullptr for none.
enum class Leaving { kPort, kTerminal, kReport, kCount };
void onLeaving(Leaving what, void (*action)() noexcept);

// The ending signal noted in the commands (kNote), 0 while there is none.
int noted();

// Whether a SIGCONT (kContinue) or SIGWINCH (kResize) has come since the last
// call. The one place that knows of a continue after a stop.
bool takeContinued();
bool takeResized();

// The self-pipe's end to poll, -1 before enter() or where no pipe could be
// made; drainWake() empties it. The flags above are the truth; a byte in the
// pipe only wakes a wait.
int wakeDescriptor();
void drainWake();

// For the life of a claim's wait: `signo`, its timer's signal, gets the
// claim's action; the phase's own is back afterwards. One at a time.
class ClaimPhase {
 public:
  explicit ClaimPhase(int signo);
  ~ClaimPhase();
  ClaimPhase(const ClaimPhase&) = delete;
  ClaimPhase& operator=(const ClaimPhase&) = delete;

  // Whether the timer's signal has come.
  bool timedOut() const;

 private:
  int signo_;
  struct sigaction previous_ {};
};

}  // namespace ppiterm::signals
