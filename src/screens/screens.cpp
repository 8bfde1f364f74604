#include "screens/screens.h"

#include "console/keys.h"

namespace ppiterm {
namespace {

// The one place that calls a screen.
ScreenId show(AppContext& app, ScreenId screen) {
  switch (screen) {
    case ScreenId::kPortMode:
      return PortModeScreen::show(app);
    case ScreenId::kErrorBox:
      return ErrorBox::show(app);
    case ScreenId::kInitialisation:
      return InitialisationScreen::show(app);
    case ScreenId::kTransfer:
      return TransferScreen::show(app);
    case ScreenId::kEnd:
      break;
  }
  return ScreenId::kEnd;
}

}  // namespace

void runScreens(AppContext& app, ScreenId first) {
  for (ScreenId next = first; next != ScreenId::kEnd;) next = show(app, next);
}

void runApplication(AppContext& app) {
  app.console.setColour(15, 1);
  app.console.clearScreen();
  runScreens(app);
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
