/*
 * Runs the screens in turn through a table indexed by ScreenId, and holds the small helpers they
 * share for placing text and reading keys.
 */
#include "screens/screens.h"

#include <iterator>

#include "console/keys.h"

namespace ppiterm {

void runApplication(AppContext& app) {
  // The one place that calls a screen: each ScreenId's show, in its order.
  static constexpr ScreenId (*kShow[])(AppContext&) = {
      PortModeScreen::show, ErrorBox::show, InitialisationScreen::show, TransferScreen::show};
  // Keeps one entry for each ScreenId before kEnd; it checks the count, not the order.
  static_assert(std::size(kShow) == static_cast<std::size_t>(ScreenId::kEnd));
  app.console.setColour(15, 1);
  app.console.clearScreen();
  for (ScreenId next = ScreenId::kPortMode; next != ScreenId::kEnd;) {
    next = kShow[static_cast<std::size_t>(next)](app);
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
    // The whole key must match: "3" gives 3, while "7" lies past the last board port and gives 0.
    if (key == keys::character(static_cast<char>('0' + pn))) return pn;
  }
  return 0;
}

std::string nextKey(Console& console) {
  return keys::upperCase(console.waitKey());
}

}  // namespace ppiterm
