#include "simulator/simulated_board_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "util/descriptor_io.h"
#include "util/number_text.h"
#include "util/system_error_text.h"

namespace ppiterm {
namespace {

constexpr std::string_view kHeader = "ppiterm-simulated-board 1\n";
// Far more than a board takes; a larger file is no board of ours.
constexpr std::size_t kMaxFileSize = 4096;
constexpr const char* kOtherFileHint = " Tipp: Wählen Sie mit --sim-state eine andere Datei.";

std::string hexByte(std::uint8_t value) {
  return hexDigits(value, 2);
}

std::string chipLine(std::string_view name, const SimulatedBoard::ChipState& chip) {
  return std::string(name) + " " + hexByte(chip.controlWord) + " " + hexByte(chip.latches[0]) +
         " " + hexByte(chip.latches[1]) + " " + hexByte(chip.latches[2]) + "\n";
}

std::string faultLines(const std::vector<CableFault>& faults) {
  std::string lines;
  for (const CableFault& fault : faults) lines += "fault " + cableFaultText(fault) + "\n";
  return lines;
}

std::string damagedText(const std::string& path) {
  return "Die Zustandsdatei " + path +
         " ist beschädigt oder keine Zustandsdatei von ppiterm; sie bleibt unverändert. Tipp: "
         "Wählen Sie mit --sim-state eine andere Datei, oder löschen Sie die Datei; dann beginnt "
         "die simulierte Karte neu.";
}

// `detail` follows the system's text of the error.
StateFileError systemError(const std::string& path, std::string_view what, int errorNumber,
                           const std::string& detail = "") {
  return StateFileError("Die Zustandsdatei " + path + " lässt sich nicht " + std::string(what) +
                        ": " + systemErrorText(errorNumber) + detail + "." + kOtherFileHint);
}

// The process's umask, without changing it.
mode_t fileCreationMask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

std::string notRegularText(const std::string& path) {
  return "Die Zustandsdatei " + path + " ist keine gewöhnliche Datei." + kOtherFileHint;
}

// What a save's temporary file adds to the path: PATH.tmp.XXXXXX.
constexpr const char* kTemporaryInfix = ".tmp.";

// Whether `name` is `prefix` and the six characters mkostemp puts there.
bool isTemporaryName(std::string_view name, std::string_view prefix) {
  return name.size() == prefix.size() + 6 && name.starts_with(prefix) &&
         name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                                prefix.size()) == std::string_view::npos;
}

// The whole of a file, for an open-file-description lock: held for as long
// as the descriptor is open.
struct flock wholeFile() {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  return whole;
}

// Every signal that can be held back, while the object lives; not the
// faults of the program itself, which must act at once, nor SIGXFSZ, which
// its own write past a file-size limit raises.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP, SIGXFSZ}) {
      sigdelset(&all, fault);
    }
    sigprocmask(SIG_BLOCK, &all, &previous_);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t previous_{};
};

}  // namespace

SimulatedBoardFile::SimulatedBoardFile(std::string path, std::optional<std::uint8_t> statusLines,
                                       std::optional<std::vector<CableFault>> faults)
    : path_(std::move(path)), statusLines_(statusLines), faults_(std::move(faults)) {
  // Anything but a regular file is refused before its lock is made beside
  // it (no /dev/null.lock); reading the file checks again.
  struct stat status {};
  if (::stat(path_.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    throw StateFileError(notRegularText(path_));
  }
  const std::string lockPath = path_ + ".lock";
  // Not through a symbolic link: another user's link must not make this run
  // create or lock a file of its choice.
  lockFd_ = ::open(lockPath.c_str(),
                   O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0644);
  if (lockFd_ < 0) {
    const int error = errno;
    throw systemError(path_, "benutzen", error, " (" + lockPath + ")");
  }
  lock_ = std::make_unique<FileTicketLock>(lockFd_);
}

SimulatedBoardFile::~SimulatedBoardFile() {
  lock_->release();
  ::close(lockFd_);
}

SimulatedBoardFile::Take SimulatedBoardFile::take(SimulatedBoard& board,
                                                  std::chrono::milliseconds patience,
                                                  const std::function<bool()>& stopRequested) {
  if (lock_->held()) throw std::logic_error("the simulated board is taken already");
  const FileTicketLock::Result locked = lock_->take(patience, stopRequested);
  if (locked.outcome == FileTicketLock::Outcome::kTimedOut) return Take::kBusy;
  if (locked.outcome == FileTicketLock::Outcome::kStopped) return Take::kStopped;
  if (locked.outcome == FileTicketLock::Outcome::kFailed) {
    throw systemError(path_, "sperren", locked.errorNumber);
  }
  try {
    std::optional<std::string> text = readFile();
    stored_.reset();
    if (text) {
      std::optional<SimulatedBoard::State> state = parse(*text);
      if (!state || !board.restore(*state)) throw StateFileError(damagedText(path_));
      stored_ = state;
    }
  } catch (...) {
    lock_->release();
    throw;
  }
  if (statusLines_) board.setStatusLines(*statusLines_);
  if (faults_) board.setFaults(*faults_);
  return Take::kTaken;
}

void SimulatedBoardFile::give(const SimulatedBoard& board) {
  if (!lock_->held()) return;
  const SimulatedBoard::State state = board.state();
  if (stored_ == state) {
    lock_->release();
    return;
  }
  SignalsHeld held;  // an end by a signal comes after the save
  removeStaleTemporaries();
  // A name of its own, made by this call alone in the same directory: a
  // file another user has put at any fixed name cannot stop the save.
  std::string temporary = path_ + kTemporaryInfix + "XXXXXX";
  const std::string text = format(state);
  int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  // Locked while it is written, so that no other save takes it for the
  // leftover of a run that has ended; mkostemp makes the file 0600, the
  // board is as readable as a new file.
  struct flock whole = wholeFile();
  const bool written = fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &whole) == 0 &&
                       ::fchmod(fd, 0644 & ~fileCreationMask()) == 0 && writeAll(fd, text) &&
                       ::fsync(fd) == 0 && ::rename(temporary.c_str(), path_.c_str()) == 0;
  const int errorNumber = errno;
  if (!written && fd >= 0) ::unlink(temporary.c_str());
  // Closed (and so unlocked) only after the rename; the data reached the
  // disk with fsync before it.
  if (fd >= 0) ::close(fd);
  lock_->release();
  if (!written) throw systemError(path_, "schreiben", errorNumber, ". Die vorige bleibt erhalten");
  stored_ = state;
}

