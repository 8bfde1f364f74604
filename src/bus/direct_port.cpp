#include "bus/direct_port.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "bus/bus_error.h"
#include "bus/system_error_text.h"

namespace ppiterm {
namespace {

constexpr int kFirstRegister = static_cast<int>(PortRegister::kStatus);
constexpr int kRegisterCount = static_cast<int>(PortRegister::kEppData) - kFirstRegister + 1;

constexpr const char* kHint =
    " Tipp: ohne --direct über /dev/parport0 (Gruppe lp) oder mit --simulate ohne Hardware "
    "starten.";

struct Ids {
  uid_t uid;
  gid_t gid;
};

template <typename Id>
std::optional<Id> parseId(const char* text) {
  if (!text) return std::nullopt;
  std::string_view digits(text);
  unsigned long long value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  auto id = static_cast<Id>(value);
  if (id != value || id == static_cast<Id>(-1)) return std::nullopt;
  return id;
}

// The ordinary user to become: the real one, or the one sudo names.
std::optional<Ids> targetIds(DirectIoSystem& system) {
  Ids real{system.getuid(), system.getgid()};
  if (real.uid != 0) return real;
  auto uid = parseId<uid_t>(system.getenv("SUDO_UID"));
  auto gid = parseId<gid_t>(system.getenv("SUDO_GID"));
  if (!uid || !gid || *uid == 0) return std::nullopt;
  return Ids{*uid, *gid};
}

[[noreturn]] void failDrop(const std::string& reason) {
  throw BusOpenError("Direkter Portzugriff: Root-Rechte lassen sich nicht abgeben (" + reason +
                     "); als root läuft das Programm nicht." + kHint);
}

void checkStep(int result, const char* call) {
  if (result < 0) failDrop(std::string(call) + ": " + systemErrorText(errno));
}

void dropPrivileges(DirectIoSystem& system) {
  std::optional<Ids> target = targetIds(system);
  if (!target)
    failDrop("kein gewöhnlicher Benutzer bekannt: SUDO_UID/SUDO_GID fehlen oder nennen root");
  if (system.getuid() == 0) checkStep(system.setgroups(1, &target->gid), "setgroups");
  checkStep(system.setgid(target->gid), "setgid");
  checkStep(system.setuid(target->uid), "setuid");
  checkStep(system.clearCapabilities(), "capset");

  uid_t uids[3]{};
  gid_t gids[3]{};
  checkStep(system.getresuid(&uids[0], &uids[1], &uids[2]), "getresuid");
  checkStep(system.getresgid(&gids[0], &gids[1], &gids[2]), "getresgid");
  for (int i = 0; i < 3; ++i) {
    if (uids[i] != target->uid || gids[i] != target->gid) {
      failDrop("Kennungen nicht vollständig gewechselt");
    }
  }
  if (system.setuid(0) == 0) failDrop("setuid(0) gelingt noch");
}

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
          " (nötig sind Root-Rechte, z. B. sudo ppiterm --direct; unter Kernel-Lockdown "
          "gar nicht)";
    }
    throw BusOpenError("Kein direkter Zugriff auf die Ports 0x" + ioAddressText(first) + "-0x" +
                       ioAddressText(last) + ": " + reason + "." + kHint);
  }
  dropPrivileges(system);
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
