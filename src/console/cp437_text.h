#pragma once

#include <algorithm>
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <ios>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "util/utf8.h"

// Text as the console shows it, in IBM code page 437: CP437 bytes of their
// own type, so that UTF-8 (or any other std::string) cannot reach the screen
// unconverted. Constant texts are written as readable UTF-8 and converted at
// compile time:
//
//   console.writeLine("Datenübertragung der Ports"_cp);
//
// A character the code page lacks in such a literal does not compile.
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
// code page shows, as it is often typed for it.
constexpr std::optional<std::uint8_t> unicodeToCp437(char32_t character) {
  if (character == U'\u03B2') return 0xE1;
  for (int code = 1; code <= 255; ++code) {
    if (cp437ToUnicode(static_cast<std::uint8_t>(code)) == character) {
      return static_cast<std::uint8_t>(code);
    }
  }
  return std::nullopt;
}

// a-z as A-Z; every other byte, umlauts included, stays. The program's
// commands and numbers use only the ASCII letters.
constexpr char asciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

enum class Cp437Char : std::uint8_t {};

constexpr Cp437Char cp437Char(std::uint8_t code) {
  return static_cast<Cp437Char>(code);
}
constexpr std::uint8_t codeOf(Cp437Char c) {
  return static_cast<std::uint8_t>(c);
}

// The character traits of CP437 text: bytes compared as unsigned codes.
struct Cp437Traits {
  using char_type = Cp437Char;
  using int_type = int;
  using off_type = std::streamoff;
  using pos_type = std::streampos;
  using state_type = std::mbstate_t;
  using comparison_category = std::strong_ordering;

  static char* bytes(char_type* s) { return reinterpret_cast<char*>(s); }
  static const char* bytes(const char_type* s) { return reinterpret_cast<const char*>(s); }

  static constexpr void assign(char_type& to, const char_type& from) noexcept { to = from; }
  static constexpr bool eq(char_type a, char_type b) noexcept { return a == b; }
  static constexpr bool lt(char_type a, char_type b) noexcept { return codeOf(a) < codeOf(b); }
  static constexpr int compare(const char_type* a, const char_type* b, std::size_t n) {
    const auto order = std::lexicographical_compare_three_way(a, a + n, b, b + n);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
  }
  static constexpr std::size_t length(const char_type* s) {
    std::size_t n = 0;
    while (codeOf(s[n]) != 0) ++n;
    return n;
  }
  static constexpr const char_type* find(const char_type* s, std::size_t n, const char_type& c) {
    const char_type* at = std::find(s, s + n, c);
    return at == s + n ? nullptr : at;
  }
  // The copies at run time are char's: the same bytes, and the library's own
  // code, which GCC 12 does not warn falsely about as it does about a loop
  // into a short string's buffer.
  static constexpr char_type* move(char_type* to, const char_type* from, std::size_t n) {
    if (!std::is_constant_evaluated()) {
      std::char_traits<char>::move(bytes(to), bytes(from), n);
    } else if (from < to) {
      for (std::size_t i = n; i > 0; --i) to[i - 1] = from[i - 1];
    } else {
      for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    }
    return to;
  }
  static constexpr char_type* copy(char_type* to, const char_type* from, std::size_t n) {
    if (!std::is_constant_evaluated()) {
      std::char_traits<char>::copy(bytes(to), bytes(from), n);
    } else {
      for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    }
    return to;
  }
  static constexpr char_type* assign(char_type* s, std::size_t n, char_type c) {
    if (!std::is_constant_evaluated()) {
      std::char_traits<char>::assign(bytes(s), n, static_cast<char>(c));
    } else {
      for (std::size_t i = 0; i < n; ++i) s[i] = c;
    }
    return s;
  }
  static constexpr int_type not_eof(int_type c) noexcept { return c == eof() ? 0 : c; }
  static constexpr char_type to_char_type(int_type c) noexcept {
    return cp437Char(static_cast<std::uint8_t>(c));
  }
  static constexpr int_type to_int_type(char_type c) noexcept { return codeOf(c); }
  static constexpr bool eq_int_type(int_type a, int_type b) noexcept { return a == b; }
  static constexpr int_type eof() noexcept { return -1; }
};

