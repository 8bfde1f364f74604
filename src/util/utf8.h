#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// UTF-8, the encoding of the terminal and of the source texts; decoded here
// only, at compile time for constant texts as at run time.
namespace ppiterm::utf8 {

// Whether `byte` goes on a character (10xxxxxx) rather than beginning one.
constexpr bool isContinuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// The characters of `text`, counted by the bytes that begin one: for a width
// where every character takes one column.
constexpr std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char byte : text) count += isContinuation(byte) ? 0 : 1;
  return count;
}

// Where the character that begins at `at` ends: after its first byte and the
// continuation bytes that follow it, as many as there are (so that a message
// shows a character of a malformed text whole too).
constexpr std::size_t characterEnd(std::string_view text, std::size_t at) {
  std::size_t end = at + 1;
  while (end < text.size() && isContinuation(text[end])) ++end;
  return end;
}

// One decoded character: its code point and how many bytes it took. A
// malformed sequence (a stray continuation byte, a truncated or overlong
// sequence, a surrogate or a value above U+10FFFF) is `valid` false with a
// length of 1, so a reader can skip the byte and go on.
struct Decoded {
  char32_t character = 0;
  std::size_t length = 1;
  bool valid = false;
};

constexpr Decoded decode(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t extra = 0;
  char32_t character = 0;
  char32_t least = 0;  // below this the sequence is overlong
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    character = lead & 0x1F;
    least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    character = lead & 0x0F;
    least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    character = lead & 0x07;
    least = 0x10000;
  } else {
    return {};
  }
  if (text.size() - at <= extra) return {};
  for (std::size_t k = 1; k <= extra; ++k) {
    if (!isContinuation(text[at + k])) return {};
    character = (character << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
  }
  if (character < least || character > 0x10FFFF || (character >= 0xD800 && character <= 0xDFFF)) {
    return {};
  }
  return {character, extra + 1, true};
}

// Whether the bytes from `at` to the end of `text` are the start of a
// well-formed character whose last bytes are still missing (as when the rest
// is yet to come over a slow line). A start is well formed when filling the
// missing bytes with the least or the greatest continuation byte gives a
// valid character.
constexpr bool isTruncated(std::string_view text, std::size_t at) {
  const std::size_t have = text.size() - at;
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (have == 0 || have >= length) return false;
  for (char filler : {'\x80', '\xBF'}) {
    char completed[4] = {filler, filler, filler, filler};
    for (std::size_t k = 0; k < have; ++k) completed[k] = text[at + k];
    if (decode(std::string_view(completed, length), 0).valid) return true;
  }
  return false;
}

inline void append(std::string& out, char32_t c) {
  auto put = [&out](char32_t value) { out.push_back(static_cast<char>(value)); };
  if (c < 0x80) {
    put(c);
  } else if (c < 0x800) {
    put(0xC0 | (c >> 6));
    put(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    put(0xE0 | (c >> 12));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  } else {
    put(0xF0 | (c >> 18));
    put(0x80 | ((c >> 12) & 0x3F));
    put(0x80 | ((c >> 6) & 0x3F));
    put(0x80 | (c & 0x3F));
  }
}

}  // namespace ppiterm::utf8
