#pragma once

#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace ppiterm::bench {

// The drawing attributes of a cell or of the terminal's pen: colours as
// palette indices (-1: the terminal's default colour) and the SGR flags.
struct Pen {
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool underline = false;
  bool italic = false;
  bool blink = false;
  bool reverse = false;
  bool strike = false;
  bool operator==(const Pen&) const = default;

  int shownBackground() const { return reverse ? foreground : background; }
  int shownForeground() const { return reverse ? background : foreground; }
};

struct Cell {
  std::u32string text;  // empty or " " for a blank
  Pen pen;

  bool blank() const { return text.empty() || text == U" "; }
};

// Whether two cells look the same: a blank shows only its background.
bool sameLook(const Cell& a, const Cell& b);

// What a terminal shows, and the state that decides what the next bytes do.
struct Snapshot {
  int rows = 0;
  int columns = 0;
  std::vector<Cell> cells;  // row by row
  int cursorRow = 0;        // 0-based
  int cursorColumn = 0;
  bool cursorVisible = true;
  int cursorShape = 0;  // VTERM_PROP_CURSORSHAPE_*, 0 if never set
  Pen pen;              // the pen the next character is written with

  const Cell& at(int row, int column) const {
    return cells[static_cast<std::size_t>(row * columns + column)];
  }
};

// Shows the same: every cell looks the same, and the cursor is in the same
// place with the same visibility and shape.
bool sameScreen(const Snapshot& a, const Snapshot& b);
// Cells only.
bool sameCells(const Snapshot& a, const Snapshot& b);

// What the libvterm terminal `vterm` shows; libvterm reports the cursor's
// visibility and shape only through callbacks, so the caller passes them.
Snapshot snapshotOf(VTerm* vterm, bool cursorVisible, int cursorShape);

// Whether `vterm` has its cursor where `target` has it.
bool cursorAt(VTerm* vterm, const Snapshot& target);
// Whether the cells `cells` (indices into the cells, all of them if null)
// look as in `target`.
bool showsCells(VTerm* vterm, const Snapshot& target, const std::vector<int>* cells = nullptr);

// A libvterm terminal of its own, fed with the bytes a program wrote: it sees
// exactly what the session's terminal sees, and gives the full cell state
// (palette indices, pen) that the session's CP437 view leaves out.
class EmulatedScreen {
 public:
  EmulatedScreen(int rows, int columns);
  ~EmulatedScreen();
  EmulatedScreen(const EmulatedScreen&) = delete;
  EmulatedScreen& operator=(const EmulatedScreen&) = delete;

  void feed(std::string_view bytes);
  Snapshot snapshot() const;

 private:
  friend struct EmulatedScreenCallbacks;
  VTerm* vterm_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursorVisible_ = true;
  int cursorShape_ = 0;
};

}  // namespace ppiterm::bench
