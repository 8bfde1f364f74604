#include "bus/port_registers.h"

#include <array>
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

std::string ioAddressText(std::uint16_t address) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return {kHex[(address >> 8) & 0xF], kHex[(address >> 4) & 0xF], kHex[address & 0xF]};
}

}  // namespace ppiterm
