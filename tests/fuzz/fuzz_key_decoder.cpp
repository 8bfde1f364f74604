// The key decoder on what wgetch delivers: input bytes and key codes.
//
// Random streams: it never crashes, takes at least one and at most all
// waiting events per key (none only while the rest of a character may still
// come), and every key text is "", one byte other than 0, or 0 and the scan
// code of a listed key.
//
// Streams made of well-formed pieces (a typed character in UTF-8, a listed
// escape sequence, Alt with a letter, a key code, a stray byte, a character
// cut short by a letter): the keys decoded from the whole stream equal the
// pieces' own keys, one after the other, whether or not more input may follow.
#include <curses.h>
#include <fuzzer/FuzzedDataProvider.h>

#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_decoder.h"
#include "console/keys.h"
#include "console/utf8.h"

namespace {

using namespace ppiterm;

std::bitset<256> listedScanCodes() {
  std::bitset<256> listed;
  auto range = [&](int first, int last) {
    for (int scan = first; scan <= last; ++scan) listed.set(static_cast<std::size_t>(scan));
  };
  range(3, 3);      // Ctrl+2
  range(15, 15);    // Shift+Tab
  range(59, 68);    // F1-F10
  range(71, 73);    // Home, Up, PgUp
  range(75, 75);    // Left
  range(77, 77);    // Right
  range(79, 83);    // End, Down, PgDn, Ins, Del
  range(84, 113);   // Shift, Ctrl, Alt + F1-F10
  range(114, 119);  // Ctrl+PrtSc, Ctrl+Left, Ctrl+Right, Ctrl+End, Ctrl+PgDn, Ctrl+Home
  range(120, 131);  // Alt+1..Alt+0, Alt+minus, Alt+equals
  range(132, 140);  // Ctrl+PgUp, F11, F12 and their Shift, Ctrl, Alt forms
  for (char letter = 'A'; letter <= 'Z'; ++letter) listed.set(keys::altScan(letter));
  return listed;
}

constexpr int kRunTimeCode = 550;  // as ncurses assigns Ctrl+Left's code
constexpr int kPrivateCode = 0x7000;

const KeyDecoder& decoder() {
  static const KeyDecoder instance = [] {
    KeyDecoder d;
    d.bind(kRunTimeCode, keys::extended(keys::kCtrlLeft));
    d.bind(kPrivateCode, keys::extended(keys::kCtrlPgUp));
    return d;
  }();
  return instance;
}

// Bytes that make escape sequences and UTF-8 starts likely, besides arbitrary ones.
constexpr std::uint8_t kInteresting[] = {27,   '[',  'O',  ';',  '~',  '1',  '5',  'A',  'P',
                                         'a',  'q',  127,  0,    0xE4, 0xC3, 0xA4, 0xE2, 0x95,
                                         0x80, 0xBF, 0xF0, 0x9F, 0xF4, 0xED, 0xC0, 0xFF};

KeyEvent nextEvent(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange(0, 4)) {
    case 0:
      return KeyEvent::byte(data.PickValueInArray(kInteresting));
    case 1:
      return KeyEvent::byte(data.ConsumeIntegralInRange<std::uint8_t>(0, 0x7F));
    case 2:
      return KeyEvent::byte(data.ConsumeIntegral<std::uint8_t>());
    case 3:
      return KeyEvent::code(data.ConsumeIntegralInRange(KEY_MIN, KEY_MAX + 200));
    default:
      return KeyEvent::code(data.ConsumeIntegral<int>());
  }
}

void checkRandomStream(FuzzedDataProvider& data) {
  static const std::bitset<256> listed = listedScanCodes();
  std::vector<KeyEvent> events;
  while (data.remaining_bytes() > 1 && events.size() < 64) events.push_back(nextEvent(data));

  std::span<const KeyEvent> rest(events);
  while (!rest.empty()) {
    const bool moreMayFollow = data.ConsumeBool();
    KeyDecoder::Decoded decoded = decoder().decode(rest, moreMayFollow);
    if (decoded.used == 0) {
      if (!moreMayFollow || rest.size() > 4) std::abort();
      decoded = decoder().decode(rest, false);
    }
    if (decoded.used < 1 || decoded.used > rest.size()) std::abort();
    const std::string& key = decoded.key;
    bool valid = key.empty() || (key.size() == 1 && key[0] != '\0') ||
                 (keys::isExtended(key) && listed.test(keys::scanOf(key)));
    if (!valid) std::abort();
    rest = rest.subspan(decoded.used);
  }
}

struct Piece {
  std::vector<KeyEvent> events;
  std::vector<std::string> keys;
};

void addBytes(Piece& piece, std::string_view bytes) {
  for (char c : bytes) piece.events.push_back(KeyEvent::byte(static_cast<std::uint8_t>(c)));
}

const std::string kUnknown(1, KeyDecoder::kUnknownCharacter);

