// The C library's entry points for files, taken over for one device path
// (PPDEV_MODEL_DEVICE) and answered by the driver model; every other file
// goes to the real functions untouched.
//
// Environment, read when the device is opened:
//   PPDEV_MODEL_DEVICE  the path the model answers, e.g. /dev/parport0;
//                       unset: the model does nothing
//   PPDEV_MODEL_STATE   a file holding the port and its board, shared by every
//                       process that names it, so that one process sees what
//                       another left on the board and an exclusive claim
//                       keeps the others out; unset: the port lives as long
//                       as the process
//   PPDEV_MODEL_LOG     a file to which every call and its answer is appended,
//                       with the register accesses it caused
//   PPDEV_MODEL_STATUS  the status lines of a new port (default 0x78)
//   PPDEV_MODEL_BOARD   "none": nothing is attached to a new port, so every
//                       EPP cycle times out
//   PPDEV_MODEL_MODES   the modes of a new port as the kernel's
//                       /proc/sys/dev/parport/parportN/modes shows them
//                       (default "PCSPP,TRISTATE,EPP"); without EPP the
//                       driver emulates EPP in software, which the board
//                       never answers: "PCSPP,TRISTATE" is such a port
//   PPDEV_MODEL_IRQ     "7" or any number: a new port has an interrupt, so a
//                       device's first claim writes 0x1C (IRQ enable set)
//                       instead of 0x0C; unset or "none": no interrupt
//   PPDEV_MODEL_FAULTS  faults on the loopback cable of a new port's board,
//                       as ppiterm's --sim-fault takes them, separated by
//                       blanks or commas: "4.3=0 4.5=open"
//   PPDEV_MODEL_DRIVER  "none": ppdev is not loaded: no device, and
//                       /proc/devices does not name ppdev
//   PPDEV_MODEL_NODE    "none": ppdev is loaded, but the device node is missing
//   PPDEV_MODEL_GROUP   the group of the device node (default 7, lp; the node
//                       is root:GROUP 0660): another user who is not in it
//                       cannot open it (EACCES)
//
// While the model answers a device, it also answers what the kernel shows of
// it: /proc/devices (ppdev's major number 99 added while it is loaded) and
// /proc/sys/dev/parport/NAME/modes (NAME the device's file name).
//
// A device descriptor that a forked child inherits is the parent's in the
// model: closing it there closes the parent's file (the kernel would wait for
// the last close). Programs that fork while the port is open are not modelled.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/parport.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "exit_watch.h"
#include "ppdev_driver.h"
#include "shared_port.h"

#define MODEL_EXPORT extern "C" __attribute__((visibility("default")))

