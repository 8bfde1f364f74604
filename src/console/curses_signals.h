#pragma once

#include <signal.h>

#include <array>

namespace ppiterm {

// Keeps the program's own handling of SIGINT, SIGTERM and SIGTSTP across
// ncurses' set-up: newterm() installs ncurses' handlers for them (and for
// SIGWINCH, which it needs for its resize key and keeps). Saved when made,
// put back when it goes, on every way out of the set-up.
class CursesSignalsKept {
 public:
  CursesSignalsKept();
  ~CursesSignalsKept();
  CursesSignalsKept(const CursesSignalsKept&) = delete;
  CursesSignalsKept& operator=(const CursesSignalsKept&) = delete;

  static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGTSTP};

 private:
  std::array<struct sigaction, kSignals.size()> saved_{};
};

}  // namespace ppiterm
