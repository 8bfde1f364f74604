#include "screens/transfer_actions.h"

#include <algorithm>

#include "board/value_rendering.h"
#include "bus/epp_bus.h"
#include "console/line_entry.h"
#include "screens/number_parsing.h"
#include "screens/screen_text.h"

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

ByteEntryVerdict judgeByteEntry(Cp437View item) {
  using Kind = ByteEntryVerdict::Kind;
  if (item.empty()) return {Kind::kEmpty};
  const Cp437String upper = upperText(item);
  if (upper == "Q"_cp) return {Kind::kCancel};
  if (codeOf(upper[0]) >= 'A' && codeOf(upper[0]) <= 'Z') return {Kind::kRefused};
  ParsedNumber number = parseNumber(codeBytes(item));
  if (!number.ok() || number.value < 0.0 || number.value > 255.0) return {Kind::kRefused};
  return {Kind::kAccepted, static_cast<std::uint8_t>(roundToInteger(number.value))};
}

void readInputPort(AppContext& app, int pn) {
  const std::uint8_t value = inOperation(app.bus, [&] { return readPortByte(app.bus, pn); });
  markSelectedPort(app.console, pn);
  showPortValue(app.console, portRow(pn), value);
}

void readStatusLines(AppContext& app) {
  const std::uint8_t statusValue = inOperation(app.bus, [&] { return readStatusValue(app.bus); });
  showPortValue(app.console, portRow(kStatusLinesPort), statusValue);
}

namespace {

constexpr int kEntryRow = 22;
// The cells of the rows above the entry: the form.
constexpr std::ptrdiff_t kFormCells = (kEntryRow - 1) * kScreenColumns;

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
    const Screen before = console.screen();
    const Cp437String entry =
        readLine(console, "Datenbyte für den Port eingeben (0-255 oder &H[HEX]): "_cp);
    // An entry that ran past row 24 has scrolled the form up: it is drawn
    // again in its place, as it stood before the entry, so that every value
    // shown from now on stands beside its own port. (A refused line scrolls
    // only the rows below the form.)
    if (!std::equal(before.cells.begin(), before.cells.begin() + kFormCells,
                    console.screen().cells.begin())) {
      console.restoreRows(before, 1, kScrollAreaBottom);
    }
    ByteEntryVerdict verdict = judgeByteEntry(entry);
    switch (verdict.kind) {
      case ByteEntryVerdict::Kind::kEmpty:
        clearEntryTail(console);
        continue;
      case ByteEntryVerdict::Kind::kCancel:
        clearEntryLine(console);
        return;
      case ByteEntryVerdict::Kind::kRefused:
        console.beep();
        clearEntryTail(console);
        continue;
      case ByteEntryVerdict::Kind::kAccepted:
        break;
    }
    clearEntryLine(console);
    showPortValue(console, portRow(pn), verdict.byte);
    console.present();  // the byte is on the screen before it goes to the board
    // Claimed only now: not while the operator types.
    inOperation(app.bus, [&] { writePortByte(app.bus, pn, verdict.byte); });
    return;
  }
}

}  // namespace ppiterm
