#include "terminal/terminfo.h"

// term.h defines macros for every capability (lines, columns, bell, ...):
// included here alone, so that nothing else sees them. curses.h only
// declares use_env, which libtinfo holds; nothing of ncurses' screen is used.
#include <curses.h>
#include <term.h>

#include <cctype>

namespace ppiterm::terminfo {
namespace {

// $< digits [. digit] [*] [/] > from `at` (which is at the '$'): its length,
// or 0 where no delay starts there.
std::size_t paddingAt(const std::string& text, std::size_t at) {
  std::size_t i = at + 2;
  if (text.compare(at, 2, "$<") != 0) return 0;
  const std::size_t digits = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  if (i == digits) return 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  }
  while (i < text.size() && (text[i] == '*' || text[i] == '/')) ++i;
  if (i >= text.size() || text[i] != '>') return 0;
  return i + 1 - at;
}

}  // namespace

Loaded load(int fd) {
  use_env(FALSE);  // the size is the window's own (TIOCGWINSZ)
  // A second load (the start-up's check, then the terminal's) frees the
  // first description rather than dropping it.
  if (cur_term != nullptr) del_curterm(cur_term);
  int error = 0;
  if (setupterm(nullptr, fd, &error) == OK) return Loaded::kFound;
  return error == 1 ? Loaded::kHardCopy : Loaded::kUnknown;
}

std::string withoutPadding(std::string text) {
  if (text.find("$<") == std::string::npos) return text;
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t padding = paddingAt(text, at);
    if (padding == 0) out += text[at++];
    at += padding;
  }
  return out;
}

std::string name() {
  const char* loaded = termname();
  return loaded != nullptr ? loaded : "";
}

std::string text(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  return withoutPadding(value);
}

int number(const char* name) {
  const int value = tigetnum(name);
  return value < 0 ? -1 : value;
}

bool flag(const char* name) {
  return tigetflag(name) > 0;
}

std::string expand(const std::string& capability, int first, int second) {
  if (capability.empty()) return "";
  const char* value = tiparm(capability.c_str(), first, second);
  return value == nullptr ? std::string() : withoutPadding(value);
}

}  // namespace ppiterm::terminfo
