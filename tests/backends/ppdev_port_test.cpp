#include "backends/ppdev_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/file.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bus/epp_bus.h"
#include "bus/port_io.h"
#include "support/hex_byte.h"

namespace ppiterm {
namespace {

// Stands in for the ppdev driver and checks the rules the back end must keep
// with it, whatever the order of its calls: nothing but a claim and a close
// outside a claim, never PPEXCL (the port is shared), the device's flock
// held around every claim (so that no claim of ours sleeps in the driver
// while another of our programs holds the port), COMPAT before every
// release, every claim released before the close, an EPP cycle only with
// the control register in the EPP idle state (bits 0-3 at 0x04; bit 5, the
// data lines reversed, for a read and only then). It keeps what reaches the
// board as cycles: "A EB" an address, "W 8B" a data write, "R 5A" a data
// read, "C 04" the control register after a change, "S 78" a status read;
// and the order of the calls around them in `calls`.
class FakePpdev : public PpdevSystem {
 public:
  static constexpr int kFd = 7;

  int open(const char* path, int flags) override {
    openFlags = flags;
    openedPath = path;
    if (int error = failure("open")) return fail(error);
    opened = true;
    return kFd;
  }
  int ioctl(int fd, unsigned long request, void* argument) override {
    EXPECT_EQ(fd, kFd);
    if (request == PPEXCL) ADD_FAILURE() << "PPEXCL: the port would not be shared";
    if (request == PPCLAIM) return claimNow();
    if (request == PPGETMODES) {
      // No claim needed.
      if (int error = failure("PPGETMODES")) return fail(error);
      *static_cast<unsigned int*>(argument) = modes;
      return 0;
    }
    if (request == PPRELEASE) {
      EXPECT_TRUE(claimed) << "PPRELEASE without a claim";
      EXPECT_EQ(mode, IEEE1284_MODE_COMPAT) << "released in EPP mode: the board is reset";
      claimed = false;
      savedControl = control;
      calls.push_back("release");
      return 0;
    }
    requireClaim(request == PPSETMODE ? "PPSETMODE" : "a register access");
    if (request == PPSETMODE) {
      if (int error = failure("PPSETMODE")) return fail(error);
      mode = *static_cast<int*>(argument);
      calls.push_back("mode " + std::to_string(mode));
      return 0;
    }
    if (request == PPWCONTROL) {
      if (int error = failure("PPWCONTROL")) return fail(error);
      setControl(0x0F, *static_cast<unsigned char*>(argument));
      return 0;
    }
    if (request == PPFCONTROL) {
      if (int error = failure("PPFCONTROL")) return fail(error);
      const auto* frob = static_cast<ppdev_frob_struct*>(argument);
      setControl(frob->mask & 0x0F, frob->val);
      return 0;
    }
    if (request == PPDATADIR) {
      if (int error = failure("PPDATADIR")) return fail(error);
      setControl(kReversed, *static_cast<int*>(argument) ? kReversed : 0);
      return 0;
    }
    if (request == PPRSTATUS) {
      if (int error = failure("PPRSTATUS")) return fail(error);
      *static_cast<unsigned char*>(argument) = status;
      cycles.push_back("S " + hexByte(status));
      return 0;
    }
    ADD_FAILURE() << "ioctl " << request;
    return fail(EINVAL);
  }
  ssize_t read(int fd, void* buffer, std::size_t count) override {
    EXPECT_EQ(fd, kFd);
    requireClaim("read");
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(mode, IEEE1284_MODE_EPP) << "a data read in another mode";
    EXPECT_EQ(control & kEppLines, kIdle | kReversed) << "a read the board would not see";
    if (boardAnswers.empty() || !boardAnswers.front()) {
      if (!boardAnswers.empty()) boardAnswers.pop_front();
      // The driver retries a blocking read until a signal comes.
      EXPECT_TRUE(openFlags & O_NONBLOCK) << "this read would never return";
      cycles.push_back("R --");
      return fail(EAGAIN);
    }
    *static_cast<unsigned char*>(buffer) = *boardAnswers.front();
    cycles.push_back("R " + hexByte(*boardAnswers.front()));
    boardAnswers.pop_front();
    return 1;
  }
  ssize_t write(int fd, const void* buffer, std::size_t count) override {
    EXPECT_EQ(fd, kFd);
    requireClaim("write");
    EXPECT_EQ(count, 1u);
    const std::string byte = hexByte(*static_cast<const unsigned char*>(buffer));
    EXPECT_EQ(control & kEppLines, kIdle) << "a write the board would not see";
    if (mode == (IEEE1284_MODE_EPP | IEEE1284_ADDR)) {
      cycles.push_back("A " + byte);
    } else if (mode == IEEE1284_MODE_EPP) {
      cycles.push_back("W " + byte);
    } else {
      ADD_FAILURE() << "a write in mode " << mode << " would start a negotiation";
    }
    return writeTimesOut ? 0 : 1;
  }
  int close(int fd) override {
    EXPECT_EQ(fd, kFd);
    locked = false;  // the flock goes with the last descriptor
    calls.push_back("close");
    EXPECT_FALSE(claimed) << "closed while claimed";
    EXPECT_EQ(mode, IEEE1284_MODE_COMPAT) << "closed in EPP mode: the board is reset";
    opened = false;
    ++closes;
    return 0;
  }
  int flock(int fd, int operation) override {
    EXPECT_EQ(fd, kFd);
    if (operation == LOCK_UN) {
      EXPECT_FALSE(claimed) << "unlocked while the port is claimed";
      locked = false;
      calls.push_back("unlock");
      return 0;
    }
    if (!lockAnswers.empty()) {
      const int error = lockAnswers.front();
      lockAnswers.pop_front();
      if (error != 0) return fail(error);
    }
    EXPECT_FALSE(locked) << "locked twice";
    locked = true;
    calls.push_back("lock");
    return 0;
  }
  int lock(int fd, std::chrono::milliseconds patience) override {
    wait(patience, lockTakes);
    return flock(fd, LOCK_EX);
  }
  int claim(int fd, std::chrono::milliseconds patience) override {
    EXPECT_EQ(fd, kFd);
    wait(patience, claimTakes);
    if (!claimAnswers.empty()) {
      const int error = claimAnswers.front();
      claimAnswers.pop_front();
      if (error != 0) return fail(error);
    }
    return claimNow();
  }

