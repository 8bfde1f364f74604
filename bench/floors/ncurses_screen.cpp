// The start-up and memory floor: a trivial ncurses program that draws the
// cells of a screen file in one refresh and waits for "q".
// Each line of the file is one cell, row by row: foreground, background
// (palette indices, -1 for the default colour), SGR flags (1 bold,
// 2 underline, 4 blink, 8 reverse) and the character as a hexadecimal code
// point (0 for an erased cell).
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <fstream>
#include <map>
#include <utility>
#include <vector>

struct FileCell {
  int foreground;
  int background;
  int flags;
  unsigned long character;
};

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s ROWS COLUMNS SCREEN-FILE\n", argv[0]);
    return 2;
  }
  const int rows = std::atoi(argv[1]);
  const int columns = std::atoi(argv[2]);
  std::ifstream in(argv[3]);
  std::vector<FileCell> cells;
  FileCell cell{};
  while (in >> cell.foreground >> cell.background >> cell.flags >> std::hex >> cell.character >>
         std::dec) {
    cells.push_back(cell);
  }
  if (static_cast<int>(cells.size()) != rows * columns) {
    std::fprintf(stderr, "%s: %s holds %zu cells, not %d\n", argv[0], argv[3], cells.size(),
                 rows * columns);
    return 2;
  }

  std::setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  start_color();
  use_default_colors();
  std::map<std::pair<int, int>, short> pairs;
  std::vector<cchar_t> line(static_cast<std::size_t>(columns) + 1);
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const FileCell& source = cells[static_cast<std::size_t>(row * columns + column)];
      auto [entry, added] = pairs.try_emplace({source.foreground, source.background},
                                              static_cast<short>(pairs.size() + 1));
      if (added) {
        init_pair(entry->second, static_cast<short>(source.foreground),
                  static_cast<short>(source.background));
      }
      attr_t attributes = A_NORMAL;
      if (source.flags & 1) attributes |= A_BOLD;
      if (source.flags & 2) attributes |= A_UNDERLINE;
      if (source.flags & 4) attributes |= A_BLINK;
      if (source.flags & 8) attributes |= A_REVERSE;
      wchar_t text[2] = {static_cast<wchar_t>(source.character ? source.character : L' '), L'\0'};
      setcchar(&line[static_cast<std::size_t>(column)], text, attributes, entry->second, nullptr);
    }
    mvadd_wchnstr(row, 0, line.data(), columns);
  }
  refresh();
  while (getch() != 'q') {
  }
  endwin();
  return 0;
}
