#include "screens/screen_text.h"
#include "screens/screens.h"
#include "screens/transfer_actions.h"

namespace ppiterm {
namespace {

constexpr int kBoxColumn = 8;
constexpr int kRightBorderColumn = 72;

struct LayoutRow {
  int row;
  Cp437View text;
  bool rightBorder;  // the text is shorter than the box: "║" at column 72 follows
};
constexpr LayoutRow kLayout[] = {
    {3, "╔═══════════════════════════════════════════════════════════════╗"_cp, false},
    {4, "║                 Datenübertragung der Ports                    ║"_cp, false},
    {5, "╠═══════════════════════════════════════════════════════════════╣"_cp, false},
    {6, "║  PN  Port          Status   Datenwert   Bit 7 6 5 4  3 2 1 0  ║"_cp, false},
    {7, "║ ............................................................. ║"_cp, false},
    {8, "║  1   IC01 Port A"_cp, true},
    {9, "║  2   IC01 Port B"_cp, true},
    {10, "║  3   IC01 Port C"_cp, true},
    {11, "║"_cp, true},
    {12, "║  4   IC02 Port A"_cp, true},
    {13, "║  5   IC02 Port B"_cp, true},
    {14, "║  6   IC02 Port C"_cp, true},
    {15, "║ ............................................................. ║"_cp, false},
    {16, "║  7   benutzerdef.  Eingang"_cp, true},
    {17, "╠═══════════════════════════════════════════════════════════════╣"_cp, false},
    {18, "║  Für Datenein-/ ausgabe entsprechende Portnummer (PN) wählen  ║"_cp, false},
    {19, "╠═══════════════════════════════════════════════════════════════╣"_cp, false},
    {20, "║     Q - Quit   I - Initialisierung   L - Anzeige löschen"_cp, true},
    {21, "╚═══════════════════════════════════════════════════════════════╝"_cp, false},
};

void draw(AppContext& app) {
  Console& console = app.console;
  console.clearScreen();
  for (const auto& line : kLayout) {
    writeAt(console, {line.row, kBoxColumn, line.text});
    if (line.rightBorder) writeAt(console, line.row, kRightBorderColumn, "║"_cp);
  }
  for (int pn = kFirstPort; pn <= kLastBoardPort; ++pn) {
    writeAt(console, portRow(pn), 29,
            app.board.direction(pn) == kInput ? "Eingabe"_cp : "Ausgabe"_cp);
  }
}

}  // namespace

namespace TransferScreen {

ScreenId show(AppContext& app) {
  draw(app);
  for (;;) {
    std::string key = nextKey(app.console);
    if (int pn = boardPortOfKey(key)) {
      if (app.board.direction(pn) == kOutput) {
        writeOutputPort(app, pn);
      } else {
        readInputPort(app, pn);
      }
    } else if (key == "7") {
      readStatusLines(app);
    } else if (key == "I") {
      app.console.clearScreen();
      return ScreenId::kPortMode;
    } else if (key == "L") {
      return ScreenId::kTransfer;
    } else if (key == "Q") {
      return ScreenId::kEnd;
    }
  }
}

}  // namespace TransferScreen
}  // namespace ppiterm
