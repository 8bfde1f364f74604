// parseNumber on arbitrary bytes: it must neither crash nor hang, and it
// gives a finite value or one of its failures.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/number_parsing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ppiterm::ParsedNumber result = ppiterm::parseNumber(text);
  if (result.ok() && !std::isfinite(result.value)) __builtin_trap();
  if (!result.ok() && result.value != 0.0) __builtin_trap();
  return 0;
}
