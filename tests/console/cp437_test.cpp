#include "console/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace ppiterm {
namespace {

TEST(Cp437, EveryCodeRoundTrips) {
  // Code 0 shows as a blank, which maps back to the blank (32).
  EXPECT_EQ(cp437ToUnicode(0), U' ');
  for (int code = 1; code <= 255; ++code) {
    auto byte = static_cast<std::uint8_t>(code);
    EXPECT_EQ(unicodeToCp437(cp437ToUnicode(byte)), byte) << code;
  }
}

TEST(Cp437, CodesShowDistinctCharacters) {
  std::set<char32_t> shown;
  for (int code = 1; code <= 255; ++code)
    shown.insert(cp437ToUnicode(static_cast<std::uint8_t>(code)));
  EXPECT_EQ(shown.size(), 255u);
}

TEST(Cp437, ControlCodesShowTheirGlyphs) {
  EXPECT_EQ(cp437ToUnicode(1), U'\u263A');
  EXPECT_EQ(cp437ToUnicode(13), U'\u266A');
  EXPECT_EQ(cp437ToUnicode(27), U'\u2190');
  EXPECT_EQ(cp437ToUnicode(31), U'\u25BC');
  EXPECT_EQ(cp437ToUnicode(127), U'\u2302');
  EXPECT_EQ(cp437ToUnicode(255), U'\u00A0');
  for (int code = 32; code <= 126; ++code) {
    EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(code)), static_cast<char32_t>(code));
  }
}

TEST(Cp437, CharactersOfTheProgramsTexts) {
  const struct {
    std::uint8_t code;
    char32_t unicode;
  } cases[] = {
      {0x81, U'\u00FC'}, {0x84, U'\u00E4'}, {0x94, U'\u00F6'}, {0xE1, U'\u00DF'},
      {0xB9, U'\u2563'}, {0xBA, U'\u2551'}, {0xBB, U'\u2557'}, {0xBC, U'\u255D'},
      {0xC8, U'\u255A'}, {0xC9, U'\u2554'}, {0xCC, U'\u2560'}, {0xCD, U'\u2550'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cp437ToUnicode(c.code), c.unicode) << int{c.code};
    EXPECT_EQ(unicodeToCp437(c.unicode), c.code) << int{c.code};
  }
}

TEST(Cp437, CharactersTheCodePageLacks) {
  EXPECT_EQ(unicodeToCp437(U'\u20AC'), std::nullopt);
  EXPECT_EQ(unicodeToCp437(U'\u0100'), std::nullopt);
  EXPECT_EQ(unicodeToCp437(0x110000), std::nullopt);
}

TEST(Cp437, TextsBothWays) {
  EXPECT_EQ(cp437ToUtf8("f\x81r \xC9\xCD\xBB"), "f\u00fcr \u2554\u2550\u2557");
  EXPECT_EQ(utf8ToCp437("gro\u00df \u2551"), "gro\xE1 \xBA");
  EXPECT_EQ(utf8ToCp437("\u20ac"), "?");
}

}  // namespace
}  // namespace ppiterm
