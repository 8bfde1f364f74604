/*
 * Runs the whole application on typed keys and checks the screen left behind and the bus accesses
 * made. Keys are queued before runApplication starts; when they run out, InputEnded stops the run
 * in the state to be checked. Whole screens are compared with stored fixtures, parts of rows as
 * text, and the bus as log lines such as "W 37B EB". The key i makes six initialisation accesses
 * and n then opens the transfer screen, so the transfer tests skip or count those six. The last
 * test loops through the screens to see that switching does not use up the stack.
 */
#include "screens/screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "board/board_sequences.h"
#include "bus/epp_bus.h"
#include "console/console.h"
#include "console/keys.h"
#include "support/console_text.h"
#include "support/headless_terminal.h"
#include "support/recording_port.h"
#include "support/screen_fixture.h"
#include "support/typed_keys.h"

namespace ppiterm {
namespace {

using Log = std::vector<std::string>;

// The application on a headless console and a recording bus, run from its
// start with keys typed ahead; the run stops when they are used up (or on "Q").
class App {
 public:
  // Each element is typed key by key, except an extended key ("\0" + scan code).
  bool run(std::initializer_list<std::string_view> keys) {
    typeKeys(terminal, keySequence(keys));
    try {
      runApplication(app);
      return true;  // ended by itself
    } catch (const InputEnded&) {
      return false;  // the keys ran out
    }
  }
  bool run(std::string_view keys) { return run({keys}); }

  // Gives an empty string when the console matches the fixture. Tests compare it with "" so that a
  // failure prints the difference itself.
  std::string difference(std::string_view fixture) const {
    return screenDifference(loadScreenFixture(fixture),
                            [this](int row, int column) { return console.cell(row, column); });
  }
  // Both columns are included: 13 to 13 is one character, 36 to 69 is 34.
  std::string text(int row, int from, int to) const { return rowText(console, row, from, to); }
  // The bus accesses after the first `skip` ones.
  Log accessesAfter(std::size_t skip) const {
    const Log& log = port.log();
    // The clamp gives an empty log when fewer than `skip` accesses were made, instead of an
    // iterator past the end.
    return Log(log.begin() + static_cast<std::ptrdiff_t>(std::min(skip, log.size())), log.end());
  }

