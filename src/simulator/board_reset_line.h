#pragma once

#include <cstdint>

namespace ppiterm {

// The board's /RESET line, wired to the port's INIT output: control bit 2,
// which is not inverted at its pin. While the bit is 0 both chips are held in
// reset and the board answers no EPP cycle. The other control bits do not
// reach the board.
class BoardResetLine {
 public:
  static constexpr std::uint8_t kInitBit = 0x04;

  explicit BoardResetLine(std::uint8_t control) { follow(control); }

  // Takes the level of a control register write.
  void follow(std::uint8_t control) { held_ = !(control & kInitBit); }
  bool held() const { return held_; }

 private:
  bool held_ = false;
};

}  // namespace ppiterm