  std::vector<std::string> takeCycles() { return std::exchange(cycles, {}); }

  int openFlags = 0;
  std::string openedPath;
  bool opened = false;
  bool claimed = false;
  int claims = 0;
  int closes = 0;
  int mode = IEEE1284_MODE_COMPAT;      // a new file starts in COMPAT
  std::map<std::string, int> failures;  // call name -> errno
  std::deque<int> claimAnswers;         // errno of the next claims' waits, 0 for success
  std::deque<int> lockAnswers;          // errno of the next flocks' waits, 0 for success
  bool locked = false;
  std::vector<std::chrono::milliseconds> patiences;  // of each flock's and claim's wait
  std::chrono::milliseconds lockTakes{0};            // how long each flock's wait lasts
  std::chrono::milliseconds claimTakes{0};           // how long each claim's wait lasts
  std::uint8_t control = 0x0C;                       // what the first claim restores
  std::uint8_t savedControl = 0x0C;  // a release saves the register for the next claim
  std::deque<std::optional<std::uint8_t>> boardAnswers;
  std::vector<std::string> cycles;
  std::uint8_t status = 0x78;
  bool writeTimesOut = false;
  unsigned int modes = PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE | PARPORT_MODE_EPP;
  std::vector<std::string> calls;

 private:
  static constexpr std::uint8_t kIdle = 0x04;
  static constexpr std::uint8_t kReversed = 0x20;
  static constexpr std::uint8_t kEppLines = 0x2F;

