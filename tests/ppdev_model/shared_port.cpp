#include "shared_port.h"

#include <sys/file.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "raw_io.h"
#include "simulator/cable_fault.h"
#include "simulator/simulated_board.h"

namespace ppdev_model {
namespace {

constexpr char kMagic[8] = {'p', 'p', 'd', 'e', 'v', 'm', 'd', '3'};

// One board access in the journal.
struct JournalEntry {
  char kind;  // 'R' or 'W'
  std::uint8_t reg;
  std::uint8_t value;
  std::uint8_t unused;
};

constexpr off_t journalOffset(std::uint32_t index) {
  return static_cast<off_t>(sizeof(PortState) + index * sizeof(JournalEntry));
}

bool copyPath(char (&to)[4096], const char* from) {
  if (!from) {
    to[0] = '\0';
    return true;
  }
  if (std::strlen(from) >= sizeof to) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::strcpy(to, from);
  return true;
}

bool samePath(const char (&held)[4096], const char* given) {
  return std::strcmp(held, given ? given : "") == 0;
}

void complain(const std::string& text) {
  const std::string line = "ppdev model: PPDEV_MODEL_FAULTS: " + text + "\n";
  rawWrite(STDERR_FILENO, line.data(), line.size());
}

// The faults of a list of fault texts (cable_fault.h) separated by blanks or
// commas, or none after a line on standard error.
std::optional<std::vector<ppiterm::CableFault>> parseFaults(std::string_view list) {
  std::vector<ppiterm::CableFault> faults;
  while (!list.empty()) {
    const std::size_t start = list.find_first_not_of(" ,\t\n");
    if (start == list.npos) break;
    list.remove_prefix(start);
    const std::size_t end = list.find_first_of(" ,\t\n");
    ppiterm::CableFaultParse parsed = ppiterm::parseCableFault(list.substr(0, end));
    if (!parsed.fault) {
      complain(parsed.error);
      return std::nullopt;
    }
    faults.push_back(*parsed.fault);
    list.remove_prefix(end == list.npos ? list.size() : end);
  }
  if (std::string conflict = ppiterm::cableFaultConflict(faults); !conflict.empty()) {
    complain(conflict);
    return std::nullopt;
  }
  return faults;
}

// The state's own lock is a lock of the open file description (as flock's),
// but of fcntl's kind, so that it stays apart from the flock a program takes
// on the device, whose descriptor is another open of the same file.
void lock(int fd, int operation) {
  struct flock range {};
  range.l_type = operation == LOCK_UN ? F_UNLCK : F_WRLCK;
  range.l_whence = SEEK_SET;
  while (fcntl(fd, F_OFD_SETLKW, &range) != 0 && errno == EINTR) {
  }
}

}  // namespace

bool SharedPort::open(const ModelConfig& config) {
  if (!copyPath(statePath_, config.statePath) || !copyPath(logPath_, config.logPath)) return false;
  initialStatus_ = config.statusLines;
  initialBoard_ = config.boardAttached;
  initialModes_ = config.modes;
  initialIrq_ = config.irq;
  if (config.cableFaults) {
    std::optional<std::vector<ppiterm::CableFault>> faults = parseFaults(config.cableFaults);
    std::string text;
    for (const ppiterm::CableFault& fault : faults.value_or(std::vector<ppiterm::CableFault>{})) {
      text += (text.empty() ? "" : " ") + ppiterm::cableFaultText(fault);
    }
    if (!faults || text.size() >= sizeof initialFaults_) {
      errno = EINVAL;
      return false;
    }
    std::strcpy(initialFaults_, text.c_str());
  }
  stateFd_ = config.statePath
                 ? rawOpen(config.statePath, O_RDWR | O_CREAT | O_CLOEXEC, 0600)
                 : static_cast<int>(syscall(SYS_memfd_create, "ppdev-model", MFD_CLOEXEC));
  if (stateFd_ < 0) return false;
  stateOwner_ = getpid();
  if (config.logPath) {
    logFd_ = rawOpen(config.logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (logFd_ < 0) return false;
  }

  // A new state is set up once, by the first process; a file that holds
  // something else is left alone.
  lock(stateFd_, LOCK_EX);
  PortState state{};
  const ssize_t got = pread(stateFd_, &state, sizeof state, 0);
  bool usable = true;
  if (got == 0) {
    std::memcpy(state.magic, kMagic, sizeof kMagic);
    state.statusLines = initialStatus_;
    state.boardAttached = initialBoard_ ? 1 : 0;
    state.modes = initialModes_;
    state.irq = initialIrq_ ? 1 : 0;
    std::memcpy(state.cableFaults, initialFaults_, sizeof state.cableFaults);
    state.control = ppiterm::SimulatedBoard::kInitialControl;
    state.mode = 0x100;  // IEEE1284_MODE_COMPAT
    usable = pwrite(stateFd_, &state, sizeof state, 0) == static_cast<ssize_t>(sizeof state);
  } else if (got != static_cast<ssize_t>(sizeof state) ||
             std::memcmp(state.magic, kMagic, sizeof kMagic) != 0) {
    usable = false;
  }
  lock(stateFd_, LOCK_UN);
  if (!usable) {
    errno = EIO;
    return false;
  }
  return true;
}

SharedPort::~SharedPort() {
  if (stateFd_ >= 0) rawClose(stateFd_);
  if (logFd_ >= 0) rawClose(logFd_);
}

int SharedPort::openDevice(int flags) const {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", stateFd_);
  return rawOpen(path, flags & (O_ACCMODE | O_NONBLOCK | O_CLOEXEC));
}

void SharedPort::reopenState() {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", stateFd_);
  const int fd = rawOpen(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return;
  rawClose(stateFd_);
  stateFd_ = fd;
  stateOwner_ = getpid();
}

bool SharedPort::matches(const ModelConfig& config) const {
  return stateFd_ >= 0 && samePath(statePath_, config.statePath) &&
         samePath(logPath_, config.logPath);
}

PortSession::PortSession(SharedPort& port, pid_t pid) : port_(port), pid_(pid) {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &savedMask_);
  // A forked child shares the open state file, and with it the lock, with
  // its parent: both would hold it at once and lose each other's changes.
  if (port_.stateOwner_ != getpid()) port_.reopenState();
  lock(port_.stateFd_, LOCK_EX);
  if (pread(port_.stateFd_, &state_, sizeof state_, 0) != static_cast<ssize_t>(sizeof state_)) {
    std::memset(&state_, 0, sizeof state_);
  }
  if (!port_.board_) {
    if (state_.boardAttached) {
      auto board = std::make_unique<ppiterm::SimulatedBoard>(state_.statusLines, kBase);
      state_.cableFaults[sizeof state_.cableFaults - 1] = '\0';
      board->setFaults(
          parseFaults(state_.cableFaults).value_or(std::vector<ppiterm::CableFault>{}));
      port_.board_ = std::move(board);
    } else {
      port_.board_ = std::make_unique<ppiterm::SimulatedBoard>(
          ppiterm::SimulatedBoard::unplugged(state_.statusLines, kBase));
    }
  }
  // What the other processes did to the board since this one last looked.
  JournalEntry entries[256];
  while (port_.replayed_ < state_.journalLength) {
    const std::uint32_t wanted =
        std::min<std::uint32_t>(state_.journalLength - port_.replayed_, 256);
    const ssize_t got = pread(port_.stateFd_, entries, wanted * sizeof(JournalEntry),
                              journalOffset(port_.replayed_));
    if (got <= 0) break;
    const auto count = static_cast<std::uint32_t>(got) / sizeof(JournalEntry);
    for (std::uint32_t i = 0; i < count; ++i) {
      const auto address = static_cast<std::uint16_t>(kBase + entries[i].reg);
      if (entries[i].kind == 'W') {
        port_.board_->outByte(address, entries[i].value);
      } else {
        port_.board_->inByte(address);
      }
    }
    port_.replayed_ += static_cast<std::uint32_t>(count);
  }
}

PortSession::~PortSession() {
  pwrite(port_.stateFd_, &state_, sizeof state_, 0);
  if (port_.logFd_ >= 0 && callLength_ + notesLength_ > 0) {
    char block[sizeof callLine_ + sizeof notes_];
    std::memcpy(block, callLine_, callLength_);
    std::memcpy(block + callLength_, notes_, notesLength_);
    rawWrite(port_.logFd_, block, callLength_ + notesLength_);
  }
  lock(port_.stateFd_, LOCK_UN);
  sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
}

std::uint8_t PortSession::inb(Register reg, Origin origin) {
  const std::uint8_t value = port_.board_->inByte(static_cast<std::uint16_t>(kBase + reg));
  record('R', reg, value);
  note("%s R %03X %02X", origin == Origin::kCaller ? "port" : "driver", kBase + reg, value);
  return value;
}

void PortSession::outb(Register reg, std::uint8_t value, Origin origin) {
  port_.board_->outByte(static_cast<std::uint16_t>(kBase + reg), value);
  record('W', reg, value);
  note("%s W %03X %02X", origin == Origin::kCaller ? "port" : "driver", kBase + reg, value);
  if (reg == kControl) {
    constexpr std::uint8_t kInit = 0x04;
    if ((state_.control & kInit) && !(value & kInit) && state_.boardAttached) {
      note("board reset (INIT low)");
    }
    state_.control = value;
  }
}

void PortSession::record(char kind, Register reg, std::uint8_t value) {
  const JournalEntry entry{kind, reg, value, 0};
  if (pwrite(port_.stateFd_, &entry, sizeof entry, journalOffset(state_.journalLength)) ==
      static_cast<ssize_t>(sizeof entry)) {
    ++state_.journalLength;
    ++port_.replayed_;
  }
}

void PortSession::call(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  callLength_ = 0;
  append(callLine_, callLength_, sizeof callLine_, "", format, arguments);
  va_end(arguments);
}

void PortSession::note(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  append(notes_, notesLength_, sizeof notes_, "  ", format, arguments);
  va_end(arguments);
}

void PortSession::append(char* buffer, std::size_t& length, std::size_t size, const char* prefix,
                         const char* format, va_list arguments) {
  if (size - length < 64) return;  // full: the rest of this call goes unlogged
  int n = std::snprintf(buffer + length, size - length, "%d %s", static_cast<int>(pid_), prefix);
  if (n > 0) length += static_cast<std::size_t>(n);
  n = std::vsnprintf(buffer + length, size - length - 1, format, arguments);
  if (n > 0) length += std::min(static_cast<std::size_t>(n), size - length - 2);
  buffer[length++] = '\n';
}

}  // namespace ppdev_model
