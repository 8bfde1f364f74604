#pragma once

#include <cstdint>
#include <string_view>

#include "console/fatal_error.h"

namespace ppiterm {

// What parseNumber makes of a text: a value, or the reason why there is none.
struct ParsedNumber {
  enum class Failure {
    kNone,
    kOverflow,      // the number lies beyond the largest finite double
    kTypeMismatch,  // a "%" or "&" mark that the number does not meet
  };

  double value = 0.0;
  Failure failure = Failure::kNone;

  bool ok() const { return failure == Failure::kNone; }
  bool operator==(const ParsedNumber&) const = default;
};

// Reads the number at the start of `text`: decimal (blanks skipped inside,
// "E"/"D" exponent) or radix ("&H" hex, "&O" or "&" octal), with an optional
// type mark "%", "&", "!" or "#". A text that is no number gives 0; whatever
// follows the number is ignored. Never throws.
ParsedNumber parseNumber(std::string_view text);

// The nearest integer, halves to the even neighbour. A result out of range
// (NaN included) raises FatalError 6.
std::int16_t roundToInteger(double x, SourceLocation where = SourceLocation::current());

}  // namespace ppiterm
