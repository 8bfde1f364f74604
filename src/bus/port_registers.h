#pragma once

#include <cstdint>
#include <string>

namespace ppiterm {

// The fixed printer-port base and the registers the bus uses, as offsets.
inline constexpr std::uint16_t kPrinterPortBase = 0x378;

enum class PortRegister { kStatus = 1, kControl = 2, kEppAddress = 3, kEppData = 4 };
enum class Access { kRead, kWrite };

// The register behind `address` if the bus may access it that way: status is
// read, control and EPP address are written, EPP data goes both ways. Any
// other address or direction (the data register at +0 included) is a
// programming error and throws std::logic_error.
PortRegister checkedRegister(std::uint16_t base, std::uint16_t address, Access access);

// "37C": the I/O address as three upper-case hex digits.
std::string ioAddressText(std::uint16_t address);

}  // namespace ppiterm
