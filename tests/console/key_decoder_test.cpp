#include "console/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/utf8.h"

namespace ppiterm {
namespace {

// The bytes a terminal sends for `text`: UTF-8.
std::vector<KeyEvent> chars(std::u32string_view text) {
  std::string utf8;
  for (char32_t c : text) utf8::append(utf8, c);
  std::vector<KeyEvent> events;
  for (char c : utf8) events.push_back(KeyEvent::byte(static_cast<std::uint8_t>(c)));
  return events;
}

// Bytes as they come, valid UTF-8 or not.
std::vector<KeyEvent> bytes(std::string_view raw) {
  std::vector<KeyEvent> events;
  for (char c : raw) events.push_back(KeyEvent::byte(static_cast<std::uint8_t>(c)));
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
      {"Alt+Up is consumed", {KeyEvent::byte(27), KeyEvent::code(KEY_UP)}, ""},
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
      {"beyond Unicode (U+110000)", bytes("\xF4\x90\x80\x80"), "?", 1},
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
      // The keypad in application mode, as tmux and xterm send it.
      {"keypad 0", chars(U"\x1bOp"), "0"},
      {"keypad 1", chars(U"\x1bOq"), "1"},
      {"keypad 5", chars(U"\x1bOu"), "5"},
      {"keypad 9", chars(U"\x1bOy"), "9"},
      {"keypad *", chars(U"\x1bOj"), "*"},
      {"keypad +", chars(U"\x1bOk"), "+"},
      {"keypad ,", chars(U"\x1bOl"), ","},
      {"keypad -", chars(U"\x1bOm"), "-"},
      {"keypad .", chars(U"\x1bOn"), "."},
      {"keypad /", chars(U"\x1bOo"), "/"},
      {"keypad Enter", chars(U"\x1bOM"), one(13)},
      {"Ctrl+Up is consumed whole", chars(U"\x1b[1;5A"), ""},
      {"unknown CSI is consumed whole", chars(U"\x1b[99~"), ""},
      {"cursor shape report is consumed whole", chars(U"\x1b[2 q"), ""},
      {"unterminated CSI", chars(U"\x1b[1;"), ""},
      {"Alt+[", chars(U"\x1b["), ""},
      // Only the first key is taken; the rest stays waiting.
      {"typed ahead", chars(U"qx"), "q", 1},
      {"sequence then key", chars(U"\x1b[Aq"), ext(72), 3},
      {"broken CSI stops at Enter", chars(U"\x1b[1\r"), "", 3},
      {"key code then letter", {KeyEvent::code(KEY_F(1)), KeyEvent::byte('a')}, ext(59), 1},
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
    for (char c : row.sequence) events.push_back(KeyEvent::byte(static_cast<std::uint8_t>(c)));
    KeyDecoder::Decoded decoded = decoder.decode(events);
    EXPECT_EQ(decoded.key, row.text) << row.sequence.substr(1);
    EXPECT_EQ(decoded.used, events.size()) << row.sequence.substr(1);
  }
}

// The key texts of a whole stream of events, keys without a text left out.
std::vector<std::string> decodeAll(const KeyDecoder& decoder, std::span<const KeyEvent> rest) {
  std::vector<std::string> keys;
  while (!rest.empty()) {
    KeyDecoder::Decoded decoded = decoder.decode(rest);
    EXPECT_GE(decoded.used, 1u);
    EXPECT_LE(decoded.used, rest.size());
    if (decoded.used < 1 || decoded.used > rest.size()) break;
    if (!decoded.key.empty()) keys.push_back(decoded.key);
    rest = rest.subspan(decoded.used);
  }
  return keys;
}

TEST(KeyDecoder, StreamOfKeysSplitsAtKeyBoundaries) {
  KeyDecoder decoder;
  std::vector<KeyEvent> events = chars(
      U"\x1b[Aq\x1b"
      U"a\x1b[1;5A\u00e4\x1b");
  EXPECT_EQ(decodeAll(decoder, events),
            (std::vector<std::string>{ext(72), "q", ext(30), one(0x84), one(27)}));
}

// A Latin-1 terminal sends ä as the single byte E4; a broken paste sends
// stray bytes. Each byte that is no part of a well-formed UTF-8 character is
// a "?" of its own, and what follows it arrives intact.
TEST(KeyDecoder, BytesOutsideValidUtf8AreKeysOfTheirOwn) {
  const std::string q = "?";
  const struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> keys;
  } cases[] = {
      {"Latin-1 ä then 7",
       "\xE4"
       "7",
       {q, "7"}},
      {"lone continuation byte",
       "\x80"
       "7",
       {q, "7"}},
      {"FF",
       "\xFF"
       "7",
       {q, "7"}},
      {"C0 and C1 are never lead bytes", "\xC0\xC1q", {q, q, "q"}},
      {"overlong slash", "\xC0\xAF", {q, q}},
      {"overlong three-byte form", "\xE0\x80\xAF", {q, q, q}},
      {"surrogate", "\xED\xA0\x80", {q, q, q}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {q, q, q, q}},
      {"F5 lead byte", "\xF5\x80\x80\x80", {q, q, q, q}},
      {"character cut short by a letter", "\xE2\x95x", {q, q, "x"}},
      {"character cut short by a sequence", "\xC3\x1b[A", {q, ext(72)}},
      {"cut short at the end", "1\xE2\x95", {"1", q, q}},
      {"well formed: ä", "\xC3\xA4", {one(0x84)}},
      {"well formed: box corner", "\xE2\x95\x94", {one(0xC9)}},
      {"well formed, not in the code page",
       "\xF0\x9F\x98\x80"
       "7",
       {q, "7"}},
      {"Alt with a stray byte, then a key",
       "\x1b\xE4"
       "7",
       {"7"}},
  };
  KeyDecoder decoder;
  for (const auto& c : cases) {
    EXPECT_EQ(decodeAll(decoder, bytes(c.bytes)), c.keys) << c.name;
  }
}

