#include "console/cp437_text.h"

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

}  // namespace ppiterm
