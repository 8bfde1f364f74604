#pragma once

#include <cstdint>
#include <string>

#include "util/number_text.h"

namespace ppiterm {

// The fixed printer-port base and the registers the bus uses, as offsets.
inline constexpr std::uint16_t kPrinterPortBase = 0x378;

enum class PortRegister { kStatus = 1, kControl = 2, kEppAddress = 3, kEppData = 4 };

// Status bit 0: set by a cycle no one answered (EPP time-out).
inline constexpr std::uint8_t kEppTimeoutBit = 0x01;

inline std::uint16_t registerAddress(std::uint16_t base, PortRegister reg) {
  return static_cast<std::uint16_t>(base + static_cast<int>(reg));
}

// "37C": the I/O address as three upper-case hex digits.
inline std::string ioAddressText(std::uint16_t address) {
  return hexDigits(address, 3);
}

}  // namespace ppiterm
