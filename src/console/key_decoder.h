#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Turns what ncurses delivers (key codes and the input's bytes) into the key
// texts of console/keys.h. Pure data and lookups: the terminal back end feeds
// it the events that are waiting and binds the key codes that ncurses assigns
// at run time; the tests feed it sequences directly.
namespace ppiterm {

// One result of wgetch: a key code, or one byte of the input as it came.
// Typed characters are decoded from their UTF-8 bytes here, not by ncurses,
// so that a byte that is no part of valid UTF-8 cannot swallow the next key.
struct KeyEvent {
  bool isCode = false;
  std::uint32_t value = 0;

  static constexpr KeyEvent code(int c) { return {true, static_cast<std::uint32_t>(c)}; }
  static constexpr KeyEvent byte(std::uint8_t b) { return {false, b}; }
  bool operator==(const KeyEvent&) const = default;
};

// A key that terminfo names by a capability; its code is assigned at run time
// (or is one of ncurses' fixed codes, as KEY_C1 for kc1).
struct NamedKey {
  const char* capability;
  std::string text;
};

// A raw key sequence (ESC included) as xterm-style terminals send it.
struct SequenceKey {
  std::string sequence;
  std::string text;
};

// The keys that terminfo names and that have a key text: the modified
// cursor keys (kLFT5 = Ctrl+Left, ...) and the keypad's 3x3 block (ka1 ...
// kc3). Ctrl+Up, Ctrl+Down, Ctrl+Ins and Ctrl+Del have none: like every
// unbound code they are consumed without a key text.
const std::vector<NamedKey>& terminfoKeys();

// The common xterm, VT220 and Linux-console sequences, and the keypad in
// application mode. Where a terminfo entry lacks one, the back end adds it
// with define_key; the decoder also knows them for the case that ncurses
// passes a sequence on byte by byte.
const std::vector<SequenceKey>& xtermSequences();

class KeyDecoder {
 public:
  struct Decoded {
    std::string key;  // "" when the events make a key without a key text
    // Events taken, at least 1; 0 only when asked to wait for the rest of a
    // character (see decode).
    std::size_t used = 0;
  };

  // Knows the fixed ncurses key codes (KEY_F(n), KEY_UP, KEY_BTAB, ...).
  KeyDecoder();

  // Binds a code assigned at run time; a code already bound keeps its text.
  void bind(int code, std::string text);

  // Binds the code that ncurses returns for a terminfo key whose sequence in
  // this terminal's entry is `sequence`. Where the sequence is one of
  // xtermSequences(), its meaning there wins over the capability's: terminfo
  // names the keypad keys by their place (ka1 "upper left"), and the entries
  // disagree on which key that is (xterm's ka1 is ESC O w, the 7; vt100's is
  // ESC O q, the 1), while ESC O q is the keypad's 1 on every terminal.
  void bindTerminfoKey(int code, std::string_view sequence, const NamedKey& key);

  // Decodes the key that starts at waiting[0]; `waiting` holds every event
  // that is waiting right now, so Esc followed at once by another key is read
  // as Alt with that key, and Esc with nothing after it as Esc. Keys without a
  // key text (Ctrl+Up, Alt+Enter, an unknown escape sequence) give "" and are
  // consumed whole. A typed character that code page 437 lacks gives "?"
  // (kUnknownCharacter), which is no option key of the program; so do the
  // glyphs of codes 1-31 and 127, whose codes are control keys, and every
  // byte that is no part of a well-formed UTF-8 character, each as a key of
  // its own. With `moreMayFollow`, a character whose first bytes are waiting
  // and well formed but whose last ones are not yet gives used 0: the caller
  // waits a moment for them and decodes again (without the flag once no more
  // come, which makes each of those bytes a "?").
  Decoded decode(std::span<const KeyEvent> waiting, bool moreMayFollow = false) const;

  static constexpr char kUnknownCharacter = '?';

 private:
  Decoded decodeAt(std::span<const KeyEvent> waiting, std::size_t at, bool altAllowed,
                   bool moreMayFollow) const;
  Decoded decodeSequence(std::span<const KeyEvent> waiting, std::size_t at) const;
  std::string codeText(std::uint32_t code) const;

  std::unordered_map<std::uint32_t, std::string> codes_;
  std::unordered_map<std::string, std::string> sequences_;
};

// The key text of a typed character (Unicode code point), as KeyDecoder gives it.
std::string characterKeyText(char32_t character);

}  // namespace ppiterm
