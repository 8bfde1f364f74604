#include "process/error_report.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "process/stop_signals.h"

namespace ppiterm {
namespace {

// Written directly, not through a stream: a failed or interrupted write does
// not silence the later ones, and an ending signal ends a write that blocks.
void writeError(const std::string& line) {
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR && stop_signals::received() == 0) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void reportError(std::string_view message) {
  std::string line(kMessagePrefix);
  writeError(line.append(message).append("\n"));
}

void reportUsageError(std::string_view message, std::string_view hint) {
  std::string line(kMessagePrefix);
  writeError(line.append(message).append("\n").append(hint).append("\n"));
}

}  // namespace ppiterm
