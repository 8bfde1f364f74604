/*
 * Finds a shortest byte string, within a fixed set of cursor motions and pen changes, that turns
 * one screen snapshot into another. `byteFloor` builds one `Solver` for the target screen and runs
 * `solve` on the screen as it stands, then once for each pen that could erase the screen first,
 * keeping the shorter result. `solve` adds up costs going forward through the rows and then walks
 * back over the recorded steps to build the text. Costs come from `Motion::length` and the SGR
 * table, text from `Motion::append` and `sgrSequence`, so each pair must agree byte for byte.
 */
#include "byte_floor.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>
#include <vector>

#include "util/utf8.h"

namespace ppiterm::bench {

namespace {

// A quarter of the int range, so that adding a few step costs to it could not overflow. Entries at
// or above it count as not reached and are skipped before anything is added to them.
constexpr int kUnreachable = std::numeric_limits<int>::max() / 4;

// Expects n >= 0; 0 has one digit.
int digits(int n) {
  int count = 1;
  for (; n >= 10; n /= 10) ++count;
  return count;
}

std::string number(int n) {
  return std::to_string(n);
}

// One cursor motion; rows and columns 0-based.
struct Motion {
  enum Kind {
    kPosition,
    kLineFeeds,
    kDown,
    kUp,
    kRow,
    kReturn,
    kRight,
    kLeft,
    kColumn,
    kBackspaces
  };
  Kind kind;
  int a = 0;
  int b = 0;

  // Must give the exact number of bytes `append` writes for the same motion, as the search
  // compares these lengths without building text. Position (4, 9) becomes `ESC[5;10H`: 3 + 1 + (1
  // + 2) = 7; position (0, 0) is the bare `ESC[H`, 3 bytes.
  int length() const {
    switch (kind) {
      case kPosition:  // CSI r ; c H, either number left out when it is 1
        return 3 + (a > 0 ? digits(a + 1) : 0) + (b > 0 ? 1 + digits(b + 1) : 0);
      case kLineFeeds:
      case kBackspaces:
        return a;
      case kDown:
      case kUp:
      case kRight:
      case kLeft:
        return a == 1 ? 3 : 3 + digits(a);
      case kRow:
      case kColumn:
        return 3 + (a > 0 ? digits(a + 1) : 0);
      case kReturn:
        return 1;
    }
    return 0;
  }

  void append(std::string& out) const {
    auto csi = [&](const std::string& parameters, char final) {
      out += "\x1b[";
      out += parameters;
      out += final;
    };
    // A relative count of 1 is the default and is left out. The relative kinds need a >= 1, since
    // terminals take a count of 0 as 1.
    auto count = [](int n) { return n == 1 ? std::string() : number(n); };
    // Absolute parameters are 1-based on the wire, so index 0 becomes 1, which is the default and
    // is left out.
    auto absolute = [](int n) { return n > 0 ? number(n + 1) : std::string(); };
    switch (kind) {
      case kPosition:
        csi(absolute(a) + (b > 0 ? ";" + number(b + 1) : std::string()), 'H');
        break;
      case kLineFeeds:
        out.append(static_cast<std::size_t>(a), '\n');
        break;
      case kBackspaces:
        out.append(static_cast<std::size_t>(a), '\b');
        break;
      case kDown:
        csi(count(a), 'B');
        break;
      case kUp:
        csi(count(a), 'A');
        break;
      case kRight:
        csi(count(a), 'C');
        break;
      case kLeft:
        csi(count(a), 'D');
        break;
      case kRow:
        csi(absolute(a), 'd');
        break;
      case kColumn:
        csi(absolute(a), 'G');
        break;
      case kReturn:
        out += '\r';
        break;
    }
  }
};

// Up to three motions: a vertical one, a carriage return, a horizontal one.
struct Move {
  // Filled from the front without a bounds check: a fourth `add` would write past the end.
  // `cheapestMove` adds at most one vertical and two horizontal motions.
  std::array<Motion, 3> motions{};
  int count = 0;
  int cost = 0;

