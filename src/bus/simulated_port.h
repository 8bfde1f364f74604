#pragma once

#include <cstdint>

#include "bus/direct_io_system.h"
#include "bus/direct_port.h"
#include "bus/simulated_board.h"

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
// every EPP cycle.
class SimulatedPort : public PortIo {
 public:
  explicit SimulatedPort(std::uint8_t statusLines = SimulatedBoard::kDefaultStatus)
      : board_(statusLines), io_(board_), port_(DirectPort::open(kPrinterPortBase, io_)) {}
  SimulatedPort(const SimulatedPort&) = delete;
  SimulatedPort& operator=(const SimulatedPort&) = delete;

  PortRead readStatus() override { return port_.readStatus(); }
  bool writeControl(std::uint8_t value) override { return port_.writeControl(value); }
  bool writeEppAddress(std::uint8_t value) override { return port_.writeEppAddress(value); }
  bool writeEppData(std::uint8_t value) override { return port_.writeEppData(value); }
  PortRead readEppData() override { return port_.readEppData(); }

  SimulatedBoard& board() { return board_; }

 private:
  SimulatedBoard board_;
  SimulatedIoSystem io_;
  DirectPort port_;
};

}  // namespace ppiterm
