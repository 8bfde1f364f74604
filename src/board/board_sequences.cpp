#include "board/board_sequences.h"

#include "bus/epp_bus.h"

namespace ppiterm {

void resetBoard(EppBus& bus) {
  bus.writeControl(0);
  bus.writeControl(4);
}

namespace {

// Port C (PN 3 or 6): one bit through the chip's bit set/reset control word,
// after the chip's control address byte; the other bits stay.
void writePortCBit(EppBus& bus, const BoardState& board, int pn, int bit, bool on) {
  bus.writeAddress(chipOf(pn) == Chip::IC01 ? board.ic01ControlAddress : board.ic02ControlAddress);
  // Bit 7 clear: bit set/reset; bits 3-1 the bit, bit 0 its value.
  bus.writeData((bit << 1) | (on ? 1 : 0));
}

}  // namespace

void programChip(EppBus& bus, const BoardState& board, Chip chip) {
  const bool first = chip == Chip::IC01;
  bus.writeAddress(first ? board.ic01ControlAddress : board.ic02ControlAddress);
  bus.writeData(static_cast<int>(first ? board.ic01ControlWord : board.ic02ControlWord));
}

std::uint8_t readPortByte(EppBus& bus, int pn) {
  bus.writeAddress(readAddressByte(pn));
  return static_cast<std::uint8_t>(bus.readData());
}

std::uint8_t readStatusValue(EppBus& bus) {
  return static_cast<std::uint8_t>(bus.readStatus() & kStatusLinesMask);
}

void writePortByte(EppBus& bus, int pn, std::uint8_t value) {
  bus.writeAddress(writeAddressByte(pn));
  bus.writeData(value);
}

std::uint8_t changePortBits(EppBus& bus, const BoardState& board, int pn, std::uint8_t mask,
                            std::optional<std::uint8_t> value) {
  const bool portC = pn == 3 || pn == 6;
  const std::uint64_t unansweredBefore = bus.unanswered();
  if (!portC) {
    const std::uint8_t before = readPortByte(bus, pn);
    // A read no board answered gives no value to build the new byte from.
    if (bus.unanswered() != unansweredBefore) return before;
    const std::uint8_t wanted = value ? *value : static_cast<std::uint8_t>(~before);
    const auto after = static_cast<std::uint8_t>((before & ~mask) | (wanted & mask));
    writePortByte(bus, pn, after);
    return after;
  }
  const std::uint8_t wanted = value ? *value : static_cast<std::uint8_t>(~readPortByte(bus, pn));
  if (bus.unanswered() != unansweredBefore) return wanted;
  for (int bit = 0; bit < 8; ++bit) {
    if (mask & (1 << bit)) writePortCBit(bus, board, pn, bit, (wanted >> bit) & 1);
  }
  return readPortByte(bus, pn);
}

void initialiseBoard(EppBus& bus, const BoardState& board) {
  resetBoard(bus);
  programChip(bus, board, Chip::IC01);
  programChip(bus, board, Chip::IC02);
}

std::uint8_t readPortValue(EppBus& bus, int pn) {
  return pn == kStatusLinesPort ? readStatusValue(bus) : readPortByte(bus, pn);
}

}  // namespace ppiterm
