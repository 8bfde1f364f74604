// The key decoder on the bytes a terminal sends, bound as the terminal back
// end binds it: with terminfo sequences of every form.
//
// Random streams: it never crashes, takes at least one and at most all
// waiting bytes per key (none only while the rest of a key may still come,
// and never more than the longest sequence's worth), and every key text is
// "", one byte other than 0, or 0 and the scan code of a listed key.
//
// Streams made of well-formed pieces (a typed character in UTF-8, a listed
// escape sequence, a bound terminfo sequence, an answer of the terminal to
// a query of any length, Alt with a letter, a stray
// byte, a character cut short by a letter): the keys decoded from the whole
// stream equal the pieces' own keys, one after the other, whether or not more
// input may follow (where it may, a key at the end that waits for more is
// decoded as the terminal back end does once none came).
//
// Both with typed characters in UTF-8 and in ISO-8859-1 (a Latin-1 locale),
// where every byte from 0x80 on is the character of the same number: there
// the typed characters are single bytes, and a character's UTF-8 bytes are
// a character each.
#include <fuzzer/FuzzedDataProvider.h>

#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/keys.h"
#include "terminal/key_decoder.h"
#include "util/utf8.h"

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

// Terminfo keys of the forms that are no xterm sequence: the Linux
// console's Shift+F1, a VT52 cursor key, a Wyse function key.
const SequenceKey kBound[] = {
    {"\x1b[25~", keys::extended(keys::kShiftF1)},
    {"\x1b"
     "A",
     keys::extended(keys::kUp)},
    {"\x01@\r", keys::extended(keys::kF1)},
};
constexpr const char* kBoundCapabilities[] = {"kf13", "kcuu1", "kf1"};

KeyDecoder boundDecoder(const std::string& codeset) {
  KeyDecoder d(codeset);
  for (std::size_t i = 0; i < std::size(kBound); ++i) {
    d.bindTerminfoKey(kBound[i].sequence, NamedKey{kBoundCapabilities[i], kBound[i].text});
  }
  return d;
}

// The typed characters' set of this input: UTF-8 or ISO-8859-1.
bool latin1 = false;

const KeyDecoder& decoder() {
  static const KeyDecoder utf8Decoder = boundDecoder("UTF-8");
  static const KeyDecoder latin1Decoder = boundDecoder("ISO-8859-1");
  return latin1 ? latin1Decoder : utf8Decoder;
}

// The key of a byte from 0x80 on in ISO-8859-1: the character of its number.
std::string latin1Key(char byte) {
  return characterKeyText(static_cast<unsigned char>(byte));
}

// Bytes that make escape sequences and UTF-8 starts likely, besides arbitrary ones.
constexpr std::uint8_t kInteresting[] = {27,   '[',  'O',  ';',  '~',  '1',  '5',  'A',  'P',
                                         'a',  'q',  127,  0,    0xE4, 0xC3, 0xA4, 0xE2, 0x95,
                                         0x80, 0xBF, 0xF0, 0x9F, 0xF4, 0xED, 0xC0, 0xFF};

char nextByte(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange(0, 2)) {
    case 0:
      return static_cast<char>(data.PickValueInArray(kInteresting));
    case 1:
      return static_cast<char>(data.ConsumeIntegralInRange<std::uint8_t>(0, 0x7F));
    default:
      return static_cast<char>(data.ConsumeIntegral<std::uint8_t>());
  }
}

// Longest run of bytes a key may wait on: an escape sequence's.
constexpr std::size_t kLongestWait = KeyDecoder::kLongestSequence;