// A character whose first bytes have come may be followed by the rest a
// moment later (a slow serial line): the decoder says so instead of
// deciding, as long as what has come is a well-formed start.
TEST(KeyDecoder, WaitsForTheRestOfAWellFormedStart) {
  const struct {
    const char* name;
    std::string bytes;
    std::size_t usedWhileMoreMayFollow;
    std::size_t usedAtTheEnd;
  } cases[] = {
      {"two-byte start", "\xC3", 0, 1},
      {"three-byte start", "\xE2\x95", 0, 1},
      {"Alt with a start", "\x1b\xC3", 0, 2},
      {"a whole key before it", "q\xC3", 1, 1},
      {"already ill-formed",
       "\xE4"
       "7",
       1, 1},
      {"no lead byte", "\x80", 1, 1},
  };
  KeyDecoder decoder;
  for (const auto& c : cases) {
    const std::vector<KeyEvent> events = bytes(c.bytes);
    EXPECT_EQ(decoder.decode(events, true).used, c.usedWhileMoreMayFollow) << c.name;
    EXPECT_EQ(decoder.decode(events, false).used, c.usedAtTheEnd) << c.name;
  }
  const std::vector<KeyEvent> completed = bytes("\xE2\x95\x94");
  EXPECT_EQ(decoder.decode(completed, true).key, one(0xC9));
}

// Terminfo names the keypad keys by their place; what a key is follows the
// sequence the entry gives it. The code is the one ncurses returns for it.
TEST(KeyDecoder, TerminfoKeysTakeTheMeaningOfTheirSequence) {
  const auto named = [](std::string_view capability) {
    for (const NamedKey& key : terminfoKeys()) {
      if (key.capability == capability) return key;
    }
    ADD_FAILURE() << "no row for " << capability;
    return NamedKey{"", ""};
  };
  const struct {
    const char* entry;
    const char* capability;
    std::string sequence;
    int code;
    std::string key;
  } cases[] = {
      {"xterm", "kc1", "\x1bOq", KEY_C1, "1"},  // no longer End
      {"xterm", "ka1", "\x1bOw", KEY_A1, "7"},
      {"xterm", "kb2", "\x1bOu", KEY_B2, "5"},
      {"xterm", "ka3", "\x1bOy", KEY_A3, "9"},
      {"xterm", "kc3", "\x1bOs", KEY_C3, "3"},
      {"vt100", "ka1", "\x1bOq", KEY_A1, "1"},
      {"vt100", "kc1", "\x1bOp", KEY_C1, "0"},
      {"vt100", "kc3", "\x1bOn", KEY_C3, "."},
      {"linux", "kb2", "\x1b[G", KEY_B2, "5"},
      {"xterm-256color", "kLFT5", "\x1b[1;5D", 550, ext(keys::kCtrlLeft)},
      {"tmux-256color", "kNXT5", "\x1b[6;5~", 558, ext(keys::kCtrlPgDn)},
  };
  for (const auto& c : cases) {
    KeyDecoder decoder;
    decoder.bindTerminfoKey(c.code, c.sequence, named(c.capability));
    EXPECT_EQ(decoder.decode(code(c.code)).key, c.key) << c.entry << " " << c.capability;
  }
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
