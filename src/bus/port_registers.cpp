#include "bus/port_registers.h"

#include <cstdio>

namespace ppiterm {

std::string hexDigits(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

}  // namespace ppiterm