namespace ppdev_model {
namespace {

template <typename Function>
Function next(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  Function function;
  static_assert(sizeof function == sizeof symbol);
  std::memcpy(&function, &symbol, sizeof function);
  return function;
}

using OpenFunction = int (*)(const char*, int, ...);
using OpenAtFunction = int (*)(int, const char*, int, ...);
using CloseFunction = int (*)(int);
using ReadFunction = ssize_t (*)(int, void*, size_t);
using WriteFunction = ssize_t (*)(int, const void*, size_t);
using IoctlFunction = int (*)(int, unsigned long, ...);
using StatFunction = int (*)(const char*, struct stat*);
using FstatFunction = int (*)(int, struct stat*);
using RealpathFunction = char* (*)(const char*, char*);

OpenFunction realOpen() {
  static OpenFunction function = next<OpenFunction>("open");
  return function;
}
OpenFunction realOpen64() {
  static OpenFunction function = next<OpenFunction>("open64");
  return function;
}
OpenAtFunction realOpenAt() {
  static OpenAtFunction function = next<OpenAtFunction>("openat");
  return function;
}
OpenAtFunction realOpenAt64() {
  static OpenAtFunction function = next<OpenAtFunction>("openat64");
  return function;
}
CloseFunction realClose() {
  static CloseFunction function = next<CloseFunction>("close");
  return function;
}
ReadFunction realRead() {
  static ReadFunction function = next<ReadFunction>("read");
  return function;
}
WriteFunction realWrite() {
  static WriteFunction function = next<WriteFunction>("write");
  return function;
}
IoctlFunction realIoctl() {
  static IoctlFunction function = next<IoctlFunction>("ioctl");
  return function;
}

StatFunction realStat() {
  static StatFunction function = next<StatFunction>("stat");
  return function;
}
StatFunction realLstat() {
  static StatFunction function = next<StatFunction>("lstat");
  return function;
}
FstatFunction realFstat() {
  static FstatFunction function = next<FstatFunction>("fstat");
  return function;
}
RealpathFunction realRealpath() {
  static RealpathFunction function = next<RealpathFunction>("realpath");
  return function;
}

bool needsMode(int flags) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
}

const char* devicePath() {
  const char* path = std::getenv("PPDEV_MODEL_DEVICE");
  return path && *path ? path : nullptr;
}

bool settingIs(const char* name, const char* value) {
  const char* setting = std::getenv(name);
  return setting && std::strcmp(setting, value) == 0;
}

bool driverLoaded() {
  return !settingIs("PPDEV_MODEL_DRIVER", "none");
}

bool isDevice(int dirfd, const char* path) {
  const char* device = devicePath();
  if (!device || !path || std::strcmp(path, device) != 0) return false;
  // Without the driver or its node the path is not there: the real file
  // system answers (no such file).
  if (!driverLoaded() || settingIs("PPDEV_MODEL_NODE", "none")) return false;
  return path[0] == '/' || dirfd == AT_FDCWD;
}

gid_t nodeGroup() {
  const char* group = std::getenv("PPDEV_MODEL_GROUP");
  char* end = nullptr;
  const unsigned long value = group ? std::strtoul(group, &end, 10) : 0;
  return group && *group && *end == '\0' ? static_cast<gid_t>(value) : 7;
}

// The kernel's permission check of the node root:GROUP 0660.
bool mayOpenNode() {
  if (geteuid() == 0 || getegid() == nodeGroup()) return true;
  gid_t groups[256];
  const int count = getgroups(256, groups);
  for (int i = 0; i < count; ++i) {
    if (groups[i] == nodeGroup()) return true;
  }
  return false;
}

constexpr std::uint32_t kDefaultModes =
    PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE | PARPORT_MODE_EPP;
constexpr std::uint32_t kUnknownModes = 0xFFFFFFFF;  // refused when the port is opened

// "PCSPP,TRISTATE,EPP" as the kernel's /proc file shows the modes.
bool parseModes(const char* text, std::uint32_t& modes) {
  struct Word {
    const char* name;
    std::uint32_t bit;
  };
  static constexpr Word kWords[] = {
      {"PCSPP", PARPORT_MODE_PCSPP},   {"TRISTATE", PARPORT_MODE_TRISTATE},
      {"COMPAT", PARPORT_MODE_COMPAT}, {"EPP", PARPORT_MODE_EPP},
      {"ECP", PARPORT_MODE_ECP},       {"DMA", PARPORT_MODE_DMA},
  };
  modes = 0;
  while (*text) {
    const std::size_t length = std::strcspn(text, ",");
    bool known = false;
    for (const Word& word : kWords) {
      if (std::strlen(word.name) == length && std::strncmp(text, word.name, length) == 0) {
        modes |= word.bit;
        known = true;
      }
    }
    if (!known) return false;
    text += length;
    if (*text == ',') ++text;
  }
  return true;
}

ModelConfig configFromEnvironment() {
  ModelConfig config{};
  config.statePath = std::getenv("PPDEV_MODEL_STATE");
  if (config.statePath && !*config.statePath) config.statePath = nullptr;
  config.logPath = std::getenv("PPDEV_MODEL_LOG");
  if (config.logPath && !*config.logPath) config.logPath = nullptr;
  config.statusLines = 0x78;
  if (const char* status = std::getenv("PPDEV_MODEL_STATUS")) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(status, &end, 0);
    if (end != status && *end == '\0' && value <= 0xFF) {
      config.statusLines = static_cast<std::uint8_t>(value);
    }
  }
  const char* board = std::getenv("PPDEV_MODEL_BOARD");
  config.boardAttached = !(board && std::strcmp(board, "none") == 0);
  config.cableFaults = std::getenv("PPDEV_MODEL_FAULTS");
  const char* irq = std::getenv("PPDEV_MODEL_IRQ");
  config.irq = irq && *irq && std::strcmp(irq, "none") != 0;
  config.modes = kDefaultModes;
  if (const char* modes = std::getenv("PPDEV_MODEL_MODES")) {
    if (!parseModes(modes, config.modes)) config.modes = kUnknownModes;
  }
  return config;
}