  void add(Motion motion) {
    motions[static_cast<std::size_t>(count++)] = motion;
    cost += motion.length();
  }
  void append(std::string& out) const {
    for (int i = 0; i < count; ++i) motions[static_cast<std::size_t>(i)].append(out);
  }
};

// The cheapest way from (row0, column0) to (row, column). Column 80 (the
// column count) stands for the pending wrap after the last column was
// written: from there only absolute moves and CR are used, or, when a
// character is written next and the target is the start of the next row,
// nothing at all (the autowrap).
Move cheapestMove(int row0, int column0, int row, int column, int columns, bool printFollows) {
  const bool pendingWrap = column0 >= columns;
  Move best;
  // While a wrap is pending the cursor is not truly at any column, so this shortcut must not apply
  // there.
  if (!pendingWrap && row0 == row && column0 == column) return best;
  if (pendingWrap && printFollows && row == row0 + 1 && column == 0) return best;

  // CUP works from any state, so it is the starting candidate. A combination replaces it only when
  // strictly shorter: from (2, 10) to (3, 0), `ESC[4H` takes 4 bytes, but LF and CR take 2.
  best.add({Motion::kPosition, row, column});

  std::array<Motion, 3> verticals{};
  int verticalCount = 0;
  if (row > row0) {
    // LF is taken to move down and keep the column, which holds only if the tty does not turn it
    // into CR LF on output.
    verticals = {
        {{Motion::kLineFeeds, row - row0}, {Motion::kDown, row - row0}, {Motion::kRow, row}}};
    verticalCount = 3;
  } else if (row < row0) {
    verticals = {{{Motion::kUp, row0 - row}, {Motion::kRow, row}}};
    verticalCount = 2;
  }
  struct Horizontal {
    std::array<Motion, 2> motions;
    int count;
  };
  std::array<Horizontal, 4> horizontals{};
  int horizontalCount = 0;
  // CR and CHA set the column whatever it was before, so these two candidates also hold while a
  // wrap is pending.
  horizontals[static_cast<std::size_t>(horizontalCount++)] =
      column > 0 ? Horizontal{{{{Motion::kReturn}, {Motion::kRight, column}}}, 2}
                 : Horizontal{{{{Motion::kReturn}}}, 1};
  horizontals[static_cast<std::size_t>(horizontalCount++)] = {{{{Motion::kColumn, column}}}, 1};
  if (!pendingWrap) {
    // An empty horizontal part, for moves that change the row alone.
    if (column == column0) horizontals[static_cast<std::size_t>(horizontalCount++)] = {{}, 0};
    if (column > column0) {
      horizontals[static_cast<std::size_t>(horizontalCount++)] = {
          {{{Motion::kRight, column - column0}}}, 1};
    }
    if (column < column0) {
      horizontals[static_cast<std::size_t>(horizontalCount++)] = {
          {{{Motion::kLeft, column0 - column}}}, 1};
      horizontals[static_cast<std::size_t>(horizontalCount++)] = {
          {{{Motion::kBackspaces, column0 - column}}}, 1};
    }
  }
  // v = -1 means no vertical motion, which is allowed only within the same row.
  for (int v = -1; v < verticalCount; ++v) {
    if (v < 0 && row != row0) continue;
    for (int h = 0; h < horizontalCount; ++h) {
      Move move;
      if (v >= 0) move.add(verticals[static_cast<std::size_t>(v)]);
      const Horizontal& horizontal = horizontals[static_cast<std::size_t>(h)];
      for (int i = 0; i < horizontal.count; ++i) {
        move.add(horizontal.motions[static_cast<std::size_t>(i)]);
      }
      if (move.cost < best.cost) best = move;
    }
  }
  return best;
}

// A negative colour is the default, 0-7 and 8-15 use the short codes, up to 255 the indexed form,
// and larger values are read as packed 0xRRGGBB. Background 12 gives "10" + "4", that is 104.
std::string colourParameter(int colour, bool foreground) {
  if (colour < 0) return foreground ? "39" : "49";
  if (colour < 8) return (foreground ? "3" : "4") + number(colour);
  if (colour < 16) return (foreground ? "9" : "10") + number(colour - 8);
  if (colour < 256) return (foreground ? "38;5;" : "48;5;") + number(colour);
  return (foreground ? "38;2;" : "48;2;") + number((colour >> 16) & 0xFF) + ";" +
         number((colour >> 8) & 0xFF) + ";" + number(colour & 0xFF);
}

struct Flag {
  bool Pen::*member;
  const char* on;
  const char* off;
};
// `sgrSequence` goes through this table for both of its candidates, so a new flag in `Pen` needs
// an entry here or its changes are never sent.
constexpr std::array<Flag, 6> kFlags = {{
    {&Pen::bold, "1", "22"},
    {&Pen::italic, "3", "23"},
    {&Pen::underline, "4", "24"},
    {&Pen::blink, "5", "25"},
    {&Pen::reverse, "7", "27"},
    {&Pen::strike, "9", "29"},
}};

// An empty string in the list becomes an empty parameter, which a terminal reads as 0: {""} gives
// `ESC[m` and {"", "1"} gives `ESC[;1m`, a reset followed by bold. An empty list also gives
// `ESC[m`, so callers must not pass one to mean no change.
std::string sgr(const std::vector<std::string>& parameters) {
  std::string out = "\x1b[";
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (i > 0) out += ';';
    out += parameters[i];
  }
  return out + "m";
}

// Underline and strike draw a line even through a space, so such a blank needs its exact pen; for
// the others the background is enough.
bool plainBlank(const Cell& cell) {
  return cell.blank() && !cell.pen.underline && !cell.pen.strike;
}

// A pen that writes a blank of background `background`, otherwise like `pen`.
Pen blankPen(Pen pen, int background) {
  // With reverse off, `background` is the colour that shows. Foreground, bold, italic and blink
  // stay as they were, which can save SGR bytes when the next character needs them.
  pen.background = background;
  pen.reverse = false;
  pen.underline = false;
  pen.strike = false;
  return pen;
}

std::string cellBytes(const Cell& cell) {
  if (cell.blank()) return " ";
  std::string bytes;
  for (char32_t c : cell.text) utf8::append(bytes, c);
  return bytes;
}

// The dynamic programme: row by row, for each column and pen, the fewest bytes
// with that column written last; between rows, for each cursor column and pen.
class Solver {
 public:
  // Keeps a reference to `after`, which must outlive the solver. The pen set is complete before
  // any table is sized, since the tables are indexed by the number of pens.
  Solver(const Snapshot& after, const Pen& startPen) : after_(after) {
    penIndex(startPen);
    std::vector<int> backgrounds;
    for (const Cell& cell : after.cells) {
      penIndex(cell.pen);
      if (plainBlank(cell)) backgrounds.push_back(cell.pen.shownBackground());
    }
    std::sort(backgrounds.begin(), backgrounds.end());
    backgrounds.erase(std::unique(backgrounds.begin(), backgrounds.end()), backgrounds.end());
    backgrounds_ = backgrounds;
    // The bound is taken before the loop because `penIndex` makes `pens_` grow. One pass is
    // enough: applying `blankPen` to a derived pen only swaps the background again, which gives a
    // pen already in the set, so the `find` calls below succeed.
    const std::size_t base = pens_.size();
    for (std::size_t p = 0; p < base; ++p) {
      for (int background : backgrounds) penIndex(blankPen(pens_[p], background));
    }
    const std::size_t count = pens_.size();
    // Square table, row `from`, column `to`. Costs differ by direction, so both are stored.
    sgrCost_.assign(count * count, 0);
    for (std::size_t p = 0; p < count; ++p) {
      for (std::size_t q = 0; q < count; ++q) {
        sgrCost_[p * count + q] = static_cast<int>(sgrSequence(pens_[p], pens_[q]).size());
      }
    }
    blankPenOf_.assign(count * backgrounds.size(), 0);
    for (std::size_t p = 0; p < count; ++p) {
      for (std::size_t b = 0; b < backgrounds.size(); ++b) {
        blankPenOf_[p * backgrounds.size() + b] = find(blankPen(pens_[p], backgrounds[b]));
      }
    }
    for (const Cell& cell : after.cells) {
      cellPen_.push_back(find(cell.pen));
      cellLength_.push_back(static_cast<int>(cellBytes(cell).size()));
      if (plainBlank(cell)) {
        // The search hits exactly, because each plain blank's background was collected above. -1
        // marks a cell that needs its own pen.
        cellBackground_.push_back(static_cast<int>(
            std::lower_bound(backgrounds.begin(), backgrounds.end(), cell.pen.shownBackground()) -
            backgrounds.begin()));
      } else {
        cellBackground_.push_back(-1);
      }
    }
  }

