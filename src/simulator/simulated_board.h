#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "bus/port_io.h"
#include "simulator/cable_fault.h"
#include "simulator/ppi8255.h"

namespace ppiterm {

enum class BoardChip { kIc01 = 0, kIc02 = 1 };
enum class Access { kRead, kWrite };

// The chip register a data cycle reaches.
struct ChipRegister {
  BoardChip chip;
  int reg;  // 0-2 ports A, B, C; 3 the control register
  bool operator==(const ChipRegister&) const = default;
};

// The board's address decoder: the register a data cycle of direction
// `access` reaches with the address byte `latched`, none when no chip
// answers it. An address cycle latches the byte; high nibble 0xE selects
// IC01 and 0xD IC02, bit 2 a read and bit 3 a write, bits 1-0 the register
// (3 = control). The latch starts at 0, which selects nothing, and keeps its
// byte across a board reset.
//
// A data cycle reaches a chip only if the latched byte selects one chip and
// exactly one of bits 2/3, that bit matches the direction of the cycle, and
// it is not a read of the control register (which the 8255 does not allow).
std::optional<ChipRegister> decodeAddress(std::uint8_t latched, Access access);

// The loopback cable: port A of IC01 to port A of IC02, B to B, C to C, one
// wire per bit. A line that neither chip drives reads 1 (the pull-ups); one
// driven by one chip carries that chip's level; one driven by both carries
// the AND of the two (a low output sinks the other's high).
//
// Faults can be put on its lines (cable_fault.h): a line held at 0 or 1, a
// broken line (it reads its pull-up whatever the other end drives), two lines
// of one port pair bridged (each carries the AND of both).
//
// The levels on the eight lines of `port`, with IC01 and IC02 driving them
// as given and `faults` on the cable.
std::uint8_t cableLevels(PpiPort port, const PinDrive& ic01, const PinDrive& ic02,
                         const std::vector<CableFault>& faults);

// The printer port at `base` with the board on it, in software, built from
// the board's parts: the port's status, control, EPP address and EPP data
// registers, the address decoder, the reset line, the two 8255 chips IC01
// and IC02 (ppi8255.h) and the loopback cable between them. Or, unplugged(),
// the same port with nothing attached, as on a PC whose board is unplugged
// or unpowered: every EPP cycle times out.
//
// The model follows the hardware, not what the program expects of it:
// - The port starts with control 0x0C, as the ppdev driver leaves it after
//   its first claim: INIT high, so the chips run, in their power-on state
//   (the same as after a reset).
// - The board's /RESET line is wired to INIT, control bit 2, which is not
//   inverted at its pin: while the bit is 0 both chips are held in reset and
//   the board answers no EPP cycle. The other control bits do not reach it.
// - A data cycle that the decoder gives to no chip is not answered: no one
//   completes the handshake and the cycle times out. A write is lost, a read
//   yields 0xFF (the data lines float high). The board cannot give its
//   address byte back: an EPP address read times out too.
// - A timed-out cycle sets status bit 0. The bit stays set until the status
//   register is read: that read still shows it and then clears it.
// - The status register reads `statusLines` with bit 0 replaced by the
//   time-out flag. Writes to it are ignored.
// - The data register at +0 is a plain latch. Any other I/O address,
//   including the wide EPP data registers at +5 to +7, is not decoded: a
//   read yields 0xFF, a write goes nowhere.
class SimulatedBoard {
 public:
  static constexpr std::uint8_t kDefaultStatus = 0x78;
  static constexpr std::uint8_t kInitialControl = 0x0C;

  explicit SimulatedBoard(std::uint8_t statusLines = kDefaultStatus,
                          std::uint16_t base = kPrinterPortBase)
      : base_(base), statusLines_(statusLines) {}
  // The port with no board on it.
  static SimulatedBoard unplugged(std::uint8_t statusLines, std::uint16_t base = kPrinterPortBase) {
    SimulatedBoard port(statusLines, base);
    port.attached_ = false;
    return port;
  }

  // One byte in from or out to one I/O address, as the x86 IN and OUT
  // instructions reach the port.
  std::uint8_t inByte(std::uint16_t address);
  void outByte(std::uint16_t address, std::uint8_t value);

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

  // Replaces the cable's faults, for a test or a self-test; no two of them
  // may concern the same line (cableFaultConflict).
  void setFaults(std::vector<CableFault> faults) { faults_ = std::move(faults); }
  const std::vector<CableFault>& faults() const { return faults_; }

  // The levels on the cable's lines of one port.
  std::uint8_t pins(PpiPort port) const;
  bool inReset() const { return heldInReset(control_); }

 private:
  static constexpr std::uint8_t kInitBit = 0x04;
  static bool heldInReset(std::uint8_t control) { return !(control & kInitBit); }

  Ppi8255& chip(BoardChip which) { return chips_[static_cast<std::size_t>(which)]; }
  // The register an EPP data cycle reaches; none when the cycle times out.
  std::optional<ChipRegister> selected(Access access);

  std::uint16_t base_;
  std::uint8_t statusLines_;
  bool attached_ = true;
  std::uint8_t dataRegister_ = 0;
  std::uint8_t control_ = kInitialControl;
  bool timedOut_ = false;
  std::uint8_t addressLatch_ = 0;
  std::array<Ppi8255, 2> chips_;    // IC01, IC02
  std::vector<CableFault> faults_;  // on the loopback cable
};

}  // namespace ppiterm
