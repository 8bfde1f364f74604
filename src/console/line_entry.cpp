#include "console/line_entry.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "console/console.h"
#include "console/keys.h"

namespace ppiterm {
namespace {

enum class Action : std::uint8_t {
  kNothing,
  kType,  // the key's own code goes into the text
  kLeft,
  kRight,
  kHome,
  kEnd,
  kWordLeft,
  kWordRight,
  kBackspace,
  kDelete,
  kDeleteToEnd,
  kClear,
  kToggleMode,
  kTab,
  kFunctionKeyLine,
  kEnter,
  kBreak,
  kBell,
};

struct KeyRule {
  Action action = Action::kNothing;
  bool endsInsert = false;  // switches insert mode off before acting
};

using RuleTable = std::array<KeyRule, 256>;

// One-byte keys: the characters 32 to 255 and most control codes are typed.
const RuleTable& characterRules() {
  static const RuleTable rules = [] {
    RuleTable table;
    table.fill({Action::kType, false});
    table[0] = {};
    const std::pair<char, KeyRule> controlKeys[] = {
        {keys::ctrl('B'), {Action::kWordLeft, true}},
        {keys::kCtrlC, {Action::kBreak, true}},
        {keys::ctrl('E'), {Action::kDeleteToEnd, true}},
        {keys::ctrl('F'), {Action::kWordRight, true}},
        {keys::ctrl('G'), {Action::kBell, false}},
        {keys::kBackspace, {Action::kBackspace, false}},
        {keys::kTab, {Action::kTab, false}},
        {keys::ctrl('J'), {Action::kNothing, true}},
        {keys::ctrl('K'), {Action::kHome, true}},
        {keys::ctrl('L'), {Action::kBell, false}},
        {keys::kEnter, {Action::kEnter, true}},
        {keys::ctrl('N'), {Action::kEnd, true}},
        {keys::ctrl('R'), {Action::kToggleMode, false}},
        {keys::ctrl('T'), {Action::kFunctionKeyLine, false}},
        {keys::ctrl('U'), {Action::kClear, true}},
        {keys::kEscape, {Action::kClear, true}},
        {28, {Action::kRight, true}},  // Ctrl+backslash
        {29, {Action::kLeft, true}},   // Ctrl+]
        {30, {Action::kBell, false}},  // Ctrl+^
        {31, {Action::kBell, false}},  // Ctrl+_
    };
    for (const auto& [code, rule] : controlKeys) table[static_cast<std::uint8_t>(code)] = rule;
    return table;
  }();
  return rules;
}

// Extended keys by scan code; every key not named does nothing (F1 to F12
// among them, on purpose).
const RuleTable& extendedRules() {
  static const RuleTable rules = [] {
    RuleTable table{};
    const std::pair<std::uint8_t, KeyRule> editingKeys[] = {
        {keys::kLeft, {Action::kLeft, true}},
        {keys::kRight, {Action::kRight, true}},
        {keys::kHome, {Action::kHome, true}},
        {keys::kEnd, {Action::kEnd, true}},
        {keys::kCtrlLeft, {Action::kWordLeft, true}},
        {keys::kCtrlRight, {Action::kWordRight, true}},
        {keys::kDel, {Action::kDelete, false}},
        {keys::kCtrlEnd, {Action::kDeleteToEnd, true}},
        {keys::kIns, {Action::kToggleMode, false}},
    };
    for (const auto& [scan, rule] : editingKeys) table[scan] = rule;

    const KeyRule bell{Action::kBell, false};
    for (std::uint8_t scan :
         {keys::kUp, keys::kDown, keys::kPgUp, keys::kPgDn, keys::kCtrlHome, keys::kCtrlPgUp,
          keys::kCtrlPgDn, keys::kShiftTab, keys::kCtrlPrtSc, keys::kCtrl2}) {
      table[scan] = bell;
    }
    for (char letter = 'A'; letter <= 'Z'; ++letter) table[keys::altScan(letter)] = bell;
    for (char digit = '0'; digit <= '9'; ++digit) table[keys::altScan(digit)] = bell;
    for (int n = 1; n <= 12; ++n) {
      for (keys::Modifier modifier :
           {keys::Modifier::kShift, keys::Modifier::kCtrl, keys::Modifier::kAlt}) {
        table[keys::functionKeyScan(n, modifier)] = bell;
      }
    }
    return table;
  }();
  return rules;
}

KeyRule ruleOf(std::string_view key) {
  if (key.size() == 1) return characterRules()[static_cast<std::uint8_t>(key[0])];
  if (keys::isExtended(key)) return extendedRules()[keys::scanOf(key)];
  return {};
}

bool isWordCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::size_t previousWordStart(std::string_view text, std::size_t index) {
  while (index > 0 && !isWordCharacter(text[index - 1])) --index;
  while (index > 0 && isWordCharacter(text[index - 1])) --index;
  return index;
}

std::size_t nextWordStart(std::string_view text, std::size_t index) {
  while (index < text.size() && isWordCharacter(text[index])) ++index;
  while (index < text.size() && !isWordCharacter(text[index])) ++index;
  return index;
}

using Outcome = LineEditor::Outcome;

Outcome changedFrom(std::size_t index) {
  Outcome outcome;
  outcome.changedFrom = index;
  return outcome;
}

Outcome bell() {
  Outcome outcome;
  outcome.bell = true;
  return outcome;
}

Outcome signalled(LineEditor::Signal signal) {
  Outcome outcome;
  outcome.signal = signal;
  return outcome;
}

constexpr std::string_view kRefusal = "Korrigieren Sie die Eingabe";
constexpr std::string_view kBreakNotice = "*Unterbrochen*";

}  // namespace

LineEditor::Outcome LineEditor::apply(std::string_view key) {
  const KeyRule rule = ruleOf(key);
  if (rule.endsInsert) mode_ = Mode::kOverwrite;
  switch (rule.action) {
    case Action::kNothing:
      return {};
    case Action::kType:
      return type(key[0]);
    case Action::kLeft:
      if (cursor_ > 0) --cursor_;
      return {};
    case Action::kRight:
      if (cursor_ == text_.size()) return type(' ');
      ++cursor_;
      return {};
    case Action::kHome:
      cursor_ = 0;
      return {};
    case Action::kEnd:
      cursor_ = text_.size();
      return {};
    case Action::kWordLeft:
      cursor_ = previousWordStart(text_, cursor_);
      return {};
    case Action::kWordRight:
      cursor_ = nextWordStart(text_, cursor_);
      return {};
    case Action::kBackspace:
      // At index 0 it takes the first character, not the one before.
      if (cursor_ == 0) return erase(0, text_.empty() ? 0 : 1);
      --cursor_;
      return erase(cursor_, 1);
    case Action::kDelete:
      return erase(cursor_, cursor_ < text_.size() ? 1 : 0);
    case Action::kDeleteToEnd:
      return erase(cursor_, text_.size() - cursor_);
    case Action::kClear:
      cursor_ = 0;
      return erase(0, text_.size());
    case Action::kToggleMode:
      mode_ = mode_ == Mode::kInsert ? Mode::kOverwrite : Mode::kInsert;
      return {};
    case Action::kTab:
      return type(' ', 8 - cursor_ % 8);
    case Action::kFunctionKeyLine:
      return signalled(Signal::kToggleFunctionKeyLine);
    case Action::kEnter:
      return signalled(Signal::kEnter);
    case Action::kBreak:
      return signalled(Signal::kBreak);
    case Action::kBell:
      return bell();
  }
  return {};
}

LineEditor::Outcome LineEditor::type(char c, std::size_t count) {
  const std::size_t end = cursor_ + count;
  const std::size_t length =
      mode_ == Mode::kInsert ? text_.size() + count : std::max(text_.size(), end);
  if (length > kMaxEntryLength) return bell();
  if (mode_ == Mode::kInsert) {
    text_.insert(cursor_, count, c);
  } else {
    text_.replace(cursor_, std::min(count, text_.size() - cursor_), count, c);
  }
  const std::size_t from = cursor_;
  cursor_ = end;
  return changedFrom(from);
}

LineEditor::Outcome LineEditor::erase(std::size_t from, std::size_t count) {
  if (count == 0) return {};
  text_.erase(from, count);
  return changedFrom(from);
}

std::optional<std::string> entryItem(std::string_view line) {
  const std::size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::string();
  if (line[start] == '"') {
    const std::size_t close = line.find('"', start + 1);
    if (close == std::string_view::npos) return std::string(line.substr(start + 1));
    if (line.find_first_not_of(' ', close + 1) != std::string_view::npos) return std::nullopt;
    return std::string(line.substr(start + 1, close - start - 1));
  }
  if (line.find(',', start) != std::string_view::npos) return std::nullopt;
  return std::string(line.substr(start, line.find_last_not_of(' ') + 1 - start));
}

// Where each character of the entry text stands on the screen, kept right
// while the screen scrolls under it. Character i is i cells after the entry
// origin, counted along the rows.
class Console::LineEntry {
 public:
  explicit LineEntry(Console& console)
      : console_(console), topRow_(std::min(console.screen_.cursor.row, kScrollAreaBottom)) {}

