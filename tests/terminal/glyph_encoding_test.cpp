#include "terminal/glyph_encoding.h"

#include <gtest/gtest.h>

#include <string>

#include "console/cp437_text.h"

namespace ppiterm {
namespace {

// Pairs of a VT100 line-drawing letter and the byte to send for it; here each letter maps to
// itself.
constexpr std::string_view kVt100Acsc = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";

std::string bytesOf(const GlyphEncoding& encoding, char32_t character) {
  // The character must exist in code page 437, since the lookup result is dereferenced unchecked.
  const GlyphEncoding::Glyph& glyph = encoding[*unicodeToCp437(character)];
  // The prefix keeps a line-drawing "l" (for ╔) distinct from a typed "l".
  return (glyph.lineDrawing ? "acs:" : "") + std::string(glyph.bytes, glyph.length);
}

TEST(GlyphEncoding, EachGlyphInTheCharacterSetOrTheLineDrawingSet) {
  const GlyphEncoding utf8;
  const GlyphEncoding latin1("ISO-8859-1", kVt100Acsc);
  const GlyphEncoding latin1WithoutLines("ISO-8859-1", "");
  const GlyphEncoding ascii("ANSI_X3.4-1968", kVt100Acsc);
  const struct {
    char32_t character;
    std::string utf8, latin1, latin1WithoutLines, ascii;
  } cases[] = {
      {U'A', "A", "A", "A", "A"},
      {U'ä', "\xC3\xA4", "\xE4", "\xE4", "?"},
      {U'ß', "\xC3\x9F", "\xDF", "\xDF", "?"},
      {U'°', "\xC2\xB0", "\xB0", "\xB0", "acs:f"},
      {U'╔', "\xE2\x95\x94", "acs:l", "+", "acs:l"},
      {U'═', "\xE2\x95\x90", "acs:q", "=", "acs:q"},
      {U'║', "\xE2\x95\x91", "acs:x", "|", "acs:x"},
      {U'┼', "\xE2\x94\xBC", "acs:n", "+", "acs:n"},
      {U'▒', "\xE2\x96\x92", "acs:a", "#", "acs:a"},
      {U'α', "\xCE\xB1", "?", "?", "?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.character));
    EXPECT_EQ(bytesOf(utf8, c.character), c.utf8);
    EXPECT_EQ(bytesOf(latin1, c.character), c.latin1);
    EXPECT_EQ(bytesOf(latin1WithoutLines, c.character), c.latin1WithoutLines);
    EXPECT_EQ(bytesOf(ascii, c.character), c.ascii);
  }
  EXPECT_FALSE(utf8.usesLineDrawing());
  EXPECT_TRUE(latin1.usesLineDrawing());
  EXPECT_FALSE(latin1WithoutLines.usesLineDrawing());
  EXPECT_FALSE(latin1.lacksGermanLetters());
  EXPECT_TRUE(ascii.lacksGermanLetters());
  // The literal is split because "e" after \xDF would be read as another hex digit.
  EXPECT_EQ(latin1.encode("Fenster zu klein: vergr\u00f6\u00dfern"),
            "Fenster zu klein: vergr\xF6\xDF"
            "ern");
  // Each two-byte UTF-8 letter yields one "?", so 8 bytes become 6.
  EXPECT_EQ(ascii.encode("gr\u00f6\u00dfer"), "gr??er");
}

}  // namespace
}  // namespace ppiterm
