#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// How each code page 437 glyph goes to the terminal: in UTF-8 where the
// locale's character set is UTF-8, otherwise in the locale's own character
// set (Latin-1: the German letters, °, ±, £ ...), the box and block glyphs
// through the terminal's line-drawing set (terminfo's acsc, entered with
// smacs and left with rmacs; double lines drawn single), and what neither
// has as '?' (box glyphs as '+', '-' and '|' where the terminal has no
// line-drawing set).
namespace ppiterm {

class GlyphEncoding {
 public:
  struct Glyph {
    char bytes[4] = {};
    std::uint8_t length = 0;
    bool lineDrawing = false;  // a character of the line-drawing set
  };

  // UTF-8: every glyph as its Unicode character.
  GlyphEncoding();
  // For the character set `codeset` (as nl_langinfo(CODESET) names it) on a
  // terminal whose line-drawing characters are `acsc` ("" for none).
  GlyphEncoding(const std::string& codeset, std::string_view acsc);

  const std::string& codeset() const { return codeset_; }
  const Glyph& operator[](std::uint8_t code) const { return glyphs_[code]; }
  bool usesLineDrawing() const { return usesLineDrawing_; }
  // Whether some of the German letters (ä ö ü Ä Ö Ü ß) show as '?'.
  bool lacksGermanLetters() const { return lacksGermanLetters_; }

  // UTF-8 text in this character set, '?' for what it lacks (the notices).
  std::string encode(std::string_view utf8Text) const;

 private:
  std::string codeset_ = "UTF-8";
  bool usesLineDrawing_ = false;
  bool lacksGermanLetters_ = false;
  std::array<Glyph, 256> glyphs_{};
};

// The character set of the locale that the environment names for LC_CTYPE
// (LC_ALL, LC_CTYPE, LANG), UTF-8 for a locale of plain ASCII (C, POSIX);
// the program's own locale stays "C".
std::string environmentCodeset();

}  // namespace ppiterm
