// Compiled by the "refused" tests on one subsystem's include path (LAYER):
// once as it is, which must succeed, and once with each FAULT, an include
// against the arrows (util -> nothing of ours; console, bus -> util; app ->
// console, bus, util), which must not.
#if LAYER_UTIL
#include "util/hex_digits.h"
#if FAULT == 1
#include "bus/epp_bus.h"
#elif FAULT == 2
#include "console/console.h"
#endif

#elif LAYER_CONSOLE
#include "console/console.h"
#if FAULT == 1
#include "app/screens.h"
#elif FAULT == 2
#include "bus/epp_bus.h"
#elif FAULT == 3
#include "process/program.h"
#endif

#elif LAYER_BUS
#include "bus/epp_bus.h"
#if FAULT == 1
#include "console/console.h"
#elif FAULT == 2
#include "app/board_state.h"
#endif

#elif LAYER_APP
#include "app/screens.h"
#include "bus/epp_bus.h"
#include "console/console.h"
#if FAULT == 1
#include "process/program.h"
#endif
#endif
