// Compiled by the "refused" tests on one subsystem's include path (LAYER):
// once as it is, which must succeed, and once with each FAULT, an include
// against the arrows of src/CMakeLists.txt, which must not.
#if LAYER_UTIL
#include "util/number_text.h"
#if FAULT == 1
#include "bus/epp_bus.h"
#elif FAULT == 2
#include "console/console.h"
#endif

#elif LAYER_SIGNALS
#include "signals/signal_table.h"
#include "signals/signal_waits.h"
#if FAULT == 1
#include "util/number_text.h"
#elif FAULT == 2
#include "terminal/terminfo_terminal.h"
#endif

#elif LAYER_CONSOLE
#include "console/console.h"
#if FAULT == 1
#include "terminal/terminfo_terminal.h"
#elif FAULT == 2
#include "bus/epp_bus.h"
#elif FAULT == 3
#include "screens/screens.h"
#endif

#elif LAYER_TERMINAL
#include "console/console.h"
#include "signals/signal_table.h"
#include "terminal/terminfo_terminal.h"
#if FAULT == 1
#include "bus/epp_bus.h"
#elif FAULT == 2
#include "process/messages.h"
#endif

#elif LAYER_BUS
#include "bus/epp_bus.h"
#if FAULT == 1
#include "console/console.h"
#elif FAULT == 2
#include "backends/ppdev_port.h"
#elif FAULT == 3
#include "simulator/simulated_board.h"
#endif

#elif LAYER_SIMULATOR
#include "backends/direct_port.h"
#include "simulator/simulated_board.h"
#if FAULT == 1
#include "board/board_state.h"
#elif FAULT == 2
#include "console/console.h"
#endif

#elif LAYER_BOARD
#include "board/board_state.h"
#include "bus/epp_bus.h"
#include "console/console.h"
#if FAULT == 1
#include "screens/screens.h"
#elif FAULT == 2
#include "backends/ppdev_port.h"
#endif

#elif LAYER_SCREENS
#include "board/board_state.h"
#include "screens/screens.h"
#if FAULT == 1
#include "terminal/terminfo_terminal.h"
#elif FAULT == 2
#include "program/program.h"
#endif

#elif LAYER_PROCESS
#include "process/exit_status.h"
#include "terminal/terminfo_terminal.h"
#if FAULT == 1
#include "program/program.h"
#elif FAULT == 2
#include "screens/screens.h"
#endif

#elif LAYER_COMMANDS
#include "board/board_state.h"
#include "commands/command_table.h"
#include "process/exit_status.h"
#if FAULT == 1
#include "program/options.h"
#elif FAULT == 2
#include "program/back_end.h"
#elif FAULT == 3
#include "screens/screens.h"
#endif
#endif
