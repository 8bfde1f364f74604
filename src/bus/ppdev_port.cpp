#include "bus/ppdev_port.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "bus/bus_error.h"
#include "bus/system_error_text.h"

namespace ppiterm {
namespace {

constexpr std::uint8_t kNoAnswer = 0xFF;

// The descriptor of the port claimed through the real driver, for
// releaseForExit(); -1 when there is none.
std::atomic<int> claimedForExit{-1};
static_assert(std::atomic<int>::is_always_lock_free);

enum Step { kOpen, kExclusive, kClaim, kSetMode, kAnyStep };
constexpr int kAnyError = 0;

constexpr const char* kLpGroupHint =
    "Nehmen Sie den Benutzer in die Gruppe lp auf (sudo adduser $USER lp, danach neu "
    "anmelden), oder starten Sie mit --simulate ohne Hardware.";
constexpr const char* kMissingHint =
    "Laden Sie den Treiber (sudo modprobe ppdev), wählen Sie mit --device ein anderes Gerät, "
    "oder starten Sie mit --simulate ohne Hardware.";
constexpr const char* kOtherDriverHint =
    "Entladen Sie den Druckertreiber (sudo rmmod lp), oder starten Sie mit --simulate ohne "
    "Hardware.";
constexpr const char* kWrongDeviceHint =
    "Wählen Sie mit --device das Gerät des Druckerports (/dev/parportN), oder starten Sie mit "
    "--simulate ohne Hardware.";
constexpr const char* kSimulateHint = "Starten Sie mit --simulate ohne Hardware.";

// Why opening failed, for the operator; the first matching row wins. A null
// reason stands for the system's own text of the error.
struct OpenFailure {
  int step;
  int errorNumber;
  const char* reason;
  const char* hint;
};

constexpr OpenFailure kOpenFailures[] = {
    {kAnyStep, EACCES, nullptr, kLpGroupHint},
    {kAnyStep, EPERM, nullptr, kLpGroupHint},
    {kOpen, ENOENT, "Gerät nicht vorhanden", kMissingHint},
    {kOpen, ENODEV, "Gerät nicht vorhanden", kMissingHint},
    {kOpen, ENXIO, "Kein solcher Druckerport", kMissingHint},
    // ppdev registers itself on the port at the first claim; an exclusive
    // registration fails while another driver is registered there.
    {kClaim, ENXIO, "Port nicht vorhanden oder von einem anderen Treiber (z. B. lp) belegt",
     kOtherDriverHint},
    {kAnyStep, EBUSY, "Port ist belegt", kOtherDriverHint},
    {kAnyStep, ENOTTY, "Kein ppdev-Gerät eines Druckerports", kWrongDeviceHint},
    {kAnyStep, kAnyError, nullptr, kSimulateHint},
};

std::string openFailureText(const std::string& device, int step, int errorNumber) {
  for (const OpenFailure& row : kOpenFailures) {
    if ((row.step == kAnyStep || row.step == step) &&
        (row.errorNumber == kAnyError || row.errorNumber == errorNumber)) {
      std::string reason = row.reason ? row.reason : systemErrorText(errorNumber);
      return "Kein Zugriff auf " + device + ": " + reason + ". Tipp: " + row.hint;
    }
  }
  return "Kein Zugriff auf " + device;  // not reached: the last row matches all
}

}  // namespace

PpdevPort::PpdevPort(std::string device, PpdevSystem& system, std::uint16_t base)
    : device_(std::move(device)), system_(system), base_(base) {
  // Non-blocking, so that a data read no board answers returns at once.
  fd_ = system_.open(device_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) failOpening(kOpen, errno);
  // PPEXCL is only accepted before the first claim.
  if (system_.ioctl(fd_, PPEXCL, nullptr) < 0) failOpening(kExclusive, errno);
  // May wait while another ppdev user holds the port. The first claim writes
  // 0x0C to the control register: INIT stays high, the board is not reset.
  if (system_.ioctl(fd_, PPCLAIM, nullptr) < 0) failOpening(kClaim, errno);
  claimed_ = true;
  // PPSETMODE, not PPNEGOT: a plain EPP board fails the IEEE 1284 negotiation.
  if (!setMode(IEEE1284_MODE_EPP)) failOpening(kSetMode, errno);
  if (&system_ == &libcPpdevSystem()) claimedForExit.store(fd_);
}

void PpdevPort::releaseForExit() noexcept {
  int fd = claimedForExit.exchange(-1);
  if (fd < 0) return;
  int mode = IEEE1284_MODE_COMPAT;
  ::ioctl(fd, PPSETMODE, &mode);
  ::ioctl(fd, PPRELEASE);
  ::close(fd);
}

PpdevPort::~PpdevPort() {
  if (fd_ < 0) return;
  int registered = fd_;
  claimedForExit.compare_exchange_strong(registered, -1);
  if (claimed_) {
    // Releasing or closing in EPP mode would end the mode with an INIT pulse,
    // which resets the board.
    if (mode_ != IEEE1284_MODE_COMPAT) setMode(IEEE1284_MODE_COMPAT);
    system_.ioctl(fd_, PPRELEASE, nullptr);
  }
  system_.close(fd_);
}

void PpdevPort::failOpening(int step, int errorNumber) {
  std::string message = openFailureText(device_, step, errorNumber);
  if (fd_ >= 0) {
    if (claimed_) system_.ioctl(fd_, PPRELEASE, nullptr);
    system_.close(fd_);
    fd_ = -1;
  }
  throw BusOpenError(message);
}

bool PpdevPort::setMode(int mode) {
  if (mode_ == mode) return true;
  if (system_.ioctl(fd_, PPSETMODE, &mode) < 0) {
    mode_ = -1;
    return false;
  }
  mode_ = mode;
  return true;
}

std::uint8_t PpdevPort::inByte(std::uint16_t address) {
  std::uint8_t value = kNoAnswer;
  bool done = false;
  if (checkedRegister(base_, address, Access::kRead) == PortRegister::kStatus) {
    done = system_.ioctl(fd_, PPRSTATUS, &value) >= 0;
  } else if (setMode(IEEE1284_MODE_EPP)) {
    // A time-out fails with EAGAIN on the non-blocking descriptor.
    done = system_.read(fd_, &value, 1) == 1;
  }
  if (!done) {
    value = kNoAnswer;
    ++unanswered_;
  }
  return value;
}

void PpdevPort::outByte(std::uint16_t address, std::uint8_t value) {
  bool done = false;
  switch (checkedRegister(base_, address, Access::kWrite)) {
    case PortRegister::kControl:
      done = system_.ioctl(fd_, PPWCONTROL, &value) >= 0;
      break;
    case PortRegister::kEppAddress:
      done = setMode(IEEE1284_MODE_EPP | IEEE1284_ADDR) && system_.write(fd_, &value, 1) == 1;
      break;
    default:
      // A write that times out returns 0 and is lost, like on the bare port.
      done = setMode(IEEE1284_MODE_EPP) && system_.write(fd_, &value, 1) == 1;
      break;
  }
  if (!done) ++unanswered_;
}

}  // namespace ppiterm
