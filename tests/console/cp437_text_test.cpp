#include "console/cp437_text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <limits>
#include <set>

#include "console/fatal_error.h"
#include "support/console_text.h"
#include "support/fatal_errors.h"

namespace ppiterm {
namespace {

// What glibc's converter makes of one IBM437 byte: the character, or none
// when it does not convert it.
std::optional<char32_t> iconvIbm437(std::uint8_t code) {
  iconv_t converter = iconv_open("UTF-32LE", "IBM437");
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv has no IBM437: " << errno;
    return std::nullopt;
  }
  char in[1] = {static_cast<char>(code)};
  unsigned char out[4] = {};
  char* inAt = in;
  char* outAt = reinterpret_cast<char*>(out);
  std::size_t inLeft = sizeof in;
  std::size_t outLeft = sizeof out;
  const std::size_t result = iconv(converter, &inAt, &inLeft, &outAt, &outLeft);
  iconv_close(converter);
  if (result == static_cast<std::size_t>(-1) || outLeft != 0) return std::nullopt;
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
}

// An independent check of the upper half, where a swapped pair would pass
// every other test: glibc maps 0x80-0xFF to the glyphs (0x01-0x1F and 0x7F
// to control codes, so the glyph tests below cover those).
TEST(Cp437, UpperHalfAgreesWithGlibc) {
  for (int code = 0x80; code <= 0xFF; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    EXPECT_EQ(iconvIbm437(byte), cp437ToUnicode(byte)) << std::hex << code;
  }
  for (int code = 0x20; code <= 0x7E; ++code) {
    const auto byte = static_cast<std::uint8_t>(code);
    EXPECT_EQ(iconvIbm437(byte), cp437ToUnicode(byte)) << std::hex << code;
  }
}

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
  EXPECT_EQ(cp437ToUtf8(cp437Codes("f\x81r \xC9\xCD\xBB")), "f\u00fcr \u2554\u2550\u2557");
  EXPECT_EQ(utf8ToCp437("gro\u00df \u2551"), cp437Codes("gro\xE1 \xBA"));
  EXPECT_EQ(utf8ToCp437("\u20ac"), cp437Codes("?"));
  EXPECT_EQ(utf8ToCp437("a\xFC"
                        "b"),
            cp437Codes("a?b"))
      << "a byte that is not UTF-8";
}

TEST(Cp437, ConstantTextsAreConvertedWhileCompiling) {
  static_assert("für ╔═╗ ß"_cp.size() == 9);
  EXPECT_EQ("für ╔═╗ ß"_cp, cp437Codes("f\x81r \xC9\xCD\xBB \xE1"));
  EXPECT_EQ("β"_cp, cp437Codes("\xE1")) << "the Greek beta stands for the sharp s";
}

TEST(NumberText, SignPositionAndDigits) {
  const struct {
    long value;
    Cp437View text;
  } cases[] = {{0, " 0"_cp},
               {5, " 5"_cp},
               {-5, "-5"_cp},
               {255, " 255"_cp},
               {32767, " 32767"_cp},
               {-32768, "-32768"_cp},
               {1, " 1"_cp},
               {std::numeric_limits<long>::max(), " 9223372036854775807"_cp},
               {std::numeric_limits<long>::min(), "-9223372036854775808"_cp}};
  for (const auto& c : cases) EXPECT_EQ(numberText(c.value), c.text) << c.value;
}

TEST(HexText, UnsignedUpperCaseWithoutLeadingZerosBeyondTheMinimum) {
  const struct {
    std::int32_t value;
    int minDigits;
    Cp437View text;
  } cases[] = {{0, 1, "0"_cp},         {255, 1, "FF"_cp},
               {888, 1, "378"_cp},     {890, 1, "37A"_cp},
               {-1, 1, "FFFFFFFF"_cp}, {155, 1, "9B"_cp},
               {10, 1, "A"_cp},        {INT32_MIN, 1, "80000000"_cp},
               {10, 2, "0A"_cp},       {0, 4, "0000"_cp},
               {0x1A2B, 4, "1A2B"_cp}, {0x12345, 4, "12345"_cp}};
  for (const auto& c : cases) {
    EXPECT_EQ(hexText(c.value, c.minDigits), c.text) << c.value << "/" << c.minDigits;
  }
}

TEST(UpperText, OnlyAsciiLettersChange) {
  EXPECT_EQ(upperText("q"_cp), "Q"_cp);
  EXPECT_EQ(upperText("aZz09&h"_cp), "AZZ09&H"_cp);
  EXPECT_EQ(upperText("äöüß"_cp), "äöüß"_cp);
  EXPECT_EQ(upperText(""_cp), ""_cp);
  EXPECT_EQ(upperText(cp437Codes(std::string("\0a", 2))), cp437Codes(std::string("\0A", 2)));
}

TEST(SpaceText, CountsAndNegative) {
  EXPECT_EQ(spaceText(0), ""_cp);
  EXPECT_EQ(spaceText(20), Cp437String(20, cp437Char(' ')));
  EXPECT_TRUE(raisesFatalError(5, [] { spaceText(-1); }));
}

}  // namespace
}  // namespace ppiterm
