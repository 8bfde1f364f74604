#include "backends/ppdev_port.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>

#include "backends/parport_device.h"
#include "bus/port_io.h"
#include "bus/wait_timer.h"
#include "util/system_error_text.h"

namespace ppiterm {
namespace {

// The signal of the timer of a wait for the port.
const int kClaimTimerSignal = SIGRTMIN + 3;

class LibcPpdevSystem : public PpdevSystem {
 public:
  int open(const char* path, int flags) override { return openParportDevice(path, flags); }
  int ioctl(int fd, unsigned long request, void* argument) override {
    return ::ioctl(fd, request, argument);
  }
  ssize_t read(int fd, void* buffer, std::size_t count) override {
    return ::read(fd, buffer, count);
  }
  ssize_t write(int fd, const void* buffer, std::size_t count) override {
    return ::write(fd, buffer, count);
  }
  int close(int fd) override { return ::close(fd); }

  int flock(int fd, int operation) override { return ::flock(fd, operation); }

  int claim(int fd, std::chrono::milliseconds patience) override {
    return bounded(patience, [fd] { return ::ioctl(fd, PPCLAIM); });
  }
  int lock(int fd, std::chrono::milliseconds patience) override {
    return bounded(patience, [fd] { return ::flock(fd, LOCK_EX); });
  }

 private:
  // Runs a call that can wait, ended by a timer signal after `patience`:
  // then -1 and ETIMEDOUT.
  static int bounded(std::chrono::milliseconds patience, const std::function<int()>& call) {
    int result = 0;
    int error = 0;
    {
      const WaitTimer timer(kClaimTimerSignal, WaitTimer::Clock::now() + patience);
      result = call();
      error = errno;
      if (result < 0 && error == EINTR && timer.fired()) error = ETIMEDOUT;
    }
    errno = error;
    return result;
  }
};

constexpr std::uint8_t kNoAnswer = 0xFF;
// Control bits 0-3, the lines EPP strobes with (nStrobe = nWrite, nAutoFd =
// nDataStrobe, nSelectIn = nAddrStrobe) and INIT.
constexpr std::uint8_t kStrobeLines =
    PARPORT_CONTROL_STROBE | PARPORT_CONTROL_AUTOFD | PARPORT_CONTROL_INIT | PARPORT_CONTROL_SELECT;

// The port open at this moment and whether it is claimed, for
// releaseForExit(); -1 when none is open. The system's calls on it are
// async-signal-safe where it is the real one.
std::atomic<int> openForExit{-1};
std::atomic<bool> claimedForExit{false};
std::atomic<PpdevSystem*> systemForExit{nullptr};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<PpdevSystem*>::is_always_lock_free);

enum Step { kOpen, kClaim, kAnyStep };
constexpr int kAnyError = 0;

constexpr const char* kLpGroupHint =
    "Nehmen Sie den Benutzer in die Gruppe lp auf (sudo adduser $USER lp, danach neu "
    "anmelden), oder starten Sie mit --simulate ohne Hardware.";
constexpr const char* kMissingHint =
    "Laden Sie den Treiber (sudo modprobe ppdev), wählen Sie mit --device ein anderes Gerät, "
    "oder starten Sie mit --simulate ohne Hardware.";
constexpr const char* kExclusiveHint =
    "Prüfen Sie mit ls /proc/sys/dev/parport, welche Ports der Kernel kennt, und wählen Sie mit "
    "--device das Gerät des Ports; beenden Sie ein Programm, das den Port für sich allein "
    "angemeldet hat (der Druckertreiber lp tut das nicht), oder starten Sie mit --simulate ohne "
    "Hardware.";
constexpr const char* kWrongDeviceHint =
    "Wählen Sie mit --device das Gerät des Druckerports (/dev/parportN), oder starten Sie mit "
    "--simulate ohne Hardware.";
constexpr const char* kSimulateHint = "Starten Sie mit --simulate ohne Hardware.";

// Why opening failed; the first matching row wins. A null reason stands for
// the system's own text of the error.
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
    // ppdev registers its device at the first claim (register_device() in
    // ppdev.c): ENXIO when the kernel has no port of the device's number
    // (parport_find_number()), or when parport_register_dev_model() refuses
    // because another device has the port exclusively (PARPORT_DEV_EXCL, a
    // ppdev user after PPEXCL among them). lp registers without that flag and
    // shares the port (drivers/char/lp.c).
    {kClaim, ENXIO,
     "Kein Druckerport zu diesem Gerät, oder ein anderes Programm oder ein anderer Treiber hat "
     "den Port für sich allein angemeldet",
     kExclusiveHint},
    {kAnyStep, ENOTTY, "Kein ppdev-Gerät eines Druckerports", kWrongDeviceHint},
    {kAnyStep, kAnyError, nullptr, kSimulateHint},
};

