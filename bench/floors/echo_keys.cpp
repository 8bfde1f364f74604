// The latency floor: a raw-mode program that answers each key with one byte
// (the key itself), in one blocking read and one write. "q" ends it.
#include <termios.h>
#include <unistd.h>

int main() {
  termios saved{};
  const bool terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  char key = 0;
  while (read(STDIN_FILENO, &key, 1) == 1 && key != 'q') {
    if (write(STDOUT_FILENO, &key, 1) != 1) break;
  }
  if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return 0;
}
