#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "bus/port_io.h"
#include "simulator/simulated_board_file.h"
#include "simulator/simulated_port.h"

namespace ppiterm {

// The simulated board of --sim-state, shared with other runs per operation
// as the ppdev back end shares a real port: claim() takes the board from its
// file (the screens for each key's action, the commands for each command or
// sample), release() writes it back if it changed and gives the file free.
// A claim waits at most kClaimPatience while other runs hold the board or
// asked for it first, then throws PortBusyError with the "belegt" message;
// PortClaimInterrupted when a signal ends the wait and the stop check says
// so. A file that is refused throws StateFileError at the claim.
//
// release() cannot throw (it runs at the end of a BusOperation): a save that
// failed is thrown as StateFileError by the next claim() or by checkSaved().
class SharedBoardPort : public PortIo {
 public:
  SharedBoardPort(std::unique_ptr<SimulatedPort> port, std::unique_ptr<SimulatedBoardFile> file);

  PortRead readStatus() override { return port_->readStatus(); }
  bool writeControl(std::uint8_t value) override { return port_->writeControl(value); }
  bool writeEppAddress(std::uint8_t value) override { return port_->writeEppAddress(value); }
  bool writeEppData(std::uint8_t value) override { return port_->writeEppData(value); }
  PortRead readEppData() override { return port_->readEppData(); }

  void claim() override;
  void release() override;

  // Throws the StateFileError of a save that failed since the last look.
  void checkSaved();

  // The board taken from its file and given back once, before the run
  // uses it: throws what claim() and checkSaved() throw.
  void takeOnce() {
    claim();
    release();
    checkSaved();
  }

  // What tells a signal that ends a claim's wait from one that does not.
  void setStopCheck(std::function<bool()> stopRequested) {
    stopRequested_ = std::move(stopRequested);
  }

 private:
  std::unique_ptr<SimulatedPort> port_;
  std::unique_ptr<SimulatedBoardFile> file_;
  std::function<bool()> stopRequested_;
  std::optional<StateFileError> saveFailure_;
};

}  // namespace ppiterm
