#include "bus/epp_bus.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/recording_port.h"

namespace ppiterm {
namespace {

struct BusCase {
  const char* name;
  std::function<void(EppBus&)> operation;
  const char* access;
};

void PrintTo(const BusCase& c, std::ostream* out) {
  *out << c.name;
}

class EppBusAccess : public testing::TestWithParam<BusCase> {};

TEST_P(EppBusAccess, TouchesOneRegisterWithTheLowByteOnly) {
  RecordingPort port;
  port.answer(0x5A);
  EppBus bus(port);
  BusOperation operation(bus);
  GetParam().operation(bus);
  EXPECT_EQ(port.log(), std::vector<std::string>{GetParam().access});
}

INSTANTIATE_TEST_SUITE_P(
    EppBus, EppBusAccess,
    testing::Values(BusCase{"ControlWrite", [](EppBus& b) { b.writeControl(0x104); }, "W 37A 04"},
                    BusCase{"AddressWrite", [](EppBus& b) { b.writeAddress(0x2EB); }, "W 37B EB"},
                    BusCase{"DataWrite", [](EppBus& b) { b.writeData(0xFF5A); }, "W 37C 5A"},
                    BusCase{"DataWriteNegative", [](EppBus& b) { b.writeData(-1); }, "W 37C FF"},
                    BusCase{"StatusRead", [](EppBus& b) { b.readStatus(); }, "R 379 5A"},
                    BusCase{"DataRead", [](EppBus& b) { b.readData(); }, "R 37C 5A"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(EppBus, ReadsReturnAllEightBitsOfTheRegister) {
  RecordingPort port;
  port.answer(0x79);  // time-out flag set
  port.answer(0xA5);
  EppBus bus(port);
  BusOperation operation(bus);
  EXPECT_EQ(bus.readStatus(), 0x79);
  EXPECT_EQ(bus.readData(), 0xA5);
}

// A port that answers some accesses and not others, to see what an
// operation makes of it.
class PartlyAnsweringPort : public RecordingPort {
 public:
  bool writeEppData(std::uint8_t value) override {
    RecordingPort::writeEppData(value);
    return value != 0xEE;
  }
};

TEST(BusOperation, ClaimsOnceForItselfAndWhatItHoldsAndTellsWhetherEachOfItsAccessesWasAnswered) {
  PartlyAnsweringPort port;
  EppBus bus(port);
  {
    BusOperation operation(bus);
    EXPECT_TRUE(port.held());
    bus.writeData(0x12);
    {
      BusOperation part(bus);
      bus.writeData(0xEE);
      EXPECT_FALSE(part.allAnswered());
    }
    EXPECT_TRUE(port.held());
    EXPECT_FALSE(operation.allAnswered());
  }
  EXPECT_FALSE(port.held());
  EXPECT_EQ(port.claims(), 1);
  BusOperation next(bus);
  bus.writeData(0x34);
  EXPECT_TRUE(next.allAnswered());
  EXPECT_EQ(port.claims(), 2);
}

TEST(EppBus, AnAccessOutsideAnOperationIsRefusedBeforeItReachesThePort) {
  RecordingPort port;
  EppBus bus(port);
  EXPECT_THROW(bus.writeAddress(0xEB), std::logic_error);
  EXPECT_THROW(bus.readStatus(), std::logic_error);
  EXPECT_TRUE(port.log().empty());
}

}  // namespace
}  // namespace ppiterm
