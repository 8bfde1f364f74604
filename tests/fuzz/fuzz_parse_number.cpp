// parseNumber on arbitrary bytes must neither crash nor hang, and it gives a
// finite value or one of its failures. The same bytes also describe a number
// in the decimal or the radix form, whose value is worked out independently:
// the decimal one by strtod (correctly rounded in glibc) after the digits
// beyond the 18th significant one are made zeros, the radix one with the
// digit run read by strtoull. parseNumber must give exactly that value, or
// the failure that value implies.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "screens/number_parsing.h"

namespace {

using ppiterm::ParsedNumber;
using Failure = ParsedNumber::Failure;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

// The fuzz input as a stream of choices; 0 once it is used up.
class Choices {
 public:
  Choices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  unsigned next(unsigned range) { return at_ < size_ ? data_[at_++] % range : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The failure a type mark implies for a number of `value`, written as an
// integer or not.
Failure markFailure(char mark, bool integerForm, double value) {
  if (mark == '%' && !(integerForm && value >= -32768.0 && value <= 32767.0)) {
    return Failure::kTypeMismatch;
  }
  if (mark == '&' && !(integerForm && value >= -2147483648.0 && value <= 2147483647.0)) {
    return Failure::kTypeMismatch;
  }
  return Failure::kNone;
}

ParsedNumber expectation(double value, Failure failure) {
  return failure == Failure::kNone ? ParsedNumber{value, failure} : ParsedNumber{0.0, failure};
}

constexpr char kTails[] = {'\0', '!', '#', '%', '&', 'x', ',', '$'};

// A decimal number: blanks anywhere inside, a sign, up to 40 digits with or
// without a point, an exponent letter with up to 25 digits, and a mark or
// something else after it.
void checkDecimal(Choices& in) {
  std::string typed;  // what parseNumber reads
  std::string plain;  // the same number for strtod
  auto put = [&](char c) {
    const unsigned blank = in.next(16);
    if (blank < 4) typed += " \t\r\n"[blank];
    typed += c;
  };

  const unsigned sign = in.next(3);
  if (sign == 1) put('+');
  if (sign == 2) put('-');
  if (sign == 2) plain += '-';

  const unsigned digitCount = in.next(41);
  const unsigned pointAt = in.next(digitCount + 2);  // digitCount + 1: no point
  const bool point = pointAt <= digitCount;
  unsigned significant = 0;
  for (unsigned i = 0; i <= digitCount; ++i) {
    if (i == pointAt) {
      put('.');
      plain += '.';
    }
    if (i == digitCount) break;
    const char digit = static_cast<char>('0' + in.next(10));
    put(digit);
    if (digit != '0' || significant > 0) ++significant;
    // Only the first 18 significant digits count; the others count as zeros.
    plain += significant > 18 ? '0' : digit;
  }

  const unsigned letter = in.next(5);
  const bool exponentLetter = letter < 4;
  if (exponentLetter) {
    put("EeDd"[letter]);
    plain += 'e';
    const unsigned exponentSign = in.next(3);
    if (exponentSign == 1) put('+');
    if (exponentSign == 2) put('-');
    if (exponentSign == 2) plain += '-';
    const unsigned exponentDigits = in.next(26);
    if (exponentDigits == 0) plain += '0';  // a letter without digits: exponent 0
    for (unsigned i = 0; i < exponentDigits; ++i) {
      const char digit = static_cast<char>('0' + in.next(10));
      put(digit);
      plain += digit;
    }
  }
  char tail = kTails[in.next(sizeof kTails)];
  // An "&" with nothing before it would start the radix form.
  if (tail == '&' && sign == 0 && digitCount == 0 && !point && !exponentLetter) tail = '\0';
  if (tail != '\0') put(tail);

  double value = 0.0;
  Failure failure = Failure::kNone;
  if (significant > 0) {
    errno = 0;
    char* end = nullptr;
    value = std::strtod(plain.c_str(), &end);
    check(end == plain.c_str() + plain.size());
    if (errno == ERANGE && std::isinf(value)) failure = Failure::kOverflow;
  }
  if (failure == Failure::kNone) {
    failure = markFailure(tail, digitCount > 0 && !point && !exponentLetter, value);
  }
  const ParsedNumber expected = expectation(value, failure);
  const ParsedNumber result = ppiterm::parseNumber(typed);
  check(result.failure == expected.failure);
  check(result.value == expected.value);
  // A mantissa of zeros gives plain 0, without a sign.
  if (significant == 0) check(!std::signbit(result.value));
}

// A radix number: "&H", "&O" or "&" with a sign, digits of its base (or
// not) and whatever follows them.
void checkRadix(Choices& in) {
  std::string typed;
  const unsigned blanks = in.next(4);
  for (unsigned i = 0; i < blanks; ++i) typed += " \t\n"[in.next(3)];
  typed += '&';
  const unsigned prefix = in.next(5);
  if (prefix < 4) typed += "HhOo"[prefix];
  const int base = prefix < 2 ? 16 : 8;
  const unsigned sign = in.next(3);
  if (sign == 1) typed += '+';
  if (sign == 2) typed += '-';
  const std::size_t digitsFrom = typed.size();
  static constexpr char kPool[] = "0123456789abcdefABCDEFGxz &%#! .";
  const unsigned count = in.next(15);
  for (unsigned i = 0; i < count; ++i) typed += kPool[in.next(sizeof kPool - 1)];

  // The digits: the longest run of the base's digits, then as much of it as
  // stays within 32 bits.
  const char* digitSet = base == 16 ? "0123456789abcdefABCDEF" : "01234567";
  const std::string rest = typed.substr(digitsFrom);
  const std::size_t run = std::strspn(rest.c_str(), digitSet);
  std::size_t used = run;
  std::uint64_t magnitude = 0;
  for (; used > 0; --used) {
    magnitude = std::strtoull(rest.substr(0, used).c_str(), nullptr, base);
    if (magnitude <= 0xFFFFFFFFu) break;
  }
  if (used == 0) magnitude = 0;
  auto bits = static_cast<std::uint32_t>(magnitude);
  if (sign == 2) bits = static_cast<std::uint32_t>(0x100000000u - magnitude);
  const char after = used < rest.size() ? rest[used] : '\0';
  double value = 0.0;
  if (after != '&' && bits <= 0xFFFFu) {
    value = bits >= 0x8000u ? static_cast<double>(bits) - 65536.0 : bits;
  } else {
    value = bits >= 0x80000000u ? static_cast<double>(bits) - 4294967296.0 : bits;
  }
  const Failure failure = markFailure(after, used > 0 && used == run, value);
  const ParsedNumber expected = expectation(value, failure);
  const ParsedNumber result = ppiterm::parseNumber(typed);
  check(result.failure == expected.failure);
  check(result.value == expected.value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ParsedNumber raw = ppiterm::parseNumber(text);
  check(!raw.ok() || std::isfinite(raw.value));
  check(raw.ok() || raw.value == 0.0);

  Choices in(data, size);
  if (in.next(2) == 0) {
    checkDecimal(in);
  } else {
    checkRadix(in);
  }
  return 0;
}
