// readLine fed random keys: no crash, no hang, no text longer than 255
// bytes, and the cursor always inside the screen. The same bytes, read as
// keys that only type and move, must also give back exactly the text that a
// model of the entry line expects.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/cp437_text.h"
#include "console/keys.h"
#include "console/line_entry.h"
#include "support/headless_terminal.h"

namespace {

// Checks the cursor every time the console shows its model.
class CheckingTerminal : public ppiterm::HeadlessTerminal {
 public:
  void present(const ppiterm::Screen& screen) override {
    checkCursor(screen.cursor);
    HeadlessTerminal::present(screen);
  }

  static void checkCursor(const ppiterm::Cursor& cursor) {
    // Column 81: right after a character in column 80, before the wrap.
    if (cursor.row < 1 || cursor.row > ppiterm::kScreenRows || cursor.column < 1 ||
        cursor.column > ppiterm::kScreenColumns + 1) {
      __builtin_trap();
    }
  }
};

// The entry line as the operator sees it: the text, the cursor index and the
// mode, changed only by keys that type and move.
class EntryModel {
 public:
  static constexpr std::size_t kLimit = 255;

  void apply(const std::string& key) {
    namespace k = ppiterm::keys;
    if (k::isExtended(key)) {
      switch (k::scanOf(key)) {
        case k::kLeft:
          return moveTo(cursor_ > 0 ? cursor_ - 1 : 0);
        case k::kRight:
          return right();
        case k::kHome:
          return moveTo(0);
        case k::kEnd:
          return moveTo(text_.size());
        case k::kCtrlLeft:
          return moveTo(previousWordStart());
        case k::kCtrlRight:
          return moveTo(nextWordStart());
        case k::kIns:
          insert_ = !insert_;
          return;
        default:
          return;  // F1 and Up: no change of the text
      }
    }
    const char c = key[0];
    switch (c) {
      case 2:
        return moveTo(previousWordStart());  // Ctrl+B
      case 6:
        return moveTo(nextWordStart());  // Ctrl+F
      case 9:
        return type(' ', 8 - cursor_ % 8);  // Tab
      case 10:
        insert_ = false;
        return;  // Ctrl+J: nothing
      case 11:
        return moveTo(0);  // Ctrl+K
      case 14:
        return moveTo(text_.size());  // Ctrl+N
      case 18:
        insert_ = !insert_;
        return;  // Ctrl+R
      case 28:
        return right();  // Ctrl+backslash
      case 29:
        return moveTo(cursor_ > 0 ? cursor_ - 1 : 0);  // Ctrl+]
      case 7:
      case 12:
      case 30:
      case 31:
        return;  // the bell only
      default:
        return type(c, 1);
    }
  }

  // What readLine returns for the line: the text without blanks at either end.
  std::string item() const {
    const std::size_t first = text_.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text_.substr(first, text_.find_last_not_of(' ') + 1 - first);
  }

  void reset() { *this = EntryModel(); }

 private:
  static bool isWordCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  }
  bool isWordStart(std::size_t i) const {
    return i < text_.size() && isWordCharacter(text_[i]) &&
           (i == 0 || !isWordCharacter(text_[i - 1]));
  }
  // The last word start before the cursor, else 0.
  std::size_t previousWordStart() const {
    for (std::size_t i = cursor_; i-- > 0;) {
      if (isWordStart(i)) return i;
    }
    return 0;
  }
  // The first word start after the cursor, else the end.
  std::size_t nextWordStart() const {
    for (std::size_t i = cursor_ + 1; i < text_.size(); ++i) {
      if (isWordStart(i)) return i;
    }
    return text_.size();
  }
  // The cursor keys end insert mode.
  void moveTo(std::size_t index) {
    insert_ = false;
    cursor_ = index;
  }
  void right() {
    insert_ = false;
    if (cursor_ < text_.size()) {
      ++cursor_;
    } else {
      type(' ', 1);
    }
  }
  void type(char c, std::size_t count) {
    std::string line = text_;
    if (insert_) {
      line.insert(cursor_, count, c);
    } else {
      line.replace(cursor_, std::min(count, line.size() - cursor_), count, c);
    }
    if (line.size() > kLimit) return;  // refused with the bell
    text_ = line;
    cursor_ += count;
  }

