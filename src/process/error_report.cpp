#include "process/error_report.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "process/escaped_text.h"
#include "process/message_charset.h"
#include "signals/signal_table.h"
#include "util/text_layout.h"

namespace ppiterm {
namespace {

// Written directly, not through a stream: a failed or interrupted write does
// not silence the later ones, and an ending signal ends a write that blocks.
void writeError(const std::string& text) {
  // Whatever a message holds of the outside (a path, a word), no control
  // character of it reaches the terminal; on a terminal it is laid out for
  // its width (a pipe gets one line per message); then in the locale's
  // characters.
  std::string message = escapedMessage(text);
  if (const std::size_t width = text_layout::terminalWidth(STDERR_FILENO); width > 0) {
    message = text_layout::laidOutMessage(message, width, kMessagePrefix);
  }
  const std::string line = message_charset::converted(message);
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR && signals::noted() == 0) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

void reportError(std::string_view message) {
  std::string line(kMessagePrefix);
  writeError(line.append(message).append("\n"));
}

void reportLines(std::string_view lines) {
  writeError(std::string(lines));
}

void reportUsageError(std::string_view message, std::string_view hint) {
  std::string line(kMessagePrefix);
  writeError(line.append(message).append("\n").append(hint).append("\n"));
}

}  // namespace ppiterm
