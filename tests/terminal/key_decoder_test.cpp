#include "terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "console/keys.h"
#include "util/utf8.h"

namespace ppiterm {
namespace {

// The bytes a terminal sends for `text`: UTF-8.
std::string chars(std::u32string_view text) {
  std::string utf8;
  for (char32_t c : text) utf8::append(utf8, c);
  return utf8;
}

// Bytes as they come, valid UTF-8 or not.
std::string bytes(std::string_view raw) {
  return std::string(raw);
}

std::string ext(int scan) {
  return keys::extended(static_cast<std::uint8_t>(scan));
}
std::string one(int byte) {
  return std::string(1, static_cast<char>(byte));
}

// What a terminal sends for one key press (or a few at once) -> the key text of
// the first key and how many bytes it takes. used 0 means "all of them".
struct Case {
  const char* name;
  std::string events;
  std::string key;
  std::size_t used = 0;
};

TEST(KeyDecoder, KeyTable) {
  const Case cases[] = {
      {"letter", chars(U"q"), "q"},
      {"space", chars(U" "), " "},
      {"DEL is Backspace", chars(U"\x7f"), one(8)},
      {"Ctrl+H is Backspace", chars(U"\x08"), one(8)},
      {"Enter", chars(U"\r"), one(13)},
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
      {"Alt+Up is consumed", chars(U"\x1b\x1bOA"), ""},
      {"Esc Esc", chars(U"\x1b\x1b"), ""},
      {"Alt+Up sent as ESC ESC [ A", chars(U"\x1b\x1b[A"), ""},
      {"F1", chars(U"\x1bOP"), ext(59)},
      {"F10", chars(U"\x1b[21~"), ext(68)},
      {"F11", chars(U"\x1b[23~"), ext(133)},
      {"F12", chars(U"\x1b[24~"), ext(134)},
      {"Shift+F10", chars(U"\x1b[21;2~"), ext(93)},
      {"Shift+F12", chars(U"\x1b[24;2~"), ext(136)},
      {"Ctrl+F1", chars(U"\x1b[1;5P"), ext(94)},
      {"Ctrl+F11", chars(U"\x1b[23;5~"), ext(137)},
      {"Ctrl+Shift+F1 is consumed", chars(U"\x1b[1;6P"), ""},
      {"Alt+F1", chars(U"\x1b[1;3P"), ext(104)},
      {"Home", chars(U"\x1bOH"), ext(71)},
      {"Up", chars(U"\x1bOA"), ext(72)},
      {"PgUp", chars(U"\x1b[5~"), ext(73)},
      {"Left", chars(U"\x1b[D"), ext(75)},
      {"Right", chars(U"\x1b[C"), ext(77)},
      {"End", chars(U"\x1b[F"), ext(79)},
      {"Down", chars(U"\x1b[B"), ext(80)},
      {"PgDn", chars(U"\x1b[6~"), ext(81)},
      {"Ins", chars(U"\x1b[2~"), ext(82)},
      {"Del", chars(U"\x1b[3~"), ext(83)},
      {"Shift+Tab", chars(U"\x1b[Z"), ext(15)},
      {"Shift+Left is consumed", chars(U"\x1b[1;2D"), ""},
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
      // The forms of tmux, screen and xterm's cursor-key modes.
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
      {"sequence then letter", chars(U"\x1bOPa"), ext(59), 3},
  };
  KeyDecoder decoder;
  for (const Case& c : cases) {
    KeyDecoder::Decoded decoded = decoder.decode(c.events);
    EXPECT_EQ(decoded.key, c.key) << c.name;
    EXPECT_EQ(decoded.used, c.used == 0 ? c.events.size() : c.used) << c.name;
  }
}

// What xterm-like terminals send, each with the key a PC keyboard gives for
// it; the decoder's list of sequences holds these and no others.
TEST(KeyDecoder, EveryListedSequenceDecodesWhole) {
  const std::map<std::string, std::string> expected = {
      // The cursor keys in both modes, the editing block (with the vt220 and rxvt
      // forms of Home and End), Shift+Tab, Ctrl with a cursor key, rxvt's F1-F4.
      {"\x1b[A", ext(72)},
      {"\x1b[B", ext(80)},
      {"\x1b[C", ext(77)},
      {"\x1b[D", ext(75)},
      {"\x1b[H", ext(71)},
      {"\x1b[F", ext(79)},
      {"\x1bOA", ext(72)},
      {"\x1bOB", ext(80)},
      {"\x1bOC", ext(77)},
      {"\x1bOD", ext(75)},
      {"\x1bOH", ext(71)},
      {"\x1bOF", ext(79)},
      {"\x1b[1~", ext(71)},
      {"\x1b[2~", ext(82)},
      {"\x1b[3~", ext(83)},
      {"\x1b[4~", ext(79)},
      {"\x1b[5~", ext(73)},
      {"\x1b[6~", ext(81)},
      {"\x1b[7~", ext(71)},
      {"\x1b[8~", ext(79)},
      {"\x1b[Z", ext(15)},
      {"\x1b[1;5D", ext(115)},
      {"\x1b[1;5C", ext(116)},
      {"\x1b[1;5H", ext(119)},
      {"\x1b[1;5F", ext(117)},
      {"\x1b[5;5~", ext(132)},
      {"\x1b[6;5~", ext(118)},
      {"\x1b[11~", ext(59)},
      {"\x1b[12~", ext(60)},
      {"\x1b[13~", ext(61)},
      {"\x1b[14~", ext(62)},
      // The keypad in application mode.
      {"\x1bOp", "0"},
      {"\x1bOq", "1"},
      {"\x1bOr", "2"},
      {"\x1bOs", "3"},
      {"\x1bOt", "4"},
      {"\x1bOu", "5"},
      {"\x1bOv", "6"},
      {"\x1bOw", "7"},
      {"\x1bOx", "8"},
      {"\x1bOy", "9"},
      {"\x1bOj", "*"},
      {"\x1bOk", "+"},
      {"\x1bOl", ","},
      {"\x1bOm", "-"},
      {"\x1bOn", "."},
      {"\x1bOo", "/"},
      {"\x1bOM", one(13)},
      // F1-F4 plain, with Shift, Ctrl and Alt; the Linux console's F1-F5.
      {"\x1bOP", ext(59)},
      {"\x1b[1;2P", ext(84)},
      {"\x1b[1;5P", ext(94)},
      {"\x1b[1;3P", ext(104)},
      {"\x1bOQ", ext(60)},
      {"\x1b[1;2Q", ext(85)},
      {"\x1b[1;5Q", ext(95)},
      {"\x1b[1;3Q", ext(105)},
      {"\x1bOR", ext(61)},
      {"\x1b[1;2R", ext(86)},
      {"\x1b[1;5R", ext(96)},
      {"\x1b[1;3R", ext(106)},
      {"\x1bOS", ext(62)},
      {"\x1b[1;2S", ext(87)},
      {"\x1b[1;5S", ext(97)},
      {"\x1b[1;3S", ext(107)},
      {"\x1b[[A", ext(59)},
      {"\x1b[[B", ext(60)},
      {"\x1b[[C", ext(61)},
      {"\x1b[[D", ext(62)},
      {"\x1b[[E", ext(63)},
      // F5-F12 plain, with Shift, Ctrl and Alt.
      {"\x1b[15~", ext(63)},
      {"\x1b[15;2~", ext(88)},
      {"\x1b[15;5~", ext(98)},
      {"\x1b[15;3~", ext(108)},
      {"\x1b[17~", ext(64)},
      {"\x1b[17;2~", ext(89)},
      {"\x1b[17;5~", ext(99)},
      {"\x1b[17;3~", ext(109)},
      {"\x1b[18~", ext(65)},
      {"\x1b[18;2~", ext(90)},
      {"\x1b[18;5~", ext(100)},
      {"\x1b[18;3~", ext(110)},
      {"\x1b[19~", ext(66)},
      {"\x1b[19;2~", ext(91)},
      {"\x1b[19;5~", ext(101)},
      {"\x1b[19;3~", ext(111)},
      {"\x1b[20~", ext(67)},
      {"\x1b[20;2~", ext(92)},
      {"\x1b[20;5~", ext(102)},
      {"\x1b[20;3~", ext(112)},
      {"\x1b[21~", ext(68)},
      {"\x1b[21;2~", ext(93)},
      {"\x1b[21;5~", ext(103)},
      {"\x1b[21;3~", ext(113)},
      {"\x1b[23~", ext(133)},
      {"\x1b[23;2~", ext(135)},
      {"\x1b[23;5~", ext(137)},
      {"\x1b[23;3~", ext(139)},
      {"\x1b[24~", ext(134)},
      {"\x1b[24;2~", ext(136)},
      {"\x1b[24;5~", ext(138)},
      {"\x1b[24;3~", ext(140)},
  };
  KeyDecoder decoder;
  for (const auto& [sequence, key] : expected) {
    KeyDecoder::Decoded decoded = decoder.decode(sequence);
    EXPECT_EQ(decoded.key, key) << sequence.substr(1);
    EXPECT_EQ(decoded.used, sequence.size()) << sequence.substr(1);
  }
  std::set<std::string> listed;
  for (const SequenceKey& row : xtermSequences()) listed.insert(row.sequence);
  std::set<std::string> written;
  for (const auto& entry : expected) written.insert(entry.first);
  EXPECT_EQ(listed, written);
}

// The key texts of a whole stream of bytes, keys without a text left out.
std::vector<std::string> decodeAll(const KeyDecoder& decoder, std::string_view rest) {
  std::vector<std::string> keys;
  KeyDecoder::Unfinished inside = KeyDecoder::Unfinished::kNone;
  while (!rest.empty()) {
    KeyDecoder::Decoded decoded = decoder.decode(rest, false, inside);
    EXPECT_GE(decoded.used, 1u);
    EXPECT_LE(decoded.used, rest.size());
    if (decoded.used < 1 || decoded.used > rest.size()) break;
    if (!decoded.key.empty()) keys.push_back(decoded.key);
    inside = decoded.unfinished;
    rest.remove_prefix(decoded.used);
  }
  return keys;
}

TEST(KeyDecoder, StreamOfKeysSplitsAtKeyBoundaries) {
  KeyDecoder decoder;
  const std::string events = chars(
      U"\x1b[Aq\x1b"
      U"a\x1b[1;5A\u00e4\x1b");
  EXPECT_EQ(decodeAll(decoder, events),
            (std::vector<std::string>{ext(72), "q", ext(30), one(0x84), one(27)}));
}

// In a UTF-8 locale, a Latin-1 terminal's ä (the single byte E4) and a
// broken paste's stray bytes: each byte that is no part of a well-formed
// UTF-8 character is a "?" of its own, and what follows it arrives intact.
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

// In a locale of one byte per character the terminal sends ä as the single
// byte E4: each byte is the key of its character in the locale's set
// (ISO-8859-15 has € and œ where ISO-8859-1 has ¤ and ½), "?" where code page
// 437 lacks the character or the byte is none (the C1 controls; in a set of
// longer characters, or one unknown, every byte from 0x80 on). UTF-8 is not
// read there, and no byte waits for the rest of a character.
TEST(KeyDecoder, TypedCharactersInTheLocalesCharacterSet) {
  const std::string q = "?";
  const struct {
    const char* codeset;
    std::string bytes;
    std::vector<std::string> keys;
  } cases[] = {
      {"ISO-8859-1",
       "\xE4\xF6\xFC\xC4\xD6\xDC\xDF",
       {one(0x84), one(0x94), one(0x81), one(0x8E), one(0x99), one(0x9A), one(0xE1)}},
      {"ISO-8859-1",
       "\xE4"
       "7",
       {one(0x84), "7"}},
      {"ISO-8859-1",
       "\xB0\xB1\xB5\xA3\xBD\xA4",
       {one(0xF8), one(0xF1), one(0xE6), one(0x9C), one(0xAB), q}},
      {"ISO-8859-1", "\xC3\xA4", {q, q}},  // UTF-8's ä: Ã and ¤
      {"ISO-8859-1",
       "\x80\x9B"
       "7",
       {q, q, "7"}},
      {"ISO-8859-1",
       "\x1b\xE4"
       "7",
       {"7"}},  // Alt+ä has no key text
      {"ISO-8859-1", "\x1b[A\xE9", {ext(72), one(0x82)}},
      {"ISO-8859-15", "\xE4\xA4\xBD", {one(0x84), q, q}},
      {"EUC-JP", "\xA4\xA2\xC3\xA4", {q, q, q, q}},
      {"NO-SUCH-SET", "\xC3\xA4", {q, q}},
      {"UTF-8", "\xC3\xA4\xE4", {one(0x84), q}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.codeset) + ": " + c.bytes);
    const KeyDecoder decoder(c.codeset);
    EXPECT_EQ(decodeAll(decoder, c.bytes), c.keys);
    if (std::string_view(c.codeset) == "UTF-8") continue;
    for (std::string_view rest = c.bytes; !rest.empty();) {
      const std::size_t used = decoder.decode(rest, true).used;
      ASSERT_GE(used, 1u) << "waits at " << c.bytes.size() - rest.size();
      rest.remove_prefix(used);
    }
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
    const std::string events = bytes(c.bytes);
    EXPECT_EQ(decoder.decode(events, true).used, c.usedWhileMoreMayFollow) << c.name;
    EXPECT_EQ(decoder.decode(events, false).used, c.usedAtTheEnd) << c.name;
  }
  const std::string completed = bytes("\xE2\x95\x94");
  EXPECT_EQ(decoder.decode(completed, true).key, one(0xC9));
}

// An escape sequence comes in one piece from a terminal, but a read may
// end inside it: Esc alone and a sequence's start wait for the rest, and
// without more they are the Escape key, Alt with the letter, or consumed.
TEST(KeyDecoder, WaitsForTheRestOfAnEscapeSequence) {
  const struct {
    const char* name;
    std::string bytes;
    std::string keyAtTheEnd;
  } cases[] = {
      {"Esc alone", "\x1b", one(27)},
      {"CSI alone", "\x1b[", ""},
      {"SS3 alone", "\x1bO", ext(24)},
      {"parameters without a final byte", "\x1b[1;5", ""},
      {"Linux console function key", "\x1b[[", ""},
  };
  KeyDecoder decoder;
  for (const auto& c : cases) {
    EXPECT_EQ(decoder.decode(c.bytes, true).used, 0u) << c.name;
    const KeyDecoder::Decoded decoded = decoder.decode(c.bytes, false);
    EXPECT_EQ(decoded.key, c.keyAtTheEnd) << c.name;
    EXPECT_EQ(decoded.used, c.bytes.size()) << c.name;
  }
  EXPECT_EQ(decoder.decode("\x1b[1;5D", true).key, ext(keys::kCtrlLeft));
}

// The key texts of a stream that comes `piece` bytes at a time, decoded as
// the terminal back end does: waiting for more where the decoder asks to, and
// carrying a sequence too long to be read as one over to the next decode.
std::vector<std::string> decodeInPieces(const KeyDecoder& decoder, std::string_view stream,
                                        std::size_t piece) {
  std::vector<std::string> keys;
  std::string pending;
  std::size_t sent = 0;
  KeyDecoder::Unfinished inside = KeyDecoder::Unfinished::kNone;
  for (;;) {
    if (pending.empty() || sent < stream.size()) {
      pending.append(stream.substr(sent, piece));
      sent = std::min(stream.size(), sent + piece);
    }
    if (pending.empty()) return keys;
    while (!pending.empty()) {
      const KeyDecoder::Decoded decoded = decoder.decode(pending, sent < stream.size(), inside);
      if (decoded.used == 0) break;
      if (!decoded.key.empty()) keys.push_back(decoded.key);
      inside = decoded.unfinished;
      pending.erase(0, decoded.used);
    }
  }
}

// A run of `length` bytes: ESC, the introducer, `fill` repeated, the
// terminator.
std::string sequenceOf(std::size_t length, std::string_view start, char fill,
                       std::string_view end) {
  const std::size_t body = length - start.size() - end.size();
  return std::string(start) + std::string(body, fill) + std::string(end);
}

// Whatever a terminal answers is consumed to its last byte and is no key,
// however long it is, and the key after it comes through: xterm's device
// attributes, every kind of control sequence and string, each at lengths up
// to past the longest one read as one, sent whole and in small pieces.
TEST(KeyDecoder, AnswersOfAnyLengthAreNoKeys) {
  constexpr std::size_t kLongest = KeyDecoder::kLongestSequence;
  const struct {
    const char* name;
    const char* start;
    char fill;
    const char* end;
  } kinds[] = {
      {"CSI", "\x1b[?", ';', "c"},
      {"CSI with intermediates", "\x1b[1", ' ', "q"},
      {"SS3", "\x1bO", '1', "P"},
      {"DCS with ST", "\x1bP1$r", 'x', "\x1b\\"},
      {"OSC with BEL", "\x1b]11;", 'f', "\a"},
      {"OSC with ST", "\x1b]4;", '/', "\x1b\\"},
      {"APC", "\x1b_", 'G', "\x1b\\"},
      {"PM", "\x1b^", '[', "\x1b\\"},
      {"SOS", "\x1bX", '9', "\x1b\\"},
  };
  KeyDecoder decoder;
  const std::string xterm = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
  ASSERT_EQ(xterm.size(), 35u);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    EXPECT_EQ(decodeInPieces(decoder, xterm + "q", piece), std::vector<std::string>{"q"});
  }
  for (const auto& kind : kinds) {
    for (const std::size_t length :
         {std::size_t{8}, std::size_t{33}, std::size_t{200}, kLongest - 1, kLongest, kLongest + 1,
          kLongest + 2, 3 * kLongest + 5}) {
      const std::string answer = sequenceOf(length, kind.start, kind.fill, kind.end);
      for (const std::size_t piece : {std::size_t{1}, std::size_t{5}, 2 * kLongest}) {
        EXPECT_EQ(decodeInPieces(decoder, answer + "q", piece), std::vector<std::string>{"q"})
            << kind.name << ", " << length << " bytes in pieces of " << piece;
      }
      if (length <= kLongest) {
        EXPECT_EQ(decoder.decode(answer + "q").used, answer.size()) << kind.name << " " << length;
      }
    }
  }
}

