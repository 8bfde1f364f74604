#include "screens/screens.h"

#include "console/keys.h"

namespace ppiterm {

// The one place that calls a screen.
void runApplication(AppContext& app) {
  app.console.setColour(15, 1);
  app.console.clearScreen();
  for (ScreenId next = ScreenId::kPortMode; next != ScreenId::kEnd;) {
    switch (next) {
      case ScreenId::kPortMode:
        next = PortModeScreen::show(app);
        break;
      case ScreenId::kErrorBox:
        next = ErrorBox::show(app);
        break;
      case ScreenId::kInitialisation:
        next = InitialisationScreen::show(app);
        break;
      case ScreenId::kTransfer:
        next = TransferScreen::show(app);
        break;
      case ScreenId::kEnd:
        break;
    }
  }
}

void writeAt(Console& console, int row, int column, Cp437View text) {
  console.moveTo(row, column);
  console.writeLine(text);
}

void writeAt(Console& console, const PlacedText& placed) {
  writeAt(console, placed.row, placed.column, placed.text);
}

int boardPortOfKey(std::string_view key) {
  for (int pn = kFirstPort; pn <= kLastBoardPort; ++pn) {
    if (key == keys::character(static_cast<char>('0' + pn))) return pn;
  }
  return 0;
}

std::string nextKey(Console& console) {
  return keys::upperCase(console.waitKey());
}

}  // namespace ppiterm
