#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// IBM code page 437, the character set of every text the program shows.
namespace ppiterm {

// The Unicode character shown for a CP437 byte, the glyphs of 1-31 and 127 included.
char32_t cp437ToUnicode(std::uint8_t code);

// The CP437 byte of a Unicode character, if the code page has it.
std::optional<std::uint8_t> unicodeToCp437(char32_t character);

// Whole texts, for tests and messages: CP437 -> UTF-8, and back
// (characters the code page lacks become '?').
std::string cp437ToUtf8(std::string_view text);
std::string utf8ToCp437(std::string_view text);

// Appends the UTF-8 form of `character` to `out`.
void appendUtf8(std::string& out, char32_t character);

}  // namespace ppiterm

namespace ppiterm::literals {
// "für"_cp: a UTF-8 literal as its CP437 bytes, so that layout tables in the
// code read like the screens they draw.
inline std::string operator""_cp(const char* text, std::size_t length) {
  return utf8ToCp437(std::string_view(text, length));
}
}  // namespace ppiterm::literals
