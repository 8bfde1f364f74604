/*
 * Shows the menu that switches the direction of the six board ports, and the box that answers a
 * wrong key there. Both read upper-cased keys through nextKey and return the ScreenId to run next,
 * so neither calls the other. The menu keeps no state of its own: it changes directions in
 * app.board and is drawn anew from there on its next turn.
 */
#include "screens/screens.h"

namespace ppiterm {
namespace {

constexpr int kBoxColumn = 16;

constexpr PlacedText kHead[] = {
    {3, kBoxColumn, "╔═════════════════════════════════╗"_cp},
    {4, kBoxColumn, "║     Betriebsart der Ports       ║"_cp},
    {5, kBoxColumn, "║  Status: 1 Eingabe  0 Ausgabe   ║"_cp},
    {6, kBoxColumn, "╠═════════════════════════════════╣"_cp},
};

// The port rows and the dotted separators between them, top to bottom.
struct MenuRow {
  int row;
  int pn;  // 0: a fixed text
  Cp437View text;
};
constexpr MenuRow kBody[] = {
    {7, 1, "║   1 - IC01 Port A "_cp},
    {8, 2, "║   2 - IC01 Port B "_cp},
    {9, 3, "║   3 - IC01 Port C "_cp},
    {10, 0, "║ ............................... ║"_cp},
    {11, 4, "║   4 - IC02 Port A "_cp},
    {12, 5, "║   5 - IC02 Port B "_cp},
    {13, 6, "║   6 - IC02 Port C "_cp},
    {14, 0, "║ ............................... ║"_cp},
    {15, 0, "║      I - Initialisierung        ║"_cp},
    {16, 0, "║             Q - Quit            ║"_cp},
};

void drawMenu(AppContext& app) {
  Console& console = app.console;
  for (const auto& placed : kHead) writeAt(console, placed);
  // A port's line ends in its status: the direction as a number, the frame.
  for (const MenuRow& line : kBody) {
    // A port line has 20 cells of text, 10 of "   Status " and 3 at the end, 33 of the box's 35,
    // so the right frame lines up only if numberText gives two characters.
    writeAt(console, line.row, kBoxColumn,
            line.pn == 0 ? Cp437String(line.text)
                         : line.text + "   Status "_cp + numberText(app.board.direction(line.pn)) +
                               "  ║"_cp);
  }
  writeAt(console, {17, kBoxColumn, "╠═════════════════════════════════╣"_cp});
  writeAt(console, {18, kBoxColumn, "║   DW-IC01: "_cp});
  writeAt(console, 18, 29, "   "_cp);
  writeAt(console, 18, 29, hexText(static_cast<std::int32_t>(app.board.ic01ControlWord)));
  writeAt(console, 18, 35, "DW-IC02:"_cp);
  writeAt(console, 18, 44, "   "_cp);
  writeAt(console, 18, 44, hexText(static_cast<std::int32_t>(app.board.ic02ControlWord)));
  writeAt(console, {18, 49, " ║"_cp});
  writeAt(console, {19, kBoxColumn, "╚═════════════════════════════════╝"_cp});
  writeAt(console, {20, 19, "Portnummer entsprechend wählen"_cp});
}

}  // namespace

namespace PortModeScreen {

ScreenId show(AppContext& app) {
  // Comes before drawMenu, which prints both control words, so that they follow a direction
  // toggled on the last turn.
  computeControlWords(app.board);
  app.console.clearScreen();
  drawMenu(app);
  std::string key = nextKey(app.console);
  // 0 means no port key and falls through. Key "4" toggles port 4 and returns this same screen,
  // which shows the new status.
  if (int pn = boardPortOfKey(key)) {
    toggleDirection(app.board, pn);
    return ScreenId::kPortMode;
  }
  if (key == "I") return ScreenId::kInitialisation;
  if (key == "Q") return ScreenId::kEnd;
  return ScreenId::kErrorBox;
}

}  // namespace PortModeScreen

namespace ErrorBox {
namespace {

constexpr PlacedText kFrame[] = {
    {2, 2, "╔══════════════════════════╗"_cp}, {3, 2, "║                          ║"_cp},
    {4, 2, "╠══════════════════════════╣"_cp}, {5, 2, "║                          ║"_cp},
    {6, 2, "║                          ║"_cp}, {7, 2, "║                          ║"_cp},
    {8, 2, "║                          ║"_cp}, {9, 2, "╚══════════════════════════╝"_cp},
};
constexpr PlacedText kTexts[] = {
    {3, 4, "     Falsche Eingabe!"_cp}, {5, 4, "Gültige Optionen sind:"_cp},
    {6, 4, "1-6: Portumschaltung"_cp},  {7, 6, "I: Initialisierung"_cp},
    {8, 6, "Q: Programmende"_cp},       {10, 7, "Z - zurück zum Menü"_cp},
};

}  // namespace

ScreenId show(AppContext& app) {
  Console& console = app.console;
  console.clearScreen();
  console.setColour(4, 1);
  for (const auto& placed : kFrame) writeAt(console, placed);
  // Stays set on return: the port menu sets no colour itself and is drawn in this one.
  console.setColour(15, 1);
  for (const auto& placed : kTexts) writeAt(console, placed);
  // Other keys are dropped without a redraw; a small "z" counts too, since nextKey upper-cases it.
  while (nextKey(console) != "Z") {
  }
  return ScreenId::kPortMode;
}

}  // namespace ErrorBox
}  // namespace ppiterm
