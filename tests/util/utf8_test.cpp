#include "util/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace ppiterm {
namespace {

TEST(Utf8, DecodesWellFormedAndRefusesMalformedSequences) {
  const struct {
    const char* name;
    std::string text;
    char32_t character;  // when valid
    std::size_t length;
    bool valid;
  } cases[] = {
      {"ASCII", "A", U'A', 1, true},
      {"two bytes", "\u00fc", U'\u00fc', 2, true},
      {"three bytes", "\u2554", U'\u2554', 3, true},
      {"four bytes", "\U0001F600", U'\U0001F600', 4, true},
      {"stray continuation byte",
       "\x80"
       "A",
       0, 1, false},
      {"truncated", "\xE2\x95", 0, 1, false},
      {"continuation missing",
       "\xC3"
       "A",
       0, 1, false},
      {"overlong", "\xC0\xAF", 0, 1, false},
      {"surrogate", "\xED\xA0\x80", 0, 1, false},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 1, false},
      {"Latin-1 byte", "\xFC", 0, 1, false},
  };
  for (const auto& c : cases) {
    const utf8::Decoded decoded = utf8::decode(c.text, 0);
    EXPECT_EQ(decoded.valid, c.valid) << c.name;
    EXPECT_EQ(decoded.length, c.length) << c.name;
    if (c.valid) {
      EXPECT_EQ(decoded.character, c.character) << c.name;
    }
  }
}

TEST(Utf8, AppendIsTheInverseOfDecode) {
  for (char32_t character : {U'\0', U'A', U'\u00df', U'\u2551', U'\uFFFD', U'\U0010FFFF'}) {
    std::string text;
    utf8::append(text, character);
    const utf8::Decoded decoded = utf8::decode(text, 0);
    EXPECT_TRUE(decoded.valid) << static_cast<unsigned>(character);
    EXPECT_EQ(decoded.character, character);
    EXPECT_EQ(decoded.length, text.size());
  }
}

TEST(Utf8, CountsAndSkipsCharactersByTheirFirstBytes) {
  const struct {
    std::string text;
    std::size_t count;
    std::size_t firstEnd;  // where the first character ends
  } cases[] = {
      {"Größe", 5, 1},
      {"\u00e4x", 2, 2},
      {"\u2554\u2550", 2, 3},
      {"\U0001F600", 1, 4},
      // Malformed: a first byte takes the continuation bytes after it along.
      {"\xFC\x80\x80"
       "a",
       2, 3},
      {"\x80\x80", 0, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::characterCount(c.text), c.count) << c.text;
    EXPECT_EQ(utf8::characterEnd(c.text, 0), c.firstEnd) << c.text;
  }
}

}  // namespace
}  // namespace ppiterm