// The process's descriptors of the device. Each is a real descriptor (a new
// open of the port's state file), so that the number is the process's own,
// fcntl, dup and the close-on-exec flag behave as usual, and flock locks one
// node per port.
struct DeviceFile {
  int fd;
  SharedPort* port;
  std::uint32_t id;
};

DeviceFile deviceFiles[kMaxOpenFiles] = {};

DeviceFile* deviceFile(int fd) {
  if (fd < 0) return nullptr;
  for (DeviceFile& file : deviceFiles) {
    if (file.port && file.fd == fd) return &file;
  }
  return nullptr;
}

// The ports this process uses (one per state file), kept for the life of the
// process: a signal handler may still close a device while exit runs.
constexpr int kMaxPorts = 64;
SharedPort* ports[kMaxPorts] = {};

SharedPort* portFor(const ModelConfig& config) {
  for (SharedPort* port : ports) {
    if (!port || !port->matches(config)) continue;
    // A forked child has its own end to be watched for.
    if (port->watchedPid() != getpid()) watchForExit(*port);
    return port;
  }
  for (SharedPort*& slot : ports) {
    if (slot) continue;
    auto* port = new (std::nothrow) SharedPort;
    if (!port) {
      errno = ENOMEM;
      return nullptr;
    }
    if (!port->open(config)) {
      const int error = errno;
      delete port;
      errno = error;
      return nullptr;
    }
    slot = port;
    watchForExit(*port);
    return port;
  }
  // All taken: one that no open file uses makes room. (Its watcher stays,
  // with nothing to do at the end.)
  for (SharedPort*& slot : ports) {
    bool used = false;
    for (const DeviceFile& file : deviceFiles) used = used || file.port == slot;
    if (used) continue;
    delete slot;
    slot = nullptr;
    return portFor(config);
  }
  errno = EMFILE;
  return nullptr;
}

int fail(long error) {
  errno = static_cast<int>(-error);
  return -1;
}

// "= 1", "= -1 EAGAIN"
const char* resultText(long result, char (&buffer)[48]) {
  if (result >= 0) {
    std::snprintf(buffer, sizeof buffer, "= %ld", result);
  } else {
    const char* name = strerrorname_np(static_cast<int>(-result));
    std::snprintf(buffer, sizeof buffer, "= -1 %s", name ? name : "?");
  }
  return buffer;
}

void flagsText(int flags, char (&buffer)[96]) {
  const int access = flags & O_ACCMODE;
  std::snprintf(buffer, sizeof buffer, "%s%s%s",
                access == O_RDONLY   ? "O_RDONLY"
                : access == O_WRONLY ? "O_WRONLY"
                                     : "O_RDWR",
                (flags & O_NONBLOCK) ? "|O_NONBLOCK" : "", (flags & O_CLOEXEC) ? "|O_CLOEXEC" : "");
}