  // Members are built in the order they are declared: terminal before console, port before bus,
  // and app last, because it is made from the others.
  HeadlessTerminal terminal;
  Console console{terminal};
  BoardState board;
  RecordingPort port;
  EppBus bus{port};
  AppContext app{board, console, bus};
};

TEST(PortModeScreen, StartScreen) {
  App app;
  // With no keys the first wait for one ends the run, so this is the screen as first drawn.
  EXPECT_FALSE(app.run(""));
  EXPECT_EQ(app.difference("port_mode_start"), "");
  EXPECT_TRUE(app.port.log().empty()) << "the port is not touched at start";
}

TEST(PortModeScreen, ToggleRedrawsWithTheNewControlWord) {
  App once;
  once.run("3");
  EXPECT_EQ(once.difference("port_mode_after_3"), "");
  App twice;
  // The second 3 undoes the first, so the start screen must come back complete.
  twice.run("33");
  EXPECT_EQ(twice.difference("port_mode_start"), "");
}

TEST(PortModeScreen, AllPortsOutput) {
  App app;
  app.run("123456");
  EXPECT_EQ(app.difference("port_mode_all_output"), "");
  // Keys 1 to 6 flip one port each, three to a chip. With all as inputs the control word is 9B;
  // with all as outputs its direction bits are clear and 80 is left.
  EXPECT_EQ(app.board.ic01ControlWord, 0x80U);
  EXPECT_EQ(app.board.ic02ControlWord, 0x80U);
}

TEST(PortModeScreen, UnknownKeysOpenTheErrorBox) {
  // Some of these work on other screens, such as n after the initialisation and L on the transfer
  // screen, but here they are errors too.
  const std::vector<std::string> keys = {"0",
                                         "7",
                                         "8",
                                         "9",
                                         "L",
                                         "n",
                                         "J",
                                         " ",
                                         "\r",
                                         "\x1b",
                                         keys::extended(keys::kUp),
                                         keys::extended(keys::kF1),
                                         "\x84"};
  for (const std::string& key : keys) {
    // The box stays open until Z, so each key needs a fresh application.
    App app;
    app.run({key});
    EXPECT_EQ(app.difference("error_box"), "") << "key " << testing::PrintToString(key);
  }
}

TEST(ErrorBox, OnlyZLeavesAndTheDirectionsStay) {
  App inBox;
  inBox.run("3xiqIQ13");
  EXPECT_EQ(inBox.difference("error_box"), "") << "I, Q and digits do nothing in the box";
  EXPECT_TRUE(inBox.port.log().empty());
  App back;
  // The same keys plus z: the fixture shows that q did not quit and that 1 and 3 in the box
  // flipped no port.
  back.run("3xiqIQ13z");
  EXPECT_EQ(back.difference("port_mode_after_3"), "");
}

TEST(PortModeScreen, QuitEndsAndLeavesTheScreen) {
  for (const char* keys : {"3q", "3Q"}) {
    App app;
    EXPECT_TRUE(app.run(keys));
    EXPECT_EQ(app.difference("port_mode_after_3"), "");
  }
}

// The first two writes are the reset. Each chip then takes an address write to 37B followed by its
// control word on 37C.
const Log kInitialisationAllInput = {"W 37A 00", "W 37A 04", "W 37B EB",
                                     "W 37C 9B", "W 37B DB", "W 37C 9B"};

TEST(InitialisationScreen, ReportAndBusSequence) {
  App app;
  app.run("i");
  EXPECT_EQ(app.difference("initialisation_all_input"), "");
  EXPECT_EQ(app.port.log(), kInitialisationAllInput);
  EXPECT_EQ(app.console.attribute(), 0x1F) << "white on blue again before the key loop";
}

TEST(InitialisationScreen, MixedDirections) {
  App app;
  app.run("15I");
  EXPECT_EQ(app.difference("initialisation_pn1_pn5_output"), "");
  // Port 1 as output clears bit 10 hex of the first chip's word, 9B to 8B. Port 5 clears bit 02 of
  // the second's, 9B to 99.
  EXPECT_EQ(app.port.log(),
            (Log{"W 37A 00", "W 37A 04", "W 37B EB", "W 37C 8B", "W 37B DB", "W 37C 99"}));
}

TEST(InitialisationScreen, OtherKeysDoNothing) {
  App app;
  // The second i counts as an ignored key here, so the log must stay at one initialisation.
  app.run({"iiZ37x ", keys::extended(keys::kDown), keys::extended(keys::kF1)});
  EXPECT_EQ(app.difference("initialisation_all_input"), "");
  EXPECT_EQ(app.port.log(), kInitialisationAllInput);
}

TEST(InitialisationScreen, JReturnsAndIRepeatsTheWholeSequence) {
  App back;
  back.run("3ij");
  EXPECT_EQ(back.difference("port_mode_after_3"), "");
  App again;
  again.run("3iji");
  // Port 3 as output clears two bits, 08 and 01, which turns 9B into 92.
  Log once = {"W 37A 00", "W 37A 04", "W 37B EB", "W 37C 92", "W 37B DB", "W 37C 9B"};
  // This has to stop the test on a short log, because the next line takes six entries without
  // checking.
  ASSERT_EQ(again.port.log().size(), 12U);
  EXPECT_EQ(Log(again.port.log().begin(), again.port.log().begin() + 6), once);
  EXPECT_EQ(again.accessesAfter(6), once) << "reset included";
}

TEST(InitialisationScreen, QuitKeepsTheReport) {
  App app;
  EXPECT_TRUE(app.run("iq"));
  EXPECT_EQ(app.difference("initialisation_all_input"), "");
}

TEST(TransferScreen, DrawnAfterN) {
  App app;
  app.run("in");
  EXPECT_EQ(app.difference("transfer_start"), "");
  App mixed;
  mixed.run("15iN");
  EXPECT_EQ(mixed.difference("transfer_mixed"), "");
}

TEST(TransferScreen, ReadInputPortShowsTheByteAndMovesTheMarker) {
  App app;
  // Answers are queued before the run and handed out in order, one for each read of the port.
  app.port.answer(0x5A);
  app.port.answer(0x07);
  app.run("in4");
  EXPECT_EQ(app.accessesAfter(6), (Log{"W 37B D4", "R 37C 5A"}));
  EXPECT_EQ(app.text(12, 13, 13), "X");
  // 5A hex is 90, or 0101 1010 in bits.
  EXPECT_EQ(app.text(12, 36, 70), "  90   5A HEX     0 1 0 1  1 0 1 0 ");

  App next;
  next.port.answer(0x5A);
  next.port.answer(0x07);
  next.run("in42");
  EXPECT_EQ(next.accessesAfter(6), (Log{"W 37B D4", "R 37C 5A", "W 37B E5", "R 37C 07"}));
  EXPECT_EQ(next.text(9, 13, 13), "X");
  EXPECT_EQ(next.text(12, 13, 13), " ") << "the marker moved";
  EXPECT_EQ(next.text(12, 37, 40), " 90 ") << "other rows keep their values";
  EXPECT_EQ(next.text(9, 37, 48), " 7    07 HEX");
}

TEST(TransferScreen, StatusLinesAreMaskedAndKeepTheMarker) {
  // Only the bits of 38 hex are shown: FF gives 38, which is 56, C7 gives 0, and 08 stays 8.
  const struct {
    std::uint8_t status;
    const char* access;
    const char* shown;
  } cases[] = {{0xFF, "R 379 FF", "  56   38 HEX     0 0 1 1  1 0 0 0"},
               {0xC7, "R 379 C7", "  0    00 HEX     0 0 0 0  0 0 0 0"},
               {0x08, "R 379 08", "  8    08 HEX     0 0 0 0  1 0 0 0"}};
  for (const auto& c : cases) {
    App app;
    app.port.answer(0x00);  // port 1
    app.port.answer(c.status);
    app.run("in17");
    // Eight accesses come first: six of the initialisation and two for reading port 1. The status
    // is read directly, with no address write before it.
    EXPECT_EQ(app.accessesAfter(8), (Log{c.access}));
    EXPECT_EQ(app.text(16, 36, 69), c.shown);
    EXPECT_EQ(app.text(8, 13, 13), "X") << "7 leaves the marker where it was";
    EXPECT_EQ(app.text(16, 13, 13), " ");
  }
}

TEST(TransferScreen, LRedrawsWithoutValuesOrMarker) {
  App app;
  app.run("in137l");
  EXPECT_EQ(app.difference("transfer_start"), "");
}

TEST(TransferScreen, IgnoredKeysChangeNothing) {
  App app;
  app.run({"in089xZJ ", keys::extended(keys::kF1), keys::extended(keys::kUp), "\r"});
  EXPECT_EQ(app.difference("transfer_start"), "");
  // Six are the initialisation alone, so none of these keys reached the bus.
  EXPECT_EQ(app.port.log().size(), 6U);
  EXPECT_EQ(app.terminal.bells(), 0);
}

TEST(TransferScreen, IGoesBackAndTheWayInRedrawsWithNewDirections) {
  App back;
  back.run("ini");
  EXPECT_EQ(back.difference("port_mode_start"), "");
  EXPECT_EQ(back.port.log().size(), 6U) << "nothing is written on the way back";
  App again;
  // The directions chosen on the second visit take effect through the second i, which initialises
  // again before n draws the screen.
  again.run("ini15in");
  EXPECT_EQ(again.difference("transfer_mixed"), "");
}

TEST(TransferScreen, QuitEndsWithTheScreenLeftAsItIs) {
  App app;
  app.port.answer(0x01);
  EXPECT_TRUE(app.run("in1q"));
  EXPECT_EQ(app.text(8, 36, 40), "  1  ");
}

// A headless terminal that notes how deep in the stack each key is read: the
// lowest frame address after the first `markAfter` keys and after all of them.
class StackDepthTerminal : public HeadlessTerminal {
 public:
  std::string readKey() override {
    const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    // The stack is taken to grow downwards, so the lowest address is the deepest frame.
    deepest = std::min(deepest, frame);
    // Counting starts at 1, so with markAfter left at 0 no mark is taken.
    if (++reads == markAfter) deepestAtMark = deepest;
    return HeadlessTerminal::readKey();
  }
  std::size_t markAfter = 0;
  std::size_t reads = 0;
  // Starts at the highest address so that the first key read replaces it.
  std::uintptr_t deepest = UINTPTR_MAX;
  std::uintptr_t deepestAtMark = 0;
};

// A screen that called the next one would need a frame more for each switch:
// after the first rounds, the keys are read no deeper in the stack.
TEST(ScreenLoop, ManySwitchesNeedNoGrowingStack) {
  StackDepthTerminal terminal;
  Console console{terminal};
  BoardState board;
  RecordingPort port;
  EppBus bus{port};
  AppContext app{board, console, bus};
  // i initialises, n opens the transfer screen, l redraws it, i goes back, x opens the error box,
  // the blank does nothing there, and z closes it.
  constexpr std::string_view kRound = "inlix z";  // through every screen and back
  for (int round = 0; round < 5000; ++round) terminal.type(kRound);
  // Ten rounds of 7 keys, 70 in all, let the depth settle before it is noted.
  terminal.markAfter = 10 * kRound.size();
  EXPECT_THROW(runApplication(app), InputEnded);
  // Makes sure that the mark was passed; otherwise the comparison below would prove nothing.
  ASSERT_GT(terminal.reads, terminal.markAfter);
  EXPECT_EQ(terminal.deepest, terminal.deepestAtMark)
      << "the stack grew by " << terminal.deepestAtMark - terminal.deepest
      << " bytes over 4990 rounds";
  // Ending on the start screen shows that the rounds really went full circle, with no key out of
  // step.
  EXPECT_EQ(screenDifference(loadScreenFixture("port_mode_start"),
                             [&](int row, int column) { return console.cell(row, column); }),
            "");
}

}  // namespace
}  // namespace ppiterm