  // Writes the prompt; the cursor then stands at the entry origin.
  void begin(std::string_view prompt) {
    for (char c : prompt) put(c);
    origin_ = here();
    placed_ = 0;
  }

  // Writes the text from index `from` to its end and blanks the cells of the
  // characters beyond it that a text of `oldLength` covered.
  void show(std::string_view text, std::size_t from, std::size_t oldLength) {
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
      console_.screen_.at(cells_[i].row, cells_[i].column) = ScreenCell{' ', console_.attribute_};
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
  Position here() const { return {console_.screen_.cursor.row, console_.screen_.cursor.column}; }

  void moveCursor(Position at) {
    console_.screen_.cursor.row = at.row;
    console_.screen_.cursor.column = at.column;
    console_.plain_.reset();
  }

  // The cell after the character before `index`: past the end of its row
  // (column 81) when that character stands in column 80, as writeText leaves it.
  Position endOf(std::size_t index) const {
    if (index == 0) return origin_;
    return {cells_[index - 1].row, cells_[index - 1].column + 1};
  }

  // Writes one character, wrapping like writeText; returns its cell.
  Position put(char c) {
    if (console_.screen_.cursor.column > kScreenColumns) advance(false);
    const Position cell = here();
    console_.writeText(std::string_view(&c, 1));
    return cell;
  }

  // A line advance. Once a line has been refused, readLine's own advances
  // scroll only the rows from the entry's first row down: the refusal then
  // never moves what stands above the entry (a form whose rows are written
  // at fixed places later).
  void advance(bool confined) {
    Cursor& cursor = console_.screen_.cursor;
    if (cursor.row < kScrollAreaBottom || !confined) {
      const bool scrolls = cursor.row >= kScrollAreaBottom;
      console_.lineAdvance();
      if (scrolls) followScroll();
      return;
    }
    auto rowStart = [this](int row) {
      return console_.screen_.cells.begin() + static_cast<std::ptrdiff_t>(Screen::index(row, 1));
    };
    std::copy(rowStart(topRow_ + 1), rowStart(kScrollAreaBottom + 1), rowStart(topRow_));
    std::fill(rowStart(kScrollAreaBottom), rowStart(kScrollAreaBottom + 1),
              ScreenCell{' ', console_.attribute_});
    console_.plain_.reset();
    cursor.row = kScrollAreaBottom;
    cursor.column = 1;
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

std::string Console::readLine(std::string_view prompt) {
  LineEntry entry(*this);
  for (;;) {
    entry.begin(prompt);
    LineEditor editor;
    LineEditor::Outcome outcome;
    do {
      setCursorShape(editor.mode() == LineEditor::Mode::kInsert ? CursorShape::kBlock
                                                                : CursorShape::kUnderline);
      setCursorVisible(true);
      const std::string key = waitKey();
      setCursorVisible(false);

      const std::size_t oldLength = editor.text().size();
      outcome = editor.apply(key);
      if (outcome.changedFrom) entry.show(editor.text(), *outcome.changedFrom, oldLength);
      entry.placeCursor(editor.cursor(), editor.text().size());
      if (outcome.bell) beep();
      if (outcome.signal == LineEditor::Signal::kToggleFunctionKeyLine) {
        setFunctionKeyLine(!functionKeyLine_);
      }
      if (outcome.signal == LineEditor::Signal::kBreak) entry.breakOff(editor.text().size());
    } while (outcome.signal != LineEditor::Signal::kEnter);

    setCursorShape(CursorShape::kUnderline);
    entry.finish();
    if (std::optional<std::string> item = entryItem(editor.text())) return *std::move(item);
    entry.refuse();
  }
}

}  // namespace ppiterm