// What a signal does to a call that sleeps in the kernel.
enum class Wake {
  kNothing,    // ignored: the call sleeps on
  kRestart,    // the handler runs (or the process stops and goes on), then the call
               // sleeps again: -ERESTARTSYS where the action has SA_RESTART
  kInterrupt,  // the call ends with EINTR
};

// Signals held back for the whole of a blocking call, so that one arriving
// while an attempt runs is not lost; between attempts the call sleeps and
// then looks at what came, as the kernel's signal_pending() check does.
class BlockingCall {
 public:
  BlockingCall() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &original_);
  }
  ~BlockingCall() { sigprocmask(SIG_SETMASK, &original_, nullptr); }
  BlockingCall(const BlockingCall&) = delete;
  BlockingCall& operator=(const BlockingCall&) = delete;

  // Sleeps a little before the next attempt; whatever comes meanwhile stays
  // pending (mutex_lock() sleeps uninterruptibly).
  static void sleepUninterruptibly() {
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }

  // Sleeps a little; false when a signal ends the call. `restartable`: the
  // call returns -ERESTARTSYS (a blocking read), so a handler with
  // SA_RESTART, or a stop and continue, lets it sleep on; otherwise it gives
  // -EINTR (parport_claim_or_block()) for every signal not ignored.
  bool pauseUnlessSignalled(bool restartable) {
    sleepUninterruptibly();
    sigset_t pending;
    sigpending(&pending);
    bool interrupted = false;
    for (int signo = 1; signo < NSIG; ++signo) {
      if (sigismember(&pending, signo) != 1 || sigismember(&original_, signo) == 1) continue;
      const Wake wake = wakeBy(signo, restartable);
      if (wake == Wake::kNothing) {
        take(signo);
      } else if (wake == Wake::kRestart) {
        deliver();
      } else {
        interrupted = true;  // delivered when the call returns
      }
    }
    return !interrupted;
  }

 private:
  static Wake wakeBy(int signo, bool restartable) {
    struct sigaction action {};
    sigaction(signo, nullptr, &action);
    if (action.sa_handler == SIG_IGN) return Wake::kNothing;
    if (action.sa_handler == SIG_DFL) {
      switch (signo) {
        case SIGCHLD:
        case SIGCONT:
        case SIGURG:
        case SIGWINCH:
          return Wake::kNothing;
        case SIGTSTP:
        case SIGTTIN:
        case SIGTTOU:
          return restartable ? Wake::kRestart : Wake::kInterrupt;
        default:
          return Wake::kInterrupt;  // it ends the process
      }
    }
    return restartable && (action.sa_flags & SA_RESTART) ? Wake::kRestart : Wake::kInterrupt;
  }
  static void take(int signo) {
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signo);
    const timespec now{0, 0};
    sigtimedwait(&one, nullptr, &now);
  }
  // Lets the pending signals act (a handler runs, a stop stops), then holds
  // the rest back again.
  void deliver() {
    sigset_t held;
    sigprocmask(SIG_SETMASK, &original_, &held);
    sigprocmask(SIG_SETMASK, &held, nullptr);
  }

  sigset_t original_;
};

int openDevice(const char* path, int flags) {
  if (!mayOpenNode()) return fail(-EACCES);
  const ModelConfig config = configFromEnvironment();
  if (config.modes == kUnknownModes) {
    static constexpr char kComplaint[] =
        "ppdev model: PPDEV_MODEL_MODES: words as /proc/sys/dev/parport/parportN/modes shows "
        "them, e.g. PCSPP,TRISTATE,EPP\n";
    realWrite()(STDERR_FILENO, kComplaint, sizeof kComplaint - 1);
    return fail(-EINVAL);
  }
  SharedPort* port = portFor(config);
  if (!port) return -1;
  DeviceFile* slot = nullptr;
  for (DeviceFile& file : deviceFiles) {
    if (!file.port) {
      slot = &file;
      break;
    }
  }
  if (!slot) return fail(-ENFILE);
  const int fd = port->openDevice(flags);
  if (fd < 0) return -1;
  char flagText[96];
  char result[48];
  flagsText(flags, flagText);
  PortSession session(*port, getpid());
  const long id = ppOpen(session);
  if (id < 0) {
    realClose()(fd);
    session.call("open %s %s %s", path, flagText, resultText(id, result));
    return fail(id);
  }
  *slot = DeviceFile{fd, port, static_cast<std::uint32_t>(id)};
  session.call("open %s %s %s", path, flagText, resultText(fd, result));
  return fd;
}

