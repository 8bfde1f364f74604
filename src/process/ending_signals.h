#pragma once

#include <signal.h>

#include <vector>

// The signals whose default action ends the process and that come from
// outside (kill, a terminal, a timer, a resource limit): each of them is to
// end the program the orderly way. Not among them: the faults of the program
// itself (SIGSEGV and the like, signal_handlers.h), SIGKILL and SIGSTOP, which
// cannot be caught, SIGXFSZ, which the program ignores so that a write past a
// file-size limit fails as an output error, and SIGPIPE, ignored likewise.
namespace ppiterm::ending_signals {

// SIGINT, SIGTERM, SIGHUP: what a person or a service manager sends to stop
// a program.
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Every ending signal: the three stop signals, SIGQUIT, the stray ones
// (SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR,
// SIGSTKFLT) and the real-time signals the C library leaves to programs.
inline std::vector<int> all() {
  std::vector<int> signals = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM,
                              SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};
  for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) signals.push_back(signo);
  return signals;
}

// Whether `signo` is one of the three stop signals.
inline bool isStopSignal(int signo) {
  for (int stop : kStopSignals) {
    if (stop == signo) return true;
  }
  return false;
}

}  // namespace ppiterm::ending_signals
