#include "bus/direct_port.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "bus/bus_error.h"
#include "bus/epp_bus.h"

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

TEST(DirectPort, AsksForTheFourRegistersOnlyAndUsesNoOthers) {
  FakeDirectIo system;
  DirectPort port = DirectPort::open(0x378, system);
  EppBus bus(port, 0x378);
  system.calls.clear();
  bus.writeAddress(0xEB);
  bus.writeData(0x9B);
  EXPECT_EQ(bus.readData(), 0x5A);
  bus.readStatus();
  bus.writeControl(4);
  EXPECT_EQ(system.calls, (std::vector<std::string>{"outb 235 891", "outb 155 892", "inb 892",
                                                    "inb 889", "outb 4 890"}));
  system.calls.clear();
  EXPECT_THROW(port.inByte(0x378), std::logic_error);
  EXPECT_THROW(port.outByte(0x37D, 0), std::logic_error);
  EXPECT_THROW(port.inByte(0x37B), std::logic_error);
  EXPECT_TRUE(system.calls.empty());
}

}  // namespace
}  // namespace ppiterm