void SimulatedBoardFile::removeStaleTemporaries() const {
  const std::size_t slash = path_.rfind('/');
  const std::string directory =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : path_.substr(0, slash));
  const std::string prefix = path_.substr(slash + 1) + kTemporaryInfix;  // npos + 1: all of it
  DIR* listing = ::opendir(directory.c_str());
  if (!listing) return;
  const int dirFd = ::dirfd(listing);
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (!isTemporaryName(name, prefix)) continue;
    // The caller's own regular file, with no other name, not a state file in
    // use (it would have its lock file beside it).
    struct stat status {};
    if (::fstatat(dirFd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(status.st_mode) || status.st_uid != ::geteuid() || status.st_nlink != 1) {
      continue;
    }
    struct stat lockStatus {};
    if (::fstatat(dirFd, (std::string(name) + ".lock").c_str(), &lockStatus, AT_SYMLINK_NOFOLLOW) ==
        0) {
      continue;
    }
    const int fd =
        ::openat(dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct flock probe = wholeFile();
    struct stat opened {};
    const bool stale = ::fstat(fd, &opened) == 0 && opened.st_ino == status.st_ino &&
                       opened.st_dev == status.st_dev && ::fcntl(fd, F_OFD_GETLK, &probe) == 0 &&
                       probe.l_type == F_UNLCK;
    ::close(fd);
    if (stale) ::unlinkat(dirFd, entry->d_name, 0);
  }
  ::closedir(listing);
}

std::optional<std::string> SimulatedBoardFile::readFile() {
  // Non-blocking, so that a FIFO in its place cannot hold the run up.
  int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return std::nullopt;
    throw systemError(path_, "lesen", errno);
  }
  struct stat status {};
  if (::fstat(fd, &status) < 0 || !S_ISREG(status.st_mode)) {
    ::close(fd);
    throw StateFileError(notRegularText(path_));
  }
  // A longer file is read no further; it fails as damaged.
  ReadToEnd read = readToEnd(fd, kMaxFileSize);
  ::close(fd);
  if (read.errorNumber != 0) {
    throw systemError(path_, "lesen", read.errorNumber);
  }
  // An empty file (as mktemp makes one) holds no board yet: one from power-on.
  if (read.text.empty()) return std::nullopt;
  return std::move(read.text);
}

std::string SimulatedBoardFile::format(const SimulatedBoard::State& state) {
  return std::string(kHeader) + "status-lines " + hexByte(state.statusLines) + "\n" + "data " +
         hexByte(state.dataRegister) + "\n" + "control " + hexByte(state.control) + "\n" +
         "address " + hexByte(state.addressLatch) + "\n" + "timeout " +
         (state.timedOut ? "1" : "0") + "\n" + chipLine("ic01", state.ic01) +
         chipLine("ic02", state.ic02) + faultLines(state.faults);
}

std::optional<SimulatedBoard::State> SimulatedBoardFile::parse(std::string_view text) {
  // Read leniently (any blanks, hex of either case), then held to the exact
  // text format() makes of what was read: nothing cut off, nothing added.
  const std::string copy(text);
  SimulatedBoard::State state;
  SimulatedBoard::ChipState& ic01 = state.ic01;
  SimulatedBoard::ChipState& ic02 = state.ic02;
  unsigned timedOut = 0;
  int end = -1;
  std::sscanf(copy.c_str(),
              "ppiterm-simulated-board 1 status-lines %2hhx data %2hhx control %2hhx address "
              "%2hhx timeout %1x ic01 %2hhx %2hhx %2hhx %2hhx ic02 %2hhx %2hhx %2hhx %2hhx%n",
              &state.statusLines, &state.dataRegister, &state.control, &state.addressLatch,
              &timedOut, &ic01.controlWord, &ic01.latches[0], &ic01.latches[1], &ic01.latches[2],
              &ic02.controlWord, &ic02.latches[0], &ic02.latches[1], &ic02.latches[2], &end);
  if (end < 0) return std::nullopt;
  state.timedOut = timedOut == 1;
  std::string_view rest = text.substr(static_cast<std::size_t>(end));
  while (!rest.empty()) {
    const std::string_view line = rest.substr(0, rest.find('\n'));
    rest.remove_prefix(std::min(rest.size(), line.size() + 1));
    if (line.empty()) continue;
    if (!line.starts_with("fault ")) return std::nullopt;
    CableFaultParse fault = parseCableFault(line.substr(6));
    if (!fault.fault) return std::nullopt;
    state.faults.push_back(*fault.fault);
  }
  if (format(state) != text) return std::nullopt;
  return state;
}

}  // namespace ppiterm