bool nonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_NONBLOCK);
}

bool accessAllowed(int fd, bool writing) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  const int access = flags & O_ACCMODE;
  return writing ? access != O_RDONLY : access != O_WRONLY;
}

ssize_t readDevice(DeviceFile& file, void* buffer, size_t count) {
  if (!accessAllowed(file.fd, false)) return fail(-EBADF);
  const bool noWait = nonBlocking(file.fd);
  BlockingCall blocking;
  for (long attempts = 1;; ++attempts) {
    Detail detail;
    long got = 0;
    {
      char result[48];
      PortSession session(*file.port, getpid());
      got = ppRead(session, file.id, buffer, count, noWait, detail);
      if (got != kMustWait) {
        session.call("read %d %s %s", file.fd, detail.text, resultText(got, result));
        return got < 0 ? fail(got) : got;
      }
      if (attempts == 1) {
        session.call("read %d %s: no answer; a blocking read tries again until a signal", file.fd,
                     detail.text);
      } else {
        session.forgetNotes();
      }
    }
    if (!blocking.pauseUnlessSignalled(true)) {
      PortSession session(*file.port, getpid());
      session.call("read %d %s = -1 EINTR (after %ld attempts)", file.fd, detail.text, attempts);
      return fail(-EINTR);
    }
  }
}

ssize_t writeDevice(DeviceFile& file, const void* buffer, size_t count) {
  if (!accessAllowed(file.fd, true)) return fail(-EBADF);
  Detail detail;
  char result[48];
  PortSession session(*file.port, getpid());
  const long written = ppWrite(session, file.id, buffer, count, nonBlocking(file.fd), detail);
  session.call("write %d %s %s", file.fd, detail.text, resultText(written, result));
  return written < 0 ? fail(written) : written;
}

// The commands the VFS answers itself, for every file, before a driver sees
// the call.
bool genericCommand(unsigned int command) {
  return command == FIOCLEX || command == FIONCLEX || command == FIONBIO || command == FIOASYNC;
}

int ioctlDevice(DeviceFile& file, unsigned long request, void* argument) {
  // The kernel takes the command as a 32-bit number.
  const auto command = static_cast<unsigned int>(request);
  if (genericCommand(command)) return realIoctl()(file.fd, request, argument);
  BlockingCall blocking;
  bool again = false;
  for (long previous = 0;;) {
    Detail detail;
    long answer = 0;
    {
      char result[48];
      PortSession session(*file.port, getpid());
      answer = ppIoctl(session, file.id, command, argument, detail, again);
      if (answer != kMustWait && answer != kMustWaitForMutex) {
        session.call("ioctl %d %s %s", file.fd, detail.text, resultText(answer, result));
        return answer < 0 ? fail(answer) : static_cast<int>(answer);
      }
      if (answer == previous) {
        session.forgetNotes();
      } else if (answer == kMustWait) {
        session.call("ioctl %d %s: the port is claimed by another, waiting", file.fd, detail.text);
      } else {
        session.call("ioctl %d %s: waiting for the driver's mutex (D state)", file.fd, detail.text);
      }
    }
    previous = answer;
    if (answer == kMustWaitForMutex) {
      // Not yet in the driver: a new call once it has the mutex.
      BlockingCall::sleepUninterruptibly();
      continue;
    }
    again = true;
    if (!blocking.pauseUnlessSignalled(false)) {
      PortSession session(*file.port, getpid());
      ppIoctlInterrupted(session, file.id);
      session.call("ioctl %d %s = -1 EINTR", file.fd, detail.text);
      return fail(-EINTR);
    }
  }
}

