#include "app/screen_text.h"
#include "app/screens.h"

namespace ppiterm {
namespace {

constexpr int kBoxColumn = 16;

constexpr PlacedText kHead[] = {
    {3, kBoxColumn, "╔═════════════════════════════════╗"},
    {4, kBoxColumn, "║     Betriebsart der Ports       ║"},
    {5, kBoxColumn, "║  Status: 1 Eingabe  0 Ausgabe   ║"},
    {6, kBoxColumn, "╠═════════════════════════════════╣"},
};

// The port rows and the dotted separators between them, top to bottom.
struct MenuRow {
  int row;
  int pn;  // 0: a fixed text
  std::string_view text;
};
constexpr MenuRow kBody[] = {
    {7, 1, "║   1 - IC01 Port A "},
    {8, 2, "║   2 - IC01 Port B "},
    {9, 3, "║   3 - IC01 Port C "},
    {10, 0, "║ ............................... ║"},
    {11, 4, "║   4 - IC02 Port A "},
    {12, 5, "║   5 - IC02 Port B "},
    {13, 6, "║   6 - IC02 Port C "},
    {14, 0, "║ ............................... ║"},
    {15, 0, "║      I - Initialisierung        ║"},
    {16, 0, "║             Q - Quit            ║"},
};

void drawMenu(AppContext& app) {
  Console& console = app.console;
  for (const auto& placed : kHead) writeAt(console, placed);
  for (const auto& line : kBody) {
    std::string text = utf8ToCp437(line.text);
    if (line.pn != 0) text += "   Status " + numberText(app.board.direction(line.pn)) + "  \xBA";
    writeAt(console, line.row, kBoxColumn, text);
  }
  writeAt(console, {17, kBoxColumn, "╠═════════════════════════════════╣"});
  writeAt(console, {18, kBoxColumn, "║   DW-IC01: "});
  writeAt(console, 18, 29, "   ");
  writeAt(console, 18, 29, hexText(static_cast<std::int32_t>(app.board.ic01ControlWord)));
  writeAt(console, 18, 35, "DW-IC02:");
  writeAt(console, 18, 44, "   ");
  writeAt(console, 18, 44, hexText(static_cast<std::int32_t>(app.board.ic02ControlWord)));
  writeAt(console, {18, 49, " ║"});
  writeAt(console, {19, kBoxColumn, "╚═════════════════════════════════╝"});
  writeAt(console, {20, 19, "Portnummer entsprechend wählen"});
}

}  // namespace

namespace PortModeScreen {

ScreenId show(AppContext& app) {
  computeControlWords(app.board);
  app.console.clearScreen();
  drawMenu(app);
  std::string key = nextKey(app.console);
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
    {2, 2, "╔══════════════════════════╗"}, {3, 2, "║                          ║"},
    {4, 2, "╠══════════════════════════╣"}, {5, 2, "║                          ║"},
    {6, 2, "║                          ║"}, {7, 2, "║                          ║"},
    {8, 2, "║                          ║"}, {9, 2, "╚══════════════════════════╝"},
};
constexpr PlacedText kTexts[] = {
    {3, 4, "     Falsche Eingabe!"}, {5, 4, "Gültige Optionen sind:"},
    {6, 4, "1-6: Portumschaltung"},  {7, 6, "I: Initialisierung"},
    {8, 6, "Q: Programmende"},       {10, 7, "Z - zurück zum Menü"},
};

}  // namespace

ScreenId show(AppContext& app) {
  Console& console = app.console;
  console.clearScreen();
  console.setColour(4, 1);
  for (const auto& placed : kFrame) writeAt(console, placed);
  console.setColour(15, 1);
  for (const auto& placed : kTexts) writeAt(console, placed);
  while (nextKey(console) != "Z") {
  }
  return ScreenId::kPortMode;
}

}  // namespace ErrorBox
}  // namespace ppiterm