// A run that does not end is waited on while more may come, up to the
// longest sequence read as one; then it is dropped up to its end as it comes.
// Without more, an unfinished control sequence is consumed up to the first
// byte that cannot belong to it, and ESC with the start of a string is Alt
// with its letter followed by keys: a control string needs its terminator.
TEST(KeyDecoder, UnfinishedRuns) {
  constexpr std::size_t kLongest = KeyDecoder::kLongestSequence;
  KeyDecoder decoder;
  for (const char* start : {"\x1b[", "\x1b\x1b[", "\x1bP1$r"}) {
    const std::string run = sequenceOf(kLongest - 1, start, ';', "");
    EXPECT_EQ(decoder.decode(run, true).used, 0u) << start;
    const KeyDecoder::Decoded longest = decoder.decode(run + ";;", true);
    EXPECT_GE(longest.used, kLongest) << start;
    EXPECT_LE(longest.used, kLongest + 1) << start;
    EXPECT_NE(longest.unfinished, KeyDecoder::Unfinished::kNone) << start;
  }
  EXPECT_EQ(decodeAll(decoder, "\x1b[1;5\x01q"), (std::vector<std::string>{one(1), "q"}));
  EXPECT_EQ(decodeAll(decoder, "\x1bPx1"), (std::vector<std::string>{ext(25), "x", "1"}));
  EXPECT_EQ(decodeAll(decoder, "\x1bXab\x1b[A"),
            (std::vector<std::string>{ext(45), "a", "b", ext(keys::kUp)}));
  EXPECT_EQ(decodeAll(decoder, "\x1b]2;t\x18q"),
            (std::vector<std::string>{"2", ";", "t", one(0x18), "q"}));
  // A string's ESC at the end of what came may be the start of ST.
  EXPECT_EQ(decoder.decode("\x1b]2;t\x1b", true).used, 0u);
  EXPECT_EQ(decoder.decode("\x1b]2;t\x1b\\", true).used, 7u);
}

