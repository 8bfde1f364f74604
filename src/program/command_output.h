#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command.h"

namespace ppiterm {

// The commands' standard output, in blocks: lines gather until a block is
// full or flush() is called (a watch, a wait and a session flush each
// answer, which its reader waits for; the run flushes at its end).
class CommandOutput {
 public:
  explicit CommandOutput(int fd) : fd_(fd) {}

  // Goes on when the line is taken, else ends the run with: 0
  // when the reader has gone (`| head` has had enough), 1 when the output
  // cannot be written (after the message on standard error), 128 + n when
  // ending signal n came while the reader did not read (what it takes at
  // once is still written after the signal). After any of them
  // every further line is dropped with the same answer.
  CommandStep line(std::string_view text);
  // Text that does not end its line yet; the same answers.
  CommandStep part(std::string_view text);
  CommandStep flush();

 private:
  static constexpr std::size_t kBlockSize = 64 * 1024;

  int fd_;
  std::string pending_;
  CommandStep ended_;
};

}  // namespace ppiterm
