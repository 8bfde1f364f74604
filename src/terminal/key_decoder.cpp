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

// F1-F4 as xterm sends them modified (CSI 1;m P..S), F5-F12 as CSI n ~.
constexpr std::array<int, 8> kFunctionKeyNumbers = {15, 17, 18, 19, 20, 21, 23, 24};

// The sequences xterm-like terminals, the VT220 and the Linux console send for
// keys, whether or not their terminfo entry names them.
std::vector<SequenceKey> buildXtermSequences() {
  std::vector<SequenceKey> table;
  auto add = [&table](const std::string& sequence, std::string text) {
    table.push_back({"\x1b" + sequence, std::move(text)});
  };
  auto function = [](int n, Modifier modifier = Modifier::kNone) {
    return extended(keys::functionKeyScan(n, modifier));
  };
  // The cursor keys, Home and End, in normal (CSI) and application (SS3) mode.
  constexpr std::pair<char, std::uint8_t> kCursor[] = {{'A', keys::kUp},    {'B', keys::kDown},
                                                       {'C', keys::kRight}, {'D', keys::kLeft},
                                                       {'H', keys::kHome},  {'F', keys::kEnd}};
  for (const auto& [final, scan] : kCursor) {
    add(std::string("[") + final, extended(scan));
    add(std::string("O") + final, extended(scan));
  }
  // The VT220's editing keys, CSI 1 ~ to CSI 8 ~.
  constexpr std::uint8_t kEditing[] = {keys::kHome, keys::kIns,  keys::kDel,  keys::kEnd,
                                       keys::kPgUp, keys::kPgDn, keys::kHome, keys::kEnd};
  for (int n = 1; n <= 8; ++n) add("[" + std::to_string(n) + "~", extended(kEditing[n - 1]));
  constexpr std::pair<std::string_view, std::uint8_t> kOthers[] = {
      {"[Z", keys::kShiftTab},    {"[1;5D", keys::kCtrlLeft}, {"[1;5C", keys::kCtrlRight},
      {"[1;5H", keys::kCtrlHome}, {"[1;5F", keys::kCtrlEnd},  {"[5;5~", keys::kCtrlPgUp},
      {"[6;5~", keys::kCtrlPgDn},
  };
  for (const auto& [sequence, scan] : kOthers) add(std::string(sequence), extended(scan));
  // The keypad in application mode (DEC's VT100 keypad, as xterm, tmux and
  // screen send it): SS3 p..y the digits, SS3 j..o "*+,-./", SS3 M Enter. They
  // are the keypad's keys on every terminal, ESC O q included, which xterm's
  // entry names kc1 (see KeyDecoder::bindTerminfoKey).
  for (char digit = '0'; digit <= '9'; ++digit) {
    add(std::string("O") + static_cast<char>('p' + (digit - '0')), keys::character(digit));
  }
  constexpr std::string_view kSymbols = "*+,-./";
  for (std::size_t i = 0; i < kSymbols.size(); ++i) {
    add(std::string("O") + static_cast<char>('j' + i), keys::character(kSymbols[i]));
  }
  add("OM", keys::character(keys::kEnter));
  // F1-F4: SS3 P..S, CSI 11~..14~ (the VT220's), the Linux console's CSI [ A..E
  // (F5 too).
  for (int n = 1; n <= 4; ++n) {
    const char final = static_cast<char>('P' + n - 1);
    add(std::string("O") + final, function(n));
    add("[1" + std::to_string(n) + "~", function(n));
    add(std::string("[[") + static_cast<char>('A' + n - 1), function(n));
    for (const ModifierCodes& m : kModifierCodes) {
      add("[1;" + std::to_string(m.xtermParameter) + final, function(n, m.modifier));
    }
  }
  add("[[E", function(5));
  for (int n = 5; n <= 12; ++n) {
    const std::string number = std::to_string(kFunctionKeyNumbers[static_cast<std::size_t>(n - 5)]);
    add("[" + number + "~", function(n));
    for (const ModifierCodes& m : kModifierCodes) {
      add("[" + number + ";" + std::to_string(m.xtermParameter) + "~", function(n, m.modifier));
    }
  }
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
  for (int n = 1; n <= 12; ++n) {
    table.push_back(
        {"kf" + std::to_string(n), extended(keys::functionKeyScan(n, Modifier::kNone))});
  }
  for (const ModifierCodes& m : kModifierCodes) {
    for (int n = 1; n <= 12; ++n) {
      table.push_back({"kf" + std::to_string(m.functionKeyOffset + n),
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
  if (waiting[at + 1] == '[' && waiting[i] == '[') {
    ++i;
  } else {
    // Parameters, then intermediates; a parameter byte after an intermediate
    // makes the sequence one that means nothing, but it goes on to its final
    // byte all the same.
    const unsigned lowest = waiting[at + 1] == '[' ? 0x20 : 0x30;
    while (i < waiting.size() && i - at < kLongest && inRange(waiting[i], lowest, 0x3F)) ++i;
    if (i - at >= kLongest) return {"", kLongest, Report::kNone, 0, Unfinished::kControlSequence};
  }
  const bool complete = i < waiting.size() && inRange(waiting[i], 0x40, 0x7E);
  if (!complete && i == waiting.size() && moreMayFollow) return {"", 0};
  if (!complete) return {"", i - at};
  ++i;
  const std::string body(waiting.substr(at + 1, i - at - 1));
  Decoded decoded{"", i - at};
  if (auto found = sequences_.find(body); found != sequences_.end()) decoded.key = found->second;
  if (body.starts_with("[?") && body.ends_with('c')) decoded.report = Report::kDeviceAttributes;
  return decoded;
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
