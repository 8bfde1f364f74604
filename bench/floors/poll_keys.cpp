// The scale of idle cost: a raw-mode program that waits for keys by asking
// again and again without blocking, so it never sleeps. "q" ends it.
#include <poll.h>
#include <unistd.h>

#include "raw_mode.h"

int main() {
  const RawMode raw;
  for (;;) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, 0) <= 0) continue;
    char key = 0;
    if (read(STDIN_FILENO, &key, 1) != 1 || key == 'q') break;
  }
  return 0;
}
