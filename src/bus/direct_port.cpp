#include "bus/direct_port.h"

#include <cerrno>
#include <string>

#include "bus/bus_error.h"
#include "bus/system_error_text.h"

namespace ppiterm {
namespace {

constexpr int kFirstRegister = static_cast<int>(PortRegister::kStatus);
constexpr int kRegisterCount = static_cast<int>(PortRegister::kEppData) - kFirstRegister + 1;

constexpr const char* kHint =
    " Tipp: Starten Sie ohne --direct über /dev/parport0 (Gruppe lp) oder mit --simulate ohne "
    "Hardware.";

}  // namespace

DirectPort DirectPort::open(std::uint16_t base, DirectIoSystem& system) {
  auto first = static_cast<std::uint16_t>(base + kFirstRegister);
  auto last = static_cast<std::uint16_t>(first + kRegisterCount - 1);
  if (system.ioperm(first, kRegisterCount, 1) < 0) {
    int error = errno;
    if (error == ENOSYS) {
      throw BusOpenError(
          "Direkter Portzugriff ist auf diesem System nicht möglich (keine I/O-Ports: kein "
          "x86-Rechner oder eine Umgebung ohne ioperm)." +
          std::string(kHint));
    }
    std::string reason = systemErrorText(error);
    if (error == EPERM) {
      reason +=
          " (nötig sind Root-Rechte, etwa mit sudo ppiterm --direct; unter Kernel-Lockdown "
          "geht es gar nicht)";
    }
    throw BusOpenError("Kein direkter Zugriff auf die Ports 0x" + ioAddressText(first) + "-0x" +
                       ioAddressText(last) + ": " + reason + "." + kHint);
  }
  return DirectPort(system, base);
}

std::uint8_t DirectPort::inByte(std::uint16_t address) {
  checkedRegister(base_, address, Access::kRead);
  return system_.inb(address);
}

void DirectPort::outByte(std::uint16_t address, std::uint8_t value) {
  checkedRegister(base_, address, Access::kWrite);
  system_.outb(value, address);
}

}  // namespace ppiterm
