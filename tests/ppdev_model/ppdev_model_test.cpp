// The driver model through the C library, as a program calls it: this binary
// is linked against the model, which puts it in front of the C library.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kDevice = "/dev/parport-model-test";

// The board's address bytes and control words: IC01 is E*, IC02 D*; bit 3
// selects a write, bit 2 a read, bits 1-0 the register (3: control).
constexpr std::uint8_t kIc01WriteControl = 0xEB;
constexpr std::uint8_t kIc01WriteA = 0xE8;
constexpr std::uint8_t kIc01ReadA = 0xE4;
constexpr std::uint8_t kIc02ReadA = 0xD4;
constexpr std::uint8_t kAllOutputs = 0x80;
constexpr std::uint8_t kSelectsNothing = 0x00;

std::string temporaryPath(const char* what) {
  char name[] = "/tmp/ppdev-model-test-XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) ::close(fd);
  unlink(name);
  return std::string(name) + "." + what;
}

std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A line without the process id in front: "ioctl 3 PPCLAIM = 0",
// "  port W 37B EB".
std::string withoutPid(const std::string& line) {
  return line.substr(line.find(' ') + 1);
}

// The device under the model, one fresh port (state and log) per test.
class PpdevModel : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = temporaryPath("state");
    log_ = temporaryPath("log");
    setenv("PPDEV_MODEL_DEVICE", kDevice, 1);
    setenv("PPDEV_MODEL_STATE", state_.c_str(), 1);
    setenv("PPDEV_MODEL_LOG", log_.c_str(), 1);
    unsetenv("PPDEV_MODEL_STATUS");
    unsetenv("PPDEV_MODEL_BOARD");
    unsetenv("PPDEV_MODEL_FAULTS");
    unsetenv("PPDEV_MODEL_IRQ");
  }
  void TearDown() override {
    unlink(state_.c_str());
    unlink(log_.c_str());
  }

  std::vector<std::string> log() const {
    std::vector<std::string> lines;
    for (const std::string& line : readLines(log_)) lines.push_back(withoutPid(line));
    return lines;
  }
  bool logHas(const std::string& text) const {
    for (const std::string& line : log()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
  // The register accesses the board saw, "W 37B EB", with those the driver
  // made on its own and the writes of the control register when `driverToo`.
  std::vector<std::string> boardAccesses(bool driverToo = false) const {
    std::vector<std::string> accesses;
    for (const std::string& line : log()) {
      if (line.rfind("  port ", 0) == 0 && (driverToo || line.rfind("  port W 37A ", 0) != 0)) {
        accesses.push_back(line.substr(7));
      }
      if (driverToo && line.rfind("  driver ", 0) == 0) accesses.push_back(line.substr(9));
    }
    return accesses;
  }
  // Waits until process `pid` has logged a line that ends in `text`.
  bool loggedBy(pid_t pid, const std::string& text) const {
    const std::string start = std::to_string(pid) + " ";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const std::string& logged : readLines(log_)) {
        if (logged.rfind(start, 0) == 0 && logged.size() >= start.size() + text.size() &&
            logged.compare(logged.size() - text.size(), text.size(), text) == 0) {
          return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // Waits until the model has done what the kernel does at the end of
  // process `pid` (its "exit" line).
  bool exitHandled(pid_t pid) const {
    const std::string line = std::to_string(pid) + " exit";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      for (const std::string& logged : readLines(log_)) {
        if (logged == line) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  std::string state_;
  std::string log_;
};

int ioctlWith(int fd, unsigned long command, int value) {
  return ::ioctl(fd, command, &value);
}

int setMode(int fd, int mode) {
  return ioctlWith(fd, PPSETMODE, mode);
}

int writeControl(int fd, std::uint8_t value) {
  return ::ioctl(fd, PPWCONTROL, &value);
}

// The data lines driven by the port (a write) or by the board (a read),
// through control bit 5.
int dataLines(int fd, bool reversed) {
  return ioctlWith(fd, PPDATADIR, reversed ? 1 : 0);
}

ssize_t writeAddress(int fd, std::uint8_t address) {
  dataLines(fd, false);
  setMode(fd, IEEE1284_MODE_EPP | IEEE1284_ADDR);
  return ::write(fd, &address, 1);
}

ssize_t writeData(int fd, std::uint8_t value) {
  dataLines(fd, false);
  setMode(fd, IEEE1284_MODE_EPP);
  return ::write(fd, &value, 1);
}

// The value read from a chip register, or -1.
int readRegister(int fd, std::uint8_t address) {
  writeAddress(fd, address);
  setMode(fd, IEEE1284_MODE_EPP);
  dataLines(fd, true);
  std::uint8_t value = 0;
  return ::read(fd, &value, 1) == 1 ? value : -1;
}

// open, PPEXCL, PPCLAIM, the EPP idle state (control 0x04), EPP.
int openClaimed(int flags = O_RDWR | O_NONBLOCK) {
  const int fd = ::open(kDevice, flags);
  if (fd < 0) return -1;
  if (::ioctl(fd, PPEXCL) != 0 || ::ioctl(fd, PPCLAIM) != 0 || writeControl(fd, 0x04) != 0 ||
      setMode(fd, IEEE1284_MODE_EPP) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Programs IC01 for all outputs and puts `value` on its port A, which the
// cable joins to IC02's port A (an input after power-on).
void driveIc01PortA(int fd, std::uint8_t value) {
  writeAddress(fd, kIc01WriteControl);
  writeData(fd, kAllOutputs);
  writeAddress(fd, kIc01WriteA);
  writeData(fd, value);
}

// Runs `body` in a child process and gives its exit status (or 128 plus
// the signal that ended it).
int inChild(const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(PpdevModel, AnswersTheDevicePathAndPassesOtherFilesThrough) {
  EXPECT_NE(access(kDevice, F_OK), 0) << "nothing is created at the device path";
  // stat() and fstat() describe the driver's node: a character device, major 99.
  struct stat info {};
  ASSERT_EQ(stat(kDevice, &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
  EXPECT_EQ(major(info.st_rdev), 99u);

  const int fd = ::open(kDevice, O_RDWR);
  ASSERT_GE(fd, 0) << strerror(errno);
  struct stat opened {};
  ASSERT_EQ(fstat(fd, &opened), 0);
  EXPECT_EQ(opened.st_rdev, info.st_rdev);
  EXPECT_EQ(::ioctl(fd, PPCLAIM), 0);
  std::uint8_t status = 0;
  EXPECT_EQ(::ioctl(fd, PPRSTATUS, &status), 0);
  EXPECT_EQ(status, 0x78);
  EXPECT_EQ(::close(fd), 0);

  const std::string other = temporaryPath("other");
  const int file = ::open(other.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(file, 0);
  EXPECT_EQ(::write(file, "abc", 3), 3);
  EXPECT_EQ(lseek(file, 0, SEEK_SET), 0);
  char text[4] = {};
  EXPECT_EQ(::read(file, text, 3), 3);
  EXPECT_STREQ(text, "abc");
  int pending = -1;
  EXPECT_EQ(::ioctl(file, FIONREAD, &pending), 0);
  EXPECT_EQ(pending, 0);
  EXPECT_EQ(::close(file), 0);
  unlink(other.c_str());
  EXPECT_EQ(::close(file), -1) << "a closed descriptor stays closed";
}

TEST_F(PpdevModel, ExclusiveOnlyBeforeTheFirstClaim) {
  const int fd = ::open(kDevice, O_RDWR);
  ASSERT_GE(fd, 0);
  std::uint8_t status = 0;
  EXPECT_EQ(::ioctl(fd, PPRSTATUS, &status), -1) << "not claimed yet";
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(::ioctl(fd, PPCLAIM), 0);
  EXPECT_EQ(::ioctl(fd, PPCLAIM), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(::ioctl(fd, PPEXCL), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(::ioctl(fd, PPRELEASE), 0);
  std::uint8_t byte = 0;
  EXPECT_EQ(::write(fd, &byte, 1), -1) << "released";
  EXPECT_EQ(errno, EINVAL);
  ::close(fd);

  const int exclusive = openClaimed();
  ASSERT_GE(exclusive, 0);
  EXPECT_EQ(::ioctl(exclusive, PPEXCL), 0) << "already exclusive: not an error";
  ::close(exclusive);
}

TEST_F(PpdevModel, ASecondProcessCannotHaveThePortWhileOneHasItExclusively) {
  const int fd = openClaimed();
  ASSERT_GE(fd, 0);
  auto claimInChild = [](bool exclusive) {
    return inChild([exclusive] {
      const int other = ::open(kDevice, O_RDWR);
      if (other < 0) return 1;
      if (exclusive && ::ioctl(other, PPEXCL) != 0) return 2;
      return ::ioctl(other, PPCLAIM) == 0 ? 0 : errno;
    });
  };
  EXPECT_EQ(claimInChild(true), ENXIO);
  EXPECT_EQ(claimInChild(false), ENXIO);
  // Released is not enough: the registration lasts until the close.
  ASSERT_EQ(setMode(fd, IEEE1284_MODE_COMPAT), 0);
  ASSERT_EQ(::ioctl(fd, PPRELEASE), 0);
  EXPECT_EQ(claimInChild(true), ENXIO);
  ::close(fd);
  EXPECT_EQ(claimInChild(true), 0);
}

// Without PPEXCL several processes share the port: a claim waits while
// another holds it, and the release hands the port to the one that waited,
// before the releasing process can claim again.
// A child that claims the port on its own descriptor, with a timer that
// ends a wait after `patience` (a handler without SA_RESTART, as ppiterm's),
// then holds it for `hold`, marks `done`, and gives it back by closing.
// Exit status: 0 claimed, 3 the claim ended with EINTR (then it stays alive
// for `hold` with the descriptor open).
pid_t claimingChild(int done, std::chrono::milliseconds patience, std::chrono::milliseconds hold) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  struct sigaction action {};
  action.sa_handler = [](int) {};
  sigaction(SIGALRM, &action, nullptr);
  itimerval timer{};
  timer.it_value.tv_sec = patience.count() / 1000;
  timer.it_value.tv_usec = static_cast<suseconds_t>(patience.count() % 1000 * 1000);
  const int other = ::open(kDevice, O_RDWR | O_NONBLOCK);
  if (other < 0) _exit(1);
  setitimer(ITIMER_REAL, &timer, nullptr);
  const int claimed = ::ioctl(other, PPCLAIM);
  const int error = errno;
  timer = itimerval{};
  setitimer(ITIMER_REAL, &timer, nullptr);
  if (claimed != 0 && error != EINTR) _exit(2);
  usleep(static_cast<useconds_t>(hold.count() * 1000));
  if (claimed == 0 && ::write(done, "x", 1) != 1) _exit(4);
  ::close(other);
  _exit(claimed == 0 ? 0 : 3);
}

int exitStatusOf(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// As in the kernel (pp_ioctl() takes pp_do_mutex, parport_claim_or_block()
// sleeps under it): while one claim waits, the holder's own ioctls wait too,
// until the waiting claim ends; the release then finds no waiter.
TEST_F(PpdevModel, AWaitingClaimHoldsTheDriversMutexUntilItEnds) {
  const int fd = ::open(kDevice, O_RDWR | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ioctl(fd, PPCLAIM), 0);
  const pid_t pid = claimingChild(-1, std::chrono::milliseconds(300), std::chrono::milliseconds(0));
  ASSERT_TRUE(loggedBy(pid, "PPCLAIM: the port is claimed by another, waiting"));
  int mode = IEEE1284_MODE_COMPAT;
  EXPECT_EQ(::ioctl(fd, PPSETMODE, &mode), 0);
  EXPECT_EQ(::ioctl(fd, PPRELEASE), 0);
  EXPECT_EQ(exitStatusOf(pid), 3) << "the child's claim ended with EINTR";
  ::close(fd);
  std::vector<std::string> order;
  for (const std::string& line : log()) {
    if (line.find("PPSETMODE: waiting for the driver's mutex") != std::string::npos ||
        line.find("PPCLAIM = -1 EINTR") != std::string::npos ||
        line.find("PPSETMODE COMPAT = 0") != std::string::npos) {
      order.push_back(line.substr(line.find("PP")));
    }
  }
  EXPECT_EQ(order, (std::vector<std::string>{"PPSETMODE: waiting for the driver's mutex (D state)",
                                             "PPCLAIM = -1 EINTR", "PPSETMODE COMPAT = 0"}));
}

// close takes no mutex: closing hands the port to the waiter, and a claim
// after that waits in the queue until the waiter is done.
TEST_F(PpdevModel, ClosingHandsThePortToTheWaiterFirst) {
  int done[2];
  ASSERT_EQ(pipe(done), 0);
  int fd = ::open(kDevice, O_RDWR | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ioctl(fd, PPCLAIM), 0);
  const pid_t pid =
      claimingChild(done[1], std::chrono::milliseconds(5000), std::chrono::milliseconds(50));
  ASSERT_TRUE(loggedBy(pid, "PPCLAIM: the port is claimed by another, waiting"));
  ::close(fd);
  fd = ::open(kDevice, O_RDWR | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ioctl(fd, PPCLAIM), 0);
  char mark = 0;
  ASSERT_EQ(fcntl(done[0], F_SETFL, O_NONBLOCK), 0);
  EXPECT_EQ(::read(done[0], &mark, 1), 1) << "claimed again before the waiting child had its turn";
  EXPECT_EQ(exitStatusOf(pid), 0);
  ::close(fd);
  ::close(done[0]);
  ::close(done[1]);
}

// A claim that a signal ended stays in the kernel's queue: the release hands
// the port to it all the same, and nobody else has it until that file is
// closed.
TEST_F(PpdevModel, AClaimCutShortIsHandedThePortAllTheSame) {
  const int fd = ::open(kDevice, O_RDWR | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ioctl(fd, PPCLAIM), 0);
  const pid_t pid =
      claimingChild(-1, std::chrono::milliseconds(100), std::chrono::milliseconds(600));
  ASSERT_TRUE(loggedBy(pid, "PPCLAIM = -1 EINTR"));
  ASSERT_EQ(::ioctl(fd, PPRELEASE), 0);
  EXPECT_TRUE(logHas("the port goes to pid " + std::to_string(pid) + ", which waited for it"));
  ASSERT_EQ(::ioctl(fd, PPCLAIM), 0) << "once the child has closed its file";
  EXPECT_EQ(exitStatusOf(pid), 3);
  ::close(fd);
}

TEST_F(PpdevModel, ClaimsWrite0CFirstAndThenRestoreWhatTheReleaseSaved) {
  const int fd = ::open(kDevice, O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ioctl(fd, PPCLAIM), 0);
  // Only bits 0-3 reach the register.
  ASSERT_EQ(writeControl(fd, 0xF5), 0);
  ASSERT_EQ(::ioctl(fd, PPRELEASE), 0);
  ASSERT_EQ(::ioctl(fd, PPCLAIM), 0);
  std::uint8_t control = 0;
  ASSERT_EQ(::ioctl(fd, PPRCONTROL, &control), 0);
  EXPECT_EQ(control, 0x05);
  ::close(fd);
  EXPECT_EQ(boardAccesses(true), (std::vector<std::string>{"W 37A 0C", "W 37A 05", "W 37A 05"}));
}

// The commands that only record or answer, as pp_do_ioctl() answers them.
TEST_F(PpdevModel, TheOtherCommandsAnswerAsTheKernelDoes) {
  const int fd = ::open(kDevice, O_RDWR | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  int value = -1;
  EXPECT_EQ(::ioctl(fd, PPGETPHASE, &value), 0);
  EXPECT_EQ(value, 1) << "IEEE1284_PH_FWD_IDLE after open";
  EXPECT_EQ(setMode(fd, IEEE1284_MODE_BYTE), 0);
  EXPECT_EQ(::ioctl(fd, PPGETPHASE, &value), 0);
  EXPECT_EQ(value, 5) << "IEEE1284_PH_REV_IDLE for a reverse mode";
  EXPECT_EQ(ioctlWith(fd, PPSETPHASE, 3), 0);
  EXPECT_EQ(::ioctl(fd, PPGETPHASE, &value), 0);
  EXPECT_EQ(value, 3);
  EXPECT_EQ(setMode(fd, IEEE1284_MODE_COMPAT), 0);
  EXPECT_EQ(ioctlWith(fd, PPSETFLAGS, 0xFF), 0);
  EXPECT_EQ(::ioctl(fd, PPGETFLAGS, &value), 0);
  EXPECT_EQ(value, PP_FLAGMASK);
  std::uint8_t control = 0x04;
  EXPECT_EQ(::ioctl(fd, PPWCTLONIRQ, &control), -1) << "needs the claim";
  EXPECT_EQ(errno, EINVAL);

  ASSERT_EQ(::ioctl(fd, PPCLAIM), 0);
  std::int64_t time[2] = {-1, -1};
  EXPECT_EQ(::ioctl(fd, PPGETTIME, time), 0);
  EXPECT_EQ(time[0], 5);
  EXPECT_EQ(time[1], 0);
  for (const auto& refused : {std::array<std::int64_t, 2>{0, 0}, {0, 1000000}, {-1, 0}, {0, 10}}) {
    std::int64_t given[2] = {refused[0], refused[1]};
    EXPECT_EQ(::ioctl(fd, PPSETTIME, given), -1) << given[0] << "." << given[1];
    EXPECT_EQ(errno, EINVAL);
  }
  std::int64_t given[2] = {1, 500000};
  EXPECT_EQ(::ioctl(fd, PPSETTIME, given), 0);
  EXPECT_EQ(::ioctl(fd, PPGETTIME, time), 0);
  EXPECT_EQ(time[0], 1);
  EXPECT_EQ(time[1], 500000);
  EXPECT_EQ(::ioctl(fd, PPWCTLONIRQ, &control), 0);
  value = -1;
  EXPECT_EQ(::ioctl(fd, PPCLRIRQ, &value), 0);
  EXPECT_EQ(value, 0) << "no interrupt came";
  EXPECT_EQ(::ioctl(fd, PPYIELD), 0) << "nobody waits: it keeps the port";
  EXPECT_EQ(::ioctl(fd, PPRELEASE), 0);
  ::close(fd);
}

// A port with an interrupt: the first claim writes 0x1C (parport_pc's
// init_state() for a device with an interrupt function, as ppdev's).
TEST_F(PpdevModel, AClaimOnAPortWithAnInterruptWrites1C) {
  setenv("PPDEV_MODEL_IRQ", "7", 1);
  const int fd = ::open(kDevice, O_RDWR | O_NONBLOCK);
  unsetenv("PPDEV_MODEL_IRQ");
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ioctl(fd, PPCLAIM), 0);
  ::ioctl(fd, PPRELEASE);
  ::close(fd);
  EXPECT_EQ(boardAccesses(true), (std::vector<std::string>{"W 37A 1C"}));
}

TEST_F(PpdevModel, AddressAndDataCyclesReachTheBoardAndTheCable) {
  const int fd = openClaimed();
  ASSERT_GE(fd, 0);
  driveIc01PortA(fd, 0xA5);
  EXPECT_EQ(readRegister(fd, kIc02ReadA), 0xA5);
  EXPECT_EQ(readRegister(fd, kIc01ReadA), 0xA5);
  ::close(fd);
  EXPECT_EQ(boardAccesses(),
            (std::vector<std::string>{"W 37B EB", "W 37C 80", "W 37B E8", "W 37C A5", "W 37B D4",
                                      "R 37C A5", "W 37B E4", "R 37C A5"}));
}

TEST_F(PpdevModel, ACycleNoOneAnswersTimesOutAndTheDriverClearsTheFlag) {
  setenv("PPDEV_MODEL_STATUS", "0xC7", 1);
  const int fd = openClaimed();
  ASSERT_GE(fd, 0);
  ASSERT_EQ(writeAddress(fd, kSelectsNothing), 1);
  EXPECT_EQ(writeData(fd, 0x55), 0) << "a write no one takes";
  std::uint8_t value = 0;
  setMode(fd, IEEE1284_MODE_EPP);
  dataLines(fd, true);
  EXPECT_EQ(::read(fd, &value, 1), -1);
  EXPECT_EQ(errno, EAGAIN);
  std::uint8_t status = 0;
  ASSERT_EQ(::ioctl(fd, PPRSTATUS, &status), 0);
  EXPECT_EQ(status, 0xC6) << "the status lines as they are, the time-out cleared";
  ::close(fd);
}

int signalsSeen = 0;
void countSignal(int) {
  ++signalsSeen;
}

TEST_F(PpdevModel, ABlockingReadNoOneAnswersWaitsForASignal) {
  const int fd = openClaimed(O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(writeAddress(fd, kSelectsNothing), 1);
  setMode(fd, IEEE1284_MODE_EPP);
  dataLines(fd, true);

  struct sigaction action {};
  action.sa_handler = countSignal;
  struct sigaction previous {};
  sigaction(SIGALRM, &action, &previous);
  signalsSeen = 0;
  const itimerval once{{0, 0}, {0, 200000}};
  setitimer(ITIMER_REAL, &once, nullptr);
  const auto start = std::chrono::steady_clock::now();
  std::uint8_t value = 0;
  const ssize_t got = ::read(fd, &value, 1);
  const int error = errno;
  const auto waited = std::chrono::steady_clock::now() - start;
  sigaction(SIGALRM, &previous, nullptr);

  EXPECT_EQ(got, -1);
  EXPECT_EQ(error, EINTR);
  EXPECT_EQ(signalsSeen, 1);
  EXPECT_GE(waited, std::chrono::milliseconds(150)) << "the read returned before the signal";
  ::close(fd);
}

int restartsSeen = 0;
void countRestart(int) {
  ++restartsSeen;
}

// pp_read() gives -ERESTARTSYS: after a handler with SA_RESTART the read
// goes on, an ignored signal does not wake it, and only a handler without
// SA_RESTART ends it with EINTR.
TEST_F(PpdevModel, ABlockingReadRestartsWhereTheKernelRestartsIt) {
  const int fd = openClaimed(O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(writeAddress(fd, kSelectsNothing), 1);
  setMode(fd, IEEE1284_MODE_EPP);
  dataLines(fd, true);

  struct sigaction restarting {};
  restarting.sa_handler = countRestart;
  restarting.sa_flags = SA_RESTART;
  struct sigaction ending {};
  ending.sa_handler = countSignal;
  struct sigaction ignoring {};
  ignoring.sa_handler = SIG_IGN;
  struct sigaction previous[3]{};
  sigaction(SIGUSR1, &restarting, &previous[0]);
  sigaction(SIGUSR2, &ignoring, &previous[1]);
  sigaction(SIGALRM, &ending, &previous[2]);
  restartsSeen = 0;
  signalsSeen = 0;
  // To this thread: a signal to the process would go to the sender, which
  // does not hold them back.
  const pthread_t reader = pthread_self();
  std::thread sender([reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pthread_kill(reader, SIGUSR1);
    pthread_kill(reader, SIGUSR2);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    pthread_kill(reader, SIGALRM);
  });
  const auto start = std::chrono::steady_clock::now();
  std::uint8_t value = 0;
  const ssize_t got = ::read(fd, &value, 1);
  const int error = errno;
  const auto waited = std::chrono::steady_clock::now() - start;
  sender.join();
  sigaction(SIGUSR1, &previous[0], nullptr);
  sigaction(SIGUSR2, &previous[1], nullptr);
  sigaction(SIGALRM, &previous[2], nullptr);

  EXPECT_EQ(got, -1);
  EXPECT_EQ(error, EINTR);
  EXPECT_EQ(restartsSeen, 1);
  EXPECT_EQ(signalsSeen, 1);
  EXPECT_GE(waited, std::chrono::milliseconds(250)) << "the read ended at the first signal";
  ::close(fd);
}

// Without the EPP idle state in the control register (0x04; 0x24 for a read)
// a cycle never reaches the board: the write is lost, the read gives 0xFF,
// and neither times out.
TEST_F(PpdevModel, AnEppCycleReachesTheBoardOnlyFromTheIdleState) {
  const int fd = ::open(kDevice, O_RDWR | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ioctl(fd, PPCLAIM), 0);  // the fresh device's control: 0x0C
  EXPECT_EQ(writeAddress(fd, kIc01WriteControl), 1);
  EXPECT_EQ(writeData(fd, kAllOutputs), 1);
  EXPECT_EQ(boardAccesses(), std::vector<std::string>{});
  ASSERT_EQ(writeControl(fd, 0x04), 0);
  driveIc01PortA(fd, 0x5A);
  writeAddress(fd, kIc02ReadA);
  setMode(fd, IEEE1284_MODE_EPP);
  std::uint8_t value = 0;
  EXPECT_EQ(::read(fd, &value, 1), 1);
  EXPECT_EQ(value, 0xFF) << "read with the data lines still driven by the port";
  EXPECT_EQ(readRegister(fd, kIc02ReadA), 0x5A);
  setMode(fd, IEEE1284_MODE_COMPAT);
  ::close(fd);
  EXPECT_EQ(boardAccesses(),
            (std::vector<std::string>{"W 37B EB", "W 37C 80", "W 37B E8", "W 37C 5A", "W 37B D4",
                                      "W 37B D4", "R 37C 5A"}));
}

TEST_F(PpdevModel, PointerArgumentsAndCommandNumbersAreCheckedAsTheKernelDoes) {
  const int fd = openClaimed();
  ASSERT_GE(fd, 0);
  struct Case {
    const char* what;
    unsigned long command;
    void* argument;
    int error;
  };
  const Case cases[] = {
      {"mode by value", PPSETMODE, reinterpret_cast<void*>(IEEE1284_MODE_EPP), EFAULT},
      {"control byte by value", PPWCONTROL, reinterpret_cast<void*>(0x04), EFAULT},
      {"no place for the status", PPRSTATUS, nullptr, EFAULT},
      {"no ppdev command", 0x7000, nullptr, EINVAL},
      {"a terminal's command", TCGETS, nullptr, EINVAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    errno = 0;
    EXPECT_EQ(::ioctl(fd, c.command, c.argument), -1);
    EXPECT_EQ(errno, c.error);
  }
  // An address no process owns (the lowest page is never mapped).
  volatile std::uintptr_t lowPage = 0x10;
  const auto* nowhere = reinterpret_cast<const void*>(lowPage);
  EXPECT_EQ(::write(fd, nowhere, 1), -1);
  EXPECT_EQ(errno, EFAULT);
  ::close(fd);
  for (const std::string& access : boardAccesses()) {
    EXPECT_NE(access.rfind("W 37A", 0), 0u) << "a control write went through: " << access;
  }
}

// How a user of the port leaves it, and whether the board is reset on the
// way: IC01 port A holds 0xA5 before the end, and afterwards a new process
// reads 0xA5 through the cable if the chips kept their state, 0xFF (all
// inputs, pulled high) if they were reset.
struct Ending {
  const char* name;
  std::function<void(int fd)> leave;
  bool resets;
};

TEST_F(PpdevModel, LeavingThePortResetsTheBoardUnlessTheModeIsCompat) {
  const Ending endings[] = {
      {"compat, release, close",
       [](int fd) {
         setMode(fd, IEEE1284_MODE_COMPAT);
         ::ioctl(fd, PPRELEASE);
         ::close(fd);
       },
       false},
      {"compat, close while claimed",
       [](int fd) {
         setMode(fd, IEEE1284_MODE_COMPAT);
         ::close(fd);
       },
       false},
      {"release in EPP, then close",
       [](int fd) {
         ::ioctl(fd, PPRELEASE);
         ::close(fd);
       },
       true},
      {"close while claimed in EPP", [](int fd) { ::close(fd); }, true},
      {"exit without a close", [](int) { _exit(0); }, true},
      {"killed", [](int) { raise(SIGKILL); }, true},
      {"killed after compat and release",
       [](int fd) {
         setMode(fd, IEEE1284_MODE_COMPAT);
         ::ioctl(fd, PPRELEASE);
         raise(SIGKILL);
       },
       false},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.name);
    TearDown();
    SetUp();
    pid_t user = 0;
    const int status = inChild([&] {
      const int fd = openClaimed();
      if (fd < 0) return 1;
      driveIc01PortA(fd, 0xA5);
      setMode(fd, IEEE1284_MODE_EPP);
      ending.leave(fd);
      return 0;
    });
    ASSERT_TRUE(status == 0 || status == 128 + SIGKILL) << status;
    for (const std::string& line : readLines(log_)) {
      if (line.find(" open ") != std::string::npos) user = std::stoi(line);
    }
    ASSERT_TRUE(exitHandled(user));
    EXPECT_EQ(logHas("terminate"), ending.resets);
    EXPECT_EQ(logHas("board reset"), ending.resets);

    const int fd = openClaimed();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(readRegister(fd, kIc02ReadA), ending.resets ? 0xFF : 0xA5);
    setMode(fd, IEEE1284_MODE_COMPAT);
    ::close(fd);
  }
}

// The faults of a new port's cable are kept with the port; faults that are
// not understood make the open fail.
TEST_F(PpdevModel, CableFaultsAreOnTheBoardOfANewPort) {
  setenv("PPDEV_MODEL_FAULTS", "4.3=0, 1.5=4.6", 1);
  int fd = openClaimed();
  ASSERT_GE(fd, 0);
  driveIc01PortA(fd, 0xBF);  // bit 6 low pulls bit 5 down with it
  EXPECT_EQ(readRegister(fd, kIc02ReadA), 0x97);
  setMode(fd, IEEE1284_MODE_COMPAT);
  ::close(fd);

  setenv("PPDEV_MODEL_FAULTS", "", 1);  // the port has its cable already
  fd = openClaimed();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(readRegister(fd, kIc02ReadA), 0x97);
  setMode(fd, IEEE1284_MODE_COMPAT);
  ::close(fd);

  const std::string other = temporaryPath("other-state");
  setenv("PPDEV_MODEL_STATE", other.c_str(), 1);  // another port
  for (const char* refused : {"4.3=2", "4.3=0 4.3=1"}) {
    setenv("PPDEV_MODEL_FAULTS", refused, 1);
    EXPECT_EQ(::open(kDevice, O_RDWR), -1) << refused;
    EXPECT_EQ(errno, EINVAL) << refused;
  }
  unlink(other.c_str());
}

TEST_F(PpdevModel, WithoutABoardEveryCycleTimesOut) {
  setenv("PPDEV_MODEL_BOARD", "none", 1);
  const int fd = openClaimed();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(writeAddress(fd, kIc01WriteControl), 0);
  EXPECT_EQ(writeData(fd, kAllOutputs), 0);
  EXPECT_EQ(readRegister(fd, kIc01ReadA), -1);
  EXPECT_EQ(errno, EAGAIN);
  setMode(fd, IEEE1284_MODE_COMPAT);
  ::close(fd);
}

}  // namespace
