#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Turns the bytes that the terminal sends into the key texts of
// console/keys.h: pure data and lookups, fed the bytes that are waiting.
namespace ppiterm {

// A key that terminfo names by a capability (kcuu1 the cursor's Up, kf13
// Shift+F1, ka1 the keypad's upper left key), and its key text.
struct NamedKey {
  std::string capability;
  std::string text;
};

// A raw key sequence (ESC included) and its key text.
struct SequenceKey {
  std::string sequence;
  std::string text;
};

// The keys that terminfo names and that have a key text: the cursor and
// editing keys, F1-F12 with Shift, Ctrl and Alt (kf13-kf60, as ncurses
// numbers them), the modified cursor keys (kLFT5 = Ctrl+Left, ...) and the
// keypad's 3x3 block (ka1 ... kc3). Ctrl+Up, Ctrl+Down, Ctrl+Ins and Ctrl+Del
// have none: like every unknown sequence they are consumed without a key text.
const std::vector<NamedKey>& terminfoKeys();

// The common xterm, VT220 and Linux-console sequences, and the keypad in
// application mode: known on every terminal, whether or not its entry names
// them.
const std::vector<SequenceKey>& xtermSequences();

class KeyDecoder {
 public:
  // The terminal's answers to the program's queries at the start
  // (TerminfoTerminal): no keys, but reports.
  enum class Report {
    kNone,
    kCursorShape,       // DECRQSS for DECSCUSR: DCS 1 $ r Ps SP q ST
    kDeviceAttributes,  // DA1: CSI ? ... c, the answer that comes last
  };

  // Where the bytes taken end inside a sequence longer than kLongestSequence.
  enum class Unfinished {
    kNone,
    kControlSequence,  // CSI or SS3: up to a final byte 0x40-0x7E
    kString,           // DCS, OSC, SOS, PM, APC: up to ST or BEL
  };

  struct Decoded {
    std::string key;       // "" when the bytes make a key without a key text
    std::size_t used = 0;  // at least 1; 0 only when the rest of a key may come
    Report report = Report::kNone;
    int shape = 0;                              // kCursorShape: the DECSCUSR parameter
    Unfinished unfinished = Unfinished::kNone;  // what the next decode is given
  };

  // The longest control sequence read as one: far longer than any answer
  // of a terminal (xterm's device attributes take 35 bytes).
  static constexpr std::size_t kLongestSequence = 1024;

  // Knows xtermSequences(); typed characters come in UTF-8.
  KeyDecoder();
  // Typed characters come in `codeset` (as nl_langinfo(CODESET) names it).
  // Other than UTF-8, it is a character set of one byte per character
  // (ISO-8859-1, ISO-8859-15), in which the terminal of such a locale sends
  // ä or ß: each byte from 0x80 on is its character there, or "?" where it
  // is none on its own (in a set of longer characters, or one that iconv
  // does not know, every such byte).
  explicit KeyDecoder(const std::string& codeset);

  // Binds the sequence that this terminal's entry gives the terminfo key
  // `key`. Where the sequence is one of xtermSequences(), its meaning there
  // wins over the capability's: terminfo names the keypad keys by their place
  // (ka1 "upper left"), and the entries disagree on which key that is (xterm's
  // ka1 is ESC O w, the 7; vt100's is ESC O q, the 1), while ESC O q is the
  // keypad's 1 on every terminal. A sequence already bound keeps its text; a
  // single byte is never bound (the entries that give ^H or ^K to a cursor key
  // would take Ctrl+H and Ctrl+K away).
  void bindTerminfoKey(std::string_view sequence, const NamedKey& key);

  // Decodes the key that starts at waiting[0]; `waiting` holds every byte
  // that is waiting right now, so Esc followed at once by another key is read
  // as Alt with that key, and Esc with nothing after it as Esc. Keys without a
  // key text (Ctrl+Up, Alt+Enter, an unknown escape sequence) give "" and are
  // consumed whole. A typed character that code page 437 lacks gives "?"
  // (kUnknownCharacter), which is no option key of the program; so do the
  // glyphs of codes 1-31 and 127, whose codes are control keys, and every
  // byte that is no part of a well-formed character, each as a key of its
  // own. With `moreMayFollow`, a key whose last bytes may still come (a
  // character's first UTF-8 bytes, Esc alone, the start of an escape
  // sequence) gives used 0: the caller waits a moment and decodes again
  // (without the flag once no more come, which makes Esc alone the Escape
  // key). The answers to the start-up queries are reported.
  //
  // Every control sequence is consumed whole, so that no byte of a
  // terminal's answer acts as a key: CSI and SS3 up to their final byte, the
  // control strings (DCS, OSC, SOS, PM, APC) up to ST or BEL. A control
  // string needs its terminator among the bytes that came together: without
  // one, ESC P is Alt+P and what follows are keys. A sequence longer than
  // kLongestSequence gives its first bytes and `unfinished`, which the caller
  // hands to the next decode as `inside`, to drop the bytes up to its end.
  Decoded decode(std::string_view waiting, bool moreMayFollow = false,
                 Unfinished inside = Unfinished::kNone) const;

  static constexpr char kUnknownCharacter = '?';

 private:
  Decoded decodeAt(std::string_view waiting, std::size_t at, bool altAllowed,
                   bool moreMayFollow) const;
  Decoded decodeSequence(std::string_view waiting, std::size_t at, bool moreMayFollow) const;
  // Nothing where the bytes are no whole control string.
  std::optional<Decoded> decodeString(std::string_view waiting, std::size_t at,
                                      bool moreMayFollow) const;
  Decoded decodeRest(std::string_view waiting, Unfinished inside, bool moreMayFollow) const;
  // A bound sequence of another form than ESC [ and ESC O (ESC A on a VT52,
  // ^A @ CR on a Wyse); `prefix` when only its start is waiting.
  struct OtherMatch {
    const SequenceKey* key = nullptr;
    bool prefix = false;
  };
  OtherMatch matchOther(std::string_view waiting, std::size_t at) const;

  // In a character set of one byte per character, the characters of the
  // bytes 0x80-0xFF (0 where the set has none); empty for UTF-8.
  std::vector<char32_t> upperHalf_;
  std::unordered_map<std::string, std::string> sequences_;  // keyed without the ESC
  std::vector<SequenceKey> others_;
};

// The key text of a typed character (Unicode code point), as KeyDecoder gives it.
std::string characterKeyText(char32_t character);

}  // namespace ppiterm
