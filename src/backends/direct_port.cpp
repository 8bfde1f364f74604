#include "backends/direct_port.h"

#include <cerrno>
#include <string>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#endif

#include "util/system_error_text.h"

namespace ppiterm {
namespace {

constexpr int kFirstRegister = static_cast<int>(PortRegister::kStatus);
constexpr int kRegisterCount = static_cast<int>(PortRegister::kEppData) - kFirstRegister + 1;

// The EPP idle state (direct_port.h).
constexpr std::uint8_t kEppWriteIdle = 0x04;
constexpr std::uint8_t kEppReadIdle = 0x24;

constexpr const char* kHint =
    " Tipp: Starten Sie ohne --direct über /dev/parport0 (Gruppe lp) oder mit --simulate ohne "
    "Hardware.";

#if defined(__x86_64__) || defined(__i386__)
class LibcDirectIoSystem : public DirectIoSystem {
 public:
  int ioperm(unsigned long from, unsigned long count, int turnOn) override {
    return ::ioperm(from, count, turnOn);
  }
  std::uint8_t inb(std::uint16_t address) override { return ::inb(address); }
  void outb(std::uint8_t value, std::uint16_t address) override { ::outb(value, address); }
};
#else
// No I/O port space: the permission is refused, so no access is made.
class LibcDirectIoSystem : public DirectIoSystem {
 public:
  int ioperm(unsigned long, unsigned long, int) override {
    errno = ENOSYS;
    return -1;
  }
  std::uint8_t inb(std::uint16_t) override { return 0xFF; }
  void outb(std::uint8_t, std::uint16_t) override {}
};
#endif

}  // namespace

DirectIoSystem& libcDirectIoSystem() {
  static LibcDirectIoSystem system;
  return system;
}

DirectPort DirectPort::open(std::uint16_t base, DirectIoSystem& system, bool idleState) {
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
  return DirectPort(system, base, idleState);
}

PortRead DirectPort::readStatus() {
  return {system_.inb(address(PortRegister::kStatus)), true};
}

bool DirectPort::writeControl(std::uint8_t value) {
  system_.outb(value, address(PortRegister::kControl));
  control_ = value;
  return true;
}

void DirectPort::prepareCycle(bool reading) {
  if (!idleState_) return;
  const std::uint8_t needed = reading ? kEppReadIdle : kEppWriteIdle;
  if (control_ == needed) return;
  if (controlObserver_) controlObserver_(needed);
  system_.outb(needed, address(PortRegister::kControl));
  control_ = needed;
}

bool DirectPort::writeCycle(PortRegister reg, std::uint8_t value) {
  prepareCycle(false);
  system_.outb(value, address(reg));
  return cycleAnswered();
}

PortRead DirectPort::readEppData() {
  prepareCycle(true);
  const std::uint8_t value = system_.inb(address(PortRegister::kEppData));
  // The byte read stays what the port gave, as on ppdev's screens.
  return {value, cycleAnswered()};
}

// A cycle that timed out, the bit cleared as parport_pc's clear_epp_timeout()
// does it: some chips clear it on a read (two are needed on some), some on a
// write of 1, others on a write of 0.
bool DirectPort::cycleAnswered() {
  const std::uint16_t status = address(PortRegister::kStatus);
  if (!(system_.inb(status) & kEppTimeoutBit)) return true;
  if (!(system_.inb(status) & kEppTimeoutBit)) return false;
  system_.inb(status);
  const std::uint8_t value = system_.inb(status);
  system_.outb(static_cast<std::uint8_t>(value | kEppTimeoutBit), status);
  system_.outb(static_cast<std::uint8_t>(value & ~kEppTimeoutBit), status);
  system_.inb(status);
  return false;
}

}  // namespace ppiterm
