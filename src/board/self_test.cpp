#include "board/self_test.h"

#include "board/board_sequences.h"
#include "bus/epp_bus.h"

namespace ppiterm {
namespace {

std::vector<std::uint8_t> makePatterns() {
  std::vector<std::uint8_t> patterns{0x00, 0xFF, 0x55, 0xAA};
  for (int bit = 0; bit < 8; ++bit) patterns.push_back(static_cast<std::uint8_t>(1u << bit));
  for (int bit = 0; bit < 8; ++bit) patterns.push_back(static_cast<std::uint8_t>(~(1u << bit)));
  return patterns;
}

// The facing port of PN 1-6 on the cable.
int facingPort(int pn) {
  return pn <= 3 ? pn + 3 : pn - 3;
}

class SelfTest {
 public:
  SelfTest(EppBus& bus, BoardState& board) : bus_(bus), board_(board) {}

  SelfTestResult run() {
    BusOperation operation(bus_);
    if (direction(Chip::IC01)) direction(Chip::IC02);
    resetBoard(bus_);
    board_.directions = BoardState{}.directions;
    computeControlWords(board_);
    return std::move(result_);
  }

 private:
  // Every pair with `driving`'s ports as outputs; false when a chip did not answer.
  bool direction(Chip driving) {
    const int first = driving == Chip::IC01 ? 1 : 4;
    for (int pn = kFirstPort; pn <= kLastBoardPort; ++pn) {
      board_.directions[static_cast<std::size_t>(pn)] = chipOf(pn) == driving ? kOutput : kInput;
    }
    computeControlWords(board_);
    resetBoard(bus_);
    // After the reset both chips are inputs, so no two outputs meet on a line
    // while they are programmed, in the order of the initialisation.
    for (Chip chip : {Chip::IC01, Chip::IC02}) {
      if (!answered({chip, SilentChip::Access::kControlWord},
                    [&] { programChip(bus_, board_, chip); })) {
        return false;
      }
    }
    for (int from = first; from < first + 3; ++from) {
      if (!pair(from)) return false;
    }
    return true;
  }

  bool pair(int from) {
    PairTest test{from, facingPort(from), {}, {}};
    for (std::uint8_t pattern : selfTestPatterns()) {
      if (!answered({chipOf(from), SilentChip::Access::kWrite, from},
                    [&] { writePortByte(bus_, from, pattern); })) {
        return false;
      }
      std::uint8_t read = 0;
      if (!answered({chipOf(test.to), SilentChip::Access::kRead, test.to},
                    [&] { read = readPortByte(bus_, test.to); })) {
        return false;
      }
      test.readings.push_back({pattern, read});
    }
    test.faults = findLineFaults(test.readings);
    result_.pairs.push_back(std::move(test));
    return true;
  }

  template <typename Accesses>
  bool answered(const SilentChip& access, Accesses&& accesses) {
    BusOperation part(bus_);
    accesses();
    if (part.allAnswered()) return true;
    result_.silent = access;
    return false;
  }

  EppBus& bus_;
  BoardState& board_;
  SelfTestResult result_;
};

}  // namespace

const std::vector<std::uint8_t>& selfTestPatterns() {
  static const std::vector<std::uint8_t> patterns = makePatterns();
  return patterns;
}

int SelfTestResult::faultCount() const {
  int count = 0;
  for (const PairTest& pair : pairs) count += static_cast<int>(pair.faults.size());
  return count;
}

SelfTestResult runSelfTest(EppBus& bus, BoardState& board) {
  return SelfTest(bus, board).run();
}

}  // namespace ppiterm
