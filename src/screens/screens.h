#pragma once

#include <string>
#include <string_view>

#include "board/board_state.h"
#include "bus/epp_bus.h"
#include "console/console.h"
#include "console/cp437_text.h"

// The three screens of the operator, their loop and what they share.
namespace ppiterm {

// What every screen works on: the one board state, the console and the bus.
struct AppContext {
  BoardState& board;
  Console& console;
  EppBus& bus;
};

// The screens are states of one loop: each show() draws, runs its key loop
// and names the next screen; only runApplication() calls them.
// In the order of the table of screens in runApplication.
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
// Asks for a byte for output port PN (1-6) on the entry line, shows it on
// the port's row and then writes it to the board; "Q" cancels the entry.
void writeOutputPort(AppContext& app, int pn);
}  // namespace TransferScreen

// The program start: colours 15 on 1, a cleared screen, then the screens
// until one names the end of the program.
void runApplication(AppContext& app);

// `accesses` in one claim of the port, and what they give. The screens
// claim the port for their accesses only, never while they draw or wait for
// a key: a slow terminal takes seconds, longer than another program waits.
template <typename Accesses>
auto inOperation(EppBus& bus, Accesses&& accesses) {
  BusOperation operation(bus);
  return accesses();
}

// One row of a layout table: a text placed at a row and column.
struct PlacedText {
  int row;
  int column;
  Cp437View text;
};

void writeAt(Console& console, int row, int column, Cp437View text);
void writeAt(Console& console, const PlacedText& placed);

// The board port (1-6) whose number the key is, or 0.
int boardPortOfKey(std::string_view key);

// The next key, letters upper-cased for comparison.
std::string nextKey(Console& console);

}  // namespace ppiterm
