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

// The board and the instructions it answers, made before the port that uses
// them.
struct SimulatedHardware {
  SimulatedBoard board;
  SimulatedIoSystem io{board};
};

// The back end of --simulate: the simulated board reached as --direct
// reaches a real one, through the port's registers, with the same check of
// every EPP cycle (but not the EPP idle state: the board ignores the strobe
// lines); or, unplugged(), the port with nothing attached.
class SimulatedPort : private SimulatedHardware, public DirectPort {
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

  SimulatedBoard& board() { return SimulatedHardware::board; }

 private:
  explicit SimulatedPort(SimulatedBoard board)
      : SimulatedHardware{std::move(board)}, DirectPort(io, kPrinterPortBase, false) {}
};

}  // namespace ppiterm
