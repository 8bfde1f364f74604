#include "terminal/key_decoder.h"

#include <iconv.h>

#include <array>
#include <utility>

#include "console/cp437_text.h"
#include "console/keys.h"
#include "util/utf8.h"

namespace ppiterm {
namespace {

using keys::extended;
using keys::Modifier;

constexpr char32_t kEsc = 27;
constexpr char kBel = 7;
constexpr char kCan = 0x18;  // cancels a sequence
constexpr char kSub = 0x1A;  // so does this
constexpr std::size_t kLongest = KeyDecoder::kLongestSequence;

// The second byte of ESC P (DCS), ESC ] (OSC), ESC X (SOS), ESC ^ (PM) and
// ESC _ (APC): a control string up to ST (ESC \) or BEL follows.
bool introducesString(char byte) {
  return byte == 'P' || byte == ']' || byte == 'X' || byte == '^' || byte == '_';
}

// Each modifier a function key can have, as the two places number it:
// terminfo numbers the modified function keys on from F12 (Shift+F1 is
// kf13, Ctrl+F1 kf25, Alt+F1 kf49), and xterm sends the modifier as a
// parameter. Ctrl+Shift (kf37-kf48, xterm's 6) has no key text.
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

// The keypad in application mode (DEC's VT100 keypad, as xterm, tmux and
// screen send it): ESC O p..y the digits 0-9, ESC O j..o "* + , - . /",
// ESC O M Enter. They are the keypad's keys on every terminal, ESC O q
// included, which xterm's entry names kc1 (see KeyDecoder::bindTerminfoKey).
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

bool inRange(char byte, unsigned low, unsigned high) {
  const auto value = static_cast<unsigned char>(byte);
  return value >= low && value <= high;
}

// The characters of the bytes 0x80-0xFF in `codeset`, through iconv: 0 for
// a byte that is no character there on its own (in a set of longer
// characters, or one that iconv does not know, every byte); nothing for
// UTF-8.
std::vector<char32_t> upperHalfOf(const std::string& codeset) {
  if (codeset == "UTF-8") return {};
  std::vector<char32_t> characters(128, 0);
  const iconv_t conversion = iconv_open("UTF-32LE", codeset.c_str());
  if (conversion == reinterpret_cast<iconv_t>(-1)) return characters;
  for (std::size_t i = 0; i < characters.size(); ++i) {
    char byte = static_cast<char>(0x80 + i);
    unsigned char out[8];
    char* in = &byte;
    char* next = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    iconv(conversion, nullptr, nullptr, nullptr, nullptr);
    if (iconv(conversion, &in, &inLeft, &next, &outLeft) == static_cast<std::size_t>(-1) ||
        sizeof out - outLeft != 4) {
      continue;
    }
    characters[i] =
        char32_t{out[0]} | char32_t{out[1]} << 8 | char32_t{out[2]} << 16 | char32_t{out[3]} << 24;
  }
  iconv_close(conversion);
  return characters;
}

std::vector<NamedKey> buildTerminfoKeys() {
  std::vector<NamedKey> table = {
      {"kcuu1", extended(keys::kUp)},
      {"kcud1", extended(keys::kDown)},
      {"kcub1", extended(keys::kLeft)},
      {"kcuf1", extended(keys::kRight)},
      {"khome", extended(keys::kHome)},
      {"kend", extended(keys::kEnd)},
      {"kpp", extended(keys::kPgUp)},
      {"knp", extended(keys::kPgDn)},
      {"kich1", extended(keys::kIns)},
      {"kdch1", extended(keys::kDel)},
      {"kcbt", extended(keys::kShiftTab)},
      {"kent", keys::character(keys::kEnter)},
      {"kbs", keys::character(keys::kBackspace)},
      // The VT220 names of Home and End.
      {"kfnd", extended(keys::kHome)},
      {"kslt", extended(keys::kEnd)},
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
  // kf1..kf60 as strings that outlive the table: the capability names.
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names;
    for (int n = 1; n <= 60; ++n) names.push_back("kf" + std::to_string(n));
    return names;
  }();
  for (int n = 1; n <= 12; ++n) {
    table.push_back({kNames[static_cast<std::size_t>(n - 1)].c_str(),
                     extended(keys::functionKeyScan(n, Modifier::kNone))});
  }
  for (const ModifierCodes& m : kModifierCodes) {
    for (int n = 1; n <= 12; ++n) {
      table.push_back({kNames[static_cast<std::size_t>(m.functionKeyOffset + n - 1)].c_str(),
                       extended(keys::functionKeyScan(n, m.modifier))});
    }
  }
  return table;
}

}  // namespace

const std::vector<NamedKey>& terminfoKeys() {
  static const std::vector<NamedKey> table = buildTerminfoKeys();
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
  for (const SequenceKey& row : xtermSequences()) {
    sequences_.emplace(row.sequence.substr(1), row.text);  // keyed without the ESC
  }
}

KeyDecoder::KeyDecoder(const std::string& codeset) : KeyDecoder() {
  upperHalf_ = upperHalfOf(codeset);
}

void KeyDecoder::bindTerminfoKey(std::string_view sequence, const NamedKey& key) {
  if (sequence.size() < 2) return;
  const bool escapeSequence =
      sequence[0] == '\x1b' && (sequence[1] == '[' || sequence[1] == 'O') && sequence.size() > 2;
  if (escapeSequence) {
    sequences_.emplace(std::string(sequence.substr(1)), key.text);
    return;
  }
  for (const SequenceKey& other : others_) {
    if (other.sequence == sequence) return;
  }
  others_.push_back({std::string(sequence), key.text});
}

KeyDecoder::OtherMatch KeyDecoder::matchOther(std::string_view waiting, std::size_t at) const {
  OtherMatch match;
  const std::string_view rest = waiting.substr(at);
  for (const SequenceKey& other : others_) {
    if (rest.starts_with(other.sequence)) {
      if (match.key == nullptr || other.sequence.size() > match.key->sequence.size()) {
        match.key = &other;
      }
    } else if (std::string_view(other.sequence).starts_with(rest)) {
      match.prefix = true;
    }
  }
  return match;
}

KeyDecoder::Decoded KeyDecoder::decode(std::string_view waiting, bool moreMayFollow,
                                       Unfinished inside) const {
  if (waiting.empty()) return {"", 0, Report::kNone, 0, inside};
  if (inside != Unfinished::kNone) return decodeRest(waiting, inside, moreMayFollow);
  return decodeAt(waiting, 0, true, moreMayFollow);
}

KeyDecoder::Decoded KeyDecoder::decodeAt(std::string_view waiting, std::size_t at, bool altAllowed,
                                         bool moreMayFollow) const {
  if (!others_.empty() && altAllowed && inRange(waiting[at], 0, 0x1F)) {
    const OtherMatch other = matchOther(waiting, at);
    if (other.prefix && moreMayFollow) return {"", 0};
    if (other.key != nullptr) return {other.key->text, other.key->sequence.size()};
  }
  if (waiting[at] != kEsc) {
    if (const auto byte = static_cast<unsigned char>(waiting[at]);
        byte >= 0x80 && !upperHalf_.empty()) {
      const char32_t character = upperHalf_[byte - 0x80];
      if (character == 0) return {keys::character(kUnknownCharacter), 1};
      return {characterKeyText(character), 1};
    }
    const std::string_view bytes = waiting.substr(at, 4);  // a character's bytes: at most 4
    const utf8::Decoded character = utf8::decode(bytes, 0);
    if (character.valid) return {characterKeyText(character.character), character.length};
    if (moreMayFollow && at + bytes.size() == waiting.size() && utf8::isTruncated(bytes, 0)) {
      return {"", 0};
    }
    return {keys::character(kUnknownCharacter), 1};
  }

  const std::size_t rest = waiting.size() - at - 1;
  if (rest == 0) {
    if (moreMayFollow) return {"", 0};
    return {keys::character(keys::kEscape), 1};
  }
  const char next = waiting[at + 1];
  const bool introducesSequence = next == '[' || next == 'O';
  if ((introducesSequence || introducesString(next)) && rest == 1 && moreMayFollow) {
    return {"", 0};
  }
  if (introducesString(next)) {
    if (std::optional<Decoded> string = decodeString(waiting, at, moreMayFollow)) return *string;
  }
  if (introducesSequence && rest >= 2) return decodeSequence(waiting, at, moreMayFollow);
  if (!altAllowed) return {keys::character(keys::kEscape), 1};

  // Esc followed at once by a key: Alt with that key (ESC with intermediates,
  // ECMA-48's character-set designations, goes to a terminal, never comes
  // from one: Esc with minus stays Alt+minus). Only Alt with a letter,
  // a digit, minus or equals has a key text; the rest (Alt with a sequence
  // among them) is consumed whole.
  Decoded inner = decodeAt(waiting, at + 1, false, moreMayFollow);
  if (inner.used == 0) return inner;
  std::uint8_t scan = 0;
  if (inner.used == 1 && static_cast<unsigned char>(next) < 128) scan = keys::altScan(next);
  return {scan != 0 ? extended(scan) : std::string(), inner.used + 1, inner.report, inner.shape,
          inner.unfinished};
}

// ESC P/]/X/^/_, the string, then ST or BEL; a byte of the string may be
// anything but ESC, BEL, CAN and SUB. Nothing where the bytes are no whole
// string (Alt+P and what follows).
std::optional<KeyDecoder::Decoded> KeyDecoder::decodeString(std::string_view waiting,
                                                            std::size_t at,
                                                            bool moreMayFollow) const {
  std::size_t i = at + 2;
  std::size_t end = 0;  // after the terminator
  for (; end == 0; ++i) {
    if (i - at >= kLongest) return Decoded{"", kLongest, Report::kNone, 0, Unfinished::kString};
    if (i == waiting.size()) {
      if (moreMayFollow) return Decoded{"", 0};
      return std::nullopt;
    }
    const char byte = waiting[i];
    if (byte == kBel) {
      end = i + 1;
    } else if (byte == '\x1b') {
      if (i + 1 == waiting.size() && moreMayFollow) return Decoded{"", 0};
      if (i + 1 == waiting.size() || waiting[i + 1] != '\\') return std::nullopt;
      end = i + 2;
    } else if (byte == kCan || byte == kSub) {
      return std::nullopt;
    }
  }
  Decoded decoded{"", end - at};
  // A DECRQSS answer for DECSCUSR: DCS digits $ r Ps SP q ST.
  if (waiting[at + 1] != 'P') return decoded;
  std::string_view body = waiting.substr(at + 2, i - 1 - (at + 2));
  while (!body.empty() && inRange(body[0], '0', '9')) body.remove_prefix(1);
  if (body.size() == 5 && body.starts_with("$r") && inRange(body[2], '0', '6') &&
      body.substr(3) == " q") {
    decoded.report = Report::kCursorShape;
    decoded.shape = body[2] - '0';
  }
  return decoded;
}

// ESC [ parameters intermediates final, or ESC O parameters final; the Linux
// console's ESC [ [ X as well. An unterminated run is consumed up to the first
// byte that cannot belong to it, or waited for where it may still go on.
KeyDecoder::Decoded KeyDecoder::decodeSequence(std::string_view waiting, std::size_t at,
                                               bool moreMayFollow) const {
  std::size_t i = at + 2;
  auto finish = [&](bool complete) {
    Decoded decoded{"", i - at};
    if (complete) {
      const std::string_view body = waiting.substr(at + 1, i - at - 1);
      auto found = sequences_.find(std::string(body));
      if (found != sequences_.end()) decoded.key = found->second;
      if (body.starts_with("[?") && body.ends_with('c')) {
        decoded.report = Report::kDeviceAttributes;
      }
    }
    return decoded;
  };

  if (waiting[at + 1] == '[' && waiting[i] == '[') {
    ++i;
    if (i < waiting.size() && inRange(waiting[i], 0x40, 0x7E)) {
      ++i;
      return finish(true);
    }
    if (i == waiting.size() && moreMayFollow) return {"", 0};
    return finish(false);
  }
  // Parameters, then intermediates; a parameter byte after an intermediate
  // makes the sequence one that means nothing, but it goes on to its final
  // byte all the same.
  const unsigned lowest = waiting[at + 1] == '[' ? 0x20 : 0x30;
  while (i < waiting.size() && i - at < kLongest && inRange(waiting[i], lowest, 0x3F)) ++i;
  if (i - at >= kLongest) {
    return {"", kLongest, Report::kNone, 0, Unfinished::kControlSequence};
  }
  if (i < waiting.size() && inRange(waiting[i], 0x40, 0x7E)) {
    ++i;
    return finish(true);
  }
  if (i == waiting.size() && moreMayFollow) return {"", 0};
  return finish(false);
}

KeyDecoder::Decoded KeyDecoder::decodeRest(std::string_view waiting, Unfinished inside,
                                           bool moreMayFollow) const {
  std::size_t i = 0;
  Decoded decoded{"", 0, Report::kNone, 0, inside};
  if (inside == Unfinished::kString) {
    for (; i < waiting.size(); ++i) {
      const char byte = waiting[i];
      if (byte == kBel || byte == kCan || byte == kSub) {
        return {"", i + 1};
      }
      if (byte == '\x1b') {
        if (i + 1 < waiting.size()) {
          if (waiting[i + 1] == '\\') return {"", i + 2};
          break;  // ends the string and starts what comes next
        }
        if (i > 0) return {"", i, Report::kNone, 0, inside};  // the ESC may start ST
        if (moreMayFollow) return {"", 0, Report::kNone, 0, inside};
        return {"", 1};
      }
    }
    if (i == waiting.size()) return {"", i, Report::kNone, 0, inside};
  } else {
    while (i < waiting.size() && inRange(waiting[i], 0x20, 0x3F)) ++i;
    if (i == waiting.size()) return {"", i, Report::kNone, 0, inside};
    if (inRange(waiting[i], 0x40, 0x7E)) return {"", i + 1};
  }
  // Ended by a byte that belongs to what comes next.
  if (i > 0) return {"", i};
  return decode(waiting, moreMayFollow);
}

}  // namespace ppiterm