  const std::vector<Pen>& pens() const { return pens_; }
  const std::vector<int>& backgrounds() const { return backgrounds_; }
  int find(const Pen& pen) const {
    for (std::size_t i = 0; i < pens_.size(); ++i) {
      if (pens_[i] == pen) return static_cast<int>(i);
    }
    throw std::logic_error("pen outside the set");
  }
  int sgrCost(int from, int to) const {
    return sgrCost_[static_cast<std::size_t>(from) * pens_.size() + static_cast<std::size_t>(to)];
  }

  // The fewest bytes that make the cells of `before`, with the cursor at
  // (row, column) and the pen `pen`, show `after_`; `cost` is their length.
  std::string solve(const std::vector<Cell>& before, int cursorRow, int cursorColumn, int pen,
                    int& cost) const;

 private:
  // Finds or appends, so indices handed out earlier stay valid and duplicates share one index.
  int penIndex(const Pen& pen) {
    for (std::size_t i = 0; i < pens_.size(); ++i) {
      if (pens_[i] == pen) return static_cast<int>(i);
    }
    pens_.push_back(pen);
    return static_cast<int>(pens_.size() - 1);
  }

  struct Write {
    int pen;
    int cost;
  };
  // The ways to write cell `index` of `after_` with the terminal's pen at `pen`.
  int writes(std::size_t index, int pen, std::array<Write, 2>& out) const {
    const int length = cellLength_[index];
    const int background = cellBackground_[index];
    if (background < 0) {
      out[0] = {cellPen_[index], sgrCost(pen, cellPen_[index]) + length};
      return 1;
    }
    // If the current pen already shows the right background, staying with it is the one choice
    // offered. This counts reverse: a reversed pen with foreground 4 writes a blank of background
    // 4 for just one byte.
    const Pen& current = pens_[static_cast<std::size_t>(pen)];
    if (current.shownBackground() == backgrounds_[static_cast<std::size_t>(background)] &&
        !current.underline && !current.strike) {
      out[0] = {pen, length};
      return 1;
    }
    // Otherwise there are two ways: take the cell's own pen, or change the current pen just enough
    // to show the background. The first may suit the cells that follow, the second may need fewer
    // parameters now, so the search keeps both.
    const int blank = blankPenOf_[static_cast<std::size_t>(pen) * backgrounds_.size() +
                                  static_cast<std::size_t>(background)];
    out[0] = {cellPen_[index], sgrCost(pen, cellPen_[index]) + length};
    out[1] = {blank, sgrCost(pen, blank) + length};
    return 2;
  }

