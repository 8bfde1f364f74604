// The splitter of a command file's lines against a model of its rule, one
// character at a time: blanks (space, tab, carriage return) part the words,
// double quotes open and close a part that belongs to its word (blanks and
// "#" in it included), "#" where a word would begin ends the line, and a
// quote left open refuses the line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/command_parser.h"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

std::optional<std::vector<std::string>> modelWords(std::string_view line) {
  enum class State { kBetween, kInWord, kInQuotes };
  State state = State::kBetween;
  std::vector<std::string> words;
  for (char c : line) {
    const bool blank = c == ' ' || c == '\t' || c == '\r';
    if (state == State::kBetween) {
      if (blank) continue;
      if (c == '#') break;
      words.emplace_back();
      state = State::kInWord;
    }
    if (state == State::kInQuotes) {
      if (c == '"') {
        state = State::kInWord;
      } else {
        words.back() += c;
      }
    } else if (blank) {
      state = State::kBetween;
    } else if (c == '"') {
      state = State::kInQuotes;
    } else {
      words.back() += c;
    }
  }
  if (state == State::kInQuotes) return std::nullopt;
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const std::optional<std::vector<std::string>> words = ppiterm::lineWords(line);
  check(words == modelWords(line));
  if (!words) return 0;
  // No word keeps a quote, so each written back in quotes splits into itself.
  std::string quoted;
  for (const std::string& word : *words) {
    check(word.find('"') == std::string::npos);
    quoted += "\"" + word + "\" ";
  }
  check(ppiterm::lineWords(quoted) == words);
  return 0;
}
