/*
 * Runs the program as a chain of screens: the ScreenId that one show() returns picks the next
 * call, until kEnd comes back.
 */
#include "console/console.h"
#include "screens/screens.h"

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
  // The test comes before the call, so kEnd as `first` runs no screen at all.
  for (ScreenId next = first; next != ScreenId::kEnd;) next = show(app, next);
}

void runApplication(AppContext& app) {
  app.console.setColour(15, 1);
  app.console.clearScreen();
  runScreens(app);
}

}  // namespace ppiterm
