/*
 * Checks how the directions of six ports become one control word per chip, and how port numbers
 * map to address bytes. Ports 1 to 3 belong to IC01 and 4 to 6 to IC02. Changing a direction
 * leaves the stored words as they were, so computeControlWords must run before they are read.
 */
#include "board/board_state.h"

#include <gtest/gtest.h>

namespace ppiterm {
namespace {

// The array is indexed by the port number itself, so firstPn is 1 or 4 to cover exactly one chip's
// ports.
void setDirections(BoardState& board, Direction a, Direction b, Direction c, int firstPn) {
  board.directions[static_cast<std::size_t>(firstPn)] = a;
  board.directions[static_cast<std::size_t>(firstPn + 1)] = b;
  board.directions[static_cast<std::size_t>(firstPn + 2)] = c;
}

TEST(ControlWords, AllEightOutcomesForEachChip) {
  // The word is 128 plus 16 for a, 2 for b and 9 for c where each is 1: directions 1, 0, 1 give
  // 128 + 16 + 9 = 153.
  const struct {
    Direction a, b, c;
    ControlWord word;
  } cases[] = {{0, 0, 0, 128}, {0, 0, 1, 137}, {0, 1, 0, 130}, {0, 1, 1, 139},
               {1, 0, 0, 144}, {1, 0, 1, 153}, {1, 1, 0, 146}, {1, 1, 1, 155}};
  for (const auto& c : cases) {
    BoardState board;
    setDirections(board, c.a, c.b, c.c, 1);
    computeControlWords(board);
    EXPECT_EQ(board.ic01ControlWord, c.word) << c.a << c.b << c.c;
    EXPECT_EQ(board.ic02ControlWord, 155U) << "IC02 must not follow IC01";

    BoardState other;
    setDirections(other, c.a, c.b, c.c, 4);
    computeControlWords(other);
    EXPECT_EQ(other.ic02ControlWord, c.word);
    EXPECT_EQ(other.ic01ControlWord, 155U);
  }
}

TEST(ControlWords, InitialStateAndToggles) {
  BoardState board;
  EXPECT_EQ(board.ic01ControlWord, 0x9BU);
  EXPECT_EQ(board.ic02ControlWord, 0x9BU);
  for (int pn = 1; pn <= 6; ++pn) EXPECT_EQ(board.direction(pn), kInput);

  toggleDirection(board, 3);
  EXPECT_EQ(board.ic01ControlWord, 0x9BU) << "toggling alone does not recompute";
  computeControlWords(board);
  // Port 3 as an output takes 9 off the initial word: 155 - 9 = 146.
  EXPECT_EQ(board.ic01ControlWord, 0x92U);
  toggleDirection(board, 3);
  computeControlWords(board);
  EXPECT_EQ(board.ic01ControlWord, 0x9BU);

  toggleDirection(board, 2);
  computeControlWords(board);
  EXPECT_EQ(board.ic01ControlWord, 0x99U);
}

TEST(ToggleDirection, AnyValueButZeroBecomesZero) {
  BoardState board;
  board.directions[1] = -3;
  toggleDirection(board, 1);
  EXPECT_EQ(board.direction(1), kOutput);
  toggleDirection(board, 1);
  EXPECT_EQ(board.direction(1), kInput);
}

TEST(AddressBytes, ReadAndWriteBytesOfEveryPort) {
  const int reads[] = {0xE4, 0xE5, 0xE6, 0xD4, 0xD5, 0xD6};
  const int writes[] = {0xE8, 0xE9, 0xEA, 0xD8, 0xD9, 0xDA};
  // Each write byte is its read byte plus 4: port 5 has 0xD5 and 0xD9.
  for (int pn = 1; pn <= 6; ++pn) {
    EXPECT_EQ(readAddressByte(pn), reads[pn - 1]) << pn;
    EXPECT_EQ(writeAddressByte(pn), writes[pn - 1]) << pn;
    EXPECT_EQ(chipOf(pn), pn <= 3 ? Chip::IC01 : Chip::IC02);
  }
}

}  // namespace
}  // namespace ppiterm