Piece typedCharacter(FuzzedDataProvider& data) {
  char32_t c = data.ConsumeBool() ? data.ConsumeIntegralInRange<char32_t>(0, 0x7F)
                                  : data.ConsumeIntegralInRange<char32_t>(0x80, 0x10FFFF);
  if (c == 27 || (c >= 0xD800 && c <= 0xDFFF)) c = 'x';
  std::string utf8;
  utf8::append(utf8, c);
  Piece piece;
  addBytes(piece, utf8);
  piece.keys = {characterKeyText(c)};
  return piece;
}

Piece strayByte(FuzzedDataProvider& data) {
  // Bytes that never start a character: C0, C1, F5-FF, and continuation bytes.
  static constexpr std::uint8_t kNeverLead[] = {0xC0, 0xC1, 0xF5, 0xF8, 0xFE, 0xFF};
  std::uint8_t byte = data.ConsumeBool() ? data.PickValueInArray(kNeverLead)
                                         : data.ConsumeIntegralInRange<std::uint8_t>(0x80, 0xBF);
  return {{KeyEvent::byte(byte)}, {kUnknown}};
}

// A character's well-formed start without its last byte, then a letter.
Piece cutShort(FuzzedDataProvider& data) {
  std::string utf8;
  utf8::append(utf8, data.ConsumeIntegralInRange<char32_t>(0x800, 0xD7FF));  // three bytes
  const std::size_t kept = data.ConsumeIntegralInRange<std::size_t>(1, 2);
  Piece piece;
  addBytes(piece, utf8.substr(0, kept));
  addBytes(piece, "k");
  piece.keys.assign(kept, kUnknown);
  piece.keys.push_back("k");
  return piece;
}

Piece listedSequence(FuzzedDataProvider& data) {
  const std::vector<SequenceKey>& table = xtermSequences();
  const SequenceKey& row = table[data.ConsumeIntegralInRange<std::size_t>(0, table.size() - 1)];
  Piece piece;
  addBytes(piece, row.sequence);
  piece.keys = {row.text};
  return piece;
}

Piece altKey(FuzzedDataProvider& data) {
  // Not O: Esc O is the start of a keypad or function-key sequence.
  static constexpr std::string_view kLetters = "abcxyzABNZ0159-=";
  const char letter = kLetters[data.ConsumeIntegralInRange<std::size_t>(0, kLetters.size() - 1)];
  Piece piece;
  addBytes(piece, std::string("\x1b") + letter);
  piece.keys = {keys::extended(keys::altScan(letter))};
  return piece;
}

Piece keyCode(FuzzedDataProvider& data) {
  const struct {
    int code;
    std::string key;
  } kCodes[] = {
      {KEY_UP, keys::extended(keys::kUp)},
      {KEY_F(1), keys::extended(keys::kF1)},
      {KEY_F(25), keys::extended(keys::kCtrlF1)},
      {KEY_BTAB, keys::extended(keys::kShiftTab)},
      {KEY_BACKSPACE, keys::character(keys::kBackspace)},
      {kRunTimeCode, keys::extended(keys::kCtrlLeft)},
      {kPrivateCode, keys::extended(keys::kCtrlPgUp)},
      {KEY_SLEFT, ""},
  };
  const auto& row = kCodes[data.ConsumeIntegralInRange<std::size_t>(0, std::size(kCodes) - 1)];
  return {{KeyEvent::code(row.code)}, {row.key}};
}

Piece nextPiece(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange(0, 5)) {
    case 0:
      return typedCharacter(data);
    case 1:
      return strayByte(data);
    case 2:
      return cutShort(data);
    case 3:
      return listedSequence(data);
    case 4:
      return altKey(data);
    default:
      return keyCode(data);
  }
}

std::vector<std::string> decodeAll(std::span<const KeyEvent> rest, bool moreMayFollow) {
  std::vector<std::string> keys;
  while (!rest.empty()) {
    KeyDecoder::Decoded decoded = decoder().decode(rest, moreMayFollow);
    if (decoded.used < 1 || decoded.used > rest.size()) std::abort();
    keys.push_back(decoded.key);
    rest = rest.subspan(decoded.used);
  }
  return keys;
}

void checkWellFormedPieces(FuzzedDataProvider& data) {
  std::vector<KeyEvent> events;
  std::vector<std::string> expected;
  for (int count = 0; count < 24 && data.remaining_bytes() > 0; ++count) {
    Piece piece = nextPiece(data);
    events.insert(events.end(), piece.events.begin(), piece.events.end());
    expected.insert(expected.end(), piece.keys.begin(), piece.keys.end());
  }
  if (data.ConsumeBool()) {  // Esc with nothing after it is Esc
    events.push_back(KeyEvent::byte(27));
    expected.push_back(keys::character(keys::kEscape));
  }
  if (decodeAll(events, false) != expected) std::abort();
  if (decodeAll(events, true) != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  if (data.ConsumeBool()) {
    checkWellFormedPieces(data);
  } else {
    checkRandomStream(data);
  }
  return 0;
}
