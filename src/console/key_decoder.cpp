#include "console/key_decoder.h"

#include <curses.h>

#include <array>
#include <utility>

#include "console/cp437.h"
#include "console/keys.h"
#include "console/utf8.h"

namespace ppiterm {
namespace {

using keys::extended;
using keys::Modifier;

constexpr char32_t kEsc = 27;
// Longest escape sequence read as one key; longer runs are cut there.
constexpr std::size_t kMaxSequence = 32;

// Each modifier a function key can have, as the two places number it:
// ncurses numbers the modified function keys on from F12 (Shift+F1 is
// KEY_F(13), Ctrl+F1 KEY_F(25), Alt+F1 KEY_F(49)), and xterm sends the
// modifier as a parameter. Ctrl+Shift (KEY_F(37..48), xterm's 6) has no key
// text.
struct ModifierCodes {
  Modifier modifier;
  int functionKeyOffset;
  int xtermParameter;
};
constexpr ModifierCodes kModifierCodes[] = {
    {Modifier::kShift, 12, 2},
    {Modifier::kCtrl, 24, 5},
    {Modifier::kAlt, 48, 3},
};

std::vector<std::pair<int, std::string>> fixedKeyCodes() {
  std::vector<std::pair<int, std::string>> table = {
      {KEY_UP, extended(keys::kUp)},
      {KEY_DOWN, extended(keys::kDown)},
      {KEY_LEFT, extended(keys::kLeft)},
      {KEY_RIGHT, extended(keys::kRight)},
      {KEY_HOME, extended(keys::kHome)},
      {KEY_END, extended(keys::kEnd)},
      {KEY_PPAGE, extended(keys::kPgUp)},
      {KEY_NPAGE, extended(keys::kPgDn)},
      {KEY_IC, extended(keys::kIns)},
      {KEY_DC, extended(keys::kDel)},
      {KEY_BTAB, extended(keys::kShiftTab)},
      {KEY_BACKSPACE, keys::character(keys::kBackspace)},
      {KEY_ENTER, keys::character(keys::kEnter)},
      // The VT220 names of Home and End. The keypad's block (KEY_A1 ...
      // KEY_C3) is bound from terminfoKeys(), by the sequence of the entry.
      {KEY_FIND, extended(keys::kHome)},
      {KEY_SELECT, extended(keys::kEnd)},
  };
  for (int n = 1; n <= 12; ++n) {
    table.emplace_back(KEY_F(n), extended(keys::functionKeyScan(n, Modifier::kNone)));
  }
  for (const ModifierCodes& m : kModifierCodes) {
    for (int n = 1; n <= 12; ++n) {
      table.emplace_back(KEY_F(m.functionKeyOffset + n),
                         extended(keys::functionKeyScan(n, m.modifier)));
    }
  }
  return table;
}

// The keypad in application mode (DEC's VT100 keypad, as xterm, tmux and
// screen send it): ESC O p..y the digits 0-9, ESC O j..o "* + , - . /",
// ESC O M Enter. They are the keypad's keys on every terminal, ESC O q
// included, which xterm's entry names kc1 and ncurses returns as KEY_C1
// (see KeyDecoder::bindTerminfoKey).
void addKeypadSequences(std::vector<SequenceKey>& table) {
  const std::string esc = "\x1b";
  for (char digit = '0'; digit <= '9'; ++digit) {
    table.push_back({esc + "O" + static_cast<char>('p' + (digit - '0')), keys::character(digit)});
  }
  constexpr std::string_view kSymbols = "*+,-./";  // ESC O j .. ESC O o
  for (std::size_t i = 0; i < kSymbols.size(); ++i) {
    table.push_back({esc + "O" + static_cast<char>('j' + i), keys::character(kSymbols[i])});
  }
  table.push_back({esc + "OM", keys::character(keys::kEnter)});
}

// How xterm sends F1..F12: F1-F4 as SS3 P..S (CSI 1;m P..S when modified),
// F5-F12 as CSI n ~ (CSI n;m ~).
constexpr std::array<int, 8> kFunctionKeyNumbers = {15, 17, 18, 19, 20, 21, 23, 24};

// F1..F12 as xterm and the Linux console send them, unmodified and with each
// modifier.
void addFunctionKeySequences(std::vector<SequenceKey>& table) {
  const std::string esc = "\x1b";
  for (int n = 1; n <= 4; ++n) {
    std::string final(1, static_cast<char>('P' + n - 1));
    table.push_back({esc + "O" + final, extended(keys::functionKeyScan(n, Modifier::kNone))});
    for (const ModifierCodes& m : kModifierCodes) {
      table.push_back({esc + "[1;" + std::to_string(m.xtermParameter) + final,
                       extended(keys::functionKeyScan(n, m.modifier))});
    }
    // The Linux console's F1-F5: ESC [ [ A..E.
    table.push_back({esc + "[[" + static_cast<char>('A' + n - 1),
                     extended(keys::functionKeyScan(n, Modifier::kNone))});
  }
  table.push_back({esc + "[[E", extended(keys::functionKeyScan(5, Modifier::kNone))});
  for (int n = 5; n <= 12; ++n) {
    std::string number = std::to_string(kFunctionKeyNumbers[static_cast<std::size_t>(n - 5)]);
    table.push_back(
        {esc + "[" + number + "~", extended(keys::functionKeyScan(n, Modifier::kNone))});
    for (const ModifierCodes& m : kModifierCodes) {
      table.push_back({esc + "[" + number + ";" + std::to_string(m.xtermParameter) + "~",
                       extended(keys::functionKeyScan(n, m.modifier))});
    }
  }
}

// The sequences xterm-like terminals send for keys, whether or not their
// terminfo entry names them: the fixed ones in one table, then the keypad and
// the function keys.
std::vector<SequenceKey> buildXtermSequences() {
  const std::string esc = "\x1b";
  std::vector<SequenceKey> table = {
      {esc + "[A", extended(keys::kUp)},
      {esc + "[B", extended(keys::kDown)},
      {esc + "[C", extended(keys::kRight)},
      {esc + "[D", extended(keys::kLeft)},
      {esc + "[H", extended(keys::kHome)},
      {esc + "[F", extended(keys::kEnd)},
      {esc + "OA", extended(keys::kUp)},
      {esc + "OB", extended(keys::kDown)},
      {esc + "OC", extended(keys::kRight)},
      {esc + "OD", extended(keys::kLeft)},
      {esc + "OH", extended(keys::kHome)},
      {esc + "OF", extended(keys::kEnd)},
      {esc + "[1~", extended(keys::kHome)},
      {esc + "[2~", extended(keys::kIns)},
      {esc + "[3~", extended(keys::kDel)},
      {esc + "[4~", extended(keys::kEnd)},
      {esc + "[5~", extended(keys::kPgUp)},
      {esc + "[6~", extended(keys::kPgDn)},
      {esc + "[7~", extended(keys::kHome)},
      {esc + "[8~", extended(keys::kEnd)},
      {esc + "[Z", extended(keys::kShiftTab)},
      {esc + "[1;5D", extended(keys::kCtrlLeft)},
      {esc + "[1;5C", extended(keys::kCtrlRight)},
      {esc + "[1;5H", extended(keys::kCtrlHome)},
      {esc + "[1;5F", extended(keys::kCtrlEnd)},
      {esc + "[5;5~", extended(keys::kCtrlPgUp)},
      {esc + "[6;5~", extended(keys::kCtrlPgDn)},
      {esc + "[11~", extended(keys::functionKeyScan(1, Modifier::kNone))},
      {esc + "[12~", extended(keys::functionKeyScan(2, Modifier::kNone))},
      {esc + "[13~", extended(keys::functionKeyScan(3, Modifier::kNone))},
      {esc + "[14~", extended(keys::functionKeyScan(4, Modifier::kNone))},
  };
  addKeypadSequences(table);
  addFunctionKeySequences(table);
  return table;
}

bool isByte(const KeyEvent& event, char32_t c) {
  return !event.isCode && event.value == c;
}

bool inRange(const KeyEvent& event, char32_t low, char32_t high) {
  return !event.isCode && event.value >= low && event.value <= high;
}

}  // namespace

const std::vector<NamedKey>& terminfoKeys() {
  static const std::vector<NamedKey> table = {
      {"kLFT5", extended(keys::kCtrlLeft)},
      {"kRIT5", extended(keys::kCtrlRight)},
      {"kHOM5", extended(keys::kCtrlHome)},
      {"kEND5", extended(keys::kCtrlEnd)},
      {"kPRV5", extended(keys::kCtrlPgUp)},
      {"kNXT5", extended(keys::kCtrlPgDn)},
      // The keypad's block by place, the digit a PC keypad has there; used
      // where the entry's sequence is no SS3 keypad sequence (the Linux
      // console's kb2 is ESC [ G).
      {"ka1", keys::character('7')},
      {"ka3", keys::character('9')},
      {"kb2", keys::character('5')},
      {"kc1", keys::character('1')},
      {"kc3", keys::character('3')},
  };
  return table;
}

const std::vector<SequenceKey>& xtermSequences() {
  static const std::vector<SequenceKey> table = buildXtermSequences();
  return table;
}

std::string characterKeyText(char32_t c) {
  if (c == 0) return extended(keys::kCtrl2);  // what terminals send for Ctrl+2 (Ctrl+@)
  if (c == 127) return keys::character(keys::kBackspace);
  if (c < 128) return keys::character(static_cast<char>(c));
  // Only the code page's upper half: a typed glyph of a control code (U+266A
  // is CP437 13) must not act as that control key.
  auto code = unicodeToCp437(c);
  if (code && *code >= 128) return keys::character(static_cast<char>(*code));
  return keys::character(KeyDecoder::kUnknownCharacter);
}

KeyDecoder::KeyDecoder() {
  for (auto& [code, text] : fixedKeyCodes()) bind(code, std::move(text));
  for (const SequenceKey& row : xtermSequences()) {
    sequences_.emplace(row.sequence.substr(1), row.text);  // keyed without the ESC
  }
}

void KeyDecoder::bind(int code, std::string text) {
  codes_.emplace(static_cast<std::uint32_t>(code), std::move(text));
}

void KeyDecoder::bindTerminfoKey(int code, std::string_view sequence, const NamedKey& key) {
  if (sequence.size() > 1 && sequence[0] == '\x1b') {
    auto found = sequences_.find(std::string(sequence.substr(1)));
    if (found != sequences_.end()) {
      bind(code, found->second);
      return;
    }
  }
  bind(code, key.text);
}

std::string KeyDecoder::codeText(std::uint32_t code) const {
  auto found = codes_.find(code);
  return found == codes_.end() ? std::string() : found->second;
}

KeyDecoder::Decoded KeyDecoder::decode(std::span<const KeyEvent> waiting,
                                       bool moreMayFollow) const {
  if (waiting.empty()) return {};
  return decodeAt(waiting, 0, true, moreMayFollow);
}

KeyDecoder::Decoded KeyDecoder::decodeAt(std::span<const KeyEvent> waiting, std::size_t at,
                                         bool altAllowed, bool moreMayFollow) const {
  const KeyEvent& event = waiting[at];
  if (event.isCode) return {codeText(event.value), 1};
  if (event.value != kEsc) {
    std::string bytes;  // a character's bytes: at most 4
    while (bytes.size() < 4 && at + bytes.size() < waiting.size() &&
           !waiting[at + bytes.size()].isCode) {
      bytes.push_back(static_cast<char>(waiting[at + bytes.size()].value));
    }
    const utf8::Decoded character = utf8::decode(bytes, 0);
    if (character.valid) return {characterKeyText(character.character), character.length};
    if (moreMayFollow && at + bytes.size() == waiting.size() && utf8::isTruncated(bytes, 0)) {
      return {"", 0};
    }
    return {keys::character(kUnknownCharacter), 1};
  }

  std::size_t rest = waiting.size() - at - 1;
  if (rest == 0) return {keys::character(keys::kEscape), 1};
  const KeyEvent& next = waiting[at + 1];
  bool introducesSequence = isByte(next, '[') || isByte(next, 'O');
  if (introducesSequence && rest >= 2) return decodeSequence(waiting, at);
  if (!altAllowed) return {keys::character(keys::kEscape), 1};

  // Esc followed at once by a key: Alt with that key. Only Alt with a letter,
  // a digit, minus or equals has a key text; the rest is consumed whole.
  Decoded inner = decodeAt(waiting, at + 1, false, moreMayFollow);
  if (inner.used == 0) return inner;
  std::uint8_t scan = 0;
  if (inner.used == 1 && !next.isCode && next.value < 128) {
    scan = keys::altScan(static_cast<char>(next.value));
  }
  return {scan != 0 ? extended(scan) : std::string(), inner.used + 1};
}

// ESC [ parameters intermediates final, or ESC O parameters final; the Linux
// console's ESC [ [ X as well. An unterminated run is consumed up to the first
// event that cannot belong to it.
KeyDecoder::Decoded KeyDecoder::decodeSequence(std::span<const KeyEvent> waiting,
                                               std::size_t at) const {
  std::size_t end = std::min(waiting.size(), at + kMaxSequence);
  std::size_t i = at + 1;
  std::string body(1, static_cast<char>(waiting[i].value));  // '[' or 'O'
  ++i;
  auto take = [&] { body.push_back(static_cast<char>(waiting[i++].value)); };
  auto finish = [&](bool complete) {
    std::string key;
    if (complete) {
      auto found = sequences_.find(body);
      if (found != sequences_.end()) key = found->second;
    }
    return Decoded{std::move(key), i - at};
  };

  if (body == "[" && isByte(waiting[i], '[')) {
    take();
    if (i < end && inRange(waiting[i], 0x40, 0x7E)) {
      take();
      return finish(true);
    }
    return finish(false);
  }
  while (i < end && inRange(waiting[i], 0x30, 0x3F)) take();
  if (body[0] == '[') {
    while (i < end && inRange(waiting[i], 0x20, 0x2F)) take();
  }
  if (i < end && inRange(waiting[i], 0x40, 0x7E)) {
    take();
    return finish(true);
  }
  return finish(false);
}

}  // namespace ppiterm
