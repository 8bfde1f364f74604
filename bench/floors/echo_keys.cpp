// The latency floor: a raw-mode program that answers each key with one byte
// (the key itself), in one blocking read and one write. "q" ends it.
// Beside it, the same program answers "#N;" (N in decimal, sent in one piece)
// with N bytes in one write: what the terminal's side costs for an update of
// that size, without the work of making it.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "raw_mode.h"

namespace {

// Bytes as cheap to show as any: the cursor home, then letters.
std::string answerOf(std::size_t size) {
  std::string answer;
  while (answer.size() < size) answer += answer.size() % 64 == 0 ? "\x1b[H" : "e";
  answer.resize(size);
  return answer;
}

}  // namespace

int main() {
  const RawMode raw;
  char keys[32];
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, keys, sizeof keys);
    if (got <= 0 || keys[0] == 'q') break;
    std::string answer(1, keys[0]);
    if (keys[0] == '#' && got > 2 && keys[got - 1] == ';') {
      answer = answerOf(std::strtoul(keys + 1, nullptr, 10));
    }
    if (write(STDOUT_FILENO, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) {
      break;
    }
  }
  return 0;
}
