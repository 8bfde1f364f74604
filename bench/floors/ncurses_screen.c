/* The start-up and memory floor of a curses program: plain C with ncursesw
 * (no C++ runtime), which draws the cells of a screen file in one refresh and
 * waits for "q".
 * Each line of the file is one cell, row by row: foreground, background
 * (palette indices, -1 for the default colour), SGR flags (1 bold,
 * 2 underline, 4 blink, 8 reverse) and the character as a hexadecimal code
 * point (0 for an erased cell). */
#define _XOPEN_SOURCE_EXTENDED 1
#include <curses.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

enum { kMaxPairs = 256 };

struct FileCell {
  short foreground;
  short background;
  int flags;
  unsigned long character;
};

/* The colour pair of a foreground and background, made on first use;
 * -1 where the terminal has no more. */
static short pairOf(short foreground, short background) {
  static short foregrounds[kMaxPairs];
  static short backgrounds[kMaxPairs];
  static int used = 0;
  for (int i = 0; i < used; ++i) {
    if (foregrounds[i] == foreground && backgrounds[i] == background) return (short)(i + 1);
  }
  if (used == kMaxPairs - 1) return -1;
  foregrounds[used] = foreground;
  backgrounds[used] = background;
  ++used;
  init_pair((short)used, foreground, background);
  return (short)used;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s ROWS COLUMNS SCREEN-FILE\n", argv[0]);
    return 2;
  }
  const int rows = atoi(argv[1]);
  const int columns = atoi(argv[2]);
  if (rows <= 0 || columns <= 0 || rows > 1000 || columns > 1000) {
    fprintf(stderr, "%s: %s x %s is not a screen size\n", argv[0], argv[1], argv[2]);
    return 2;
  }
  FILE* in = fopen(argv[3], "r");
  if (in == NULL) {
    perror(argv[3]);
    return 2;
  }
  struct FileCell* cells = calloc((size_t)(rows * columns), sizeof *cells);
  if (cells == NULL) return 2;
  int count = 0;
  struct FileCell cell;
  while (count < rows * columns && fscanf(in, "%hd %hd %d %lx", &cell.foreground, &cell.background,
                                          &cell.flags, &cell.character) == 4) {
    cells[count++] = cell;
  }
  const int more = fscanf(in, " %*s");
  fclose(in);
  if (count != rows * columns || more != EOF) {
    fprintf(stderr, "%s: %s does not hold %d cells\n", argv[0], argv[3], rows * columns);
    return 2;
  }

  setlocale(LC_ALL, "");
  initscr();
  raw();
  noecho();
  start_color();
  use_default_colors();
  cchar_t* line = calloc((size_t)columns + 1, sizeof *line);
  if (line == NULL) {
    endwin();
    return 2;
  }
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const struct FileCell* source = &cells[row * columns + column];
      attr_t attributes = A_NORMAL;
      if (source->flags & 1) attributes |= A_BOLD;
      if (source->flags & 2) attributes |= A_UNDERLINE;
      if (source->flags & 4) attributes |= A_BLINK;
      if (source->flags & 8) attributes |= A_REVERSE;
      const short pair = pairOf(source->foreground, source->background);
      const wchar_t text[2] = {source->character ? (wchar_t)source->character : L' ', L'\0'};
      setcchar(&line[column], text, attributes, pair < 0 ? 0 : pair, NULL);
    }
    mvadd_wchnstr(row, 0, line, columns);
  }
  refresh();
  while (getch() != 'q') {
  }
  endwin();
  free(line);
  free(cells);
  return 0;
}