using Cp437String = std::basic_string<Cp437Char, Cp437Traits>;
using Cp437View = std::basic_string_view<Cp437Char, Cp437Traits>;

// Joining texts; std::basic_string has no operator+ with a view before C++26.
inline Cp437String operator+(Cp437String text, Cp437View more) {
  text.append(more);
  return text;
}
inline Cp437String operator+(Cp437View text, Cp437View more) {
  return Cp437String(text) + more;
}

// The codes of a text as bytes, for rules that read only ASCII (the number
// syntax); nothing that draws takes a std::string_view.
inline std::string_view codeBytes(Cp437View text) {
  return {reinterpret_cast<const char*>(text.data()), text.size()};
}

// The text whose codes are these bytes (a key text's code, raw input).
inline Cp437String cp437Codes(std::string_view bytes) {
  Cp437String text;
  for (char c : bytes) text.push_back(cp437Char(static_cast<std::uint8_t>(c)));
  return text;
}

// The CP437 form of a UTF-8 text. A character the code page lacks, or a
// malformed byte, becomes '?'.
Cp437String utf8ToCp437(std::string_view text);

// The UTF-8 form of a CP437 text, for the terminal and for messages.
std::string cp437ToUtf8(Cp437View text);

// Texts built at run time for the screen.
// A blank (or "-") followed by the decimal digits: 5 -> " 5", -5 -> "-5".
Cp437String numberText(long value);
// The value read as an unsigned 32-bit number in upper-case hex, no leading
// zeros beyond `minDigits`: hexText(10, 2) -> "0A".
Cp437String hexText(std::int32_t value, int minDigits = 1);
// A copy with a-z made A-Z; every other character, umlauts included, stays.
Cp437String upperText(Cp437View text);
// `count` blanks; a negative count raises FatalError 5.
Cp437String spaceText(int count);

namespace cp437_detail {

// A string literal as a template argument.
template <std::size_t N>
struct Utf8Literal {
  char bytes[N];
  consteval Utf8Literal(const char (&text)[N]) { std::copy(text, text + N, bytes); }
  constexpr std::string_view view() const { return {bytes, N - 1}; }
};

// Reached only at compile time, where calling it stops the build: the
// literal holds a byte that is not UTF-8 or a character CP437 lacks.
inline void notInCodePage437() {}

template <Utf8Literal Text>
consteval std::size_t convertedLength() {
  std::size_t length = 0;
  for (std::size_t at = 0; at < Text.view().size(); ++length) {
    at += utf8::decode(Text.view(), at).length;
  }
  return length;
}

template <Utf8Literal Text>
consteval std::array<Cp437Char, convertedLength<Text>()> convert() {
  std::array<Cp437Char, convertedLength<Text>()> out{};
  std::size_t length = 0;
  for (std::size_t at = 0; at < Text.view().size();) {
    const utf8::Decoded decoded = utf8::decode(Text.view(), at);
    const auto code = unicodeToCp437(decoded.character);
    if (!decoded.valid || !code) notInCodePage437();
    out[length++] = cp437Char(*code);
    at += decoded.length;
  }
  return out;
}

template <Utf8Literal Text>
inline constexpr auto kConverted = convert<Text>();

}  // namespace cp437_detail

namespace literals {
// "für"_cp: the CP437 text of a UTF-8 literal, converted while compiling.
template <cp437_detail::Utf8Literal Text>
consteval Cp437View operator""_cp() {
  return {cp437_detail::kConverted<Text>.data(), cp437_detail::kConverted<Text>.size()};
}
}  // namespace literals

using namespace literals;

}  // namespace ppiterm
