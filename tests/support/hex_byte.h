#pragma once

#include <cstdio>
#include <string>

namespace ppiterm {

// The low byte of `value` as two upper-case hex digits: 10 -> "0A".
inline std::string hexByte(unsigned value) {
  char text[3];
  std::snprintf(text, sizeof text, "%02X", value & 0xFFu);
  return text;
}

}  // namespace ppiterm
