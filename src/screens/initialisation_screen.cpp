#include "board/board_sequences.h"
#include "screens/screens.h"

namespace ppiterm {
namespace {

Cp437String hex(long value) {
  return hexText(static_cast<std::int32_t>(value));
}

Cp437String resetRow(const BoardState& board, int controlByte) {
  std::uint16_t controlRegister = static_cast<std::uint16_t>(board.lptBase + 2);
  return " Basis-Adresse LPT ... : "_cp + hex(controlRegister) +
         "   Datenbyte Steuerregister: "_cp + hex(controlByte) + "   (/RESET = "_cp +
         (controlByte == 0 ? "0"_cp : "1"_cp) + ")"_cp;
}

Cp437String chipRow(Cp437View chip, long address, long controlWord) {
  return " Ports von "_cp + chip + " ...... :       Adreßbyte: "_cp + hex(address) +
         "   Kontrolbyte: "_cp + hex(controlWord);
}

constexpr PlacedText kQuestionBox[] = {
    {16, 20, "╔════════════════════════════════════╗"_cp},
    {17, 20, "║ Initialisierung wiederholen? (J/N) ║"_cp},
    {18, 20, "╠════════════════════════════════════╣"_cp},
    {19, 20, "║             Q - Quit               ║"_cp},
    {20, 20, "╚════════════════════════════════════╝"_cp},
};

}  // namespace

namespace InitialisationScreen {

ScreenId show(AppContext& app) {
  BoardState& board = app.board;
  Console& console = app.console;
  EppBus& bus = app.bus;

  console.setColour(10, 1);
  console.clearScreen();
  console.writeLine(""_cp);
  console.writeLine(" Reset der Ports von IC01/02 wurde durchgeführt"_cp);
  console.writeLine(" ----------------------------------------------"_cp);
  console.writeLine(resetRow(board, 0));
  console.writeLine(resetRow(board, 4));
  console.writeLine(""_cp);
  console.writeLine(""_cp);
  console.writeLine(" Initialisierung der Ports für Aus- oder Eingabe laut Tabelle"_cp);
  console.writeLine(" ------------------------------------------------------------"_cp);
  console.writeLine(chipRow("IC01"_cp, board.ic01ControlAddress, board.ic01ControlWord));
  console.writeLine(chipRow("IC02"_cp, board.ic02ControlAddress, board.ic02ControlWord));
  console.writeLine(""_cp);
  // The report is on the screen before the board is touched, so each chip's
  // row stands there before the chip is written, and the port is never held
  // while the terminal draws (seconds on a slow one, longer than another
  // program waits for the port). The six accesses are one claim: no other
  // program's access comes between the reset (the board's /RESET is the
  // port's INIT line, low for one register write) and the control words.
  console.present();
  inOperation(bus, [&] { initialiseBoard(bus, board); });

  for (const auto& placed : kQuestionBox) writeAt(console, placed);
  console.setColour(15, 1);

  for (;;) {
    std::string key = nextKey(console);
    if (key == "J") {
      console.clearScreen();
      return ScreenId::kPortMode;
    }
    if (key == "N") return ScreenId::kTransfer;
    if (key == "Q") return ScreenId::kEnd;
  }
}

}  // namespace InitialisationScreen
}  // namespace ppiterm
