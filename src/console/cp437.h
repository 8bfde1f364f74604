#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// IBM code page 437, the character set of every text the program shows.
namespace ppiterm {

namespace cp437_detail {

// The glyphs of bytes 0-31 and 128-255, 32 to a line; 32-126 are ASCII and
// 127 is U+2302. Code 0 shows as a blank, 255 as a no-break space.
inline constexpr std::u32string_view kLow = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
inline constexpr std::u32string_view kHigh =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ"        // 80
    U"áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"        // A0
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"        // C0
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";  // E0

}  // namespace cp437_detail

// The Unicode character shown for a CP437 byte, the glyphs of 1-31 and 127 included.
constexpr char32_t cp437ToUnicode(std::uint8_t code) {
  if (code < 32) return cp437_detail::kLow[code];
  if (code < 127) return code;
  if (code == 127) return 0x2302;
  return cp437_detail::kHigh[code - 128];
}

// The CP437 byte of a Unicode character, if the code page has it. The blank
// is 32 (code 0 shows as one too), and the Greek beta is 0xE1, the sharp s the
// code page shows, as it is often typed for it. A search of the table, for
// compile-time conversions; unicodeToCp437 answers the same at run time.
constexpr std::optional<std::uint8_t> findCp437(char32_t character) {
  if (character == U'\u03B2') return 0xE1;
  for (int code = 1; code <= 255; ++code) {
    if (cp437ToUnicode(static_cast<std::uint8_t>(code)) == character) {
      return static_cast<std::uint8_t>(code);
    }
  }
  return std::nullopt;
}

// findCp437 by a hash table lookup, for the characters of the keyboard.
std::optional<std::uint8_t> unicodeToCp437(char32_t character);

}  // namespace ppiterm
