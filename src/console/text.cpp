#include "console/text.h"

#include "console/fatal_error.h"

namespace ppiterm {

std::string numberText(long value) {
  std::string digits;
  // Work on the magnitude as unsigned so that the most negative value has one.
  unsigned long magnitude =
      value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  return (value < 0 ? "-" : " ") + digits;
}

std::string hexText(std::int32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  auto bits = static_cast<std::uint32_t>(value);
  std::string text;
  do {
    text.insert(text.begin(), kDigits[bits & 0xF]);
    bits >>= 4;
  } while (bits != 0);
  return text;
}

std::string upperText(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string spaceText(int count) {
  if (count < 0) raiseFatalError(FatalError::kIllegalFunctionCall);
  return std::string(static_cast<std::size_t>(count), ' ');
}

std::string fatalErrorMessage(int number) {
  switch (number) {
    case FatalError::kIllegalFunctionCall:
      return "Unzul\x84ssiger Funktionsaufruf";
    case FatalError::kOverflow:
      return "\x9A"
             "berlauf";
    default:
      return "Laufzeitfehler " + numberText(number).substr(1);
  }
}

}  // namespace ppiterm