  std::string text_;
  std::size_t cursor_ = 0;
  bool insert_ = false;
};

// A key that only types or moves for each byte: the characters 32 to 255
// (the double quote and the comma, which readLine reads as syntax, stand for
// Left and Right), the control codes that type or move, and for the other
// control codes the extended cursor and mode keys.
std::string typingKey(std::uint8_t byte) {
  namespace k = ppiterm::keys;
  switch (byte) {
    case '"':
      return k::extended(k::kLeft);
    case ',':
      return k::extended(k::kRight);
    case 0:
      return k::extended(k::kUp);
    case 3:
      return k::extended(k::kHome);
    case 5:
      return k::extended(k::kEnd);
    case 8:
      return k::extended(k::kCtrlLeft);
    case 20:
      return k::extended(k::kCtrlRight);
    case 21:
      return k::extended(k::kIns);
    case 27:
      return k::extended(k::kF1);
    default:
      return std::string(1, static_cast<char>(byte));
  }
}

void checkAgainstTheModel(int row, int column, ppiterm::Cp437View prompt, const std::uint8_t* keys,
                          std::size_t count) {
  std::vector<std::string> pressed;
  for (std::size_t i = 0; i < count; ++i) pressed.push_back(typingKey(keys[i]));
  pressed.push_back(std::string(1, ppiterm::keys::kEnter));

  CheckingTerminal terminal;
  for (const std::string& key : pressed) terminal.press(key);
  ppiterm::Console console(terminal);
  console.setColour(15, 1);
  console.clearScreen();
  console.moveTo(row, column);

  EntryModel model;
  std::vector<std::string> expected;
  for (const std::string& key : pressed) {
    if (key.size() == 1 && key[0] == ppiterm::keys::kEnter) {
      expected.push_back(model.item());
      model.reset();
    } else {
      model.apply(key);
    }
  }
  for (const std::string& line : expected) {
    const ppiterm::Cp437String text = ppiterm::readLine(console, prompt);
    if (ppiterm::codeBytes(text) != line) __builtin_trap();
  }
  if (terminal.pendingKeys() != 0) __builtin_trap();
}

}  // namespace

// Input: start row, start column, prompt length, the prompt, then keys: a 0
// byte makes the byte after it an extended key's scan code, any other byte
// is a one-byte key.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const int row = 1 + data[0] % ppiterm::kScreenRows;
  const int column = 1 + data[1] % ppiterm::kScreenColumns;
  std::size_t at = 3;
  const std::size_t promptLength = std::min<std::size_t>(data[2] % 100, size - at);
  const ppiterm::Cp437String prompt =
      ppiterm::cp437Codes(std::string_view(reinterpret_cast<const char*>(data + at), promptLength));
  at += promptLength;

  CheckingTerminal terminal;
  while (at < size) {
    if (data[at] == 0 && at + 1 < size) {
      terminal.press(std::string{'\0', static_cast<char>(data[at + 1])});
      at += 2;
    } else {
      terminal.press(std::string(1, static_cast<char>(data[at])));
      at += 1;
    }
  }

  ppiterm::Console console(terminal);
  console.setColour(15, 1);
  console.clearScreen();
  console.moveTo(row, column);
  try {
    for (;;) {
      const ppiterm::Cp437String text = ppiterm::readLine(console, prompt);
      if (text.size() > 255) __builtin_trap();
      CheckingTerminal::checkCursor(console.cursor());
    }
  } catch (const ppiterm::BreakRequest&) {
  } catch (const ppiterm::InputEnded&) {
  }
  CheckingTerminal::checkCursor(console.cursor());

  checkAgainstTheModel(row, column, prompt, data + 3 + promptLength, size - 3 - promptLength);
  return 0;
}
