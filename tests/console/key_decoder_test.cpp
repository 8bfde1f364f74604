#include "console/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "console/keys.h"

namespace ppiterm {
namespace {

std::vector<KeyEvent> chars(std::u32string_view text) {
  std::vector<KeyEvent> events;
  for (char32_t c : text) events.push_back(KeyEvent::character(c));
  return events;
}

std::vector<KeyEvent> code(int c) {
  return {KeyEvent::code(c)};
}

std::string ext(int scan) {
  return keys::extended(static_cast<std::uint8_t>(scan));
}
std::string one(int byte) {
  return std::string(1, static_cast<char>(byte));
}

// What a terminal sees after one key press (or a few at once) -> the key text of
// the first key and how many events it takes. used 0 means "all of them".
struct Case {
  const char* name;
  std::vector<KeyEvent> events;
  std::string key;
  std::size_t used = 0;
};

TEST(KeyDecoder, KeyTable) {
  const Case cases[] = {
      {"letter", chars(U"q"), "q"},
      {"space", chars(U" "), " "},
      {"DEL is Backspace", chars(U"\x7f"), one(8)},
      {"Ctrl+H is Backspace", chars(U"\x08"), one(8)},
      {"KEY_BACKSPACE", code(KEY_BACKSPACE), one(8)},
      {"Enter", chars(U"\r"), one(13)},
      {"KEY_ENTER", code(KEY_ENTER), one(13)},
      {"Ctrl+J", chars(U"\n"), one(10)},
      {"Tab", chars(U"\t"), one(9)},
      {"Ctrl+C", chars(U"\x03"), one(3)},
      {"Ctrl+A", chars(U"\x01"), one(1)},
      {"Ctrl+Z", chars(U"\x1a"), one(26)},
      {"Ctrl+backslash", chars(U"\x1c"), one(28)},
      {"Ctrl+2 sends NUL", chars(std::u32string_view(U"\0", 1)), ext(3)},
      {"Esc alone", chars(U"\x1b"), one(27)},
      {"Alt+a",
       chars(U"\x1b"
             U"a"),
       ext(30)},
      {"Alt+Shift+a",
       chars(U"\x1b"
             U"A"),
       ext(30)},
      {"Alt+z",
       chars(U"\x1b"
             U"z"),
       ext(44)},
      {"Alt+1",
       chars(U"\x1b"
             U"1"),
       ext(120)},
      {"Alt+0",
       chars(U"\x1b"
             U"0"),
       ext(129)},
      {"Alt+minus", chars(U"\x1b-"), ext(130)},
      {"Alt+equals", chars(U"\x1b="), ext(131)},
      {"Alt+O alone", chars(U"\x1bO"), ext(24)},
      {"Alt+Enter is consumed", chars(U"\x1b\r"), ""},
      {"Alt+ä is consumed", chars(U"\x1b\u00e4"), ""},
      {"Alt+Up is consumed", {KeyEvent::character(27), KeyEvent::code(KEY_UP)}, ""},
      {"Esc Esc", chars(U"\x1b\x1b"), ""},
      {"Alt+Up sent as ESC ESC [ A", chars(U"\x1b\x1b[A"), ""},
      {"F1", code(KEY_F(1)), ext(59)},
      {"F10", code(KEY_F(10)), ext(68)},
      {"F11", code(KEY_F(11)), ext(133)},
      {"F12", code(KEY_F(12)), ext(134)},
      {"Shift+F1", code(KEY_F(13)), ext(84)},
      {"Shift+F10", code(KEY_F(22)), ext(93)},
      {"Shift+F12", code(KEY_F(24)), ext(136)},
      {"Ctrl+F1", code(KEY_F(25)), ext(94)},
      {"Ctrl+F11", code(KEY_F(35)), ext(137)},
      {"Ctrl+Shift+F1 is consumed", code(KEY_F(37)), ""},
      {"Alt+F1", code(KEY_F(49)), ext(104)},
      {"Alt+F12", code(KEY_F(60)), ext(140)},
      {"Home", code(KEY_HOME), ext(71)},
      {"Up", code(KEY_UP), ext(72)},
      {"PgUp", code(KEY_PPAGE), ext(73)},
      {"Left", code(KEY_LEFT), ext(75)},
      {"Right", code(KEY_RIGHT), ext(77)},
      {"End", code(KEY_END), ext(79)},
      {"Down", code(KEY_DOWN), ext(80)},
      {"PgDn", code(KEY_NPAGE), ext(81)},
      {"Ins", code(KEY_IC), ext(82)},
      {"Del", code(KEY_DC), ext(83)},
      {"Shift+Tab", code(KEY_BTAB), ext(15)},
      {"Shift+Left is consumed", code(KEY_SLEFT), ""},
      {"unbound run-time code", code(600), ""},
      {"typed ä", chars(U"\u00e4"), one(0x84)},
      {"typed ö", chars(U"\u00f6"), one(0x94)},
      {"typed ü", chars(U"\u00fc"), one(0x81)},
      {"typed ß", chars(U"\u00df"), one(0xE1)},
      {"typed Ä", chars(U"\u00c4"), one(0x8E)},
      {"typed box corner", chars(U"\u2554"), one(0xC9)},
      {"typed euro sign", chars(U"\u20ac"), "?"},
      {"typed C1 control", chars(U"\u0085"), "?"},
      {"glyph of Enter is no Enter", chars(U"\u266a"), "?"},
      {"glyph of 127 is no Backspace", chars(U"\u2302"), "?"},
      {"beyond Unicode", {KeyEvent::character(0x7FFFFFFF)}, "?"},
      // Sequences that ncurses passes on byte by byte.
      {"tmux Home", chars(U"\x1b[1~"), ext(71)},
      {"tmux End", chars(U"\x1b[4~"), ext(79)},
      {"CSI Home", chars(U"\x1b[H"), ext(71)},
      {"SS3 End", chars(U"\x1bOF"), ext(79)},
      {"SS3 F1", chars(U"\x1bOP"), ext(59)},
      {"SS3 F4", chars(U"\x1bOS"), ext(62)},
      {"Ctrl+Left", chars(U"\x1b[1;5D"), ext(115)},
      {"Ctrl+PgUp", chars(U"\x1b[5;5~"), ext(132)},
      {"Shift+F1", chars(U"\x1b[1;2P"), ext(84)},
      {"Ctrl+F5", chars(U"\x1b[15;5~"), ext(98)},
      {"Alt+F12", chars(U"\x1b[24;3~"), ext(140)},
      {"Linux console F1", chars(U"\x1b[[A"), ext(59)},
      {"Ctrl+Up is consumed whole", chars(U"\x1b[1;5A"), ""},
      {"unknown CSI is consumed whole", chars(U"\x1b[99~"), ""},
      {"cursor shape report is consumed whole", chars(U"\x1b[2 q"), ""},
      {"unterminated CSI", chars(U"\x1b[1;"), ""},
      {"Alt+[", chars(U"\x1b["), ""},
      // Only the first key is taken; the rest stays waiting.
      {"typed ahead", chars(U"qx"), "q", 1},
      {"sequence then key", chars(U"\x1b[Aq"), ext(72), 3},
      {"broken CSI stops at Enter", chars(U"\x1b[1\r"), "", 3},
      {"key code then letter", {KeyEvent::code(KEY_F(1)), KeyEvent::character('a')}, ext(59), 1},
  };
  KeyDecoder decoder;
  for (const Case& c : cases) {
    KeyDecoder::Decoded decoded = decoder.decode(c.events);
    EXPECT_EQ(decoded.key, c.key) << c.name;
    EXPECT_EQ(decoded.used, c.used == 0 ? c.events.size() : c.used) << c.name;
  }
}

TEST(KeyDecoder, EveryListedSequenceDecodesWhole) {
  KeyDecoder decoder;
  for (const SequenceKey& row : xtermSequences()) {
    std::vector<KeyEvent> events;
    for (char c : row.sequence)
      events.push_back(KeyEvent::character(static_cast<unsigned char>(c)));
    KeyDecoder::Decoded decoded = decoder.decode(events);
    EXPECT_EQ(decoded.key, row.text) << row.sequence.substr(1);
    EXPECT_EQ(decoded.used, events.size()) << row.sequence.substr(1);
  }
}

TEST(KeyDecoder, StreamOfKeysSplitsAtKeyBoundaries) {
  KeyDecoder decoder;
  std::vector<KeyEvent> events = chars(
      U"\x1b[Aq\x1b"
      U"a\x1b[1;5A\u00e4\x1b");
  std::vector<std::string> keys;
  std::span<const KeyEvent> rest(events);
  while (!rest.empty()) {
    KeyDecoder::Decoded decoded = decoder.decode(rest);
    ASSERT_GE(decoded.used, 1u);
    ASSERT_LE(decoded.used, rest.size());
    if (!decoded.key.empty()) keys.push_back(decoded.key);
    rest = rest.subspan(decoded.used);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{ext(72), "q", ext(30), one(0x84), one(27)}));
}

TEST(KeyDecoder, RunTimeCodesBindOnce) {
  KeyDecoder decoder;
  decoder.bind(550, ext(keys::kCtrlLeft));  // kLFT5 under xterm-256color
  decoder.bind(550, ext(keys::kCtrlRight));
  decoder.bind(KEY_UP, ext(keys::kDown));
  EXPECT_EQ(decoder.decode(code(550)).key, ext(115));
  EXPECT_EQ(decoder.decode(code(KEY_UP)).key, ext(72));
  EXPECT_EQ(decoder.decode(code(553)).key, "");
}

TEST(KeyDecoder, EmptyInputTakesNothing) {
  KeyDecoder decoder;
  KeyDecoder::Decoded decoded = decoder.decode({});
  EXPECT_EQ(decoded.key, "");
  EXPECT_EQ(decoded.used, 0u);
}

}  // namespace
}  // namespace ppiterm
