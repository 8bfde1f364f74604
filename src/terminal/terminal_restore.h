#pragma once

#include <termios.h>

#include <string_view>

// Puts the terminal back when the program is ended by a signal: the terminal
// modes from before the program (echo, line mode) and a precomputed byte
// string (normal colours and attributes, visible cursor in the terminal's
// default shape, keypad back to normal, cursor to column 1 below the 80x25
// screen), written with write(). Everything here that a signal handler calls
// is async-signal-safe; which signals do so is the program's signal policy
// (signals/signal_table.h), where registerTerminal() puts restoreNow() among
// what an ending signal puts back.
//
// TerminfoTerminal::open() registers what is to be restored and keeps it up
// to date; TerminfoTerminal::close() restores the terminal itself and
// unregisters it, so a signal after that only ends the program.
namespace ppiterm::terminal_restore {

// `previous`: the modes of terminal `fd` before the program changed them.
void registerTerminal(int fd, const termios& previous, std::string_view resetBytes);
// At most kMaxResetBytes; a longer string is cut.
void setResetBytes(std::string_view bytes);
void unregisterTerminal();

// Restores the registered terminal now, once; later calls do nothing.
// Bounded: a terminal that takes no output is given up after about a
// second, so that it cannot keep the program from ending. Async-signal-safe,
// also usable from a std::terminate handler.
void restoreNow() noexcept;

inline constexpr std::size_t kMaxResetBytes = 256;

}  // namespace ppiterm::terminal_restore
