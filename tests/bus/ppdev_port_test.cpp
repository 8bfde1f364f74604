#include "bus/ppdev_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bus/bus_error.h"
#include "bus/epp_bus.h"
#include "support/hex_byte.h"

namespace ppiterm {
namespace {

std::string modeName(int mode) {
  static const std::map<int, std::string> kNames{
      {IEEE1284_MODE_COMPAT, "COMPAT"},
      {IEEE1284_MODE_EPP, "EPP"},
      {IEEE1284_MODE_EPP | IEEE1284_ADDR, "EPP|ADDR"},
  };
  auto name = kNames.find(mode);
  return name == kNames.end() ? std::to_string(mode) : name->second;
}

// Stands in for the ppdev driver: records every call as a line, answers
// reads like the driver does when no board answers, and fails chosen calls.
class FakePpdev : public PpdevSystem {
 public:
  static constexpr int kFd = 7;

  int open(const char* path, int flags) override {
    openFlags = flags;
    calls.push_back(std::string("open ") + path);
    return result("open", kFd);
  }
  int ioctl(int fd, unsigned long request, void* argument) override {
    EXPECT_EQ(fd, kFd);
    std::string line;
    std::string name;
    if (request == PPEXCL) {
      name = line = "PPEXCL";
    } else if (request == PPCLAIM) {
      name = line = "PPCLAIM";
    } else if (request == PPRELEASE) {
      name = line = "PPRELEASE";
    } else if (request == PPSETMODE) {
      name = "PPSETMODE";
      line = "PPSETMODE " + modeName(*static_cast<int*>(argument));
    } else if (request == PPWCONTROL) {
      name = "PPWCONTROL";
      line = "PPWCONTROL " + hexByte(*static_cast<unsigned char*>(argument));
    } else if (request == PPRSTATUS) {
      name = line = "PPRSTATUS";
      *static_cast<unsigned char*>(argument) = status;
    } else {
      name = line = "ioctl " + std::to_string(request);
    }
    calls.push_back(line);
    return result(name, 0);
  }
  ssize_t read(int fd, void* buffer, std::size_t count) override {
    EXPECT_EQ(fd, kFd);
    calls.push_back("read " + std::to_string(count));
    if (boardAnswers.empty() || !boardAnswers.front()) {
      if (!boardAnswers.empty()) boardAnswers.pop_front();
      // The driver retries a blocking read until a signal comes.
      EXPECT_TRUE(openFlags & O_NONBLOCK) << "this read would never return";
      errno = EAGAIN;
      return -1;
    }
    *static_cast<unsigned char*>(buffer) = *boardAnswers.front();
    boardAnswers.pop_front();
    return 1;
  }
  ssize_t write(int fd, const void* buffer, std::size_t count) override {
    EXPECT_EQ(fd, kFd);
    std::string line = "write";
    for (std::size_t i = 0; i < count; ++i) {
      line += " " + hexByte(static_cast<const unsigned char*>(buffer)[i]);
    }
    calls.push_back(line);
    return writeTimesOut ? 0 : static_cast<ssize_t>(count);
  }
  int close(int fd) override {
    EXPECT_EQ(fd, kFd);
    calls.push_back("close");
    return 0;
  }

  std::vector<std::string> takeCalls() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
  int openFlags = 0;
  std::map<std::string, int> failures;  // call name -> errno
  std::deque<std::optional<std::uint8_t>> boardAnswers;
  std::uint8_t status = 0x78;
  bool writeTimesOut = false;

