#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

// Prompted line entry: the editing model behind Console::readLine (defined in
// line_entry.cpp) and the rule that takes the item out of an entered line.
namespace ppiterm {

// Thrown by Console::readLine after a break (Ctrl+C) has been answered with
// "*Unterbrochen*"; the program's main catches it, pauses and ends.
class BreakRequest : public std::exception {
 public:
  const char* what() const noexcept override { return "break during line entry"; }
};

inline constexpr std::size_t kMaxEntryLength = 255;

// The entry text with its cursor index and mode, edited key by key. Knows
// nothing of the screen: it says what changed and the caller shows it.
class LineEditor {
 public:
  enum class Mode { kOverwrite, kInsert };
  enum class Signal { kNone, kEnter, kBreak, kToggleFunctionKeyLine };

  struct Outcome {
    // The first index whose character changed or moved; none when the text
    // stayed as it was.
    std::optional<std::size_t> changedFrom;
    bool bell = false;
    Signal signal = Signal::kNone;
  };

  // Acts on one key text (console/keys.h).
  Outcome apply(std::string_view key);

  const std::string& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }
  Mode mode() const { return mode_; }

 private:
  // Types `count` copies of `c` at the cursor, or rings the bell if they do
  // not all fit.
  Outcome type(char c, std::size_t count = 1);
  Outcome erase(std::size_t from, std::size_t count);

  std::string text_;
  std::size_t cursor_ = 0;
  Mode mode_ = Mode::kOverwrite;
};

// The item of an entered line: leading blanks skipped, either the text
// between double quotes (the closing one may be missing) or everything up to
// the end with trailing blanks removed. None when the line must be refused:
// a comma outside quotes, or anything but blanks after the closing quote.
std::optional<std::string> entryItem(std::string_view line);

}  // namespace ppiterm
