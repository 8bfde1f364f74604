#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "bus/io_space.h"
#include "bus/port_registers.h"
#include "simulator/board_address_decoder.h"
#include "simulator/board_reset_line.h"
#include "simulator/loopback_cable.h"
#include "simulator/ppi8255.h"

namespace ppiterm {

// The printer port at `base` with the board on it, in software, built from
// the board's parts: the port's status, control, EPP address and EPP data
// registers, the address decoder (board_address_decoder.h), the reset line
// (board_reset_line.h), the two 8255 chips IC01 and IC02 (ppi8255.h) and the
// loopback cable between them (loopback_cable.h).
//
// The model follows the hardware, not what the program expects of it:
// - The port starts with control 0x0C, as the ppdev driver leaves it after
//   its first claim: INIT high, so the chips run, in their power-on state
//   (the same as after a reset).
// - While the reset line is held, both chips stay in reset and the board
//   answers no EPP cycle.
// - A data cycle that the decoder gives to no chip is not answered: no one
//   completes the handshake and the cycle times out. A write is lost, a read
//   yields 0xFF (the data lines float high).
// - A timed-out cycle sets status bit 0. The bit stays set until the status
//   register is read: that read still shows it and then clears it.
// - The status register reads `statusLines` with bit 0 replaced by the
//   time-out flag. Writes to it are ignored.
// - The data register at +0 is a plain latch. Any other I/O address,
//   including the wide EPP data registers at +5 to +7, is not decoded: a
//   read yields 0xFF, a write goes nowhere.
class SimulatedBoard : public IoSpace {
 public:
  static constexpr std::uint8_t kDefaultStatus = 0x78;
  static constexpr std::uint8_t kInitialControl = 0x0C;

  explicit SimulatedBoard(std::uint8_t statusLines = kDefaultStatus,
                          std::uint16_t base = kPrinterPortBase);

  std::uint8_t inByte(std::uint16_t address) override;
  void outByte(std::uint16_t address, std::uint8_t value) override;

  // Everything the board and its port hold, so that it can be kept between
  // two runs of the program.
  struct ChipState {
    std::uint8_t controlWord = Ppi8255::kResetControlWord;
    std::array<std::uint8_t, 3> latches{};  // ports A, B, C
    bool operator==(const ChipState&) const = default;
  };
  struct State {
    std::uint8_t statusLines = kDefaultStatus;
    std::uint8_t dataRegister = 0;
    std::uint8_t control = kInitialControl;
    std::uint8_t addressLatch = 0;
    bool timedOut = false;
    ChipState ic01;
    ChipState ic02;
    std::vector<CableFault> faults;  // on the loopback cable
    bool operator==(const State&) const = default;
  };
  State state() const;
  // Puts the board into `state` if the hardware can be in it: each control
  // word a mode-set word, both chips in their reset state while the board is
  // held in reset, and no two cable faults on one line. Otherwise returns
  // false and changes nothing.
  bool restore(const State& state);

  // The levels the outside world puts on the port's status lines.
  void setStatusLines(std::uint8_t lines) { statusLines_ = lines; }

  // The cable, for a test or a self-test that puts faults on its lines.
  LoopbackCable& cable() { return cable_; }

  // For tests: the state of the board as it stands, read without side effects.
  const Ppi8255& ic01() const { return chip(BoardChip::kIc01); }
  const Ppi8255& ic02() const { return chip(BoardChip::kIc02); }
  const Ppi8255& chip(BoardChip which) const { return chips_[static_cast<std::size_t>(which)]; }
  // The levels on the cable's lines of one port.
  std::uint8_t pins(PpiPort port) const;
  std::uint8_t controlRegister() const { return control_; }
  std::uint8_t addressLatch() const { return decoder_.latched(); }
  bool timedOut() const { return timedOut_; }
  bool inReset() const { return resetLine_.held(); }

 private:
  Ppi8255& chip(BoardChip which) { return chips_[static_cast<std::size_t>(which)]; }
  // A cycle no one answered.
  void timeOut();
  std::uint8_t readData();
  void writeData(std::uint8_t value);
  void writeAddress(std::uint8_t value);
  void writeControl(std::uint8_t value);

  std::uint16_t base_;
  std::uint8_t statusLines_;
  std::uint8_t dataRegister_ = 0;
  std::uint8_t control_ = kInitialControl;
  bool timedOut_ = false;
  BoardAddressDecoder decoder_;
  BoardResetLine resetLine_{kInitialControl};
  std::array<Ppi8255, 2> chips_;  // IC01, IC02
  LoopbackCable cable_;
};

}  // namespace ppiterm
