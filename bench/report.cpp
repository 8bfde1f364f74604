/*
 * Turns one set of benchmark results into either an aligned table for people or a single line of
 * JSON for scripts, and reduces raw samples to a median and 99th percentile. Both printers only
 * read the results and take their summary from verdictsOf, so the two forms agree on which targets
 * are met. The small predicates decide a table row and the summary alike. The idle, system call
 * and start-up comparisons are written out both in the table and in verdictsOf, so a change to one
 * has to be made in the other.
 */
#include "report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "guards.h"

namespace ppiterm::bench {

namespace {

// The pattern must consume exactly one double. The result is cut to 63 characters, which matters
// where a whole heading is passed as the pattern.
std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// A floor of zero or less gives "-" instead of a division, so a figure without a usable floor
// still gets a row. A value of 130 over a floor of 100 gives "1.30x".
std::string ratio(double value, double floor) {
  if (floor <= 0) return "-";
  return format("%.2fx", value / floor);
}

const char* met(bool yes) {
  return yes ? "met" : "not met";
}

void row(std::ostream& out, const std::string& name, const std::string& value,
         const std::string& floor, const std::string& times, const std::string& target,
         const std::string& verdict) {
  char text[256];
  // The widths are minimums: a name longer than 38 bytes pushes the other columns right instead of
  // being cut. The line as a whole is cut at 255 bytes.
  std::snprintf(text, sizeof text, "  %-38s %14s %14s %8s %8s  %s", name.c_str(), value.c_str(),
                floor.c_str(), times.c_str(), target.c_str(), verdict.c_str());
  std::string line = text;
  // An empty verdict leaves padding at the end of the line. If the text were all blanks,
  // find_last_not_of would return npos, and npos + 1 wraps to 0, which erases the whole line.
  line.erase(line.find_last_not_of(' ') + 1);
  out << line << "\n";
}

void heading(std::ostream& out, const std::string& title) {
  out << title << "\n";
}

std::string json(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Quotes and backslashes would end or alter the JSON string, so they get a backslash in front.
    // Bytes from 0x80 up are copied as they are, so UTF-8 text stays UTF-8.
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // The cast in the condition matters where char is signed: without it, bytes from 0x80 up
      // would be negative and land here. A newline becomes a backslash and u000a, six characters
      // that fit the buffer with their terminator.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string json(double value) {
  // JSON has no NaN or infinity. excessMicroseconds relies on this to report a kind without a
  // counterpart as null.
  if (!std::isfinite(value)) return "null";
  return format("%.6g", value);
}

std::string json(const Percentiles& p) {
  return "{\"median\":" + json(p.median) + ",\"p99\":" + json(p.p99) +
         ",\"keys\":" + std::to_string(p.count) + "}";
}

// Builds a JSON object from a list. The callback returns a whole member, the quoted name, a colon
// and the value, so escaping the name is its job. An empty list gives {}.
template <class Item, class Value>
std::string object(const std::vector<Item>& items, Value value) {
  std::string out = "{";
  for (const Item& item : items) {
    // Only the opening brace makes the length 1, so the first member gets no comma and each later
    // one does.
    if (out.size() > 1) out += ",";
    out += value(item);
  }
  return out + "}";
}

// Multiplies the floor instead of dividing by it, so a floor of 0 needs no special case: then only
// 0 bytes pass. With a floor of 100, 129 bytes pass and 131 do not.
bool bytesMet(const UpdateFigure& u) {
  return static_cast<double>(u.bytes) <= kBytesTarget * static_cast<double>(u.floor);
}

// Judges the median alone, against the one-byte echo. The 99th percentile and the same-bytes echo
// are shown but have no say. With a floor of 2 ms the limit is 2.6 ms.
bool latencyMet(const Results& r, const Percentiles& p) {
  return p.median <= kLatencyTarget * r.latencyFloor.median;
}

// The guard is looked up by the figure's name, and a count equal to its guard still passes.
bool withinGuard(const std::pair<std::string, long>& figure) {
  return figure.second <= instructionGuard(figure.first);
}

// The floors, named for what they are.
constexpr const char* kOneByteEcho = "    floor: echo of one byte";
constexpr const char* kSameBytesEcho = "    floor: echo of the same bytes";
constexpr const char* kNcursesFloor = "    floor: C with ncursesw, same cells";
constexpr const char* kWriteFloor = "    floor: C with write(2), same bytes";

// The latency of a kind beyond the same-bytes echo's, in microseconds: the
// program's own work, which the ratio hides as the machine's load changes.
double excessMicroseconds(const Results& r, const std::string& kind, const Percentiles& p) {
  for (const auto& [name, same] : r.latencySameBytes) {
    // The medians are in milliseconds, so 0.250 against 0.200 gives 50. The result is negative
    // when the echo was the slower one.
    if (name == kind) return (p.median - same.median) * 1000.0;
  }
  // No echo was measured for this kind. NAN keeps that distinct from an excess of 0.
  return NAN;
}

std::string medianAndP99(const Percentiles& p, const char* pattern) {
  return format(pattern, p.median) + " / " + format(pattern, p.p99);
}

// Each update one write: the updates the key makes, or one where they could
// not be counted.
long writesFloor(const UpdateFigure& u) {
  // Three counted updates allow three writes, and an uncounted 0 is raised to 1, so the floor is
  // never 0 when ratio divides by it.
  return kWritesTarget * std::max(1L, u.updates);
}

bool writesMet(const UpdateFigure& u) {
  return u.writes <= writesFloor(u);
}

// The flags start true because most are narrowed with "and" over a list: one miss clears the flag
// for good, and an empty list leaves it true.
struct Verdicts {
  bool idle = true;
  bool latency = true;
  bool bytes = true;
  bool writes = true;
  bool systemCalls = true;
  bool startup = true;
  bool session = true;
};

Verdicts verdictsOf(const Results& r) {
  Verdicts v;
  // The comparison is exact. A tiny nonzero figure misses the target even where the table rounds
  // it to 0.0000.
  for (const IdleFigure& f : r.idle) v.idle = v.idle && f.cpuPerSecond == 0;
  for (const auto& [name, p] : r.latency) v.latency = v.latency && latencyMet(r, p);
  for (const UpdateFigure& u : r.updates) {
    v.bytes = v.bytes && bytesMet(u);
    v.writes = v.writes && writesMet(u);
  }
  for (const SystemCallFigure& s : r.systemCalls) {
    v.systemCalls = v.systemCalls && s.perKey <= kSystemCallsTarget;
  }
  // An empty list of system calls would pass the loop above, so a stated reason for missing counts
  // fails the target here. Uncounted updates do not fail the writes target; they only lower its
  // floor to one write.
  v.systemCalls = v.systemCalls && r.systemCallsMissing.empty();
  // Only the ncurses program sets the limit; the plain write floor is for comparison. A floor of
  // 10 ms allows 15 ms.
  v.startup = r.startup.time.median <= kStartupTarget * r.ncursesFloor.time.median;
  // The one target that is a lower bound: with 800 accesses per second from separate calls, the
  // session needs at least 8000.
  v.session = r.scripting.sessionAccessesPerSecond >=
              kSessionTarget * r.scripting.separateAccessesPerSecond;
  return v;
}

}  // namespace

// Takes the samples by value because it sorts them; the caller's order is untouched.
Percentiles percentilesOf(std::vector<double> values) {
  Percentiles p;
  p.count = values.size();
  // Leaves the median and percentile at 0 with a count of 0. Without this return, size() - 1 below
  // would wrap around and the index would be out of range.
  if (values.empty()) return p;
  std::sort(values.begin(), values.end());
  auto at = [&](double fraction) {
    // Nearest rank.
    const std::size_t rank =
        static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    // Ranks count from 1 and indexes from 0. Of 10 samples the median has rank 5, index 4, and the
    // 99th percentile has rank 10, index 9. An even count yields the lower middle value, not an
    // average, and below 100 samples the 99th percentile is simply the largest.
    return values[std::min(values.size() - 1, rank == 0 ? 0 : rank - 1)];
  };
  p.median = at(0.5);
  p.p99 = at(0.99);
  return p;
}

void printTable(const Results& r, std::ostream& out) {
  out << "ppiterm --simulate on a pseudo-terminal read by libvterm, 80x25, TERM=" << r.term << "\n"
      << "machine: " << r.machine.processors << " processors, " << r.machine.cpu << ", Linux "
      << r.machine.kernel << "\n\n";
  row(out, "figure", "value", "floor", "ratio", "target", "");

  // The fixed text takes 50 of the 63 characters format keeps, so little can be added to this
  // heading before its end is cut off.
  heading(out, format("Idle CPU, CPU seconds per second over %.1f s (floor 0)", r.idleSeconds));
  for (const IdleFigure& f : r.idle) {
    row(out, f.screen, format("%.4f", f.cpuPerSecond), "0", "-", "0", met(f.cpuPerSecond == 0));
  }
  // These two rows give the scale for the idle figures and are not judged, hence no target or
  // verdict.
  row(out, "(a program blocked in read)", format("%.4f", r.idleBlocked), "", "", "", "");
  row(out, "(a loop polling without blocking)", format("%.4f", r.idlePolling), "", "", "", "");

  heading(out, "Key to screen, ms median / 99th percentile");
  for (const auto& [name, p] : r.latency) {
    // The program's own row carries only its value; the verdict stands on the floor row it is
    // measured against.
    row(out, name + " (" + std::to_string(p.count) + " keys)", medianAndP99(p, "%.3f"), "", "", "",
        "");
    row(out, kOneByteEcho, "", medianAndP99(r.latencyFloor, "%.3f"),
        ratio(p.median, r.latencyFloor.median), format("%.1fx", kLatencyTarget),
        met(latencyMet(r, p)));
    for (const auto& [kind, same] : r.latencySameBytes) {
      // The two lists are matched by name, not position. A kind without a same-bytes echo gets
      // neither of the rows below.
      if (kind != name) continue;
      row(out, kSameBytesEcho, "", medianAndP99(same, "%.3f"), ratio(p.median, same.median), "",
          "");
      row(out, "    excess over the same-bytes echo",
          format("%+.0f us", excessMicroseconds(r, name, p)), "", "", "", "");
    }
  }

  heading(out, r.backColourErase
                   ? "Bytes per update (floor: the least output that shows the same change)"
                   : "Bytes per update (floor: the least output that shows the same change; no "
                     "bce, so erases only to the default colours)");
  for (const UpdateFigure& u : r.updates) {
    const bool ok = bytesMet(u);
    row(out, u.name, std::to_string(u.bytes),
        std::to_string(u.floor) + (u.floorClears ? " (erase)" : ""),
        ratio(static_cast<double>(u.bytes), static_cast<double>(u.floor)),
        format("%.1fx", kBytesTarget), met(ok));
  }

  heading(out, r.updatesMissing.empty()
                   ? "Writes per key (/proc/PID/io; floor: one write for each update the key "
                     "makes, counted under strace)"
                   : "Writes per key (/proc/PID/io; floor: one write, the updates not counted: " +
                         r.updatesMissing + ")");
  for (const UpdateFigure& u : r.updates) {
    const long floor = writesFloor(u);
    // The target column repeats the floor as a plain number, since the allowance is one write per
    // update. The word "updates" is added only when more than one was counted.
    row(out, u.name, std::to_string(u.writes),
        std::to_string(floor) + (u.updates > 1 ? " updates" : ""),
        ratio(static_cast<double>(u.writes), static_cast<double>(floor)), std::to_string(floor),
        met(writesMet(u)));
  }

  heading(out, "System calls per key (strace -c; floor: the echo program's read and write)");
  auto byName = [](const SystemCallFigure& s) {
    std::string text;
    for (const auto& [name, count] : s.byName) {
      // A count under 0.05 would print as 0.0, so it is left out to keep the line short. The JSON
      // keeps such counts.
      if (count < 0.05) continue;
      if (!text.empty()) text += ", ";
      text += name + " " + format("%.1f", count);
    }
    return text;
  };
  // The verdict compares the calls per key with a fixed number, not with the echo's count; the
  // ratio is there for information only.
  for (const SystemCallFigure& s : r.systemCalls) {
    row(out, s.name, format("%.1f", s.perKey), format("%.1f", r.systemCallsFloor.perKey),
        ratio(s.perKey, r.systemCallsFloor.perKey), format("%.0f", kSystemCallsTarget),
        met(s.perKey <= kSystemCallsTarget));
    out << "      " << byName(s) << "\n";
  }
  if (r.systemCallsMissing.empty()) {
    out << "      echo: " << byName(r.systemCallsFloor) << "\n";
  } else {
    out << "  not measured: " << r.systemCallsMissing << "\n";
  }

  heading(out,
          "Instructions per key in user space (callgrind; median of 3 rounds; over a guard fails "
          "the run)");
  // The target column holds the guard, and there is no floor or ratio. Whatever figures exist are
  // listed, even when a reason for missing counts follows.
  for (const auto& figure : r.instructions) {
    row(out, figure.first, std::to_string(figure.second), "", "",
        std::to_string(instructionGuard(figure.first)),
        withinGuard(figure) ? "within guard" : "OVER GUARD");
  }
  if (!r.instructionsMissing.empty()) out << "  not counted: " << r.instructionsMissing << "\n";

  heading(out, "Start-up to the first complete screen, ms median / 99th percentile of " +
                   std::to_string(r.startup.time.count) + " starts");
  row(out, "ppiterm", medianAndP99(r.startup.time, "%.2f"), "", "", "", "");
  row(out, kNcursesFloor, "", medianAndP99(r.ncursesFloor.time, "%.2f"),
      ratio(r.startup.time.median, r.ncursesFloor.time.median), format("%.1fx", kStartupTarget),
      met(r.startup.time.median <= kStartupTarget * r.ncursesFloor.time.median));
  row(out, kWriteFloor, "", medianAndP99(r.writeFloor.time, "%.2f"),
      ratio(r.startup.time.median, r.writeFloor.time.median), "", "");
  row(out, "bytes until then", std::to_string(r.startup.bytes), "", "", "", "");
  row(out, kNcursesFloor, "", std::to_string(r.ncursesFloor.bytes), "", "", "");
  row(out, kWriteFloor, "", std::to_string(r.writeFloor.bytes), "", "", "");

  heading(out, "Memory, KiB");
  // The pointer to member picks which memory figure is shown, so peak and private memory get the
  // same rows and cannot drift apart.
  auto memoryRows = [&](const std::string& name, long Memory::*field) {
    const long value = r.startup.memory.*field;
    row(out, name + ", at start", std::to_string(value), "", "", "", "");
    // The pairs hold pointers, so the floor figures are read in place, not copied.
    for (const auto& [floorName, figure] :
         {std::pair{kNcursesFloor, &r.ncursesFloor}, std::pair{kWriteFloor, &r.writeFloor}}) {
      row(out, floorName, "", std::to_string(figure->memory.*field),
          ratio(static_cast<double>(value), static_cast<double>(figure->memory.*field)), "", "");
    }
    // Compared with no floor, because the floor programs have figures only for their first screen.
    row(out, "  after every screen", std::to_string(r.memoryAfterSession.*field), "", "", "", "");
  };
  memoryRows("peak resident (VmHWM)", &Memory::peakKb);
  memoryRows("private resident", &Memory::privateKb);

  const Verdicts v = verdictsOf(r);
  heading(out, "A script's port accesses per second (floor: one call per command)");
  // The separate calls act as the floor here, and a higher ratio is better, hence the ">=" in the
  // target.
  row(out,
      "session, " + std::to_string(r.scripting.sessionLines) +
          " lines, each answered before the next",
      format("%.0f", r.scripting.sessionAccessesPerSecond),
      format("%.0f", r.scripting.separateAccessesPerSecond),
      ratio(r.scripting.sessionAccessesPerSecond, r.scripting.separateAccessesPerSecond),
      format(">=%.0fx", kSessionTarget), met(v.session));
  row(out, "separate calls: " + std::to_string(r.scripting.separateCalls), "", "", "", "", "");

  out << "\ntargets: idle 0 " << met(v.idle) << "; latency " << met(v.latency) << "; bytes "
      << met(v.bytes) << "; writes " << met(v.writes) << "; system calls " << met(v.systemCalls)
      << "; start-up " << met(v.startup) << "; session " << met(v.session) << "\n";
  // Guards are kept apart from the targets above. The reason for missing counts is passed along
  // with the figures, and an empty list of failures means the guards held.
  const std::vector<std::string> failures = guardFailures(r.instructions, r.instructionsMissing);
  out << "guards: instructions per key " << (failures.empty() ? "held" : "FAILED");
  for (const std::string& failure : failures) out << "; " << failure;
  out << "\n";
}

// Builds the whole object by hand in one string. Each member after the first brings its own
// leading comma, so a new one can go anywhere after "machine". Integers are written in full, while
// doubles go through json and keep six significant digits.
void printJson(const Results& r, std::ostream& out) {
  const Verdicts v = verdictsOf(r);
  std::string line = "{";
  line += "\"machine\":{\"nproc\":" + std::to_string(r.machine.processors) +
          ",\"cpu\":" + json(r.machine.cpu) + ",\"kernel\":" + json(r.machine.kernel) + "}";
  line += ",\"term\":" + json(r.term);
  // The std::string is needed: without it, the + would try to add two character pointers, which
  // does not compile.
  line += std::string(",\"term_bce\":") + (r.backColourErase ? "true" : "false");
  line += ",\"idle_cpu_s_per_s\":" + object(r.idle, [](const IdleFigure& f) {
            return json(f.screen) + ":" + json(f.cpuPerSecond);
          });
  line += ",\"idle_cpu_floor_s_per_s\":0";
  line += ",\"idle_cpu_blocked_s_per_s\":" + json(r.idleBlocked);
  line += ",\"idle_cpu_polling_s_per_s\":" + json(r.idlePolling);
  line += ",\"latency_ms\":" + object(r.latency, [](const auto& entry) {
            return json(entry.first) + ":" + json(entry.second);
          });
  line += ",\"latency_floor_ms\":" + json(r.latencyFloor);
  line += ",\"latency_same_bytes_echo_ms\":" + object(r.latencySameBytes, [](const auto& entry) {
            return json(entry.first) + ":" + json(entry.second);
          });
  // Runs over the latency list, so each kind measured appears here, with null where it has no
  // same-bytes echo.
  line +=
      ",\"latency_excess_over_same_bytes_echo_us\":" + object(r.latency, [&](const auto& entry) {
        return json(entry.first) + ":" + json(excessMicroseconds(r, entry.first, entry.second));
      });
  line += ",\"bytes\":" + object(r.updates, [](const UpdateFigure& u) {
            return json(u.name) + ":" + std::to_string(u.bytes);
          });
  line += ",\"bytes_floor\":" + object(r.updates, [](const UpdateFigure& u) {
            return json(u.name) + ":" + std::to_string(u.floor);
          });
  line += ",\"writes_per_update\":" + object(r.updates, [](const UpdateFigure& u) {
            return json(u.name) + ":" + std::to_string(u.writes);
          });
  line += ",\"writes_per_update_floor\":" + object(r.updates, [](const UpdateFigure& u) {
            return json(u.name) + ":" + std::to_string(writesFloor(u));
          });
  // Null tells a script that the updates were not counted, where zeros would look like
  // measurements. The writes floor above is still given, as 1 for each update left at 0.
  line +=
      ",\"updates_per_key\":" +
      (r.updatesMissing.empty() ? object(r.updates,
                                         [](const UpdateFigure& u) {
                                           return json(u.name) + ":" + std::to_string(u.updates);
                                         })
                                : std::string("null"));
  line += ",\"syscalls_per_key\":" + object(r.systemCalls, [](const SystemCallFigure& s) {
            return json(s.name) + ":" + json(s.perKey);
          });
  // Null when the counts are missing, so that the default 0 is not taken for a measured floor.
  line += ",\"syscalls_per_key_floor\":" +
          (r.systemCallsMissing.empty() ? json(r.systemCallsFloor.perKey) : "null");
  line += ",\"syscalls_by_name\":" + object(r.systemCalls, [](const SystemCallFigure& s) {
            std::string names = "{";
            // Unlike the table, this lists each call however rare. The map keeps the names sorted,
            // so the order is stable from run to run.
            for (const auto& [name, count] : s.byName) {
              if (names.size() > 1) names += ",";
              names += json(name) + ":" + json(count);
            }
            return json(s.name) + ":" + names + "}";
          });
  // Any reason for missing counts turns the whole member into null, even if some figures were
  // collected; the guards below are still listed for those.
  line += ",\"instructions_per_key\":" + (r.instructionsMissing.empty()
                                              ? object(r.instructions,
                                                       [](const auto& figure) {
                                                         return json(figure.first) + ":" +
                                                                std::to_string(figure.second);
                                                       })
                                              : std::string("null"));
  line += ",\"instructions_per_key_guard\":" + object(r.instructions, [](const auto& figure) {
            return json(figure.first) + ":" + std::to_string(instructionGuard(figure.first));
          });
  // Start-up is reduced to its median here; the 99th percentile and the number of starts appear
  // only in the table.
  line += ",\"startup_ms\":" + json(r.startup.time.median);
  line += ",\"startup_ncurses_floor_ms\":" + json(r.ncursesFloor.time.median);
  line += ",\"startup_write_floor_ms\":" + json(r.writeFloor.time.median);
  line += ",\"script_accesses_per_s\":{\"session\":" + json(r.scripting.sessionAccessesPerSecond) +
          ",\"separate_calls\":" + json(r.scripting.separateAccessesPerSecond) + "}";
  // Puts one memory figure of the program, at start and after the session, beside those of the two
  // floor programs.
  auto memory = [&](long Memory::*field) {
    return "{\"start\":" + std::to_string(r.startup.memory.*field) +
           ",\"after_session\":" + std::to_string(r.memoryAfterSession.*field) +
           ",\"ncurses_floor\":" + std::to_string(r.ncursesFloor.memory.*field) +
           ",\"write_floor\":" + std::to_string(r.writeFloor.memory.*field) + "}";
  };
  line += ",\"peak_rss_kb\":" + memory(&Memory::peakKb);
  line += ",\"private_kb\":" + memory(&Memory::privateKb);
  auto flag = [](bool yes) { return std::string(yes ? "true" : "false"); };
  line += ",\"targets_met\":{\"idle\":" + flag(v.idle) + ",\"latency\":" + flag(v.latency) +
          ",\"bytes\":" + flag(v.bytes) + ",\"writes\":" + flag(v.writes) +
          ",\"syscalls\":" + flag(v.systemCalls) + ",\"startup\":" + flag(v.startup) +
          ",\"session\":" + flag(v.session) + "}";
  // Asks guardFailures with the same arguments as the table, but reports only whether anything
  // failed, not what.
  line += std::string(",\"guards_held\":") +
          (guardFailures(r.instructions, r.instructionsMissing).empty() ? "true" : "false");
  line += "}";
  out << line << "\n";
}

}  // namespace ppiterm::bench