 private:
  int result(const std::string& name, int success) {
    auto failure = failures.find(name);
    if (failure == failures.end()) return success;
    errno = failure->second;
    return -1;
  }
};

const std::vector<std::string> kOpening{"open /dev/parport0", "PPEXCL", "PPCLAIM", "PPSETMODE EPP"};

TEST(PpdevPort, OpensExclusivelyAndSelectsEppWithoutNegotiation) {
  FakePpdev system;
  PpdevPort port("/dev/parport0", system);
  EXPECT_EQ(system.calls, kOpening);
  EXPECT_EQ(system.openFlags & O_ACCMODE, O_RDWR);
  EXPECT_TRUE(system.openFlags & O_NONBLOCK);
  EXPECT_TRUE(system.openFlags & O_CLOEXEC);
}

struct OperationCase {
  const char* name;
  std::function<void(EppBus&)> operations;
  std::vector<std::string> calls;
};

void PrintTo(const OperationCase& c, std::ostream* out) {
  *out << c.name;
}

class PpdevPortOperations : public testing::TestWithParam<OperationCase> {};

TEST_P(PpdevPortOperations, MakeExactlyTheseCalls) {
  FakePpdev system;
  system.boardAnswers = {0x5A, 0xA5};
  PpdevPort port("/dev/parport0", system);
  EppBus bus(port, 0x378);
  system.takeCalls();
  GetParam().operations(bus);
  EXPECT_EQ(system.calls, GetParam().calls);
}

INSTANTIATE_TEST_SUITE_P(
    PpdevPort, PpdevPortOperations,
    testing::Values(
        OperationCase{"Control", [](EppBus& b) { b.writeControl(0x104); }, {"PPWCONTROL 04"}},
        OperationCase{"Status", [](EppBus& b) { b.readStatus(); }, {"PPRSTATUS"}},
        OperationCase{"Address",
                      [](EppBus& b) { b.writeAddress(0x1EB); },
                      {"PPSETMODE EPP|ADDR", "write EB"}},
        OperationCase{
            "DataWriteInTheModeOfTheOpening", [](EppBus& b) { b.writeData(0x9B); }, {"write 9B"}},
        OperationCase{"DataRead", [](EppBus& b) { b.readData(); }, {"read 1"}},
        // The mode is set only when it changes.
        OperationCase{
            "Transfers",
            [](EppBus& b) {
              b.writeAddress(0xEB);
              b.writeData(0x8B);
              b.writeAddress(0xE4);
              b.readData();
              b.readStatus();
              b.readData();
              b.writeControl(0);
              b.writeAddress(0xD8);
              b.writeAddress(0xD8);
              b.writeData(0x11);
            },
            {"PPSETMODE EPP|ADDR", "write EB", "PPSETMODE EPP", "write 8B", "PPSETMODE EPP|ADDR",
             "write E4", "PPSETMODE EPP", "read 1", "PPRSTATUS", "read 1", "PPWCONTROL 00",
             "PPSETMODE EPP|ADDR", "write D8", "write D8", "PPSETMODE EPP", "write 11"}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(PpdevPort, ReadsTheBoardsBytesAndTheWholeStatus) {
  FakePpdev system;
  system.boardAnswers = {0x5A};
  system.status = 0x79;
  PpdevPort port("/dev/parport0", system);
  EppBus bus(port, 0x378);
  EXPECT_EQ(bus.readData(), 0x5A);
  EXPECT_EQ(bus.readStatus(), 0x79);
}

TEST(PpdevPort, AReadNoBoardAnswersReturnsAtOnceWithFF) {
  FakePpdev system;
  system.boardAnswers = {std::nullopt};
  PpdevPort port("/dev/parport0", system);
  EppBus bus(port, 0x378);
  bus.writeAddress(0xE4);
  EXPECT_EQ(bus.readData(), 0xFF);
}

TEST(PpdevPort, AWriteThatTimesOutIsLostWithoutRetry) {
  FakePpdev system;
  system.writeTimesOut = true;
  PpdevPort port("/dev/parport0", system);
  EppBus bus(port, 0x378);
  system.takeCalls();
  bus.writeData(0x12);
  EXPECT_EQ(system.calls, std::vector<std::string>{"write 12"});
}

// The bus gives 0xFF and carries on; the count tells a caller that wants to
// know which accesses no board answered or that did not happen.
TEST(PpdevPort, CountsTheAccessesNoBoardAnswered) {
  FakePpdev system;
  system.boardAnswers = {0x5A, std::nullopt};
  PpdevPort port("/dev/parport0", system);
  EppBus bus(port, 0x378);
  bus.writeAddress(0xE4);
  EXPECT_EQ(bus.readData(), 0x5A);
  bus.readStatus();
  bus.writeControl(0x04);
  EXPECT_EQ(port.unansweredAccesses(), 0u);
  EXPECT_EQ(bus.readData(), 0xFF);  // EAGAIN: the EPP time-out
  EXPECT_EQ(port.unansweredAccesses(), 1u);
  system.writeTimesOut = true;
  bus.writeAddress(0xE8);
  bus.writeData(0x12);
  EXPECT_EQ(port.unansweredAccesses(), 3u);
  system.writeTimesOut = false;
  system.failures["PPRSTATUS"] = EIO;
  system.failures["PPWCONTROL"] = EIO;
  EXPECT_EQ(bus.readStatus(), 0xFF);
  bus.writeControl(0x04);
  EXPECT_EQ(port.unansweredAccesses(), 5u);
}

TEST(PpdevPort, AnAddressByteIsNeverSentAsDataWhenTheModeCannotBeSet) {
  FakePpdev system;
  PpdevPort port("/dev/parport0", system);
  EppBus bus(port, 0x378);
  system.failures["PPSETMODE"] = EINVAL;
  system.takeCalls();
  bus.writeAddress(0xE8);
  system.failures.clear();
  bus.writeData(0x34);
  bus.writeAddress(0xE8);
  EXPECT_EQ(system.calls, (std::vector<std::string>{"PPSETMODE EPP|ADDR", "PPSETMODE EPP",
                                                    "write 34", "PPSETMODE EPP|ADDR", "write E8"}));
}

TEST(PpdevPort, LeavesEppModeBeforeReleasingSoTheBoardIsNotReset) {
  FakePpdev system;
  {
    PpdevPort port("/dev/parport0", system);
    EppBus(port, 0x378).writeAddress(0xEB);
    system.takeCalls();
  }
  EXPECT_EQ(system.calls, (std::vector<std::string>{"PPSETMODE COMPAT", "PPRELEASE", "close"}));
}

TEST(PpdevPort, AddressesTheBusDoesNotUseAreProgrammingErrors) {
  FakePpdev system;
  PpdevPort port("/dev/parport0", system);
  system.takeCalls();
  EXPECT_THROW(port.inByte(0x378), std::logic_error);
  EXPECT_THROW(port.outByte(0x378, 0), std::logic_error);
  EXPECT_THROW(port.outByte(0x379, 0), std::logic_error);
  EXPECT_THROW(port.inByte(0x37A), std::logic_error);
  EXPECT_THROW(port.inByte(0x37B), std::logic_error);
  EXPECT_THROW(port.outByte(0x37D, 0), std::logic_error);
  EXPECT_TRUE(system.calls.empty());
}

struct OpenFailureCase {
  const char* name;
  const char* failingCall;
  int errorNumber;
  const char* message;
  std::vector<std::string> calls;
};

void PrintTo(const OpenFailureCase& c, std::ostream* out) {
  *out << c.name;
}

class PpdevPortOpenFailures : public testing::TestWithParam<OpenFailureCase> {};

TEST_P(PpdevPortOpenFailures, ThrowOneMessageAndUndoTheSteps) {
  const OpenFailureCase& c = GetParam();
  FakePpdev system;
  system.failures[c.failingCall] = c.errorNumber;
  try {
    PpdevPort port("/dev/parport0", system);
    FAIL() << "opened";
  } catch (const BusOpenError& error) {
    EXPECT_EQ(std::string(error.what()), c.message);
  }
  EXPECT_EQ(system.calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    PpdevPort, PpdevPortOpenFailures,
    testing::Values(
        OpenFailureCase{"NoPermission",
                        "open",
                        EACCES,
                        "Kein Zugriff auf /dev/parport0: Keine Berechtigung. Tipp: Nehmen Sie den "
                        "Benutzer in die Gruppe lp auf (sudo adduser $USER lp, danach neu "
                        "anmelden), oder starten Sie mit --simulate ohne Hardware.",
                        {"open /dev/parport0"}},
        OpenFailureCase{"NoDevice",
                        "open",
                        ENOENT,
                        "Kein Zugriff auf /dev/parport0: Gerät nicht vorhanden. Tipp: Laden Sie "
                        "den Treiber (sudo modprobe ppdev), wählen Sie mit --device ein anderes "
                        "Gerät, oder starten Sie mit --simulate ohne Hardware.",
                        {"open /dev/parport0"}},
        OpenFailureCase{"NotAParallelPort",
                        "PPEXCL",
                        ENOTTY,
                        "Kein Zugriff auf /dev/parport0: Kein ppdev-Gerät eines Druckerports. "
                        "Tipp: Wählen Sie mit --device das Gerät des Druckerports "
                        "(/dev/parportN), oder starten Sie mit --simulate ohne Hardware.",
                        {"open /dev/parport0", "PPEXCL", "close"}},
        OpenFailureCase{"HeldByAnotherDriver",
                        "PPCLAIM",
                        ENXIO,
                        "Kein Zugriff auf /dev/parport0: Port nicht vorhanden oder von einem "
                        "anderen Treiber (z. B. lp) belegt. Tipp: Entladen Sie den "
                        "Druckertreiber (sudo rmmod lp), oder starten Sie mit --simulate ohne "
                        "Hardware.",
                        {"open /dev/parport0", "PPEXCL", "PPCLAIM", "close"}},
        OpenFailureCase{
            "ModeRefused",
            "PPSETMODE",
            EINVAL,
            "Kein Zugriff auf /dev/parport0: Ungültiges Argument. Tipp: Starten Sie mit "
            "--simulate ohne Hardware.",
            {"open /dev/parport0", "PPEXCL", "PPCLAIM", "PPSETMODE EPP", "PPRELEASE", "close"}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

}  // namespace
}  // namespace ppiterm