int closeDevice(DeviceFile& file) {
  for (bool waited = false;; waited = true) {
    {
      PortSession session(*file.port, getpid());
      if (ppRelease(session, file.id) != kMustWait) {
        session.call("close %d = 0", file.fd);
        break;
      }
      session.forgetNotes();
      if (!waited) session.call("close %d: the port is claimed by another, waiting", file.fd);
    }
    // Closing waits for the port whatever comes.
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
  const int fd = file.fd;
  file = DeviceFile{};
  return realClose()(fd);
}

// What stat() tells of the device: a character device of the ppdev driver
// (major 99), root:lp 0660 as udev makes it.
void deviceStatus(struct stat* info) {
  *info = {};
  info->st_mode = S_IFCHR | 0660;
  info->st_rdev = makedev(99, 0);
  info->st_gid = nodeGroup();
  info->st_nlink = 1;
}

// "PCSPP,TRISTATE,EPP": the modes as /proc/sys/dev/parport/NAME/modes shows them.
void appendModes(std::uint32_t modes, std::string& text) {
  static constexpr struct {
    const char* name;
    std::uint32_t bit;
  } kWords[] = {{"PCSPP", PARPORT_MODE_PCSPP},   {"TRISTATE", PARPORT_MODE_TRISTATE},
                {"COMPAT", PARPORT_MODE_COMPAT}, {"EPP", PARPORT_MODE_EPP},
                {"ECP", PARPORT_MODE_ECP},       {"DMA", PARPORT_MODE_DMA}};
  bool first = true;
  for (const auto& word : kWords) {
    if (!(modes & word.bit)) continue;
    if (!first) text += ',';
    text += word.name;
    first = false;
  }
}

constexpr int kNoKernelFile = -2;

// The kernel's files about the device as a file of their text, or
// kNoKernelFile for any other path.
int kernelFile(int dirfd, const char* path) {
  const char* device = devicePath();
  if (!device || !path || (path[0] != '/' && dirfd != AT_FDCWD)) return kNoKernelFile;
  const char* name = std::strrchr(device, '/');
  name = name ? name + 1 : device;
  std::string text;
  if (std::strcmp(path, "/proc/devices") == 0) {
    const int real = realOpen()(path, O_RDONLY | O_CLOEXEC);
    if (real < 0) return -1;
    char buffer[4096];
    for (ssize_t got; (got = realRead()(real, buffer, sizeof buffer)) > 0;) {
      text.append(buffer, static_cast<std::size_t>(got));
    }
    realClose()(real);
    const std::size_t characters = text.find('\n');
    if (driverLoaded() && characters != std::string::npos)
      text.insert(characters + 1, " 99 ppdev\n");
  } else if (std::string("/proc/sys/dev/parport/") + name + "/modes" == path) {
    appendModes(configFromEnvironment().modes, text);
    text += '\n';
  } else {
    return kNoKernelFile;
  }
  const int fd = memfd_create("ppdev-model", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (realWrite()(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
      lseek(fd, 0, SEEK_SET) != 0) {
    realClose()(fd);
    return -1;
  }
  return fd;
}

int modeArgument(int flags, va_list arguments) {
  return needsMode(flags) ? va_arg(arguments, int) : 0;
}

}  // namespace
}  // namespace ppdev_model

using namespace ppdev_model;

MODEL_EXPORT int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int mode = modeArgument(flags, arguments);
  va_end(arguments);
  if (isDevice(AT_FDCWD, path)) return openDevice(path, flags);
  if (const int fd = kernelFile(AT_FDCWD, path); fd != kNoKernelFile) return fd;
  return realOpen()(path, flags, mode);
}