  void wait(std::chrono::milliseconds patience, std::chrono::milliseconds takes) {
    EXPECT_GT(patience.count(), 0);
    patiences.push_back(patience);
    std::this_thread::sleep_for(takes);
  }
  int claimNow() {
    EXPECT_FALSE(claimed) << "claimed twice";
    EXPECT_TRUE(locked) << "a claim without the flock: it could sleep in the driver";
    if (int error = failure("PPCLAIM")) return fail(error);
    claimed = true;
    control = savedControl;
    ++claims;
    calls.push_back("claim");
    return 0;
  }
  void setControl(std::uint8_t mask, std::uint8_t value) {
    control = static_cast<std::uint8_t>((control & ~mask) | (value & mask));
    cycles.push_back("C " + hexByte(control));
    calls.push_back("control " + hexByte(control));
  }
  void requireClaim(const char* what) { EXPECT_TRUE(claimed) << what << " outside a claim"; }
  int failure(const std::string& name) const {
    auto found = failures.find(name);
    return found == failures.end() ? 0 : found->second;
  }
  static int fail(int error) {
    errno = error;
    return -1;
  }
};

TEST(PpdevPort, OpensNonBlockingAndSharedAndHoldsThePortOnlyForOperations) {
  FakePpdev system;
  {
    PpdevPort port("/dev/parport0", system);
    EXPECT_EQ(system.openedPath, "/dev/parport0");
    EXPECT_EQ(system.openFlags & O_ACCMODE, O_RDWR);
    EXPECT_TRUE(system.openFlags & O_NONBLOCK);
    EXPECT_TRUE(system.openFlags & O_CLOEXEC);
    // Claimed once at the opening, so that a port that cannot be had is
    // refused at once; no register touched.
    EXPECT_EQ(system.claims, 1);
    EXPECT_FALSE(system.claimed);
    EXPECT_TRUE(system.cycles.empty());

    EppBus bus(port);
    for (int i = 0; i < 3; ++i) {
      BusOperation operation(bus);
      EXPECT_TRUE(system.claimed);
      bus.writeAddress(0xEB);
      bus.writeData(0x8B);
    }
    EXPECT_FALSE(system.claimed);
    EXPECT_EQ(system.claims, 4);
  }
  EXPECT_EQ(system.closes, 1);
}

TEST(PpdevPort, AnOperationInsideAnotherClaimsNothingMore) {
  FakePpdev system;
  PpdevPort port("/dev/parport0", system);
  EppBus bus(port);
  {
    BusOperation outer(bus);
    bus.writeAddress(0xE8);
    {
      BusOperation inner(bus);
      bus.writeData(0x12);
    }
    EXPECT_TRUE(system.claimed);
    bus.writeAddress(0xE4);
  }
  EXPECT_FALSE(system.claimed);
  EXPECT_EQ(system.claims, 2);
}

TEST(PpdevPort, AnAccessOutsideAnOperationIsAProgrammingErrorAndReachesNothing) {
  FakePpdev system;
  PpdevPort port("/dev/parport0", system);
  EppBus bus(port);
  EXPECT_THROW(bus.writeAddress(0xEB), std::logic_error);
  EXPECT_THROW(bus.readData(), std::logic_error);
  EXPECT_TRUE(system.cycles.empty());
}

struct OperationCase {
  const char* name;
  std::function<void(EppBus&)> operations;
  std::vector<std::string> cycles;
};

void PrintTo(const OperationCase& c, std::ostream* out) {
  *out << c.name;
}

class PpdevPortOperations : public testing::TestWithParam<OperationCase> {};

TEST_P(PpdevPortOperations, ReachTheBoardAsTheseCycles) {
  FakePpdev system;
  system.boardAnswers = {0x5A, 0xA5};
  PpdevPort port("/dev/parport0", system);
  EppBus bus(port);
  {
    BusOperation operation(bus);
    GetParam().operations(bus);
    EXPECT_TRUE(operation.allAnswered());
  }
  EXPECT_EQ(system.cycles, GetParam().cycles);
}

INSTANTIATE_TEST_SUITE_P(
    PpdevPort, PpdevPortOperations,
    testing::Values(
        OperationCase{"Control", [](EppBus& b) { b.writeControl(0x104); }, {"C 04"}},
        OperationCase{"Status", [](EppBus& b) { b.readStatus(); }, {"S 78"}},
        OperationCase{"Address", [](EppBus& b) { b.writeAddress(0x1EB); }, {"C 04", "A EB"}},
        OperationCase{"DataWrite", [](EppBus& b) { b.writeData(0x9B); }, {"C 04", "W 9B"}},
        // The data lines go back to the port before the release.
        OperationCase{
            "DataRead", [](EppBus& b) { b.readData(); }, {"C 04", "C 24", "R 5A", "C 04"}},
        OperationCase{"Transfers",
                      [](EppBus& b) {
                        b.writeAddress(0xEB);
                        b.writeData(0x8B);
                        b.writeAddress(0xE4);
                        EXPECT_EQ(b.readData(), 0x5A);
                        b.readStatus();
                        EXPECT_EQ(b.readData(), 0xA5);
                        b.writeControl(0);
                        b.writeAddress(0xD8);
                        b.writeAddress(0xD8);
                        b.writeData(0x11);
                      },
                      {"C 04", "A EB", "W 8B", "A E4", "C 24", "R 5A", "S 78", "R A5", "C 04",
                       "C 00", "C 04", "A D8", "A D8", "W 11"}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// The bus gives 0xFF and carries on; the operation tells a caller which
// accesses no board answered or did not happen.
TEST(PpdevPort, TellsWhichAccessesWereNotAnswered) {
  struct Case {
    const char* name;
    std::function<void(FakePpdev&)> arrange;
    std::function<void(EppBus&)> access;
  };
  const Case cases[] = {
      {"a read that times out (EAGAIN)", [](FakePpdev& s) { s.boardAnswers = {std::nullopt}; },
       [](EppBus& b) { EXPECT_EQ(b.readData(), 0xFF); }},
      {"a data write that times out", [](FakePpdev& s) { s.writeTimesOut = true; },
       [](EppBus& b) { b.writeData(0x12); }},
      {"an address write that times out", [](FakePpdev& s) { s.writeTimesOut = true; },
       [](EppBus& b) { b.writeAddress(0xE8); }},
      {"a failed status read", [](FakePpdev& s) { s.failures["PPRSTATUS"] = EIO; },
       [](EppBus& b) { EXPECT_EQ(b.readStatus(), 0xFF); }},
      {"a failed control write", [](FakePpdev& s) { s.failures["PPWCONTROL"] = EIO; },
       [](EppBus& b) { b.writeControl(4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePpdev system;
    system.boardAnswers = {0x5A};
    PpdevPort port("/dev/parport0", system);
    EppBus bus(port);
    c.arrange(system);
    BusOperation operation(bus);
    c.access(bus);
    EXPECT_FALSE(operation.allAnswered());
  }
}

TEST(PpdevPort, AnAddressByteIsNeverSentAsDataWhenTheModeCannotBeSet) {
  FakePpdev system;
  PpdevPort port("/dev/parport0", system);
  EppBus bus(port);
  BusOperation operation(bus);
  system.failures["PPSETMODE"] = EINVAL;
  bus.writeAddress(0xE8);
  EXPECT_FALSE(operation.allAnswered());
  system.failures.clear();
  bus.writeData(0x34);
  bus.writeAddress(0xE8);
  EXPECT_EQ(system.cycles, (std::vector<std::string>{"C 04", "W 34", "A E8"}));
}

// Our programs queue on the device's flock before they claim; once it is
// held, the EPP idle state goes into the control register before the first
// cycle, then the mode; everything is given back in reverse.
TEST(PpdevPort, ClaimsUnderTheFlockAndSetsTheEppIdleStateBeforeTheFirstCycle) {
  FakePpdev system;
  PpdevPort port("/dev/parport0", system);
  EXPECT_EQ(system.calls, (std::vector<std::string>{"lock", "claim", "release", "unlock"}));
  system.calls.clear();
  EppBus bus(port);
  {
    BusOperation operation(bus);
    bus.writeAddress(0xE4);
    bus.readData();
  }
  const std::string addressMode = std::to_string(IEEE1284_MODE_EPP | IEEE1284_ADDR);
  const std::string dataMode = std::to_string(IEEE1284_MODE_EPP);
  const std::string compat = std::to_string(IEEE1284_MODE_COMPAT);
  EXPECT_EQ(system.calls,
            (std::vector<std::string>{"lock", "claim", "control 04", "mode " + addressMode,
                                      "control 24", "mode " + dataMode, "mode " + compat,
                                      "control 04", "release", "unlock"}));
}

// One deadline for the whole wait: each signal that does not end it leaves
// less of the patience, for the flock and the claim together, at the opening
// and at each operation's claim.
TEST(PpdevPort, SignalsDuringTheWaitDoNotLengthenIt) {
  const auto expectShrinking = [](const std::vector<std::chrono::milliseconds>& patiences) {
    ASSERT_EQ(patiences.size(), 5u);
    for (std::size_t i = 1; i < patiences.size(); ++i) {
      EXPECT_LE(patiences[i], patiences[0] - std::chrono::milliseconds(40 * static_cast<int>(i)))
          << i;
    }
  };
  FakePpdev system;
  system.lockAnswers = {EINTR, 0};
  system.claimAnswers = {EINTR, EINTR};
  system.lockTakes = system.claimTakes = std::chrono::milliseconds(40);
  PpdevPort port("/dev/parport0", system, std::chrono::milliseconds(1000));
  expectShrinking(system.patiences);

  port.setStopCheck([] { return false; });
  EppBus bus(port);
  system.patiences.clear();
  system.lockAnswers = {EINTR, 0};
  system.claimAnswers = {EINTR, EINTR};
  BusOperation operation(bus);
  EXPECT_TRUE(system.claimed);
  expectShrinking(system.patiences);
}

// A flock that waits too long (another of our programs holds the port) or
// is ended by a stop signal: no claim is made, nothing is held.
TEST(PpdevPort, AWaitForTheFlockEndsWithoutAClaim) {
  for (const int error : {ETIMEDOUT, EINTR}) {
    SCOPED_TRACE(error);
    FakePpdev system;
    PpdevPort port("/dev/parport0", system);
    port.setStopCheck([] { return true; });
    EppBus bus(port);
    system.calls.clear();
    system.lockAnswers = {error};
    if (error == ETIMEDOUT) {
      EXPECT_THROW(BusOperation operation(bus), PortBusyError);
    } else {
      EXPECT_THROW(BusOperation operation(bus), PortClaimInterrupted);
    }
    EXPECT_EQ(system.calls, std::vector<std::string>{});
    EXPECT_FALSE(system.locked);
  }
}

// A claim cut short stays in the kernel's queue and would be handed the port
// later, unseen: the device is closed (which takes it off the queue) and
// opened afresh, and the next operation claims on the new one.
TEST(PpdevPort, AClaimCutShortLeavesTheKernelsQueue) {
  for (const int error : {ETIMEDOUT, EINTR}) {
    SCOPED_TRACE(error);
    FakePpdev system;
    PpdevPort port("/dev/parport0", system);
    port.setStopCheck([] { return true; });
    EppBus bus(port);
    system.calls.clear();
    system.claimAnswers = {error};
    EXPECT_ANY_THROW(BusOperation operation(bus));
    EXPECT_EQ(system.calls, (std::vector<std::string>{"lock", "unlock", "close"}));
    EXPECT_TRUE(system.opened) << "opened again";
    EXPECT_EQ(system.closes, 1);
    BusOperation operation(bus);
    EXPECT_TRUE(system.claimed);
  }
}

// Also when a signal that does not end the wait cut the claim short just
// before the deadline.
TEST(PpdevPort, AClaimInterruptedAtTheDeadlineLeavesTheKernelsQueueToo) {
  FakePpdev system;
  PpdevPort port("/dev/parport0", system, std::chrono::milliseconds(500));
  port.setStopCheck([] { return false; });
  EppBus bus(port);
  system.calls.clear();
  system.claimAnswers = {EINTR};
  system.claimTakes = std::chrono::milliseconds(600);
  EXPECT_THROW(BusOperation operation(bus), PortBusyError);
  EXPECT_EQ(system.calls, (std::vector<std::string>{"lock", "unlock", "close"}));
  EXPECT_TRUE(system.opened) << "opened again";
}

TEST(PpdevPort, AClaimThatWaitsTooLongEndsWithTheBusyMessageAndHoldsNothing) {
  FakePpdev system;
  PpdevPort port("/dev/parport0", system);
  EppBus bus(port);
  system.claimAnswers = {ETIMEDOUT};
  try {
    BusOperation operation(bus);
    FAIL() << "claimed";
  } catch (const PortBusyError& error) {
    EXPECT_NE(std::string(error.what())
                  .find("Kein Zugriff auf /dev/parport0: Der Druckerport "
                        "ist belegt"),
              std::string::npos)
        << error.what();
  }
  EXPECT_FALSE(system.claimed);
  // The next operation claims afresh.
  BusOperation operation(bus);
  EXPECT_TRUE(system.claimed);
}

TEST(PpdevPort, ASignalEndsTheClaimsWaitOnlyWhenItIsAStop) {
  FakePpdev system;
  PpdevPort port("/dev/parport0", system);
  EppBus bus(port);
  bool stop = false;
  port.setStopCheck([&] { return stop; });
  system.claimAnswers = {EINTR, EINTR};
  {
    BusOperation operation(bus);  // two other signals: it waits on
    EXPECT_TRUE(system.claimed);
  }
  stop = true;
  system.claimAnswers = {EINTR};
  EXPECT_THROW(BusOperation operation(bus), PortClaimInterrupted);
  EXPECT_FALSE(system.claimed);
}

TEST(PpdevPort, AnOpeningThatWaitsTooLongIsRefusedAsBusy) {
  FakePpdev system;
  system.claimAnswers = {ETIMEDOUT};
  try {
    PpdevPort port("/dev/parport0", system);
    FAIL() << "opened";
  } catch (const BusOpenError& error) {
    EXPECT_NE(std::string(error.what()).find("belegt"), std::string::npos) << error.what();
  }
  EXPECT_FALSE(system.opened);
}

// ppdev would emulate EPP in software over the port's plain registers, which
// the board never answers: every access but a status read is refused before
// the driver sees it, with the message that names the firmware's setting.
TEST(PpdevPort, APortWithoutEppRefusesAllButTheStatusLinesBeforeAnyAccess) {
  const std::function<void(EppBus&)> refused[] = {
      [](EppBus& b) { b.writeControl(0); },
      [](EppBus& b) { b.writeAddress(0xEB); },
      [](EppBus& b) { b.writeData(0x8B); },
      [](EppBus& b) { b.readData(); },
  };
  for (const auto& access : refused) {
    FakePpdev system;
    system.modes = PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE;
    PpdevPort port("/dev/parport0", system);
    EXPECT_EQ(port.modes(), system.modes);
    EppBus bus(port);
    try {
      BusOperation operation(bus);
      access(bus);
      FAIL() << "not refused";
    } catch (const PortBusyError& error) {
      EXPECT_EQ(std::string(error.what()),
                "Kein EPP-Zugriff über /dev/parport0: Der Druckerport arbeitet nicht im "
                "EPP-Modus; der Treiber meldet nur „PCSPP,TRISTATE“ (wie "
                "/proc/sys/dev/parport/parport0/modes zeigt), und ohne EPP antwortet die Karte "
                "nie. Tipp: Stellen Sie im BIOS- bzw. UEFI-Setup den Modus des Druckerports "
                "(Parallel Port Mode) auf „EPP“ oder „ECP+EPP“, starten Sie den Rechner neu und "
                "prüfen Sie, dass /proc/sys/dev/parport/parport0/modes dann EPP nennt. Die "
                "Statusleitungen (Port 7) lassen sich auch so lesen.");
    }
    EXPECT_TRUE(system.cycles.empty());
    EXPECT_FALSE(system.claimed);
    BusOperation operation(bus);
    EXPECT_EQ(bus.readStatus(), 0x78);
  }
}

// Where the driver does not tell the modes, nothing is refused on a guess.
TEST(PpdevPort, ModesTheDriverDoesNotTellRefuseNothing) {
  FakePpdev system;
  system.failures["PPGETMODES"] = EINVAL;
  PpdevPort port("/dev/parport0", system);
  EXPECT_FALSE(port.modes());
  EppBus bus(port);
  BusOperation operation(bus);
  bus.writeAddress(0xEB);
  EXPECT_EQ(system.cycles, (std::vector<std::string>{"C 04", "A EB"}));
}

struct OpenFailureCase {
  const char* name;
  const char* failingCall;
  int errorNumber;
  const char* message;
};

void PrintTo(const OpenFailureCase& c, std::ostream* out) {
  *out << c.name;
}

class PpdevPortOpenFailures : public testing::TestWithParam<OpenFailureCase> {};

TEST_P(PpdevPortOpenFailures, ThrowOneMessageAndCloseAgain) {
  const OpenFailureCase& c = GetParam();
  FakePpdev system;
  system.failures[c.failingCall] = c.errorNumber;
  try {
    PpdevPort port("/dev/parport0", system);
    FAIL() << "opened";
  } catch (const BusOpenError& error) {
    EXPECT_EQ(std::string(error.what()), c.message);
  }
  EXPECT_FALSE(system.opened);
  EXPECT_FALSE(system.claimed);
}

// A device given without /dev/ gets the path it most likely means.
TEST(PpdevPort, APathWithoutDevGetsThePathItMeans) {
  const struct {
    const char* device;
    const char* hint;
  } cases[] = {
      {"parport0",
       "Tipp: --device braucht den ganzen Pfad des Geräts, etwa --device /dev/parport0."},
      {"1", "Tipp: --device braucht den ganzen Pfad des Geräts, etwa --device /dev/parport1."},
      {"dev/parport0",
       "Tipp: --device braucht den ganzen Pfad des Geräts, etwa --device /dev/parport0."},
      {"/dev/parport7", "Tipp: Laden Sie den Treiber"},
      {"./parport0", "Tipp: Laden Sie den Treiber"},
  };
  for (const auto& c : cases) {
    FakePpdev system;
    system.failures["open"] = ENOENT;
    try {
      PpdevPort port(c.device, system);
      FAIL() << "opened";
    } catch (const BusOpenError& error) {
      EXPECT_NE(std::string(error.what()).find(c.hint), std::string::npos) << error.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    PpdevPort, PpdevPortOpenFailures,
    testing::Values(
        OpenFailureCase{"NoPermission", "open", EACCES,
                        "Kein Zugriff auf /dev/parport0: Keine Berechtigung. Tipp: Nehmen Sie den "
                        "Benutzer in die Gruppe lp auf (sudo adduser $USER lp, danach neu "
                        "anmelden), oder starten Sie mit --simulate ohne Hardware."},
        OpenFailureCase{"NoDevice", "open", ENOENT,
                        "Kein Zugriff auf /dev/parport0: Gerät nicht vorhanden. Tipp: Laden Sie "
                        "den Treiber (sudo modprobe ppdev), wählen Sie mit --device ein anderes "
                        "Gerät, oder starten Sie mit --simulate ohne Hardware."},
        OpenFailureCase{"NotAParallelPort", "PPCLAIM", ENOTTY,
                        "Kein Zugriff auf /dev/parport0: Kein ppdev-Gerät eines Druckerports. "
                        "Tipp: Wählen Sie mit --device das Gerät des Druckerports "
                        "(/dev/parportN), oder starten Sie mit --simulate ohne Hardware."},
        OpenFailureCase{"HeldByAnotherDriver", "PPCLAIM", ENXIO,
                        "Kein Zugriff auf /dev/parport0: Kein Druckerport zu diesem Gerät, oder "
                        "ein anderes Programm oder ein anderer Treiber hat den Port für sich "
                        "allein angemeldet. Tipp: Prüfen Sie mit ls /proc/sys/dev/parport, "
                        "welche Ports der Kernel kennt, und wählen Sie mit --device das Gerät des "
                        "Ports; beenden Sie ein Programm, das den Port für sich allein angemeldet "
                        "hat (der Druckertreiber lp tut das nicht), oder starten Sie mit "
                        "--simulate ohne Hardware."}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace ppiterm
