#include "console/cp437_text.h"

#include <string>

#include "console/fatal_error.h"
#include "util/number_text.h"

namespace ppiterm {

Cp437String utf8ToCp437(std::string_view text) {
  Cp437String out;
  for (std::size_t at = 0; at < text.size();) {
    const utf8::Decoded decoded = utf8::decode(text, at);
    const auto code = decoded.valid ? unicodeToCp437(decoded.character) : std::nullopt;
    out.push_back(cp437Char(code.value_or('?')));
    at += decoded.length;
  }
  return out;
}

std::string cp437ToUtf8(Cp437View text) {
  std::string out;
  for (Cp437Char c : text) utf8::append(out, cp437ToUnicode(codeOf(c)));
  return out;
}

Cp437String numberText(long value) {
  return cp437Codes((value < 0 ? "" : " ") + std::to_string(value));
}

Cp437String hexText(std::int32_t value, int minDigits) {
  // The hex digits are the same characters in ASCII and CP437.
  return cp437Codes(hexDigits(static_cast<std::uint32_t>(value), minDigits));
}

Cp437String upperText(Cp437View text) {
  Cp437String result(text);
  for (Cp437Char& c : result)
    c = cp437Char(static_cast<std::uint8_t>(asciiUpper(static_cast<char>(codeOf(c)))));
  return result;
}

Cp437String spaceText(int count) {
  if (count < 0) raiseFatalError(FatalError::kIllegalFunctionCall);
  return Cp437String(static_cast<std::size_t>(count), cp437Char(' '));
}

}  // namespace ppiterm
