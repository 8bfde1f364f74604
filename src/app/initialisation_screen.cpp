/*
 * Resets the board, programs its two port chips and then asks where to go next. The board state
 * supplies the addresses and control words, the bus carries them out, and the console shows each
 * step. The order matters: reset first, then for each chip its row on the screen, its address and
 * its control word. The key pressed at the end decides the screen that is returned.
 */
#include "app/screen_text.h"
#include "app/screens.h"
#include "bus/epp_bus.h"

namespace ppiterm {
namespace {

std::string hex(long value) {
  return hexText(static_cast<std::int32_t>(value));
}

std::string resetRow(const BoardState& board, int controlByte) {
  // The control register lies two above the port's base address, so a base of 0x378 gives 0x37A.
  std::uint16_t controlRegister = static_cast<std::uint16_t>(board.lptBase + 2);
  return " Basis-Adresse LPT ... : " + hex(controlRegister) +
         "   Datenbyte Steuerregister: " + hex(controlByte) +
         "   (/RESET = " + (controlByte == 0 ? "0" : "1") + ")";
}

std::string chipRow(std::string_view chip, long address, long controlWord) {
  return " Ports von " + std::string(chip) + " ...... :" + utf8ToCp437("       Adreßbyte: ") +
         hex(address) + "   Kontrolbyte: " + hex(controlWord);
}

constexpr PlacedText kQuestionBox[] = {
    {16, 20, "╔════════════════════════════════════╗"},
    {17, 20, "║ Initialisierung wiederholen? (J/N) ║"},
    {18, 20, "╠════════════════════════════════════╣"},
    {19, 20, "║             Q - Quit               ║"},
    {20, 20, "╚════════════════════════════════════╝"},
};

}  // namespace

namespace InitialisationScreen {

ScreenId show(AppContext& app) {
  BoardState& board = app.board;
  Console& console = app.console;
  EppBus& bus = app.bus;

  // The board's /RESET is the port's INIT line: low for one register write.
  bus.writeControl(0);
  // Raises the line again. Without this second write the board would still be held in reset when
  // the control words are sent.
  bus.writeControl(4);

  console.setColour(10, 1);
  console.clearScreen();
  console.writeLine("");
  console.writeLine(utf8ToCp437(" Reset der Ports von IC01/02 wurde durchgeführt"));
  console.writeLine(" " + std::string(46, '-'));
  console.writeLine(resetRow(board, 0));
  console.writeLine(resetRow(board, 4));
  console.writeLine("");
  console.writeLine("");
  console.writeLine(utf8ToCp437(" Initialisierung der Ports für Aus- oder Eingabe laut Tabelle"));
  console.writeLine(" " + std::string(60, '-'));
  console.writeLine(chipRow("IC01", board.ic01ControlAddress, board.ic01ControlWord));
  console.present();  // each chip's row is on the screen before the chip is written
  // The address goes first because it selects the register that takes the data byte after it.
  bus.writeAddress(board.ic01ControlAddress);
  bus.writeData(static_cast<int>(board.ic01ControlWord));

  console.writeLine(chipRow("IC02", board.ic02ControlAddress, board.ic02ControlWord));
  console.writeLine("");
  console.present();
  bus.writeAddress(board.ic02ControlAddress);
  bus.writeData(static_cast<int>(board.ic02ControlWord));

  for (const auto& placed : kQuestionBox) writeAt(console, placed);
  console.setColour(15, 1);

  for (;;) {
    // Any key other than the three below is ignored and the next one is read.
    std::string key = nextKey(console);
    if (key == "J") {
      // Repeating goes back to the choice of port modes, not straight to another reset.
      console.clearScreen();
      return ScreenId::kPortMode;
    }
    if (key == "N") return ScreenId::kTransfer;
    if (key == "Q") return ScreenId::kEnd;
  }
}

}  // namespace InitialisationScreen
}  // namespace ppiterm