  const Snapshot& after_;
  std::vector<Pen> pens_;
  std::vector<int> backgrounds_;
  std::vector<int> sgrCost_;
  std::vector<int> blankPenOf_;
  std::vector<int> cellPen_;
  std::vector<int> cellLength_;
  std::vector<int> cellBackground_;
};

// `before` must have as many cells as `after_`, and `startPen` must be an index into `pens_`. It
// changes no member, so one solver can serve several starting screens.
std::string Solver::solve(const std::vector<Cell>& before, int cursorRow, int cursorColumn,
                          int startPen, int& cost) const {
  const int rows = after_.rows;
  const int columns = after_.columns;
  const std::size_t penCount = pens_.size();
  auto slot = [&](int column, int pen) {
    return static_cast<std::size_t>(column) * penCount + static_cast<std::size_t>(pen);
  };

  // Between rows: the cursor column (columns = pending wrap) and the pen.
  std::vector<int> boundary(static_cast<std::size_t>(columns + 1) * penCount, kUnreachable);
  // The real cursor and pen are the single starting state, at no cost.
  boundary[slot(cursorColumn, startPen)] = 0;
  int boundaryRow = cursorRow;

  struct Step {
    int previousColumn = -1;  // -1: the row's first write, entered from the boundary
    int previousPen = -1;
  };
  struct RowPlan {
    int row;
    int boundaryRow;               // where the cursor was before the row
    std::vector<int> enteredFrom;  // by (column, pen): boundary column
    std::vector<Step> steps;       // by (column, pen)
  };
  std::vector<RowPlan> plans;

  // Per (column, pen): the fewest bytes so far, earlier rows included, with that column written
  // last and that pen left set.
  std::vector<int> best(static_cast<std::size_t>(columns) * penCount);
  std::array<Write, 2> options{};
  std::vector<int> jump;
  for (int row = 0; row < rows; ++row) {
    std::vector<int> changed;
    for (int column = 0; column < columns; ++column) {
      const std::size_t index = static_cast<std::size_t>(row * columns + column);
      if (!sameLook(before[index], after_.cells[index])) changed.push_back(column);
    }
    // A row without changes leaves the boundary alone, so the next changed row is priced as a
    // single move from the last row written.
    if (changed.empty()) continue;
    RowPlan plan{row, boundaryRow, std::vector<int>(best.size(), -1),
                 std::vector<Step>(best.size())};
    std::fill(best.begin(), best.end(), kUnreachable);
    const std::size_t rowStart = static_cast<std::size_t>(row * columns);

    // The first write: any column up to the first changed one.
    std::vector<int> reachable;
    for (int column0 = 0; column0 <= columns; ++column0) {
      for (std::size_t pen = 0; pen < penCount; ++pen) {
        if (boundary[slot(column0, static_cast<int>(pen))] < kUnreachable) {
          reachable.push_back(column0);
          break;
        }
      }
    }
    // Motions leave the pen alone, so each move is priced once per column pair and reused for all
    // pens.
    std::vector<int> entryMove(reachable.size());
    // Starting further right would leave the first changed cell unwritten, as writes within a row
    // only go rightwards.
    for (int first = 0; first <= changed.front(); ++first) {
      for (std::size_t i = 0; i < reachable.size(); ++i) {
        entryMove[i] = cheapestMove(boundaryRow, reachable[i], row, first, columns, true).cost;
      }
      for (std::size_t pen = 0; pen < penCount; ++pen) {
        int entry = kUnreachable;
        int from = -1;
        for (std::size_t i = 0; i < reachable.size(); ++i) {
          const int column0 = reachable[i];
          const int base = boundary[slot(column0, static_cast<int>(pen))];
          if (base >= kUnreachable) continue;
          const int total = base + entryMove[i];
          if (total < entry) {
            entry = total;
            from = column0;
          }
        }
        if (from < 0) continue;
        const int count =
            writes(rowStart + static_cast<std::size_t>(first), static_cast<int>(pen), options);
        for (int i = 0; i < count; ++i) {
          const std::size_t to = slot(first, options[static_cast<std::size_t>(i)].pen);
          const int total = entry + options[static_cast<std::size_t>(i)].cost;
          if (total < best[to]) {
            best[to] = total;
            plan.steps[to] = {-1, static_cast<int>(pen)};
            plan.enteredFrom[to] = from;
          }
        }
      }
    }

    // Further writes: the next column, or a jump over unchanged cells, never past a changed one.
    std::size_t next = 0;
    // Steps lead only to the right, so a column's costs are final by the time the loop reaches it.
    for (int column = 0; column < columns; ++column) {
      while (next < changed.size() && changed[next] <= column) ++next;
      if (next == changed.size()) break;
      const int limit = changed[next];
      bool any = false;
      for (std::size_t pen = 0; pen < penCount && !any; ++pen) {
        any = best[slot(column, static_cast<int>(pen))] < kUnreachable;
      }
      if (!any) continue;
      // Entry 0 is the next column, which the cursor already stands on, so it stays free. With
      // changes at 3 and 7, jumping from 3 to 7 costs 4 bytes (`ESC[3C`), while rewriting 4 to 6
      // costs 3 if they are single-byte characters in the current pen.
      jump.assign(static_cast<std::size_t>(limit - column), 0);
      for (int target = column + 2; target <= limit; ++target) {
        jump[static_cast<std::size_t>(target - column - 1)] =
            cheapestMove(row, column + 1, row, target, columns, true).cost;
      }
      for (std::size_t pen = 0; pen < penCount; ++pen) {
        const int base = best[slot(column, static_cast<int>(pen))];
        if (base >= kUnreachable) continue;
        for (int target = column + 1; target <= limit; ++target) {
          const int move = jump[static_cast<std::size_t>(target - column - 1)];
          const int count =
              writes(rowStart + static_cast<std::size_t>(target), static_cast<int>(pen), options);
          for (int i = 0; i < count; ++i) {
            const std::size_t to = slot(target, options[static_cast<std::size_t>(i)].pen);
            const int total = base + move + options[static_cast<std::size_t>(i)].cost;
            if (total < best[to]) {
              best[to] = total;
              plan.steps[to] = {column, static_cast<int>(pen)};
            }
          }
        }
      }
    }

    // Cleared only now, since the first writes above still read the old boundary. Entries move to
    // column + 1, where the cursor stands after a write; the last column thus gives `columns`, the
    // pending wrap.
    std::fill(boundary.begin(), boundary.end(), kUnreachable);
    for (int column = changed.back(); column < columns; ++column) {
      for (std::size_t pen = 0; pen < penCount; ++pen) {
        const int total = best[slot(column, static_cast<int>(pen))];
        if (total < boundary[slot(column + 1, static_cast<int>(pen))]) {
          boundary[slot(column + 1, static_cast<int>(pen))] = total;
        }
      }
    }
    boundaryRow = row;
    plans.push_back(std::move(plan));
  }

  // The cursor to its place.
  cost = kUnreachable;
  int endColumn = -1;
  int endPen = -1;
  for (int column = 0; column <= columns; ++column) {
    for (std::size_t pen = 0; pen < penCount; ++pen) {
      const int base = boundary[slot(column, static_cast<int>(pen))];
      if (base >= kUnreachable) continue;
      const int total = base + cheapestMove(boundaryRow, column, after_.cursorRow,
                                            after_.cursorColumn, columns, false)
                                   .cost;
      if (total < cost) {
        cost = total;
        endColumn = column;
        endPen = static_cast<int>(pen);
      }
    }
  }

  // Back from the end: the pieces of output in reverse order.
  std::vector<std::string> pieces;
  {
    std::string tail;
    cheapestMove(boundaryRow, endColumn, after_.cursorRow, after_.cursorColumn, columns, false)
        .append(tail);
    pieces.push_back(tail);
  }
  int column = endColumn;
  int pen = endPen;
  // `column` and `pen` hold the state after the row on entry and the state before it on leaving,
  // which is what the preceding plan expects. The moves are recomputed, not stored; `cheapestMove`
  // gives the same answer for the same arguments.
  for (auto plan = plans.rbegin(); plan != plans.rend(); ++plan) {
    int written = column - 1;  // the boundary column is one past the last write
    for (;;) {
      const std::size_t index = static_cast<std::size_t>(plan->row * columns + written);
      const Step step = plan->steps[slot(written, pen)];
      std::string piece;
      const int fromRow = step.previousColumn < 0 ? plan->boundaryRow : plan->row;
      const int fromColumn =
          step.previousColumn < 0 ? plan->enteredFrom[slot(written, pen)] : step.previousColumn + 1;
      cheapestMove(fromRow, fromColumn, plan->row, written, columns, true).append(piece);
      piece += sgrSequence(pens_[static_cast<std::size_t>(step.previousPen)],
                           pens_[static_cast<std::size_t>(pen)]);
      piece += cellBytes(after_.cells[index]);
      pieces.push_back(piece);
      pen = step.previousPen;
      if (step.previousColumn < 0) {
        column = fromColumn;
        break;
      }
      written = step.previousColumn;
    }
  }
  std::string out;
  for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) out += *piece;
  // Catches any mismatch between the lengths used in the search and the bytes written.
  if (static_cast<int>(out.size()) != cost) {
    throw std::logic_error("byte floor: the sequence does not have the computed length");
  }
  return out;
}

