#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Turns what ncurses delivers (key codes and Unicode characters) into the key
// texts of console/keys.h. Pure data and lookups: the terminal back end feeds
// it the events that are waiting and binds the key codes that ncurses assigns
// at run time; the tests feed it sequences directly.
namespace ppiterm {

// One result of wget_wch: a key code (KEY_CODE_YES) or a Unicode character.
struct KeyEvent {
  bool isCode = false;
  std::uint32_t value = 0;

  static constexpr KeyEvent code(int c) { return {true, static_cast<std::uint32_t>(c)}; }
  static constexpr KeyEvent character(char32_t c) { return {false, static_cast<std::uint32_t>(c)}; }
  bool operator==(const KeyEvent&) const = default;
};

// A key that terminfo names by a capability; its code is assigned at run time.
struct NamedKey {
  const char* capability;
  std::string text;
};

// A raw key sequence (ESC included) as xterm-style terminals send it.
struct SequenceKey {
  std::string sequence;
  std::string text;
};

// Modified keys that terminfo names (kLFT5 = Ctrl+Left, ...) and that have a key text.
// Ctrl+Up, Ctrl+Down, Ctrl+Ins and Ctrl+Del have none: like every unbound
// code they are consumed without a key text.
const std::vector<NamedKey>& terminfoKeys();

// The common xterm, VT220 and Linux-console sequences. Where a terminfo entry
// lacks one, the back end adds it with define_key; the decoder also knows them
// for the case that ncurses passes a sequence on byte by byte.
const std::vector<SequenceKey>& xtermSequences();

class KeyDecoder {
 public:
  struct Decoded {
    std::string key;       // "" when the events make a key without a key text
    std::size_t used = 0;  // events taken, at least 1
  };

  // Knows the fixed ncurses key codes (KEY_F(n), KEY_UP, KEY_BTAB, ...).
  KeyDecoder();

  // Binds a code assigned at run time; a code already bound keeps its text.
  void bind(int code, std::string text);

  // Decodes the key that starts at waiting[0]; `waiting` holds every event
  // that is waiting right now, so Esc followed at once by another key is read
  // as Alt with that key, and Esc with nothing after it as Esc. Keys without a
  // key text (Ctrl+Up, Alt+Enter, an unknown escape sequence) give "" and are
  // consumed whole. A typed character that code page 437 lacks gives "?"
  // (kUnknownCharacter), which is no option key of the program; so do the
  // glyphs of codes 1-31 and 127, whose codes are control keys.
  Decoded decode(std::span<const KeyEvent> waiting) const;

  static constexpr char kUnknownCharacter = '?';

 private:
  Decoded decodeAt(std::span<const KeyEvent> waiting, std::size_t at, bool altAllowed) const;
  Decoded decodeSequence(std::span<const KeyEvent> waiting, std::size_t at) const;
  std::string codeText(std::uint32_t code) const;

  std::unordered_map<std::uint32_t, std::string> codes_;
  std::unordered_map<std::string, std::string> sequences_;
};

// The key text of a typed character (Unicode code point), as KeyDecoder gives it.
std::string characterKeyText(char32_t character);

}  // namespace ppiterm
