#include "terminal/glyph_encoding.h"

#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "console/cp437_text.h"
#include "util/utf8.h"

namespace ppiterm {
namespace {

// The box and block glyphs by the VT100 line-drawing character nearest to
// each (the set has single lines only), and the ASCII stand-in where the
// terminal has no such set.
struct LineGlyph {
  char32_t glyph;
  // The key looked up in acsc, not the byte sent: the terminal may pair it with another character.
  char lineDrawing;
  char ascii;
};
constexpr LineGlyph kLineGlyphs[] = {
    {U'─', 'q', '-'}, {U'═', 'q', '='}, {U'│', 'x', '|'}, {U'║', 'x', '|'}, {U'┌', 'l', '+'},
    {U'╔', 'l', '+'}, {U'╒', 'l', '+'}, {U'╓', 'l', '+'}, {U'┐', 'k', '+'}, {U'╗', 'k', '+'},
    {U'╕', 'k', '+'}, {U'╖', 'k', '+'}, {U'└', 'm', '+'}, {U'╚', 'm', '+'}, {U'╘', 'm', '+'},
    {U'╙', 'm', '+'}, {U'┘', 'j', '+'}, {U'╝', 'j', '+'}, {U'╛', 'j', '+'}, {U'╜', 'j', '+'},
    {U'├', 't', '+'}, {U'╠', 't', '+'}, {U'╞', 't', '+'}, {U'╟', 't', '+'}, {U'┤', 'u', '+'},
    {U'╣', 'u', '+'}, {U'╡', 'u', '+'}, {U'╢', 'u', '+'}, {U'┬', 'w', '+'}, {U'╦', 'w', '+'},
    {U'╤', 'w', '+'}, {U'╥', 'w', '+'}, {U'┴', 'v', '+'}, {U'╩', 'v', '+'}, {U'╧', 'v', '+'},
    {U'╨', 'v', '+'}, {U'┼', 'n', '+'}, {U'╬', 'n', '+'}, {U'╪', 'n', '+'}, {U'╫', 'n', '+'},
    {U'░', 'a', '#'}, {U'▒', 'a', '#'}, {U'▓', 'a', '#'}, {U'█', '0', '#'}, {U'°', 'f', '?'},
    {U'±', 'g', '?'}, {U'≥', 'z', '?'}, {U'≤', 'y', '?'}, {U'π', '{', '?'}, {U'·', '~', '.'},
    {U'∙', '~', '.'},
};

// One character from UTF-32 into `codeset`; "" where the set lacks it.
class Converter {
 public:
  explicit Converter(const std::string& codeset)
      : handle_(iconv_open(codeset.c_str(), "UTF-32LE")) {}
  ~Converter() {
    if (valid()) iconv_close(handle_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  std::string convert(char32_t character) {
    // Without a converter for the codeset, ASCII passes unchanged and everything else counts as
    // lacking.
    if (!valid()) return character < 128 ? std::string(1, static_cast<char>(character)) : "";
    char in[4];
    // Low byte first on any host, to match UTF-32LE: U+2500 becomes 00 25 00 00.
    for (int i = 0; i < 4; ++i) in[i] = static_cast<char>((character >> (8 * i)) & 0xFF);
    char out[8];
    char* inPointer = in;
    char* outPointer = out;
    std::size_t inLeft = sizeof in;
    std::size_t outLeft = sizeof out;
    // Returns the converter to its initial state, so that no shift state or failed call carries
    // over from the character before.
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(handle_, &inPointer, &inLeft, &outPointer, &outLeft) ==
        static_cast<std::size_t>(-1)) {
      return "";
    }
    return std::string(out, static_cast<std::size_t>(outPointer - out));
  }

 private:
  iconv_t handle_;
};

void setGlyph(GlyphEncoding::Glyph& glyph, std::string_view bytes, bool lineDrawing) {
  // Four bytes hold any character in UTF-8. No terminating zero is stored, so readers must go by
  // the length.
  glyph.length = static_cast<std::uint8_t>(std::min<std::size_t>(bytes.size(), 4));
  std::memcpy(glyph.bytes, bytes.data(), glyph.length);
  glyph.lineDrawing = lineDrawing;
}

// The terminal's own character for the line-drawing character `vt100`, from
// acsc's pairs; 0 where it has none.
char terminalLineCharacter(std::string_view acsc, char vt100) {
  // An unpaired last character is ignored. With acsc "qDxE", 'x' yields 'E'.
  for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
    if (acsc[i] == vt100) return acsc[i + 1];
  }
  return 0;
}

}  // namespace

GlyphEncoding::GlyphEncoding() {
  for (int code = 0; code < 256; ++code) {
    std::string bytes;
    utf8::append(bytes, cp437ToUnicode(static_cast<std::uint8_t>(code)));
    setGlyph(glyphs_[static_cast<std::size_t>(code)], bytes, false);
  }
}

GlyphEncoding::GlyphEncoding(const std::string& codeset, std::string_view acsc) : GlyphEncoding() {
  // The delegated constructor has already filled the table with UTF-8. The match is exact: a
  // spelling such as "utf8" goes through iconv.
  if (codeset == "UTF-8") return;
  codeset_ = codeset;
  Converter converter(codeset);
  for (int code = 0; code < 256; ++code) {
    const char32_t character = cp437ToUnicode(static_cast<std::uint8_t>(code));
    Glyph& glyph = glyphs_[static_cast<std::size_t>(code)];
    std::string bytes = converter.convert(character);
    if (!bytes.empty()) {
      setGlyph(glyph, bytes, false);
      continue;
    }
    // Stays only if the table below has no entry either. U+2500 becomes the terminal's partner of
    // 'q', or '-' when acsc has no such pair.
    setGlyph(glyph, "?", false);
    for (const LineGlyph& line : kLineGlyphs) {
      if (line.glyph != character) continue;
      if (const char shown = terminalLineCharacter(acsc, line.lineDrawing); shown != 0) {
        setGlyph(glyph, std::string_view(&shown, 1), true);
        usesLineDrawing_ = true;
      } else {
        setGlyph(glyph, std::string_view(&line.ascii, 1), false);
      }
      break;
    }
  }
  for (char32_t letter : U"äöüÄÖÜß") {
    // The loop over the literal also meets its terminating zero, which is no letter.
    if (letter != 0 && converter.convert(letter).empty()) lacksGermanLetters_ = true;
  }
}

std::string GlyphEncoding::encode(std::string_view utf8Text) const {
  if (codeset_ == "UTF-8") return std::string(utf8Text);
  Converter converter(codeset_);
  std::string out;
  for (std::size_t at = 0; at < utf8Text.size();) {
    const utf8::Decoded decoded = utf8::decode(utf8Text, at);
    const std::string bytes = decoded.valid ? converter.convert(decoded.character) : "";
    out += bytes.empty() ? "?" : bytes;
    // An invalid sequence advances by one byte, so the loop moves on and "a\xFFb" gives "a?b".
    at += decoded.valid ? decoded.length : 1;
  }
  return out;
}

std::string environmentCodeset() {
  std::string codeset = "UTF-8";
  if (std::setlocale(LC_CTYPE, "") != nullptr) codeset = nl_langinfo(CODESET);
  // The codeset name is already copied into the string; another setlocale call may invalidate what
  // nl_langinfo returned.
  std::setlocale(LC_CTYPE, "C");
  // A locale of plain ASCII (C, POSIX: no locale set up) says nothing of the
  // terminal, which then is UTF-8 as good as always: the screens keep UTF-8,
  // as the messages do (process/messages.h).
  if (codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || codeset.empty()) return "UTF-8";
  return codeset;
}

}  // namespace ppiterm