// Called twice: hiding goes before the drawing, showing and the shape after it. A target shape of
// 0 sends nothing.
std::string cursorProperties(const Snapshot& before, const Snapshot& after, bool leading) {
  std::string out;
  if (leading) {
    if (before.cursorVisible && !after.cursorVisible) out += "\x1b[?25l";
    return out;
  }
  if (!before.cursorVisible && after.cursorVisible) out += "\x1b[?25h";
  if (after.cursorShape != before.cursorShape && after.cursorShape != 0) {
    // DECSCUSR, steady: 2 block, 4 underline, 6 bar (libvterm's shapes 1, 2, 3).
    out += "\x1b[" + number(after.cursorShape * 2) + " q";
  }
  return out;
}

}  // namespace

std::string sgrSequence(const Pen& from, const Pen& to) {
  // Needed for more than speed: with no changed parameters `sgr` would return `ESC[m`, a reset.
  if (from == to) return "";
  std::vector<std::string> changed;
  std::vector<std::string> reset = {""};
  for (const Flag& flag : kFlags) {
    if (from.*flag.member != to.*flag.member)
      changed.push_back(to.*flag.member ? flag.on : flag.off);
    if (to.*flag.member) reset.push_back(flag.on);
  }
  if (from.foreground != to.foreground) changed.push_back(colourParameter(to.foreground, true));
  if (from.background != to.background) changed.push_back(colourParameter(to.background, false));
  if (to.foreground >= 0) reset.push_back(colourParameter(to.foreground, true));
  if (to.background >= 0) reset.push_back(colourParameter(to.background, false));
  // Foreground 1 to 2 takes `ESC[32m`, 5 bytes, against 6 for `ESC[;32m`; dropping bold, underline
  // and a colour is shorter as the bare `ESC[m`. A tie goes to the incremental form.
  std::string incremental = sgr(changed);
  std::string fresh = sgr(reset);
  return fresh.size() < incremental.size() ? fresh : incremental;
}

