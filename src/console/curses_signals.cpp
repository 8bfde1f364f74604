#include "console/curses_signals.h"

namespace ppiterm {

CursesSignalsKept::CursesSignalsKept() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], nullptr, &saved_[i]);
}

CursesSignalsKept::~CursesSignalsKept() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &saved_[i], nullptr);
}

}  // namespace ppiterm