MODEL_EXPORT int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int mode = modeArgument(flags, arguments);
  va_end(arguments);
  if (isDevice(AT_FDCWD, path)) return openDevice(path, flags);
  if (const int fd = kernelFile(AT_FDCWD, path); fd != kNoKernelFile) return fd;
  return realOpen64()(path, flags, mode);
}

MODEL_EXPORT int openat(int dirfd, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int mode = modeArgument(flags, arguments);
  va_end(arguments);
  if (isDevice(dirfd, path)) return openDevice(path, flags);
  if (const int fd = kernelFile(dirfd, path); fd != kNoKernelFile) return fd;
  return realOpenAt()(dirfd, path, flags, mode);
}

MODEL_EXPORT int openat64(int dirfd, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  const int mode = modeArgument(flags, arguments);
  va_end(arguments);
  if (isDevice(dirfd, path)) return openDevice(path, flags);
  if (const int fd = kernelFile(dirfd, path); fd != kNoKernelFile) return fd;
  return realOpenAt64()(dirfd, path, flags, mode);
}

// The names _FORTIFY_SOURCE builds call where the flags are not constant.
MODEL_EXPORT int __open_2(const char* path, int flags) {
  return open(path, flags);
}
MODEL_EXPORT int __open64_2(const char* path, int flags) {
  return open64(path, flags);
}
MODEL_EXPORT int __openat_2(int dirfd, const char* path, int flags) {
  return openat(dirfd, path, flags);
}
MODEL_EXPORT int __openat64_2(int dirfd, const char* path, int flags) {
  return openat64(dirfd, path, flags);
}

// The device is no file of the file system: its path resolves to itself
// and stat() describes it as the driver's node.
MODEL_EXPORT char* realpath(const char* path, char* resolved) {
  if (!isDevice(AT_FDCWD, path) || path[0] != '/') return realRealpath()(path, resolved);
  const std::size_t length = std::strlen(path);
  if (length >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  char* result = resolved ? resolved : static_cast<char*>(std::malloc(length + 1));
  if (!result) return nullptr;
  std::memcpy(result, path, length + 1);
  return result;
}

MODEL_EXPORT int stat(const char* path, struct stat* info) {
  if (!isDevice(AT_FDCWD, path)) return realStat()(path, info);
  deviceStatus(info);
  return 0;
}

MODEL_EXPORT int lstat(const char* path, struct stat* info) {
  if (!isDevice(AT_FDCWD, path)) return realLstat()(path, info);
  deviceStatus(info);
  return 0;
}

MODEL_EXPORT int fstat(int fd, struct stat* info) {
  if (!deviceFile(fd)) return realFstat()(fd, info);
  deviceStatus(info);
  return 0;
}

MODEL_EXPORT int close(int fd) {
  if (DeviceFile* file = deviceFile(fd)) return closeDevice(*file);
  return realClose()(fd);
}

MODEL_EXPORT ssize_t read(int fd, void* buffer, size_t count) {
  if (DeviceFile* file = deviceFile(fd)) return readDevice(*file, buffer, count);
  return realRead()(fd, buffer, count);
}

MODEL_EXPORT ssize_t __read_chk(int fd, void* buffer, size_t count, size_t size) {
  if (count > size) std::abort();  // what the C library's check does: a buffer overflow
  return read(fd, buffer, count);
}

MODEL_EXPORT ssize_t write(int fd, const void* buffer, size_t count) {
  if (DeviceFile* file = deviceFile(fd)) return writeDevice(*file, buffer, count);
  return realWrite()(fd, buffer, count);
}

MODEL_EXPORT int ioctl(int fd, unsigned long request, ...) noexcept {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  if (DeviceFile* file = deviceFile(fd)) return ioctlDevice(*file, request, argument);
  return realIoctl()(fd, request, argument);
}
