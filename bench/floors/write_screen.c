/* The start-up and memory floor of a program with no library of its own (no
 * curses, no C++ runtime): plain C that puts its terminal in raw mode, writes
 * the bytes of a file (the escape sequences and text of ppiterm's first
 * screen) in one write(2) and waits for "q". */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s BYTES-FILE\n", argv[0]);
    return 2;
  }
  const int file = open(argv[1], O_RDONLY);
  struct stat status;
  if (file < 0 || fstat(file, &status) != 0 || status.st_size <= 0) {
    perror(argv[1]);
    return 2;
  }
  const size_t size = (size_t)status.st_size;
  char* bytes = malloc(size);
  if (bytes == NULL || read(file, bytes, size) != (ssize_t)size) {
    fprintf(stderr, "%s: %s could not be read whole\n", argv[0], argv[1]);
    return 2;
  }
  close(file);

  struct termios saved;
  const int terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    struct termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  const int written = write(STDOUT_FILENO, bytes, size) == (ssize_t)size;
  /* A "q" read on its own ends it; the terminal's answers to the screen's
   * queries come in longer reads. */
  char keys[64];
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, keys, sizeof keys);
    if (got <= 0) break;
    if (got == 1 && keys[0] == 'q') break;
  }
  if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  free(bytes);
  return written ? 0 : 1;
}
