/*
 * Turns a command's value word into a byte by picking the number base from a two-character prefix,
 * decimal without one.
 */
#include "commands/command_value.h"

#include "util/number_text.h"

namespace ppiterm {
namespace {

struct Form {
  char first;
  char letter;  // upper case; the lower case is taken too
  int base;
};

constexpr Form kPrefixedForms[] = {
    {'0', 'X', 16},
    {'&', 'H', 16},
    {'&', 'O', 8},
    {'0', 'B', 2},
};

}  // namespace

std::optional<std::uint8_t> parseCommandValue(std::string_view word) {
  if (word.size() >= 2) {
    for (const Form& form : kPrefixedForms) {
      const char letter = word[1];
      // "&HA5" matches '&' and 'H', so "A5" is read in base 16 and gives 165.
      if (word[0] == form.first && (letter == form.letter || letter == form.letter + ('a' - 'A'))) {
        return parseWholeNumber<std::uint8_t>(word.substr(2), form.base);
      }
    }
  }
  return parseWholeNumber<std::uint8_t>(word);
}

}  // namespace ppiterm