// The device meant by a path that lacks /dev/ ("parport0", "dev/parport0",
// a port's number alone); empty for any other path.
std::string meantDevice(const std::string& device) {
  if (device.empty() || device.starts_with("/")) return "";
  if (device.find_first_not_of("0123456789") == std::string::npos) return "/dev/parport" + device;
  if (device.starts_with("dev/")) return "/" + device;
  if (device.find('/') == std::string::npos) return "/dev/" + device;
  return "";
}

std::string openFailureText(const std::string& device, int step, int errorNumber) {
  for (const OpenFailure& row : kOpenFailures) {
    if ((row.step == kAnyStep || row.step == step) &&
        (row.errorNumber == kAnyError || row.errorNumber == errorNumber)) {
      std::string reason = row.reason ? row.reason : systemErrorText(errorNumber);
      std::string hint = row.hint;
      if (const std::string meant = meantDevice(device);
          !meant.empty() && row.hint == kMissingHint) {
        hint = "--device braucht den ganzen Pfad des Geräts, etwa --device " + meant + ".";
      }
      return "Kein Zugriff auf " + device + ": " + reason + ". Tipp: " + hint;
    }
  }
  return "Kein Zugriff auf " + device;  // not reached: the last row matches all
}

std::string busyText(const std::string& device, std::chrono::milliseconds patience) {
  return portBusyText(device, "Der Druckerport ist belegt; ein anderes Programm hält ihn",
                      patience);
}

}  // namespace

PpdevSystem& libcPpdevSystem() {
  static LibcPpdevSystem system;
  return system;
}

PpdevPort::PpdevPort(std::string device, PpdevSystem& system,
                     std::chrono::milliseconds claimPatience)
    : device_(std::move(device)), system_(system), claimPatience_(claimPatience) {
  fd_ = openDevice();
  if (fd_ < 0) closeAndThrow(openFailureText(device_, kOpen, errno));
  // Asked before any claim: PPGETMODES needs none.
  if (unsigned int modes = 0; system_.ioctl(fd_, PPGETMODES, &modes) >= 0) modes_ = modes;
  // The first claim (see the class comment); no stop check yet: only the
  // deadline ends the wait.
  int error = 0;
  const Taken taken = takePort(error);
  if (taken == Taken::kBusy) closeAndThrow(busyText(device_, claimPatience_));
  if (taken != Taken::kYes) closeAndThrow(openFailureText(device_, kClaim, error));
  system_.ioctl(fd_, PPRELEASE, nullptr);
  system_.flock(fd_, LOCK_UN);
  mode_ = IEEE1284_MODE_COMPAT;
  systemForExit.store(&system_);
  openForExit.store(fd_);
}

int PpdevPort::openDevice() {
  // Non-blocking, so that a data read no board answers returns at once.
  return system_.open(device_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

PpdevPort::Taken PpdevPort::takePort(int& error) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + claimPatience_;
  // A signal that does not end the wait leaves less of it.
  bool locked = false;
  bool queued = false;  // a claim of ours was made: it may wait in the kernel's queue
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      error = ETIMEDOUT;
    } else if (!locked) {
      if (system_.lock(fd_, left) == 0) {
        locked = true;
        continue;
      }
      error = errno;
    } else {
      queued = true;
      if (system_.claim(fd_, left) == 0) return Taken::kYes;
      error = errno;
    }
    if (error == EINTR && !(stopRequested_ && stopRequested_())) continue;
    if (locked) system_.flock(fd_, LOCK_UN);
    if (error != ETIMEDOUT && error != EINTR) return Taken::kFailed;
    if (queued) leaveQueue();
    return error == EINTR ? Taken::kStopped : Taken::kBusy;
  }
}

// A PPCLAIM cut short leaves this program's device in the kernel's queue for
// the port (parport_claim_or_block() returns -EINTR with dev->waiting still
// set), and the holder's release would hand the port to it all the same
// (parport_release()): it would then hold the port unseen while the others
// wait. Closing the file unregisters the device, which takes it off the
// queue and gives on a port it was handed (parport_unregister_device());
// the device is then opened afresh for the next operation.
void PpdevPort::leaveQueue() {
  closeDevice();
  fd_ = openDevice();
  if (fd_ < 0) {
    lostError_ = errno;
    return;
  }
  dataReversed_ = false;
  openForExit.store(fd_);
}

void PpdevPort::releaseForExit() noexcept {
  const int fd = openForExit.exchange(-1);
  PpdevSystem* system = systemForExit.load();
  if (fd < 0 || !system) return;
  if (claimedForExit.exchange(false)) {
    int mode = IEEE1284_MODE_COMPAT;
    system->ioctl(fd, PPSETMODE, &mode);
    system->ioctl(fd, PPRELEASE, nullptr);
  }
  system->close(fd);
}

PpdevPort::~PpdevPort() {
  if (fd_ < 0) return;
  if (claimed_) release();
  closeDevice();
}