const NamedKey& named(std::string_view capability) {
  for (const NamedKey& key : terminfoKeys()) {
    if (key.capability == capability) return key;
  }
  static const NamedKey none{"", ""};
  ADD_FAILURE() << "no row for " << capability;
  return none;
}

// Terminfo names the keypad keys by their place; what a key is follows the
// sequence the entry gives it. Sequences of every form are bound, single
// bytes never.
TEST(KeyDecoder, TerminfoKeysTakeTheMeaningOfTheirSequence) {
  const struct {
    const char* entry;
    const char* capability;
    std::string sequence;
    std::string key;
  } cases[] = {
      {"xterm", "kc1", "\x1bOq", "1"},  // no longer End
      {"xterm", "ka1", "\x1bOw", "7"},
      {"xterm", "kb2", "\x1bOu", "5"},
      {"xterm", "ka3", "\x1bOy", "9"},
      {"xterm", "kc3", "\x1bOs", "3"},
      {"vt100", "ka1", "\x1bOq", "1"},
      {"vt100", "kc1", "\x1bOp", "0"},
      {"vt100", "kc3", "\x1bOn", "."},
      {"linux", "kb2", "\x1b[G", "5"},
      {"linux", "kf13", "\x1b[25~", ext(keys::kShiftF1)},
      {"xterm-256color", "kLFT5", "\x1b[1;5D", ext(keys::kCtrlLeft)},
      {"tmux-256color", "kNXT5", "\x1b[6;5~", ext(keys::kCtrlPgDn)},
      {"vt52", "kcuu1",
       "\x1b"
       "A",
       ext(keys::kUp)},
      {"wy50", "kf1", "\x01@\r", ext(keys::kF1)},
      {"wy50", "kcub1", "\x08", one(8)},   // stays Backspace
      {"wy50", "kcuu1", "\x0b", one(11)},  // stays Ctrl+K
  };
  for (const auto& c : cases) {
    KeyDecoder decoder;
    decoder.bindTerminfoKey(c.sequence, named(c.capability));
    const KeyDecoder::Decoded decoded = decoder.decode(c.sequence);
    EXPECT_EQ(decoded.key, c.key) << c.entry << " " << c.capability;
    EXPECT_EQ(decoded.used, c.sequence.size()) << c.entry << " " << c.capability;
  }
}

