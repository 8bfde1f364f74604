#pragma once

#include <array>
#include <cstdint>

namespace ppiterm {

enum class PpiPort { kA = 0, kB = 1, kC = 2 };

// What one chip puts on the pins of one of its ports: `value` on the bits
// set in `mask`; the other bits it leaves floating.
struct PinDrive {
  std::uint8_t value = 0;
  std::uint8_t mask = 0;
};

// One 8255 (82C55A) in mode 0, seen from its four registers and its pins.
// Register 0-2 are ports A, B and C, register 3 the control register.
// Modes 1 and 2 are not modelled: their control words are taken for their
// directions only, and the ports behave as in mode 0.
class Ppi8255 {
 public:
  static constexpr std::uint8_t kResetControlWord = 0x9B;
  // Bit 7 of a control register write: a mode-set word when set, a bit
  // set/reset of port C when clear.
  static constexpr std::uint8_t kModeSetFlag = 0x80;
  static constexpr bool isModeSet(std::uint8_t controlByte) { return controlByte & kModeSetFlag; }

  Ppi8255() { reset(); }

  // The RESET input: all ports input, output latches 0.
  void reset();

  void write(int reg, std::uint8_t value);

  // `pins` are the levels on the port's pins; an input bit reads its pin,
  // an output bit its latch. A read of the control register is an illegal
  // condition of the chip: its data bus stays floating and reads 0xFF.
  std::uint8_t read(int reg, std::uint8_t pins) const;

  std::uint8_t controlWord() const { return controlWord_; }
  std::uint8_t latch(PpiPort port) const { return latches_[index(port)]; }
  // The bits of `port` that are outputs.
  std::uint8_t outputMask(PpiPort port) const;
  PinDrive drive(PpiPort port) const { return {latch(port), outputMask(port)}; }

 private:
  static std::size_t index(PpiPort port) { return static_cast<std::size_t>(port); }

  std::uint8_t controlWord_ = kResetControlWord;
  std::array<std::uint8_t, 3> latches_{};
};

}  // namespace ppiterm
