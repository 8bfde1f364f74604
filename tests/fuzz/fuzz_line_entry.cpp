// Console::readLine fed random keys: no crash, no hang, no text longer than
// 255 bytes, and the cursor always inside the screen.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/cp437_text.h"
#include "support/headless_terminal.h"
#include "console/line_entry.h"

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
  return 0;
}