void checkRandomStream(FuzzedDataProvider& data) {
  static const std::bitset<256> listed = listedScanCodes();
  std::string events;
  while (data.remaining_bytes() > 1 && events.size() < 64) events.push_back(nextByte(data));

  std::string_view rest(events);
  KeyDecoder::Unfinished inside = KeyDecoder::Unfinished::kNone;
  while (!rest.empty()) {
    const bool moreMayFollow = data.ConsumeBool();
    KeyDecoder::Decoded decoded = decoder().decode(rest, moreMayFollow, inside);
    if (decoded.used == 0) {
      if (!moreMayFollow || rest.size() >= kLongestWait) std::abort();
      decoded = decoder().decode(rest, false, inside);
    }
    inside = decoded.unfinished;
    if (decoded.used < 1 || decoded.used > rest.size()) std::abort();
    const std::string& key = decoded.key;
    bool valid = key.empty() || (key.size() == 1 && key[0] != '\0') ||
                 (keys::isExtended(key) && listed.test(keys::scanOf(key)));
    if (!valid) std::abort();
    rest.remove_prefix(decoded.used);
  }
}

struct Piece {
  std::string events;
  std::vector<std::string> keys;
};

void addBytes(Piece& piece, std::string_view bytes) {
  piece.events.append(bytes);
}

const std::string kUnknown(1, KeyDecoder::kUnknownCharacter);

Piece typedCharacter(FuzzedDataProvider& data) {
  if (latin1 && data.ConsumeBool()) {
    const char byte = static_cast<char>(data.ConsumeIntegralInRange<std::uint8_t>(0x80, 0xFF));
    return {std::string(1, byte), {latin1Key(byte)}};
  }
  char32_t c = data.ConsumeBool() || latin1 ? data.ConsumeIntegralInRange<char32_t>(0, 0x7F)
                                            : data.ConsumeIntegralInRange<char32_t>(0x80, 0x10FFFF);
  // Not Esc, nor Ctrl+A, which starts the bound Wyse sequence.
  if (c == 27 || c == 1 || (c >= 0xD800 && c <= 0xDFFF)) c = 'x';
  std::string utf8;
  utf8::append(utf8, c);
  Piece piece;
  addBytes(piece, utf8);
  piece.keys = {characterKeyText(c)};
  return piece;
}

// In ISO-8859-1: a character's UTF-8 bytes (as a UTF-8 terminal would send
// it), each the character of its number.
Piece utf8BytesInLatin1(FuzzedDataProvider& data) {
  std::string utf8;
  utf8::append(utf8, data.ConsumeIntegralInRange<char32_t>(0x80, 0xD7FF));
  Piece piece;
  addBytes(piece, utf8);
  for (char byte : utf8) piece.keys.push_back(latin1Key(byte));
  return piece;
}

Piece strayByte(FuzzedDataProvider& data) {
  if (latin1) return utf8BytesInLatin1(data);
  // Bytes that never start a character: C0, C1, F5-FF, and continuation bytes.
  static constexpr std::uint8_t kNeverLead[] = {0xC0, 0xC1, 0xF5, 0xF8, 0xFE, 0xFF};
  std::uint8_t byte = data.ConsumeBool() ? data.PickValueInArray(kNeverLead)
                                         : data.ConsumeIntegralInRange<std::uint8_t>(0x80, 0xBF);
  return {std::string(1, static_cast<char>(byte)), {kUnknown}};
}

// A character's well-formed start without its last byte, then a letter.
Piece cutShort(FuzzedDataProvider& data) {
  if (latin1) return utf8BytesInLatin1(data);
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
  // Not O: Esc O is the start of a keypad or function-key sequence; not A,
  // which the VT52 entry bound here makes its Up.
  static constexpr std::string_view kLetters = "abcxyzBNZ0159-=";
  const char letter = kLetters[data.ConsumeIntegralInRange<std::size_t>(0, kLetters.size() - 1)];
  Piece piece;
  addBytes(piece, std::string("\x1b") + letter);
  piece.keys = {keys::extended(keys::altScan(letter))};
  return piece;
}

