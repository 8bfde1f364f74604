#include <algorithm>

#include "board/board_sequences.h"
#include "board/value_rendering.h"
#include "console/line_entry.h"
#include "screens/number_parsing.h"
#include "screens/screens.h"

namespace ppiterm {
namespace {

constexpr int kBoxColumn = 8;
constexpr int kRightBorderColumn = 72;

struct LayoutRow {
  int row;
  Cp437View text;
  bool rightBorder;  // the text is shorter than the box: "║" at column 72 follows
};
constexpr LayoutRow kLayout[] = {
    {3, "╔═══════════════════════════════════════════════════════════════╗"_cp, false},
    {4, "║                 Datenübertragung der Ports                    ║"_cp, false},
    {5, "╠═══════════════════════════════════════════════════════════════╣"_cp, false},
    {6, "║  PN  Port          Status   Datenwert   Bit 7 6 5 4  3 2 1 0  ║"_cp, false},
    {7, "║ ............................................................. ║"_cp, false},
    {8, "║  1   IC01 Port A"_cp, true},
    {9, "║  2   IC01 Port B"_cp, true},
    {10, "║  3   IC01 Port C"_cp, true},
    {11, "║"_cp, true},
    {12, "║  4   IC02 Port A"_cp, true},
    {13, "║  5   IC02 Port B"_cp, true},
    {14, "║  6   IC02 Port C"_cp, true},
    {15, "║ ............................................................. ║"_cp, false},
    {16, "║  7   benutzerdef.  Eingang"_cp, true},
    {17, "╠═══════════════════════════════════════════════════════════════╣"_cp, false},
    {18, "║  Für Datenein-/ ausgabe entsprechende Portnummer (PN) wählen  ║"_cp, false},
    {19, "╠═══════════════════════════════════════════════════════════════╣"_cp, false},
    {20, "║     Q - Quit   I - Initialisierung   L - Anzeige löschen"_cp, true},
    {21, "╚═══════════════════════════════════════════════════════════════╝"_cp, false},
};

// The screen row of port PN (1-7).
int portRow(int pn) {
  static constexpr int kRows[] = {0, 8, 9, 10, 12, 13, 14, 16};
  return kRows[pn];
}

// Blanks the marker column on the six port rows, then puts "X" on PN's row.
void markSelectedPort(Console& console, int pn) {
  for (int port = kFirstPort; port <= kLastBoardPort; ++port)
    writeAt(console, portRow(port), 13, " "_cp);
  writeAt(console, portRow(pn), 13, "X"_cp);
}

// What the byte entry makes of an entry item (the line entry has taken it
// out of the typed line): nothing typed, "Q" to cancel, refused (with the
// bell), or a byte from 0 to 255 in a form parseNumber reads.
struct ByteEntryVerdict {
  enum class Kind { kEmpty, kCancel, kRefused, kAccepted };
  Kind kind;
  std::uint8_t byte = 0;
};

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

constexpr int kEntryRow = 22;
// The cells of the rows above the entry: the form.
constexpr std::ptrdiff_t kFormCells = (kEntryRow - 1) * kScreenColumns;

void clearEntryTail(Console& console) {
  writeAt(console, kEntryRow, 60, spaceText(20));
}
void clearEntryLine(Console& console) {
  writeAt(console, kEntryRow, 5, spaceText(70));
}

void draw(AppContext& app) {
  Console& console = app.console;
  console.clearScreen();
  for (const auto& line : kLayout) {
    writeAt(console, {line.row, kBoxColumn, line.text});
    if (line.rightBorder) writeAt(console, line.row, kRightBorderColumn, "║"_cp);
  }
  for (int pn = kFirstPort; pn <= kLastBoardPort; ++pn) {
    writeAt(console, portRow(pn), 29,
            app.board.direction(pn) == kInput ? "Eingabe"_cp : "Ausgabe"_cp);
  }
}

}  // namespace

namespace TransferScreen {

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

ScreenId show(AppContext& app) {
  draw(app);
  for (;;) {
    std::string key = nextKey(app.console);
    if (int pn = boardPortOfKey(key); pn && app.board.direction(pn) == kOutput) {
      writeOutputPort(app, pn);
    } else if (pn) {
      const std::uint8_t value = inOperation(app.bus, [&] { return readPortByte(app.bus, pn); });
      markSelectedPort(app.console, pn);
      showPortValue(app.console, portRow(pn), value);
    } else if (key == "7") {
      // The printer status lines (status register AND 0x38) as port 7.
      const std::uint8_t value = inOperation(app.bus, [&] { return readStatusValue(app.bus); });
      showPortValue(app.console, portRow(kStatusLinesPort), value);
    } else if (key == "I") {
      app.console.clearScreen();
      return ScreenId::kPortMode;
    } else if (key == "L") {
      return ScreenId::kTransfer;
    } else if (key == "Q") {
      return ScreenId::kEnd;
    }
  }
}

}  // namespace TransferScreen
}  // namespace ppiterm
