// The screen output against an emulated terminal: a terminal type and a
// window from the first bytes, then changes to the screen model (texts in
// one attribute, single cells, clears, the cursor) with an update after
// each few. Oracle: after every update the terminal (libvterm) shows every
// cell of the screen as the model has it (a blank by its background alone),
// and the visible cursor in its cell.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "e2e/emulated_terminal.h"
#include "terminal/screen_output.h"
#include "terminal/window_layout.h"

// From <term.h>, whose capability macros would clash with the names here.
extern "C" {
struct term;
extern term* cur_term;
int setupterm(const char* term, int fd, int* error);
int del_curterm(term* description);
}

namespace {

using namespace ppiterm;

// The colour types of the base terminfo set whose every cell the output can
// paint, with their different moves, erases and wrapping.
constexpr const char* kTerminalTypes[] = {"xterm-256color", "tmux-256color", "xterm",
                                          "screen",         "linux",         "ansi",
                                          "rxvt-unicode",   "cygwin"};

struct WindowSize {
  int rows;
  int columns;
};
constexpr WindowSize kWindows[] = {{25, 80}, {24, 80}, {29, 91}};

// Characters of every kind the screens show: blanks, letters, digits,
// box drawing, umlauts, the rest of CP437 above 0x7F.
constexpr std::uint8_t kCharacters[] = {' ',  ' ',  ' ',  'a',  'Z',  '0',  '9',  '.',
                                        0xC9, 0xCD, 0xBA, 0xBB, 0x84, 0x94, 0xE1, 0xFE};

const TerminalCapabilities& capabilitiesOf(const char* type) {
  static std::map<std::string, TerminalCapabilities> loaded;
  const auto found = loaded.find(type);
  if (found != loaded.end()) return found->second;
  if (cur_term != nullptr) del_curterm(cur_term);
  int error = 0;
  if (setupterm(type, STDERR_FILENO, &error) != 0) {
    std::fprintf(stderr, "no terminfo entry %s\n", type);
    std::abort();
  }
  return loaded.emplace(type, TerminalCapabilities::fromTerminfo()).first->second;
}

void check(const Screen& screen, const ScreenPlacement& placement,
           const EmulatedTerminal& terminal) {
  for (int row = placement.firstRow; row <= placement.lastRow(); ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const ScreenCell want = screen.at(row, column);
      const ScreenCell shown =
          terminal.cell(placement.top + row - placement.firstRow + 1, placement.left + column);
      const bool same =
          want.character == shown.character &&
          backgroundOf(want.attribute) == backgroundOf(shown.attribute) &&
          (want.character == ' ' || foregroundOf(want.attribute) == foregroundOf(shown.attribute));
      if (!same) {
        std::fprintf(stderr, "row %d, column %d: want %02X %02X, shown %02X %02X\n", row, column,
                     want.character, want.attribute, shown.character, shown.attribute);
        std::abort();
      }
    }
  }
  const Cursor& cursor = screen.cursor;
  if (cursor.visible && cursor.row >= placement.firstRow && cursor.row <= placement.lastRow()) {
    const int line = placement.top + cursor.row - placement.firstRow + 1;
    const int column = placement.left + std::min(cursor.column, kScreenColumns);
    if (!terminal.cursorVisible() || terminal.cursorRow() != line ||
        terminal.cursorColumn() != column) {
      std::fprintf(stderr, "cursor: want %d,%d shown, terminal %d,%d %s\n", line, column,
                   terminal.cursorRow(), terminal.cursorColumn(),
                   terminal.cursorVisible() ? "shown" : "hidden");
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const char* type = input.PickValueInArray(kTerminalTypes);
  const WindowSize window = input.PickValueInArray(kWindows);
  ScreenOutput output(capabilitiesOf(type));
  EmulatedTerminal terminal(window.rows, window.columns);
  WindowLayout layout;
  layout.follow(window.rows, window.columns);

  Screen screen;
  screen.cells.fill(ScreenCell{' ', 0x1F});
  screen.cursor.visible = false;
  const auto attribute = [&] {
    return static_cast<TextAttribute>(input.ConsumeIntegral<std::uint8_t>() & 0x7F);
  };
  const auto character = [&] { return input.PickValueInArray(kCharacters); };
  std::string bytes;
  const auto update = [&] {
    const ScreenPlacement placement = layout.placementOf(screen);
    bytes.clear();
    output.update(screen, placement, bytes);
    terminal.feed(bytes);
    check(screen, placement, terminal);
  };
  update();
  // Enough changes for any sequence of updates; a long input costs no more.
  for (int change = 0; change < 1000 && input.remaining_bytes() > 0; ++change) {
    const int row = input.ConsumeIntegralInRange(1, kScreenRows);
    const int column = input.ConsumeIntegralInRange(1, kScreenColumns);
    switch (input.ConsumeIntegralInRange(0, 5)) {
      case 0: {  // a text in one attribute, as far as the row goes
        const TextAttribute pen = attribute();
        const int length = input.ConsumeIntegralInRange(1, kScreenColumns + 1 - column);
        for (int i = 0; i < length; ++i) screen.at(row, column + i) = {character(), pen};
        break;
      }
      case 1:
        screen.at(row, column) = {character(), attribute()};
        break;
      case 2:
        screen.at(row, column).attribute = attribute();
        break;
      case 3:
        screen.cells.fill(ScreenCell{' ', attribute()});
        break;
      case 4:
        screen.cursor.row = row;
        screen.cursor.column = column + (input.ConsumeBool() && column == kScreenColumns ? 1 : 0);
        screen.cursor.visible = input.ConsumeBool();
        screen.cursor.shape = input.ConsumeBool() ? CursorShape::kBlock : CursorShape::kUnderline;
        break;
      default:
        update();
    }
  }
  update();
  return 0;
}
