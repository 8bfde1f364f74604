#include "app/port_operations.h"

#include "app/screen_text.h"
#include "app/value_rendering.h"
#include "bus/epp_bus.h"

namespace ppiterm {

int portRow(int pn) {
  static constexpr int kRows[] = {0, 8, 9, 10, 12, 13, 14, 16};
  return kRows[pn];
}

void markSelectedPort(Console& console, int pn) {
  for (int port = kFirstPort; port <= kLastBoardPort; ++port) writeAt(console, portRow(port), 13, " ");
  writeAt(console, portRow(pn), 13, "X");
}

void readInputPort(AppContext& app, int pn) {
  app.bus.writeAddress(readAddressByte(pn));
  auto value = static_cast<std::int16_t>(app.bus.readData());
  app.board.dataValue(pn) = value;
  markSelectedPort(app.console, pn);
  showPortValue(app.console, portRow(pn), value);
}

void readStatusLines(AppContext& app) {
  auto statusValue = static_cast<std::int16_t>(app.bus.readStatus() & 0x38);
  showPortValue(app.console, portRow(kStatusLinesPort), statusValue);
}

// Until the byte entry is in place an output port's key only moves the marker.
void writeOutputPort(AppContext& app, int pn) { markSelectedPort(app.console, pn); }

}  // namespace ppiterm