ByteFloor byteFloor(const Snapshot& before, const Snapshot& after, bool backColourErase) {
  // `solve` indexes the old cells with the new screen's dimensions, so the sizes must match.
  if (before.rows != after.rows || before.columns != after.columns) {
    throw std::invalid_argument("byte floor: the screens differ in size");
  }
  Solver solver(after, before.pen);
  const std::string leading = cursorProperties(before, after, true);
  const std::string trailing = cursorProperties(before, after, false);

  ByteFloor floor;
  int cost = 0;
  floor.sequence = solver.solve(before.cells, before.cursorRow, before.cursorColumn,
                                solver.find(before.pen), cost);

  // Erase to a background first, with any pen of the set that writes its blanks.
  for (std::size_t p = 0; p < solver.pens().size(); ++p) {
    const Pen& pen = solver.pens()[p];
    if (pen.reverse || pen.underline || pen.strike) continue;
    // Without background colour erase, an erase leaves default blanks.
    if (!backColourErase && pen.background >= 0) continue;
    // Only backgrounds that some plain blank of the target shows are tried.
    if (std::find(solver.backgrounds().begin(), solver.backgrounds().end(), pen.background) ==
        solver.backgrounds().end()) {
      continue;
    }
    // After the erase the screen is all blanks of this pen, so `solve` writes just the cells that
    // look different. ED 2 leaves the cursor where it was, hence the same starting position.
    std::vector<Cell> erased(before.cells.size(), Cell{U"", pen});
    int erasedCost = 0;
    std::string rest = solver.solve(erased, before.cursorRow, before.cursorColumn,
                                    static_cast<int>(p), erasedCost);
    const std::string prefix = sgrSequence(before.pen, pen) + "\x1b[2J";
    // The cursor property bytes are the same on both paths and are added after the loop, so they
    // stay out of the comparison. On a tie the earlier result stands.
    if (prefix.size() + rest.size() < floor.sequence.size()) {
      floor.sequence = prefix + rest;
      floor.clears = true;
    }
  }
  floor.sequence = leading + floor.sequence + trailing;
  return floor;
}

}  // namespace ppiterm::bench
