#include "process/trace_report.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

#include "support/fake_trace_file.h"
#include "support/recording_port.h"

namespace ppiterm {
namespace {

struct ReportCase {
  TraceLoss loss;
  const char* text;
};

TEST(TraceReport, SaysHowManyLinesAreMissingAndWhy) {
  const ReportCase cases[] = {
      {{6, 6, 0, true, false}, ""},
      {{0, 0, 0, true, false}, ""},
      {{6, 0, ENOSPC, false, false},
       "Das Protokoll in T ist unvollständig: Alle 6 Zeilen fehlen (Kein Platz mehr auf dem "
       "Gerät)."},
      {{1, 0, EAGAIN, false, false},
       "Das Protokoll in T ist unvollständig: Die einzige Zeile fehlt (Ressource vorübergehend "
       "nicht verfügbar)."},
      {{6, 5, EPIPE, false, false},
       "Das Protokoll in T ist unvollständig: Die letzte von 6 Zeilen fehlt (Niemand liest "
       "mehr)."},
      {{806, 455, 0, true, false},
       "Das Protokoll in T ist unvollständig: Die letzten 351 von 806 Zeilen fehlen (Zeile nur "
       "teilweise geschrieben: kein Platz mehr oder Größengrenze)."},
      {{3, 1, 0, false, true},
       "Das Protokoll in T ist unvollständig: Die letzten 2 von 3 Zeilen fehlen (Zeile nur "
       "teilweise geschrieben). Die letzte Zeile der Datei ist abgeschnitten."},
  };
  for (const ReportCase& c : cases) {
    EXPECT_EQ(traceLossText("T", c.loss), c.text);
  }
}

TEST(TraceReport, AnIncompleteTraceEndsWithStatus4AndAWholeOneWith0) {
  std::ostringstream errors;
  EXPECT_EQ(reportTrace(nullptr, errors), 0);

  FakeTraceFile file;
  RecordingPort inner;
  TracePort trace(inner, "bus.trace", file);
  trace.writeControl(0x04);
  EXPECT_EQ(reportTrace(&trace, errors), 0);
  EXPECT_EQ(errors.str(), "");

  file.answers = {-ENOSPC};
  trace.writeControl(0x00);
  EXPECT_EQ(reportTrace(&trace, errors), 4);
  EXPECT_EQ(errors.str(),
            "ppiterm: Das Protokoll in bus.trace ist unvollständig: Die letzte von 2 Zeilen fehlt "
            "(Kein Platz mehr auf dem Gerät).\n");
}

}  // namespace
}  // namespace ppiterm
