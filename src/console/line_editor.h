#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "console/cp437_text.h"

namespace ppiterm {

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
    std::optional<std::size_t> changedFrom = std::nullopt;
    bool bell = false;
    Signal signal = Signal::kNone;
  };

  // Acts on one key text (console/keys.h); what each key does is the table
  // in line_editor.cpp.
  Outcome apply(std::string_view key);

  const Cp437String& text() const { return text_; }
  std::size_t cursor() const { return cursor_; }
  Mode mode() const { return mode_; }

 private:
  // Types `count` copies of `c` at the cursor, or rings the bell if they do
  // not all fit.
  Outcome type(Cp437Char c, std::size_t count = 1);
  Outcome erase(std::size_t from, std::size_t count);

  Cp437String text_;
  std::size_t cursor_ = 0;
  Mode mode_ = Mode::kOverwrite;
};

}  // namespace ppiterm
