#pragma once

#include <string>
#include <vector>

#include "console/screen.h"
#include "terminal/screen_output.h"

namespace ppiterm {

// Where the 80x25 screen goes in the terminal's window, for the size the terminal
// reports: centred in a larger window; in a window of 24 rows (most
// terminals open at 80x24) rows 1-24 while row 25 is blank and rows 2-25
// while it holds anything; in a smaller one a notice instead of the screen.
class WindowLayout {
 public:
  // Takes the window's size; true when it has changed.
  bool follow(int lines, int columns);

  bool fits() const { return fits_; }

  // Where `screen` stands; which rows a 24-row window shows depends on it.
  ScreenPlacement placementOf(const Screen& screen) const;

  // The notice of a window too small for the screen, in lines that fit it.
  std::vector<std::string> noticeLines() const;

  // Where the cursor goes at the end, column 1: the line below the screen.
  // A window of the screen's height has no such line: the bottom line, which
  // the program normally leaves blank, and nothing scrolls, so the last
  // screen stays in place; where that line shows something, a line feed
  // after it keeps it above the shell's prompt.
  struct EndPosition {
    int line = 0;
    bool lineFeed = false;
  };
  EndPosition endPosition(const Screen* latest) const;

 private:
  int lines_ = -1;
  int columns_ = -1;
  bool fits_ = false;
};

}  // namespace ppiterm
