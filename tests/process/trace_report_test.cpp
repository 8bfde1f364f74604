/*
 * Checks the messages about a trace that lost lines, and the exit status that goes with them. The
 * text is tested on its own from given counts, then through reportTrace at a normal end and
 * through TraceEndReport at an end by a signal. FakeTraceFile supplies the write errors, and both
 * ways of reporting must agree.
 */
#include "process/trace_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

// The first two numbers are the lines in all and those kept, so 806 and 455 give 351 missing. The
// wording differs for none, the only line, all, the last one and the last few. The third number is
// an errno, with 0 where no call failed.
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
  // A null pointer means that no trace was asked for, which counts as success.
  EXPECT_EQ(reportTrace(nullptr, errors), 0);

  FakeTraceFile file;
  RecordingPort inner;
  TracePort trace(inner, "bus.trace", file);
  trace.writeControl(0x04);
  EXPECT_EQ(reportTrace(&trace, errors), 0);
  EXPECT_EQ(errors.str(), "");

  // The next write fails with this negated errno, so one of two lines is lost.
  file.answers = {-ENOSPC};
  trace.writeControl(0x00);
  EXPECT_EQ(reportTrace(&trace, errors), 4);
  EXPECT_EQ(errors.str(),
            "ppiterm: Das Protokoll in bus.trace ist unvollständig: Die letzte von 2 Zeilen fehlt "
            "(Kein Platz mehr auf dem Gerät).\n");
}

// What writeNow() puts on standard error.
std::string endReportOutput(const TraceEndReport& report) {
  // The message is written before anything is read, so it has to fit in the pipe's buffer.
  int ends[2];
  EXPECT_EQ(pipe(ends), 0);
  const int saved = dup(2);
  dup2(ends[1], 2);
  report.writeNow();
  // Restoring descriptor 2 also closes its copy of the write end. With the other copy closed
  // below, read can return 0; otherwise the loop would wait forever.
  dup2(saved, 2);
  close(saved);
  close(ends[1]);
  std::string text;
  char buffer[512];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  close(ends[0]);
  return text;
}

// The report of an end by a signal, put together without allocating, says
// what the normal end says, as the trace loses more and more lines.
TEST(TraceReport, TheEndReportOfASignalSaysWhatTheNormalEndSays) {
  FakeTraceFile file;
  RecordingPort inner;
  TracePort trace(inner, "bus\x1b.trace", file);
  // Made once, before any loss, so each later call must pick up the trace's current counts.
  const TraceEndReport report(trace);
  EXPECT_EQ(endReportOutput(report), "") << "nothing lost yet";
  trace.writeControl(0x04);
  EXPECT_EQ(endReportOutput(report), "");
  file.answers = {-EHWPOISON};
  // Three rounds cover the singular, "the last of 2", and then the plural forms.
  for (int access = 0; access < 3; ++access) {
    trace.writeControl(0x00);
    std::ostringstream normal;
    EXPECT_EQ(reportTrace(&trace, normal), 4);
    std::string expected = normal.str();
    expected.replace(expected.find('\x1b'), 1, "\\x1b");  // escaped on its way out
    EXPECT_EQ(endReportOutput(report), expected);
  }
}

}  // namespace
}  // namespace ppiterm
