#include "bus/port_registers.h"

#include <array>
#include <cstdio>
#include <stdexcept>

namespace ppiterm {
namespace {

struct Permitted {
  PortRegister reg;
  bool read;
  bool write;
};

constexpr std::array<Permitted, 4> kPermitted{{
    {PortRegister::kStatus, true, false},
    {PortRegister::kControl, false, true},
    {PortRegister::kEppAddress, false, true},
    {PortRegister::kEppData, true, true},
}};

}  // namespace

PortRegister checkedRegister(std::uint16_t base, std::uint16_t address, Access access) {
  for (const Permitted& entry : kPermitted) {
    if (address != base + static_cast<int>(entry.reg)) continue;
    if (access == Access::kRead ? entry.read : entry.write) return entry.reg;
    break;
  }
  throw std::logic_error(std::string(access == Access::kRead ? "read of " : "write to ") +
                         "I/O address 0x" + ioAddressText(address) +
                         ", which the bus does not use that way");
}

std::string hexDigits(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

}  // namespace ppiterm
