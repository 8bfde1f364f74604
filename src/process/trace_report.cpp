#include "process/trace_report.h"

#include <ostream>

#include "bus/system_error_text.h"
#include "process/error_report.h"

namespace ppiterm {
namespace {

std::string missingLines(const TraceLoss& loss) {
  const std::uint64_t lost = loss.lines - loss.written;
  const std::string total = std::to_string(loss.lines);
  if (loss.lines == 1) return "Die einzige Zeile fehlt";
  if (lost == loss.lines) return "Alle " + total + " Zeilen fehlen";
  if (lost == 1) return "Die letzte von " + total + " Zeilen fehlt";
  return "Die letzten " + std::to_string(lost) + " von " + total + " Zeilen fehlen";
}

std::string reason(const TraceLoss& loss) {
  if (loss.error != 0) return systemErrorText(loss.error);
  if (loss.regularFile) return "Zeile nur teilweise geschrieben: kein Platz mehr oder Größengrenze";
  return "Zeile nur teilweise geschrieben";
}

}  // namespace

std::string traceLossText(const std::string& path, const TraceLoss& loss) {
  if (loss.complete()) return "";
  std::string text = "Das Protokoll in " + path + " ist unvollständig: " + missingLines(loss) +
                     " (" + reason(loss) + ").";
  if (loss.cutLineLeft) text += " Die letzte Zeile der Datei ist abgeschnitten.";
  return text;
}

int reportTrace(const TracePort* trace, std::ostream& errors) {
  if (!trace) return 0;
  const std::string text = traceLossText(trace->path(), trace->loss());
  if (text.empty()) return 0;
  errors << kMessagePrefix << text << "\n";
  return kStatusTraceIncomplete;
}

}  // namespace ppiterm
