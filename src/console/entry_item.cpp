#include "console/entry_item.h"

namespace ppiterm {

std::optional<Cp437String> entryItem(Cp437View line) {
  constexpr Cp437Char kBlank = cp437Char(' ');
  constexpr Cp437Char kQuote = cp437Char('"');
  const std::size_t start = line.find_first_not_of(kBlank);
  if (start == Cp437View::npos) return Cp437String();
  if (line[start] == kQuote) {
    const std::size_t close = line.find(kQuote, start + 1);
    if (close == Cp437View::npos) return Cp437String(line.substr(start + 1));
    if (line.find_first_not_of(kBlank, close + 1) != Cp437View::npos) return std::nullopt;
    return Cp437String(line.substr(start + 1, close - start - 1));
  }
  if (line.find(cp437Char(','), start) != Cp437View::npos) return std::nullopt;
  return Cp437String(line.substr(start, line.find_last_not_of(kBlank) + 1 - start));
}

}  // namespace ppiterm
