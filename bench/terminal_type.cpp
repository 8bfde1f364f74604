/*
 * Looks up one terminfo flag and puts back curses' current terminal afterwards.
 */
#include "terminal_type.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <stdexcept>

namespace ppiterm::bench {

bool erasesInBackground(const std::string& term) {
  int error = 0;
  TERMINAL* previous = cur_term;
  if (setupterm(term.c_str(), STDERR_FILENO, &error) != OK) {
    throw std::runtime_error("no terminfo entry for TERM=" + term);
  }
  // tigetflag gives -1 for a non-boolean name and 0 when absent.
  const bool bce = tigetflag("bce") > 0;
  del_curterm(cur_term);
  cur_term = previous;
  return bce;
}

}  // namespace ppiterm::bench
