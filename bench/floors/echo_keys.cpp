// The latency floor: a raw-mode program that answers each key with one byte
// (the key itself), in one blocking read and one write. "q" ends it.
#include <unistd.h>

#include "raw_mode.h"

int main() {
  const RawMode raw;
  char key = 0;
  while (read(STDIN_FILENO, &key, 1) == 1 && key != 'q') {
    if (write(STDOUT_FILENO, &key, 1) != 1) break;
  }
  return 0;
}
