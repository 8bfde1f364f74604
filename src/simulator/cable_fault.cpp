/*
 * Translates between the text of a cable fault and a CableFault, and finds faults that share a
 * line. parseCableFault() splits at the first "=", reads the line before it, then tries the words
 * of the table before it takes the rest for a second line, which makes a bridge. cableFaultText()
 * searches the same table by kind, so both directions use the same words.
 */
#include "simulator/cable_fault.h"

#include <algorithm>

namespace ppiterm {
namespace {

struct Line {
  PpiPort port;
  int bit;
};

// The faults of one line and their words after the "=".
struct KindWord {
  CableFault::Kind kind;
  std::string_view word;
};
constexpr KindWord kKindWords[] = {{CableFault::Kind::kStuckAt0, "0"},
                                   {CableFault::Kind::kStuckAt1, "1"},
                                   {CableFault::Kind::kOpen, "open"}};

constexpr std::string_view kLineForm = "PN.BIT mit PN von 1 bis 6 und BIT von 0 bis 7";

// "4.3" or "1.3": the port number of either end of the line, a dot, the bit.
std::optional<Line> parseLine(std::string_view text) {
  if (text.size() != 3 || text[1] != '.') return std::nullopt;
  if (text[0] < '1' || text[0] > '6' || text[2] < '0' || text[2] > '7') return std::nullopt;
  // Both ends of a wire give one port: '1' and '4' leave 0 (port A), '3' and '6' leave 2 (port C).
  return Line{static_cast<PpiPort>((text[0] - '1') % 3), text[2] - '0'};
}

std::string lineText(PpiPort port, int bit) {
  return std::to_string(static_cast<int>(port) + 4) + "." + std::to_string(bit);
}

std::string shown(std::string_view faultText) {
  return faultText.empty() ? std::string("\"\"") : "\"" + std::string(faultText) + "\"";
}

CableFaultParse refused(std::string reason) {
  return {std::nullopt, std::move(reason)};
}

}  // namespace

CableFaultParse parseCableFault(std::string_view faultText) {
  const std::size_t equals = faultText.find('=');
  // Without a "=" the position is npos and substr() takes the whole text, so even a good line such
  // as "4.3" gets as far as the check below, which refuses it.
  const std::optional<Line> line = parseLine(faultText.substr(0, equals));
  if (equals == faultText.npos || !line) {
    return refused(shown(faultText) +
                   " ungültig, erwartet LEITUNG=0, LEITUNG=1, LEITUNG=open oder LEITUNG=LEITUNG "
                   "mit LEITUNG als " +
                   std::string(kLineForm) + " (z. B. 4.3=0)");
  }
  const std::string_view what = faultText.substr(equals + 1);
  for (const KindWord& each : kKindWords) {
    if (what == each.word) return {CableFault{each.kind, line->port, line->bit, -1}, ""};
  }
  const std::optional<Line> other = parseLine(what);
  if (!other) {
    return refused(shown(faultText) + ": nach \"=\" erwartet 0, 1, open oder eine " +
                   "zweite Leitung als " + std::string(kLineForm));
  }
  // Compares the ports after parseLine() has merged the two ends, so "1.3=4.5" is a bridge on port
  // A.
  if (other->port != line->port) {
    return refused(shown(faultText) +
                   ": Eine Brücke verbindet zwei Leitungen desselben Portpaars (z. B. 4.3=4.5)");
  }
  if (other->bit == line->bit) {
    return refused(shown(faultText) + ": Eine Brücke braucht zwei verschiedene Leitungen");
  }
  // "4.5=4.3" becomes bit 3 and otherBit 5, so the defaulted comparison finds it equal to
  // "4.3=4.5".
  return {CableFault{CableFault::Kind::kBridge, line->port, std::min(line->bit, other->bit),
                     std::max(line->bit, other->bit)},
          ""};
}

std::string cableFaultText(const CableFault& fault) {
  const std::string text = lineText(fault.port, fault.bit) + "=";
  if (fault.kind == CableFault::Kind::kBridge) return text + lineText(fault.port, fault.otherBit);
  for (const KindWord& each : kKindWords) {
    if (each.kind == fault.kind) return text + std::string(each.word);
  }
  return text;
}

std::string cableFaultConflict(const std::vector<CableFault>& faults) {
  std::vector<std::pair<PpiPort, int>> seen;
  for (const CableFault& fault : faults) {
    // A bridge takes up two lines: after 4.3=4.5, a fault 4.5=0 is a conflict at bit 5.
    std::vector<int> bits{fault.bit};
    if (fault.kind == CableFault::Kind::kBridge) bits.push_back(fault.otherBit);
    for (int bit : bits) {
      const std::pair<PpiPort, int> line{fault.port, bit};
      if (std::find(seen.begin(), seen.end(), line) != seen.end()) {
        return "Die Leitung " + lineText(fault.port, bit) +
               " hat schon einen Fehler; jede Leitung kann nur einen haben";
      }
      seen.push_back(line);
    }
  }
  return "";
}

}  // namespace ppiterm
