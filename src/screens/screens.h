#pragma once

#include "board/board_state.h"

namespace ppiterm {

class Console;
class EppBus;

// What every screen works on: the one board state, the console and the bus.
struct AppContext {
  BoardState& board;
  Console& console;
  EppBus& bus;
};

// The screens are states of one loop: each show() draws, runs its key loop
// and names the next screen; only runScreens() calls them.
enum class ScreenId { kPortMode, kErrorBox, kInitialisation, kTransfer, kEnd };

namespace PortModeScreen {
ScreenId show(AppContext& app);
}
namespace ErrorBox {
ScreenId show(AppContext& app);
}
namespace InitialisationScreen {
ScreenId show(AppContext& app);
}
namespace TransferScreen {
ScreenId show(AppContext& app);
}

// Runs screens from `first` until one names the end of the program.
void runScreens(AppContext& app, ScreenId first = ScreenId::kPortMode);

// The program start: colours 15 on 1, a cleared screen, then the screens.
void runApplication(AppContext& app);

}  // namespace ppiterm