// A Wyse function key starts with Ctrl+A: Ctrl+A alone waits for the rest,
// and is Ctrl+A when none comes.
TEST(KeyDecoder, AControlKeyThatStartsASequenceWaitsForIt) {
  KeyDecoder decoder;
  decoder.bindTerminfoKey("\x01@\r", named("kf1"));
  EXPECT_EQ(decoder.decode("\x01", true).used, 0u);
  EXPECT_EQ(decoder.decode("\x01@", true).used, 0u);
  EXPECT_EQ(decoder.decode("\x01", false).key, one(1));
  EXPECT_EQ(decoder.decode("\x01q", true).key, one(1));
}

TEST(KeyDecoder, SequencesBindOnce) {
  KeyDecoder decoder;
  decoder.bindTerminfoKey("\x1b[25~", named("kf13"));
  decoder.bindTerminfoKey("\x1b[25~", named("kf14"));
  decoder.bindTerminfoKey("\x1b[A", named("kcud1"));  // the xterm meaning stays
  EXPECT_EQ(decoder.decode("\x1b[25~").key, ext(keys::kShiftF1));
  EXPECT_EQ(decoder.decode("\x1b[A").key, ext(keys::kUp));
  EXPECT_EQ(decoder.decode("\x1b[26~").key, "");
}

