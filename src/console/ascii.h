#pragma once

// The ASCII letters, the only ones the program's commands and numbers use.
namespace ppiterm {

// a-z as A-Z; every other byte, umlauts included, stays.
constexpr char asciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace ppiterm
