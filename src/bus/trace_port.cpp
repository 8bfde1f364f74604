#include "bus/trace_port.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "util/output_path.h"
#include "util/system_error_text.h"

namespace ppiterm {
namespace {

constexpr const char* kOtherFileHint = "Wählen Sie mit --trace eine andere Datei.";
constexpr const char* kKindHint = "Wählen Sie mit --trace eine Datei, eine FIFO oder ein Terminal.";
constexpr const char* kOwnDirectoryHint =
    "Wählen Sie mit --trace eine Datei in einem eigenen Verzeichnis.";

class LibcTraceSystem : public TraceSystem {
 public:
  int open(const char* path, int flags, mode_t mode) override { return ::open(path, flags, mode); }
  int stat(const char* path, struct stat* info) override { return ::stat(path, info); }
  int lstat(const char* path, struct stat* info) override { return ::lstat(path, info); }
  int fstat(int fd, struct stat* info) override { return ::fstat(fd, info); }
  ssize_t write(int fd, const void* buffer, std::size_t count) override {
    return ::write(fd, buffer, count);
  }
  int ftruncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
  int close(int fd) override { return ::close(fd); }
};

}  // namespace

TraceSystem& libcTraceSystem() {
  static LibcTraceSystem system;
  return system;
}

TracePort::TracePort(PortIo& inner, std::string path, TraceSystem& system, std::uint16_t base)
    : inner_(inner), path_(std::move(path)), system_(system), base_(base) {
  const auto refuseKind = [this](mode_t mode) {
    if (const char* kind = refusedOutputKind(mode)) refuse(std::string("ist ") + kind, kKindHint);
  };
  const auto cannotOpen = [this](int error) {
    refuse("lässt sich nicht öffnen: " + systemErrorText(error), kOtherFileHint);
  };
  struct stat info {};
  // Looked at before opening, so that not even an open() reaches a disk or a
  // socket by mistake.
  if (system_.stat(path_.c_str(), &info) == 0) refuseKind(info.st_mode);
  // A symlink planted in a shared directory is not followed.
  const OutputLink link = lookAtOutputLink(
      path_, [this](const char* name, struct stat* look) { return system_.lstat(name, look); },
      [this](const char* name, struct stat* look) { return system_.stat(name, look); },
      ::geteuid());
  if (link == OutputLink::kRefused) refuse(kRefusedLinkText, kOwnDirectoryHint);
  // Non-blocking: a FIFO that nobody reads fails at once (ENXIO) instead of
  // holding the start, and a reader that stops does not stop the screens.
  const int noFollow = link == OutputLink::kFollow ? 0 : O_NOFOLLOW;
  fd_ = system_.open(path_.c_str(),
                     O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | noFollow,
                     0644);
  if (fd_ < 0) {
    const int error = errno;
    if (error == ENXIO && system_.stat(path_.c_str(), &info) == 0 && S_ISFIFO(info.st_mode)) {
      refuse("ist eine FIFO, die niemand liest",
             "Starten Sie zuerst das lesende Programm (etwa cat " + path_ +
                 "), oder wählen Sie mit --trace eine andere Datei.");
    }
    // A link that came in between the look and the open.
    if (error == ELOOP && noFollow != 0) refuse(kRefusedLinkText, kOwnDirectoryHint);
    cannotOpen(error);
  }
  // The path may have changed between the look and the open.
  if (system_.fstat(fd_, &info) < 0) cannotOpen(errno);
  refuseKind(info.st_mode);
  loss_.regularFile = S_ISREG(info.st_mode);
  inner_.observeOwnControlWrites([this](std::uint8_t value) {
    append('W', registerAddress(base_, PortRegister::kControl), value);
  });
}

TracePort::~TracePort() {
  inner_.observeOwnControlWrites({});
  if (fd_ >= 0) system_.close(fd_);
}

void TracePort::refuse(const std::string& reason, const std::string& hint) {
  if (fd_ >= 0) system_.close(fd_);
  throw BusOpenError("Die Protokolldatei " + path_ + " " + reason + ". Tipp: " + hint);
}

PortRead TracePort::traced(PortRegister reg, PortRead result) {
  append('R', registerAddress(base_, reg), result.value);
  return result;
}

bool TracePort::traced(PortRegister reg, std::uint8_t value, bool answered) {
  append('W', registerAddress(base_, reg), value);
  return answered;
}

std::string TracePort::traceLine(char kind, std::uint16_t address, std::uint8_t value) {
  return std::string{kind, ' '} + ioAddressText(address) + ' ' + hexDigits(value, 2);
}

void TracePort::append(char kind, std::uint16_t address, std::uint8_t value) {
  ++loss_.lines;
  if (stopped_) return;
  const std::string line = traceLine(kind, address, value) + '\n';
  ssize_t written = 0;
  do {
    written = system_.write(fd_, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  if (written == static_cast<ssize_t>(line.size())) {
    ++loss_.written;
    return;
  }

  // From here on nothing more is written: the file keeps the run's first
  // accesses and no line after a gap.
  stopped_ = true;
  if (written < 0) {
    loss_.error = errno;
    return;
  }
  if (written == 0) return;
  // Part of the line went out (a full disk, a size limit): cut it off again.
  struct stat info {};
  const bool takenBack = loss_.regularFile && system_.fstat(fd_, &info) == 0 &&
                         info.st_size >= written &&
                         system_.ftruncate(fd_, info.st_size - written) == 0;
  loss_.cutLineLeft = !takenBack;
}

}  // namespace ppiterm