// The terminal's answers to the start-up queries are no keys: consumed whole
// and reported, even where a read ends inside one; Alt+P stays Alt+P.
TEST(KeyDecoder, AnswersToTheQueriesAreReportedNotTyped) {
  using Report = KeyDecoder::Report;
  const struct {
    const char* name;
    std::string bytes;
    Report report;
    int shape;
    std::string key;
    std::size_t used;
  } cases[] = {
      {"steady bar", "\x1bP1$r6 q\x1b\\", Report::kCursorShape, 6, "", 10},
      {"xterm's old valid flag", "\x1bP0$r2 q\x1b\\", Report::kCursorShape, 2, "", 10},
      {"not known", "\x1bP0$r\x1b\\", Report::kNone, 0, "", 7},
      {"no shape", "\x1bP1$r9 q\x1b\\", Report::kNone, 0, "", 10},
      {"device attributes", "\x1b[?62;22c", Report::kDeviceAttributes, 0, "", 9},
      {"device attributes, one of them", "\x1b[?1;2c", Report::kDeviceAttributes, 0, "", 7},
      {"then a key", "\x1bP1$r2 q\x1b\\q", Report::kCursorShape, 2, "", 10},
      {"Alt+P", "\x1bP", Report::kNone, 0, ext(25), 2},
      {"Alt+P, then a letter", "\x1bPx", Report::kNone, 0, ext(25), 2},
  };
  KeyDecoder decoder;
  for (const auto& c : cases) {
    const KeyDecoder::Decoded decoded = decoder.decode(c.bytes);
    EXPECT_EQ(decoded.report, c.report) << c.name;
    EXPECT_EQ(decoded.shape, c.shape) << c.name;
    EXPECT_EQ(decoded.key, c.key) << c.name;
    EXPECT_EQ(decoded.used, c.used) << c.name;
  }
  const std::string answer = "\x1bP1$r6 q\x1b\\";
  for (std::size_t cut = 1; cut < answer.size(); ++cut) {
    EXPECT_EQ(decoder.decode(answer.substr(0, cut), true).used, 0u) << "cut after " << cut;
  }
}

TEST(KeyDecoder, EmptyInputTakesNothing) {
  KeyDecoder decoder;
  KeyDecoder::Decoded decoded = decoder.decode({});
  EXPECT_EQ(decoded.key, "");
  EXPECT_EQ(decoded.used, 0u);
}

}  // namespace
}  // namespace ppiterm
