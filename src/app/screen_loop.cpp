#include "app/screens.h"
#include "console/console.h"

namespace ppiterm {

void runScreens(AppContext& app, ScreenId first) {
  for (ScreenId next = first; next != ScreenId::kEnd;) {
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

void runApplication(AppContext& app) {
  app.console.setColour(15, 1);
  app.console.clearScreen();
  runScreens(app);
}

}  // namespace ppiterm