// The terminal's answers to queries: no key at all, however long. Short
// ones as terminals send them; long ones of each kind, up to several times
// the longest sequence read as one, with bodies of any bytes such a
// sequence may hold.
Piece terminalAnswer(FuzzedDataProvider& data) {
  static constexpr const char* kAnswers[] = {"\x1bP1$r2 q\x1b\\", "\x1bP0$r\x1b\\", "\x1b[?62;22c",
                                             "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
                                             "\x1b]11;rgb:0000/0000/8b8b\a"};
  Piece piece;
  piece.keys = {""};
  if (data.ConsumeBool()) {
    addBytes(piece, data.PickValueInArray(kAnswers));
    return piece;
  }
  static constexpr const char* kStarts[] = {"\x1b[?", "\x1bP1$r", "\x1b]4;", "\x1b_", "\x1bO"};
  const std::size_t kind = data.ConsumeIntegralInRange<std::size_t>(0, std::size(kStarts) - 1);
  const bool controlSequence = kind == 0 || kind == 4;
  std::string answer = kStarts[kind];
  const std::size_t length =
      data.ConsumeIntegralInRange<std::size_t>(0, 3 * KeyDecoder::kLongestSequence);
  const std::uint8_t seed = data.ConsumeIntegral<std::uint8_t>();
  for (std::size_t i = 0; i < length; ++i) {
    auto byte = static_cast<std::uint8_t>(seed + i * 37);
    if (controlSequence) {
      byte = static_cast<std::uint8_t>(0x30 + byte % 16);
    } else if (byte == 0x1B || byte == 0x07 || byte == 0x18 || byte == 0x1A) {
      byte = 'x';
    }
    answer.push_back(static_cast<char>(byte));
  }
  answer += controlSequence ? "c" : (kind == 2 ? "\a" : "\x1b\\");
  addBytes(piece, answer);
  return piece;
}

Piece boundSequence(FuzzedDataProvider& data) {
  const SequenceKey& row =
      kBound[data.ConsumeIntegralInRange<std::size_t>(0, std::size(kBound) - 1)];
  Piece piece;
  addBytes(piece, row.sequence);
  piece.keys = {row.text};
  return piece;
}

Piece nextPiece(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange(0, 6)) {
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
    case 5:
      return terminalAnswer(data);
    default:
      return boundSequence(data);
  }
}

// As the terminal back end decodes: a key that waits for more is decoded
// without the flag where no more comes.
// The rest of a sequence too long to be read as one is no key of its own.
std::vector<std::string> decodeAll(std::string_view rest, bool moreMayFollow) {
  std::vector<std::string> keys;
  KeyDecoder::Unfinished inside = KeyDecoder::Unfinished::kNone;
  while (!rest.empty()) {
    KeyDecoder::Decoded decoded = decoder().decode(rest, moreMayFollow, inside);
    if (decoded.used == 0 && moreMayFollow) decoded = decoder().decode(rest, false, inside);
    if (decoded.used < 1 || decoded.used > rest.size()) std::abort();
    if (inside == KeyDecoder::Unfinished::kNone) keys.push_back(decoded.key);
    inside = decoded.unfinished;
    rest.remove_prefix(decoded.used);
  }
  return keys;
}

void checkWellFormedPieces(FuzzedDataProvider& data) {
  std::string events;
  std::vector<std::string> expected;
  for (int count = 0; count < 24 && data.remaining_bytes() > 0; ++count) {
    Piece piece = nextPiece(data);
    events += piece.events;
    expected.insert(expected.end(), piece.keys.begin(), piece.keys.end());
  }
  if (data.ConsumeBool()) {  // Esc with nothing after it is Esc
    events.push_back('\x1b');
    expected.push_back(keys::character(keys::kEscape));
  }
  if (decodeAll(events, false) != expected) std::abort();
  if (decodeAll(events, true) != expected) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  latin1 = data.ConsumeBool();
  if (data.ConsumeBool()) {
    checkWellFormedPieces(data);
  } else {
    checkRandomStream(data);
  }
  return 0;
}
