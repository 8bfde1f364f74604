#include "backends/direct_port.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "bus/epp_bus.h"
#include "bus/port_io.h"

namespace ppiterm {
namespace {

// Stands in for the kernel's port I/O and records the calls.
class FakeDirectIo : public DirectIoSystem {
 public:
  int ioperm(unsigned long from, unsigned long count, int turnOn) override {
    calls.push_back("ioperm " + std::to_string(from) + " " + std::to_string(count) + " " +
                    std::to_string(turnOn));
    if (iopermError == 0) return 0;
    errno = iopermError;
    return -1;
  }
  std::uint8_t inb(std::uint16_t address) override {
    calls.push_back("inb " + std::to_string(address));
    return 0x5A;
  }
  void outb(std::uint8_t value, std::uint16_t address) override {
    calls.push_back("outb " + std::to_string(value) + " " + std::to_string(address));
  }

  std::vector<std::string> calls;
  int iopermError = 0;
};

constexpr const char* kIoperm = "ioperm 889 4 1";  // 0x379..0x37C

TEST(DirectPort, OpeningAsksForTheFourRegistersAndTouchesNone) {
  FakeDirectIo system;
  DirectPort::open(0x378, system);
  EXPECT_EQ(system.calls, (std::vector<std::string>{kIoperm}));
}

struct RefusalCase {
  const char* name;
  int iopermError;
  const char* messagePart;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

class DirectPortRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(DirectPortRefusals, NameTheReasonAndTheWayOut) {
  const RefusalCase& c = GetParam();
  FakeDirectIo system;
  system.iopermError = c.iopermError;
  try {
    DirectPort::open(0x378, system);
    FAIL() << "opened";
  } catch (const BusOpenError& error) {
    EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("--simulate"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    DirectPort, DirectPortRefusals,
    testing::Values(
        RefusalCase{"NoPrivilege", EPERM,
                    "Kein direkter Zugriff auf die Ports 0x379-0x37C: Keine Berechtigung"},
        RefusalCase{"NoPortIo", ENOSYS, "keine I/O-Ports"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(DirectPort, ChecksTheStatusAfterEachEppCycleAndUsesNoOtherRegisters) {
  FakeDirectIo system;
  DirectPort port = DirectPort::open(0x378, system);
  EppBus bus(port);
  system.calls.clear();
  BusOperation operation(bus);
  bus.writeAddress(0xEB);
  bus.writeData(0x9B);
  EXPECT_EQ(bus.readData(), 0x5A);
  bus.readStatus();
  bus.writeControl(4);
  EXPECT_EQ(system.calls, (std::vector<std::string>{
                              "outb 4 890", "outb 235 891", "inb 889", "outb 155 892", "inb 889",
                              "outb 36 890", "inb 892", "inb 889", "inb 889", "outb 4 890"}));
  EXPECT_TRUE(operation.allAnswered());
}

// Each cycle from the EPP idle state, 0x04 for a write and 0x24 (the data
// lines reversed) for a read, written only where the last value written is
// not the one needed: after init's 0x00 and 0x04, writes need nothing. The
// simulated board's port keeps to the plain sequence.
TEST(DirectPort, EachEppCycleRunsFromTheIdleState) {
  FakeDirectIo system;
  DirectPort port = DirectPort::open(0x378, system);
  EppBus bus(port);
  BusOperation operation(bus);
  bus.writeControl(0);
  bus.writeControl(4);
  system.calls.clear();
  bus.writeAddress(0xE8);
  bus.writeData(0x12);
  bus.writeAddress(0xD4);
  bus.readData();
  bus.writeAddress(0xE8);
  std::vector<std::string> controlWrites;
  for (const std::string& call : system.calls) {
    if (call.rfind(" 890") == call.size() - 4) controlWrites.push_back(call);
  }
  EXPECT_EQ(controlWrites, (std::vector<std::string>{"outb 36 890", "outb 4 890"}));

  FakeDirectIo plain;
  DirectPort simulated = DirectPort::open(0x378, plain, false);
  EppBus plainBus(simulated);
  BusOperation plainOperation(plainBus);
  plainBus.writeAddress(0xD4);
  plainBus.readData();
  for (const std::string& call : plain.calls) EXPECT_EQ(call.find(" 890"), std::string::npos);
}

// A port whose EPP time-out bit is cleared one of the three ways chipsets
// do it: by a read of the status, by writing it as 1, or by writing it as 0.
// A cycle the board does not answer sets it; while it is set, the chipset
// refuses every further EPP cycle (it reads 0xFF and sets nothing).
enum class Clearing { kOnRead, kOnWriteOfOne, kOnWriteOfZero };

class TimeOutPort : public DirectIoSystem {
 public:
  explicit TimeOutPort(Clearing clearing) : clearing_(clearing) {}

  int ioperm(unsigned long, unsigned long, int) override { return 0; }
  std::uint8_t inb(std::uint16_t address) override {
    calls.push_back("inb " + std::to_string(address));
    if (address == kStatus) {
      const std::uint8_t status = timedOut_ ? 0x79 : 0x78;
      if (clearing_ == Clearing::kOnRead) timedOut_ = false;
      return status;
    }
    if (address == kEppData) return cycle() ? 0x5A : 0xFF;
    return 0xFF;
  }
  void outb(std::uint8_t value, std::uint16_t address) override {
    calls.push_back("outb " + std::to_string(value) + " " + std::to_string(address));
    if (address == kStatus) {
      if (clearing_ == Clearing::kOnWriteOfOne && (value & 1)) timedOut_ = false;
      if (clearing_ == Clearing::kOnWriteOfZero && !(value & 1)) timedOut_ = false;
    } else if (address == kEppAddress || address == kEppData) {
      cycle();
    }
  }

  // The next EPP cycle finds no board.
  void loseNextCycle() { loseNext_ = true; }
  bool timedOut() const { return timedOut_; }
  std::vector<std::string> calls;

 private:
  static constexpr std::uint16_t kStatus = 0x379;
  static constexpr std::uint16_t kEppAddress = 0x37B;
  static constexpr std::uint16_t kEppData = 0x37C;

  // Whether the cycle is answered.
  bool cycle() {
    if (timedOut_) return false;
    if (loseNext_) {
      loseNext_ = false;
      timedOut_ = true;
      return false;
    }
    return true;
  }

  Clearing clearing_;
  bool timedOut_ = false;
  bool loseNext_ = false;
};

class DirectPortTimeOut : public testing::TestWithParam<Clearing> {};

TEST_P(DirectPortTimeOut, AnUnansweredCycleIsReportedAndClearedAsTheDriverClearsIt) {
  TimeOutPort system(GetParam());
  // Without the idle state's control writes, which are not the point here.
  DirectPort port = DirectPort::open(0x378, system, false);
  EppBus bus(port);
  {
    BusOperation operation(bus);
    bus.writeAddress(0xE4);
    system.loseNextCycle();
    system.calls.clear();
    // The byte read is what the port gave, as on ppdev.
    EXPECT_EQ(bus.readData(), 0xFF);
    EXPECT_FALSE(operation.allAnswered());
    EXPECT_FALSE(system.timedOut());
  }
  // parport_pc's clear_epp_timeout, after the check that found the bit.
  const std::vector<std::string> expected{"inb 892", "inb 889",      "inb 889",      "inb 889",
                                          "inb 889", "outb 121 889", "outb 120 889", "inb 889"};
  if (GetParam() != Clearing::kOnRead) {
    EXPECT_EQ(system.calls, expected);
  } else {
    // That chipset has cleared the bit at the check already.
    EXPECT_EQ(system.calls, (std::vector<std::string>{"inb 892", "inb 889", "inb 889"}));
  }
  // The next cycles work again.
  BusOperation operation(bus);
  bus.writeAddress(0xE4);
  EXPECT_EQ(bus.readData(), 0x5A);
  EXPECT_TRUE(operation.allAnswered());
}

INSTANTIATE_TEST_SUITE_P(DirectPort, DirectPortTimeOut,
                         testing::Values(Clearing::kOnRead, Clearing::kOnWriteOfOne,
                                         Clearing::kOnWriteOfZero));

}  // namespace
}  // namespace ppiterm
