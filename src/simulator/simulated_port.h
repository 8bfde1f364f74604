#pragma once

#include <cstdint>
#include <memory>

#include "backends/direct_io_system.h"
#include "backends/direct_port.h"
#include "simulator/simulated_board.h"
#include "simulator/unplugged_port.h"

namespace ppiterm {

// The port I/O instructions answered by a piece of simulated hardware.
class SimulatedIoSystem : public DirectIoSystem {
 public:
  explicit SimulatedIoSystem(IoSpace& hardware) : hardware_(hardware) {}
  int ioperm(unsigned long, unsigned long, int) override { return 0; }
  std::uint8_t inb(std::uint16_t address) override { return hardware_.inByte(address); }
  void outb(std::uint8_t value, std::uint16_t address) override {
    hardware_.outByte(address, value);
  }

 private:
  IoSpace& hardware_;
};

// The back end of --simulate: the simulated board reached as --direct
// reaches a real one, through the port's registers, with the same check of
// every EPP cycle; or, unplugged(), the port with nothing attached.
class SimulatedPort : public PortIo {
 public:
  explicit SimulatedPort(std::uint8_t statusLines = SimulatedBoard::kDefaultStatus)
      : SimulatedPort(std::make_unique<SimulatedBoard>(statusLines)) {}
  // The port with no board on it: every EPP cycle times out.
  static std::unique_ptr<SimulatedPort> unplugged(std::uint8_t statusLines) {
    return std::unique_ptr<SimulatedPort>(
        new SimulatedPort(std::make_unique<UnpluggedPort>(statusLines)));
  }
  SimulatedPort(const SimulatedPort&) = delete;
  SimulatedPort& operator=(const SimulatedPort&) = delete;

  PortRead readStatus() override { return port_.readStatus(); }
  bool writeControl(std::uint8_t value) override { return port_.writeControl(value); }
  bool writeEppAddress(std::uint8_t value) override { return port_.writeEppAddress(value); }
  bool writeEppData(std::uint8_t value) override { return port_.writeEppData(value); }
  PortRead readEppData() override { return port_.readEppData(); }

  // The board on the port; null when nothing is attached.
  SimulatedBoard* attachedBoard() { return board_; }
  // The board, for a port made with one.
  SimulatedBoard& board() { return *board_; }

 private:
  explicit SimulatedPort(std::unique_ptr<SimulatedBoard> board)
      : board_(board.get()), hardware_(std::move(board)) {}
  explicit SimulatedPort(std::unique_ptr<IoSpace> hardware) : hardware_(std::move(hardware)) {}

  SimulatedBoard* board_ = nullptr;
  std::unique_ptr<IoSpace> hardware_;
  SimulatedIoSystem io_{*hardware_};
  DirectPort port_{DirectPort::open(kPrinterPortBase, io_, false)};
};

}  // namespace ppiterm
