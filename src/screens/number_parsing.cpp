#include "screens/number_parsing.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

#include "console/cp437_text.h"
#include "console/fatal_error.h"

namespace ppiterm {
namespace {

using Failure = ParsedNumber::Failure;

// Digits of the mantissa beyond these count as zeros.
constexpr std::size_t kSignificantDigits = 18;
// Far beyond the exponent of any double, and small enough that sums of it
// cannot overflow: an exponent of any length saturates here.
constexpr std::int64_t kExponentLimit = 1'000'000'000;

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  // The next character, or 0 at the end (0 never fits any rule).
  char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  void next() { ++at_; }
  bool take(char c) {
    if (peek() != c) return false;
    next();
    return true;
  }
  template <typename Predicate>
  void skipWhile(Predicate predicate) {
    while (predicate(peek())) next();
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

bool isDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

bool isLeadingBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
bool isInsideBlank(char c) {
  return isLeadingBlank(c) || c == '\r';
}

// The value of `c` as a digit of `base` (8 or 16), or -1.
int digitValue(char c, int base) {
  c = asciiUpper(c);
  int value = isDecimalDigit(c) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
  return value < base ? value : -1;
}

// A number as read, before its type mark is looked at.
struct Scanned {
  double value = 0.0;
  Failure failure = Failure::kNone;
  // At least one digit, no point, no exponent letter, not cut at 32 bits.
  bool integerForm = false;
};

bool takeSign(Reader& in) {
  if (in.take('-')) return true;
  in.take('+');
  return false;
}

Scanned readRadix(Reader& in) {
  in.next();  // "&"
  const char letter = asciiUpper(in.peek());
  const int base = letter == 'H' ? 16 : 8;
  if (letter == 'H' || letter == 'O') in.next();
  const bool negative = takeSign(in);

  std::uint32_t value = 0;
  bool anyDigit = false;
  bool cut = false;
  for (int digit; (digit = digitValue(in.peek(), base)) >= 0; in.next()) {
    const auto d = static_cast<std::uint32_t>(digit);
    if (value >
        (std::numeric_limits<std::uint32_t>::max() - d) / static_cast<std::uint32_t>(base)) {
      cut = true;
      break;
    }
    value = value * static_cast<std::uint32_t>(base) + d;
    anyDigit = true;
  }
  if (negative) value = 0u - value;
  // A short constant is read as a signed 16-bit number unless "&" asks for 32 bits.
  const bool wide = in.peek() == '&' || (value >> 16) != 0;
  const std::int32_t number =
      wide ? static_cast<std::int32_t>(value) : static_cast<std::int16_t>(value);
  return {static_cast<double>(number), Failure::kNone, anyDigit && !cut};
}

// A decimal mantissa as its significant digits and a power of ten; blanks
// inside are skipped.
struct Mantissa {
  std::string digits;
  std::int64_t power = 0;
  bool anyDigit = false;
  bool point = false;
};

Mantissa readMantissa(Reader& in) {
  Mantissa m;
  for (;; in.next()) {
    in.skipWhile(isInsideBlank);
    const char c = in.peek();
    if (c == '.' && !m.point) {
      m.point = true;
    } else if (isDecimalDigit(c)) {
      m.anyDigit = true;
      const bool leadingZero = c == '0' && m.digits.empty();
      if (leadingZero || m.digits.size() < kSignificantDigits) {
        if (!leadingZero) m.digits += c;
        if (m.point) --m.power;
      } else if (!m.point) {
        ++m.power;  // a digit beyond the significant ones only shifts the point
      }
    } else {
      return m;
    }
  }
}

// The exponent after "E" or "D" (of any length, saturated at kExponentLimit);
// none without the letter.
std::optional<std::int64_t> readExponent(Reader& in) {
  if (asciiUpper(in.peek()) != 'E' && asciiUpper(in.peek()) != 'D') return std::nullopt;
  in.next();
  in.skipWhile(isInsideBlank);
  const bool negative = takeSign(in);
  std::int64_t exponent = 0;
  for (;; in.next()) {
    in.skipWhile(isInsideBlank);
    if (!isDecimalDigit(in.peek())) break;
    exponent = std::min(exponent * 10 + (in.peek() - '0'), kExponentLimit);
  }
  return negative ? -exponent : exponent;
}

// digits x 10^scale, correctly rounded; none when it is too large for a double.
std::optional<double> magnitudeOf(const std::string& digits, std::int64_t scale) {
  const std::string literal = digits + 'e' + std::to_string(scale);
  double magnitude = 0.0;
  if (std::from_chars(literal.data(), literal.data() + literal.size(), magnitude).ec !=
      std::errc::result_out_of_range) {
    return magnitude;
  }
  // The value lies in [10^(n-1+scale), 10^(n+scale)) for n digits: a
  // positive upper exponent means too large, otherwise it rounds to 0.
  if (static_cast<std::int64_t>(digits.size()) + scale > 0) return std::nullopt;
  return 0.0;
}

Scanned readDecimal(Reader& in) {
  in.skipWhile(isInsideBlank);
  const bool negative = takeSign(in);
  const Mantissa mantissa = readMantissa(in);
  const std::optional<std::int64_t> exponent = readExponent(in);

  Scanned result;
  result.integerForm = mantissa.anyDigit && !mantissa.point && !exponent;
  if (mantissa.digits.empty()) return result;  // no digit other than 0: plain 0, sign dropped

  const std::int64_t scale =
      std::clamp(mantissa.power + exponent.value_or(0), -kExponentLimit, kExponentLimit);
  const std::optional<double> magnitude = magnitudeOf(mantissa.digits, scale);
  if (!magnitude) {
    result.failure = Failure::kOverflow;
    return result;
  }
  result.value = negative && *magnitude != 0.0 ? -*magnitude : *magnitude;
  return result;
}

// "%" asks for a 16-bit and "&" for a 32-bit integer; "!", "#" or no mark for nothing.
bool meetsTypeMark(char mark, const Scanned& number) {
  const double limit = mark == '%' ? 32768.0 : mark == '&' ? 2147483648.0 : 0.0;
  return limit == 0.0 ||
         (number.integerForm && number.value >= -limit && number.value <= limit - 1.0);
}

}  // namespace

ParsedNumber parseNumber(std::string_view text) {
  Reader in(text);
  in.skipWhile(isLeadingBlank);
  const Scanned number = in.peek() == '&' ? readRadix(in) : readDecimal(in);
  if (number.failure != Failure::kNone) return {0.0, number.failure};
  if (!meetsTypeMark(in.peek(), number)) return {0.0, Failure::kTypeMismatch};
  return {number.value, Failure::kNone};
}

std::int16_t roundToInteger(double x, SourceLocation where) {
  const double below = std::floor(x);
  const double fraction = x - below;  // exact for every finite double
  double rounded = below;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0)) rounded = below + 1.0;
  // Written so that NaN fails the test as well.
  if (!(rounded >= static_cast<double>(std::numeric_limits<std::int16_t>::min()) &&
        rounded <= static_cast<double>(std::numeric_limits<std::int16_t>::max()))) {
    raiseFatalError(FatalError::kOverflow, where);
  }
  return static_cast<std::int16_t>(rounded);
}

}  // namespace ppiterm
