#pragma once

#include <termios.h>

#include <string_view>

// Puts the terminal back when the program is ended by a signal: the terminal
// modes from before the program (echo, line mode) and a precomputed byte
// string (normal colours and attributes, visible cursor in the terminal's default shape,
// keypad back to normal, cursor to column 1 below the 80x25 screen), written
// with write(). Everything a handler does is async-signal-safe.
//
// How main uses it:
//   1. Call terminal_restore::installHandlers() at the start of main, before
//      anything can fail. NcursesTerminal::open() calls it again after
//      newterm(), which replaces the SIGINT/SIGTERM/SIGTSTP handlers that
//      ncurses installs; calling it more than once is harmless.
//   2. Nothing else: NcursesTerminal::open() registers what is to be
//      restored and keeps it up to date; NcursesTerminal::close() restores
//      the terminal itself and unregisters it, so a signal after that only
//      ends the program.
//
// What the handlers do:
//   SIGTERM, SIGHUP, SIGQUIT, SIGINT: restore, then _exit(128 + signal number)
//     (143, 129, 131, 130). In raw mode the keyboard raises none of them:
//     Ctrl+C, Ctrl+\ and Ctrl+Z are ordinary keys. One of them that was
//     ignored when the program started (nohup) stays ignored.
//   SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT: restore, then the default action
//     (the signal is raised again, so the shell reports it as usual).
//   SIGTSTP: ignored; the program cannot be suspended from outside while the
//     terminal is in raw mode (SIGSTOP still works).
//   SIGCONT: noted (takeContinued()). After a stop from outside the shell
//     has had the terminal and set its own modes; the terminal back end
//     applies the program's modes again and repaints the whole screen.
//   SIGPIPE: ignored, so that a write to a terminal or pipe that has gone
//     away fails with an error instead of killing the program. The terminal
//     back end then stops drawing, and its next key read throws InputEnded,
//     so the program ends the orderly way with exit status 0.
namespace ppiterm::terminal_restore {

void installHandlers();
// Something the handlers do first, before the terminal is restored (such as
// leaving the printer port so that the board keeps its state). Must be
// async-signal-safe.
void setExitAction(void (*action)() noexcept);

// `fd` is the terminal, `previous` its modes before the program changed them,
// `resetBytes` what to write to put it back (see setResetBytes).
void registerTerminal(int fd, const termios& previous, std::string_view resetBytes);

// Replaces the byte string (at most kMaxResetBytes; a longer one is cut).
void setResetBytes(std::string_view bytes);

void unregisterTerminal();

// Restores the registered terminal now, once; later calls do nothing.
// Async-signal-safe, also usable from a std::terminate handler.
void restoreNow() noexcept;

// Whether a SIGCONT has come since the last call.
bool takeContinued();

inline constexpr std::size_t kMaxResetBytes = 256;

}  // namespace ppiterm::terminal_restore
