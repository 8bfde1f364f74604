#include "console/line_entry.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "console/console.h"
#include "console/line_editor.h"

namespace ppiterm {
namespace {

constexpr Cp437View kRefusal = "Korrigieren Sie die Eingabe"_cp;
constexpr Cp437View kBreakNotice = "*Unterbrochen*"_cp;

struct Position {
  int row;
  int column;
};

// Where each character of the entry text stands on the screen, kept right
// while the screen scrolls under it. Character i is i cells after the entry
// origin, counted along the rows.
class LineEntry {
 public:
  explicit LineEntry(Console& console)
      : console_(console), topRow_(std::min(console.cursor().row, kScrollAreaBottom)) {}

  // Writes the prompt; the cursor then stands at the entry origin.
  void begin(Cp437View prompt) {
    for (Cp437Char c : prompt) put(c);
    origin_ = here();
    placed_ = 0;
  }

  // Writes the text from index `from` to its end and blanks the cells of the
  // characters beyond it that a text of `oldLength` covered.
  void show(Cp437View text, std::size_t from, std::size_t oldLength) {
    for (std::size_t i = from; i < text.size(); ++i) {
      if (i < placed_) {
        moveCursor(cells_[i]);
        console_.writeText(text.substr(i, 1));
      } else {
        moveCursor(endOf(i));
        cells_[i] = put(text[i]);
        placed_ = i + 1;
      }
    }
    for (std::size_t i = text.size(); i < oldLength; ++i) {
      moveCursor(cells_[i]);
      console_.writeText(" "_cp);
    }
  }

  void placeCursor(std::size_t index, std::size_t length) {
    moveCursor(index < length ? cells_[index] : endOf(length));
  }

  // Enter: column 1 of the row below the cursor.
  void finish() { advance(refused_); }

  // A refused line: the message on the next row, the cursor on the row after.
  void refuse() {
    refused_ = true;
    advance(true);
    console_.writeText(kRefusal);
    advance(true);
  }

  [[noreturn]] void breakOff(std::size_t length) {
    moveCursor(endOf(length));
    console_.discardTypeahead();
    console_.writePlain(kBreakNotice);
    throw BreakRequest();
  }

 private:
  Position here() const { return {console_.cursor().row, console_.cursor().column}; }

  void moveCursor(Position at) { console_.placeCursor(at.row, at.column); }

  // The cell after the character before `index`: past the end of its row
  // (column 81) when that character stands in column 80, as writeText leaves it.
  Position endOf(std::size_t index) const {
    if (index == 0) return origin_;
    return {cells_[index - 1].row, cells_[index - 1].column + 1};
  }

  // Writes one character, wrapping like writeText; returns its cell.
  Position put(Cp437Char c) {
    if (console_.cursor().column > kScreenColumns) advance(false);
    const Position cell = here();
    console_.writeText(Cp437View(&c, 1));
    return cell;
  }

  // A line advance. Once a line has been refused, readLine's own advances
  // scroll only the rows from the entry's first row down: the refusal then
  // never moves what stands above the entry (a form whose rows are written
  // at fixed places later).
  void advance(bool confined) {
    const bool scrolls = console_.cursor().row >= kScrollAreaBottom;
    if (!scrolls || !confined) {
      console_.lineAdvance();
      if (scrolls) followScroll();
      return;
    }
    console_.scrollRowsUp(topRow_, kScrollAreaBottom);
    console_.placeCursor(kScrollAreaBottom, 1);
  }

  // Rows 1 to 24 moved up by one; row 25 stays.
  void followScroll() {
    auto up = [](Position& at) {
      if (at.row <= kScrollAreaBottom) --at.row;
    };
    up(origin_);
    for (std::size_t i = 0; i < placed_; ++i) up(cells_[i]);
    topRow_ = std::max(1, topRow_ - 1);
  }

  Console& console_;
  // The first row of the entry; with `refused_` the rows above it never scroll.
  int topRow_;
  bool refused_ = false;
  Position origin_{1, 1};
  // cells_[i] is the cell of character i, for every i below placed_.
  std::array<Position, kMaxEntryLength> cells_{};
  std::size_t placed_ = 0;
};

// One line edited until Enter (or a break, which throws).
Cp437String editLine(Console& console, LineEntry& entry) {
  LineEditor editor;
  LineEditor::Outcome outcome;
  do {
    console.setCursorShape(editor.mode() == LineEditor::Mode::kInsert ? CursorShape::kBlock
                                                                      : CursorShape::kUnderline);
    console.setCursorVisible(true);
    const std::string key = console.waitKey();
    console.setCursorVisible(false);

    const std::size_t oldLength = editor.text().size();
    outcome = editor.apply(key);
    if (outcome.changedFrom) entry.show(editor.text(), *outcome.changedFrom, oldLength);
    entry.placeCursor(editor.cursor(), editor.text().size());
    if (outcome.bell) console.beep();
    if (outcome.signal == LineEditor::Signal::kToggleFunctionKeyLine) {
      console.setFunctionKeyLine(!console.functionKeyLineShown());
    }
    if (outcome.signal == LineEditor::Signal::kBreak) entry.breakOff(editor.text().size());
  } while (outcome.signal != LineEditor::Signal::kEnter);
  return editor.text();
}

}  // namespace

Cp437String readLine(Console& console, Cp437View prompt) {
  LineEntry entry(console);
  for (;;) {
    entry.begin(prompt);
    const Cp437String line = editLine(console, entry);
    console.setCursorShape(CursorShape::kUnderline);
    entry.finish();
    if (std::optional<Cp437String> item = entryItem(line)) return *std::move(item);
    entry.refuse();
  }
}

std::optional<Cp437String> entryItem(Cp437View line) {
  constexpr Cp437Char kBlank = cp437Char(' ');
  constexpr Cp437Char kQuote = cp437Char('"');
  const std::size_t start = line.find_first_not_of(kBlank);
  if (start == Cp437View::npos) return Cp437String();
  if (line[start] == kQuote) {
    const std::size_t close = line.find(kQuote, start + 1);
    if (close == Cp437View::npos) return Cp437String(line.substr(start + 1));
    if (line.find_first_not_of(kBlank, close + 1) != Cp437View::npos) return std::nullopt;
    return Cp437String(line.substr(start + 1, close - start - 1));
  }
  if (line.find(cp437Char(','), start) != Cp437View::npos) return std::nullopt;
  return Cp437String(line.substr(start, line.find_last_not_of(kBlank) + 1 - start));
}

}  // namespace ppiterm