void PpdevPort::closeDevice() {
  int registered = fd_;
  openForExit.compare_exchange_strong(registered, -1);
  system_.close(fd_);
  fd_ = -1;
}

void PpdevPort::closeAndThrow(const std::string& message) {
  if (fd_ >= 0) closeDevice();
  throw BusOpenError(message);
}

void PpdevPort::claim() {
  if (claimed_) return;
  if (fd_ < 0) throw PortBusyError(openFailureText(device_, kOpen, lostError_));
  int error = 0;
  const Taken taken = takePort(error);
  if (taken == Taken::kBusy) throw PortBusyError(busyText(device_, claimPatience_));
  if (taken == Taken::kStopped) throw PortClaimInterrupted();
  if (taken == Taken::kFailed) {
    throw PortBusyError("Kein Zugriff auf " + device_ + ": " + systemErrorText(error) +
                        ". Tipp: " + kSimulateHint);
  }
  // The claim restored the control register as this device's last release
  // left it: the strobe lines not known to be idle, the data lines as
  // released.
  controlIdle_ = false;
  claimed_ = true;
  claimedForExit.store(true);
}

void PpdevPort::release() {
  if (!claimed_) return;
  // PPRELEASE keeps the mode, and a close in EPP mode, also after the
  // release, resets the board (see the class comment).
  if (mode_ != IEEE1284_MODE_COMPAT) setMode(IEEE1284_MODE_COMPAT);
  // The release saves the control register for this device's next claim:
  // the data lines driven by the port again, as after the first claim.
  if (dataReversed_ != false) setDataReversed(false);
  // A signal from here on finds the port in COMPAT: closing it is safe.
  claimedForExit.store(false);
  system_.ioctl(fd_, PPRELEASE, nullptr);
  system_.flock(fd_, LOCK_UN);
  claimed_ = false;
}

bool PpdevPort::setDataReversed(bool reversed) {
  int direction = reversed ? 1 : 0;
  if (system_.ioctl(fd_, PPDATADIR, &direction) < 0) {
    dataReversed_ = std::nullopt;
    return false;
  }
  dataReversed_ = reversed;
  return true;
}

// The EPP idle state (see the class comment): control bits 0-3 at 0x04, no
// strobe asserted, INIT high; for a read the data lines reversed as well
// (bit 5, which PPWCONTROL cannot reach).
bool PpdevPort::prepareCycle(bool reading) {
  if (!controlIdle_) {
    ppdev_frob_struct idle{kStrobeLines, PARPORT_CONTROL_INIT};
    if (system_.ioctl(fd_, PPFCONTROL, &idle) < 0) return false;
    controlIdle_ = true;
  }
  return dataReversed_ == reading || setDataReversed(reading);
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

void PpdevPort::refuseWithoutEpp() const {
  if (modes_ && !modesHaveEpp(*modes_)) throw PortBusyError(noEppText(device_, *modes_));
}

PortRead PpdevPort::readStatus() {
  std::uint8_t value = kNoAnswer;
  if (system_.ioctl(fd_, PPRSTATUS, &value) < 0) return {kNoAnswer, false};
  return {value, true};
}

bool PpdevPort::writeControl(std::uint8_t value) {
  // Only the board's reset goes through the control register, and EPP
  // cycles follow it: refused with them.
  refuseWithoutEpp();
  // PPWCONTROL reaches bits 0-3 only: with the data lines turned around for
  // a read, the register would not hold the value written (bit 5 set).
  if (dataReversed_ != false && !setDataReversed(false)) return false;
  if (system_.ioctl(fd_, PPWCONTROL, &value) < 0) {
    controlIdle_ = false;
    return false;
  }
  controlIdle_ = (value & kStrobeLines) == PARPORT_CONTROL_INIT;
  return true;
}

// A write that times out returns 0 and is lost, like on the bare port.
bool PpdevPort::writeCycle(int mode, std::uint8_t value) {
  refuseWithoutEpp();
  return prepareCycle(false) && setMode(mode) && system_.write(fd_, &value, 1) == 1;
}

bool PpdevPort::writeEppAddress(std::uint8_t value) {
  return writeCycle(IEEE1284_MODE_EPP | IEEE1284_ADDR, value);
}

bool PpdevPort::writeEppData(std::uint8_t value) {
  return writeCycle(IEEE1284_MODE_EPP, value);
}

PortRead PpdevPort::readEppData() {
  refuseWithoutEpp();
  std::uint8_t value = kNoAnswer;
  // A time-out fails with EAGAIN on the non-blocking descriptor.
  if (!prepareCycle(true) || !setMode(IEEE1284_MODE_EPP) || system_.read(fd_, &value, 1) != 1) {
    return {kNoAnswer, false};
  }
  return {value, true};
}

}  // namespace ppiterm
