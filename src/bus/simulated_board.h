#pragma once

#include <array>
#include <cstdint>

#include "bus/no_answer_count.h"
#include "bus/port_io.h"
#include "bus/port_registers.h"
#include "bus/ppi8255.h"

namespace ppiterm {

// The printer port at `base` with the board on it, in software: the port's
// status, control, EPP address and EPP data registers, the board's address
// decoder and reset line, its two 8255 chips IC01 and IC02, and a loopback
// cable that joins port A of IC01 to port A of IC02, B to B and C to C.
//
// The model follows the hardware, not what the program expects of it:
// - Control bit 2 (INIT, not inverted at its pin) is the board's /RESET.
//   While it is 0 both chips are held in reset and the board answers no EPP
//   cycle, so every cycle times out. The port starts with control 0x0C, as
//   the ppdev driver leaves it after its first claim: INIT high, so the chips
//   run, in their power-on state (the same as after a reset).
// - An address cycle latches the address byte. High nibble 0xE selects IC01
//   and 0xD IC02, bit 2 a read and bit 3 a write, bits 1-0 the register
//   (3 = control). The latch keeps its byte across a board reset and starts
//   at 0, which selects nothing.
// - A data cycle reaches a chip only if the latched byte selects one chip
//   and exactly one of bits 2/3, that bit matches the direction of the cycle,
//   and it is not a read of the control register. Otherwise the decoder
//   selects nothing, no one answers the handshake and the cycle times out:
//   a write is lost, a read yields 0xFF (the data lines float high).
// - A timed-out cycle sets status bit 0. The bit stays set until the status
//   register is read: that read still shows it and then clears it.
// - A pin driven by neither chip reads 1 (pull-ups), one driven by both the
//   AND of the two.
// - The status register reads `statusLines` with bit 0 replaced by the
//   time-out flag. Writes to it are ignored.
// - The data register at +0 is a plain latch. Any other I/O address,
//   including the wide EPP data registers at +5 to +7, is not decoded: a
//   read yields 0xFF, a write goes nowhere.
// Every EPP cycle that times out is counted as an access no board answered.
class SimulatedBoard : public PortIo, public NoAnswerCount {
 public:
  static constexpr std::uint8_t kDefaultStatus = 0x78;
  static constexpr std::uint8_t kInitialControl = 0x0C;
  static constexpr std::uint8_t kTimeoutBit = 0x01;
  static constexpr std::uint8_t kResetBit = 0x04;  // INIT, the board's /RESET

  explicit SimulatedBoard(std::uint8_t statusLines = kDefaultStatus,
                          std::uint16_t base = kPrinterPortBase);

  std::uint8_t inByte(std::uint16_t address) override;
  void outByte(std::uint16_t address, std::uint8_t value) override;
  std::uint64_t unansweredAccesses() const override { return unanswered_; }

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
    bool operator==(const State&) const = default;
  };
  State state() const;
  // Puts the board into `state` if the hardware can be in it: each control
  // word a mode-set word, and both chips in their reset state while the
  // board is held in reset. Otherwise returns false and changes nothing.
  bool restore(const State& state);

  // The levels the outside world puts on the port's status lines.
  void setStatusLines(std::uint8_t lines) { statusLines_ = lines; }

  // For tests: the state of the board as it stands, read without side effects.
  const Ppi8255& ic01() const { return ic01_; }
  const Ppi8255& ic02() const { return ic02_; }
  // The levels on the cable's lines of one port.
  std::uint8_t pins(PpiPort port) const;
  std::uint8_t controlRegister() const { return control_; }
  std::uint8_t addressLatch() const { return addressLatch_; }
  bool timedOut() const { return timedOut_; }
  bool inReset() const { return !(control_ & kResetBit); }

 private:
  struct Selection {
    Ppi8255* chip;
    int reg;
  };

  // The chip register the latched address byte selects for a data cycle of
  // direction `access`; chip is null when it selects none.
  Selection select(Access access);
  std::uint8_t readData();
  void writeData(std::uint8_t value);
  void writeControl(std::uint8_t value);

  std::uint16_t base_;
  std::uint8_t statusLines_;
  std::uint8_t dataRegister_ = 0;
  std::uint8_t control_ = kInitialControl;
  std::uint8_t addressLatch_ = 0;
  bool timedOut_ = false;
  std::uint64_t unanswered_ = 0;
  Ppi8255 ic01_;
  Ppi8255 ic02_;
};

}  // namespace ppiterm
