#pragma once

#include "board/board_state.h"
#include "bus/epp_bus.h"

namespace ppiterm {

class Console;

// What every screen works on: the one board state, the console and the bus.
struct AppContext {
  BoardState& board;
  Console& console;
  EppBus& bus;
};

// `accesses` in one claim of the port, and what they give. The screens
// claim the port for their accesses only, never while they draw or wait for
// a key: a slow terminal takes seconds, longer than another program waits.
template <typename Accesses>
auto inOperation(EppBus& bus, Accesses&& accesses) {
  BusOperation operation(bus);
  return accesses();
}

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
