// How long the screens take to draw on the console model: the work done
// between a key press and the wait for the next one.
#include <benchmark/benchmark.h>

#include "bus/epp_bus.h"
#include "console/console.h"
#include "screens/screens.h"
#include "simulator/simulated_port.h"
#include "support/headless_terminal.h"

namespace ppiterm {
namespace {

void runKeys(benchmark::State& state, const char* keys) {
  for (auto _ : state) {
    HeadlessTerminal terminal;
    Console console(terminal);
    BoardState board;
    SimulatedPort simulated;
    EppBus bus(simulated);
    AppContext app{board, console, bus};
    terminal.type(keys);
    try {
      runApplication(app);
    } catch (const InputEnded&) {
    }
    benchmark::DoNotOptimize(console.screen());
  }
}

void PortModeToggles(benchmark::State& state) {
  runKeys(state, "1234561234563x");
}
void InitialiseAndRead(benchmark::State& state) {
  runKeys(state, "in1234567l1234567");
}

BENCHMARK(PortModeToggles);
BENCHMARK(InitialiseAndRead);

}  // namespace
}  // namespace ppiterm
