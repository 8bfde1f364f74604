#pragma once

// How the program answers signals, from the start of main to its end. Every
// handler is async-signal-safe.
//
//   Every ending signal (process/ending_signals.h: SIGTERM, SIGHUP, SIGQUIT,
//     SIGINT, SIGUSR1, SIGALRM, SIGXCPU, the real-time signals and the
//     others whose default ends the process): the exit action, the terminal
//     restored (console/terminal_restore.h), the end report, then
//     _exit(128 + signal number)
//     (143, 129, 131, 130, ...). In raw mode the keyboard raises none of
//     them: Ctrl+C, Ctrl+\ and Ctrl+Z are ordinary keys. One of them that was
//     ignored when the program started (nohup) stays ignored.
//   SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP: the exit
//     action, the terminal restored, then the default action (the signal is
//     raised again, so the shell reports it as usual).
//   SIGXFSZ: ignored, so that a write past a file-size limit (ulimit -f)
//     fails with EFBIG and is reported as an output error.
//   SIGTSTP: ignored; the program cannot be suspended from outside while the
//     terminal is in raw mode (SIGSTOP still works).
//   SIGCONT: passed to the terminal restore (terminal_restore::noteContinued):
//     after a stop from outside the shell has had the terminal and set its
//     own modes, and the terminal back end applies the program's again.
//   SIGPIPE: ignored, so that a write to a terminal or pipe that has gone
//     away fails with an error instead of killing the program. The terminal
//     back end then stops drawing, and its next key read throws InputEnded,
//     so the program ends the orderly way with exit status 0.
//
// The terminal back end adds its own handler for SIGWINCH alone
// (console/window_resize.h).
namespace ppiterm::signal_handlers {

// Installs the handlers; calling it more than once is harmless.
void install();

// Something the ending and fatal handlers do first, before the terminal is
// restored (such as leaving the printer port so that the board keeps its
// state). Must be async-signal-safe.
void setExitAction(void (*action)() noexcept);

// What an ending signal reports after the terminal is restored, as the
// program does at a normal end (what the trace lost). Must be
// async-signal-safe.
void setEndReport(void (*report)() noexcept);

// The exit status of SIGINT, SIGTERM and SIGHUP from now on, in place of
// 128 + n: 0 while the program opens the port for a watch, which these
// signals end as done whenever they come.
void setStopSignalStatus(int status);

}  // namespace ppiterm::signal_handlers
