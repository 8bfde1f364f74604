#pragma once

#include <cstdint>
#include <memory>

#include "backends/direct_port.h"
#include "simulator/simulated_board.h"

namespace ppiterm {

// The port I/O instructions answered by the simulated board.
class SimulatedIoSystem : public DirectIoSystem {
 public:
  explicit SimulatedIoSystem(SimulatedBoard& board) : board_(board) {}
  int ioperm(unsigned long, unsigned long, int) override { return 0; }
  std::uint8_t inb(std::uint16_t address) override { return board_.inByte(address); }
  void outb(std::uint8_t value, std::uint16_t address) override { board_.outByte(address, value); }

 private:
  SimulatedBoard& board_;
};

// The back end of --simulate: the simulated board reached as --direct
// reaches a real one, through the port's registers, with the same check of
// every EPP cycle; or, unplugged(), the port with nothing attached.
class SimulatedPort : public PortIo {
 public:
  explicit SimulatedPort(std::uint8_t statusLines = SimulatedBoard::kDefaultStatus)
      : SimulatedPort(SimulatedBoard(statusLines)) {}
  // The port with no board on it: every EPP cycle times out.
  static std::unique_ptr<SimulatedPort> unplugged(std::uint8_t statusLines) {
    return std::unique_ptr<SimulatedPort>(
        new SimulatedPort(SimulatedBoard::unplugged(statusLines)));
  }
  SimulatedPort(const SimulatedPort&) = delete;
  SimulatedPort& operator=(const SimulatedPort&) = delete;

  PortRead readStatus() override { return port_.readStatus(); }
  bool writeControl(std::uint8_t value) override { return port_.writeControl(value); }
  bool writeEppAddress(std::uint8_t value) override { return port_.writeEppAddress(value); }
  bool writeEppData(std::uint8_t value) override { return port_.writeEppData(value); }
  PortRead readEppData() override { return port_.readEppData(); }

  // The board on the port.
  SimulatedBoard& board() { return board_; }

 private:
  explicit SimulatedPort(SimulatedBoard board) : board_(std::move(board)) {}

  SimulatedBoard board_;
  SimulatedIoSystem io_{board_};
  DirectPort port_{DirectPort::open(kPrinterPortBase, io_, false)};
};

}  // namespace ppiterm
