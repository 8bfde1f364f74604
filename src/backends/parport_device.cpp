#include "backends/parport_device.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/major.h>
#include <linux/parport.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace ppiterm {
namespace {

bool isPpdevDevice(const struct stat& info) {
  return S_ISCHR(info.st_mode) && major(info.st_rdev) == PP_MAJOR;
}

struct ModeWord {
  unsigned int bit;
  const char* word;
};

// In the order of do_hardware_modes() in drivers/parport/procfs.c.
constexpr ModeWord kModeWords[] = {
    {PARPORT_MODE_PCSPP, "PCSPP"},   {PARPORT_MODE_TRISTATE, "TRISTATE"},
    {PARPORT_MODE_COMPAT, "COMPAT"}, {PARPORT_MODE_EPP, "EPP"},
    {PARPORT_MODE_ECP, "ECP"},       {PARPORT_MODE_DMA, "DMA"},
};

int refuse() {
  errno = ENOTTY;
  return -1;
}

}  // namespace

int openParportDevice(const char* path, int flags) {
  char resolved[PATH_MAX];
  if (::realpath(path, resolved) == nullptr) return -1;
  struct stat before {};
  if (::stat(resolved, &before) < 0) return -1;
  if (!isPpdevDevice(before)) return refuse();
  const int fd = ::open(resolved, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat opened {};
  if (::fstat(fd, &opened) < 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  if (!isPpdevDevice(opened) || opened.st_rdev != before.st_rdev) {
    ::close(fd);
    return refuse();
  }
  return fd;
}

bool modesHaveEpp(unsigned int modes) {
  return (modes & PARPORT_MODE_EPP) != 0;
}

std::string modesText(unsigned int modes) {
  std::string text;
  for (const ModeWord& mode : kModeWords) {
    if (!(modes & mode.bit)) continue;
    if (!text.empty()) text += ',';
    text += mode.word;
  }
  return text;
}

std::string modesFile(const std::string& device) {
  const std::string name = device.substr(device.rfind('/') + 1);  // npos + 1: all of it
  constexpr std::string_view kPrefix = "parport";
  const bool numbered = name.size() > kPrefix.size() && name.starts_with(kPrefix) &&
                        name.find_first_not_of("0123456789", kPrefix.size()) == std::string::npos;
  return "/proc/sys/dev/parport/" + (numbered ? name : std::string("*")) + "/modes";
}

std::string noEppText(const std::string& device, unsigned int modes) {
  const std::string file = modesFile(device);
  const std::string shown = modesText(modes);
  return "Kein EPP-Zugriff über " + device +
         ": Der Druckerport arbeitet nicht im EPP-Modus; der Treiber meldet nur „" +
         (shown.empty() ? std::string("(keine)") : shown) + "“ (wie " + file +
         " zeigt), und ohne EPP antwortet die Karte nie. Tipp: Stellen Sie im BIOS- bzw. "
         "UEFI-Setup den Modus des Druckerports (Parallel Port Mode) auf „EPP“ oder "
         "„ECP+EPP“, starten Sie den Rechner neu und prüfen Sie, dass " +
         file + " dann EPP nennt. Die Statusleitungen (Port 7) lassen sich auch so lesen.";
}

}  // namespace ppiterm
