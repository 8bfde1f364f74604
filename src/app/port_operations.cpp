#include "app/port_operations.h"

#include "app/screen_text.h"
#include "app/value_rendering.h"
#include "bus/epp_bus.h"
#include "console/line_entry.h"
#include "console/number_parsing.h"

namespace ppiterm {

int portRow(int pn) {
  static constexpr int kRows[] = {0, 8, 9, 10, 12, 13, 14, 16};
  return kRows[pn];
}

void markSelectedPort(Console& console, int pn) {
  for (int port = kFirstPort; port <= kLastBoardPort; ++port)
    writeAt(console, portRow(port), 13, " "_cp);
  writeAt(console, portRow(pn), 13, "X"_cp);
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

namespace {

constexpr int kEntryRow = 22;

void clearEntryTail(Console& console) {
  writeAt(console, kEntryRow, 60, spaceText(20));
}
void clearEntryLine(Console& console) {
  writeAt(console, kEntryRow, 5, spaceText(70));
}

}  // namespace

void writeOutputPort(AppContext& app, int pn) {
  Console& console = app.console;
  markSelectedPort(console, pn);
  for (;;) {
    console.moveTo(kEntryRow, 8);
    const Cp437String entry =
        readLine(console, "Datenbyte für den Port eingeben (0-255 oder &H[HEX]): "_cp);
    const Cp437String upper = upperText(entry);
    if (entry.empty()) {
      clearEntryTail(console);
      continue;
    }
    if (upper == "Q"_cp) {
      clearEntryLine(console);
      return;
    }
    if (codeOf(upper[0]) >= 'A' && codeOf(upper[0]) <= 'Z') {
      console.beep();
      clearEntryTail(console);
      continue;
    }
    ParsedNumber number = parseNumber(codeBytes(entry));
    if (!number.ok() || number.value < 0.0 || number.value > 255.0) {
      console.beep();
      clearEntryTail(console);
      continue;
    }
    clearEntryLine(console);
    std::int16_t byte = roundToInteger(number.value);
    app.board.dataValue(pn) = byte;
    showPortValue(console, portRow(pn), byte);
    console.present();  // the byte is on the screen before it goes to the board
    app.bus.writeAddress(writeAddressByte(pn));
    app.bus.writeData(byte);
    return;
  }
}

}  // namespace ppiterm
