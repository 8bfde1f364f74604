/*
 * Finds faulty lines by comparing columns, a line's bits over all readings, instead of single
 * bytes. The driven columns are built once; a line that reads its own column is skipped, and the
 * others go through an ordered list of tests.
 */
#include "board/line_faults.h"

#include <algorithm>

namespace ppiterm {
namespace {

// One line's bit in every reading, as a column: bit i of the column is the
// line's bit in reading i.
using Column = std::vector<bool>;

Column drivenColumn(std::span<const PatternReading> readings, int bit) {
  Column column;
  for (const PatternReading& reading : readings) column.push_back((reading.driven >> bit) & 1);
  return column;
}

Column readColumn(std::span<const PatternReading> readings, int bit) {
  Column column;
  for (const PatternReading& reading : readings) column.push_back((reading.read >> bit) & 1);
  return column;
}

template <typename Combine>
Column combined(const Column& a, const Column& b, Combine combine) {
  Column column(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) column[i] = combine(a[i], b[i]);
  return column;
}

bool allEqual(const Column& column, bool value) {
  return std::all_of(column.begin(), column.end(), [&](bool each) { return each == value; });
}

// The first test that fits wins. With walking ones alone, two lines joined as AND would read all 0
// and be named stuck at 0; walking zeros tell the cases apart.
LineFault faultOf(int bit, const Column& read, const std::vector<Column>& driven) {
  if (allEqual(read, false)) return {LineFault::Kind::kStuckAt0, bit};
  if (allEqual(read, true)) return {LineFault::Kind::kStuckAt1, bit};
  for (int other = 0; other < 8; ++other) {
    if (other != bit && read == driven[static_cast<std::size_t>(other)]) {
      return {LineFault::Kind::kCrossed, bit, other};
    }
  }
  const Column& own = driven[static_cast<std::size_t>(bit)];
  for (int other = 0; other < 8; ++other) {
    if (other == bit) continue;
    const Column& theirs = driven[static_cast<std::size_t>(other)];
    // Driven with 0x01, 0x02, 0x03, 0x00, bit 0 has the column 1,0,1,0 and bit 1 has 0,1,1,0:
    // reading 0,0,1,0 fits AND, 1,1,1,0 fits OR.
    if (read == combined(own, theirs, [](bool a, bool b) { return a && b; }) ||
        read == combined(own, theirs, [](bool a, bool b) { return a || b; })) {
      return {LineFault::Kind::kBridged, std::min(bit, other), std::max(bit, other)};
    }
  }
  return {LineFault::Kind::kWrongReadings, bit};
}

}  // namespace

std::vector<LineFault> findLineFaults(std::span<const PatternReading> readings) {
  std::vector<Column> driven;
  for (int bit = 0; bit < 8; ++bit) driven.push_back(drivenColumn(readings, bit));
  std::vector<LineFault> faults;
  for (int bit = 0; bit < 8; ++bit) {
    const Column read = readColumn(readings, bit);
    // Without readings both columns are empty and equal, so faultOf never gets an empty column,
    // which would pass as stuck at 0.
    if (read == driven[static_cast<std::size_t>(bit)]) continue;
    const LineFault fault = faultOf(bit, read, driven);
    // A bridge can turn up from both its lines; the ordered bit pair makes the two results equal,
    // so the second is dropped.
    if (std::find(faults.begin(), faults.end(), fault) == faults.end()) faults.push_back(fault);
  }
  return faults;
}

}  // namespace ppiterm
