// What an operator feels of ppiterm: the real program on a pseudo-terminal
// whose output is read by libvterm, measured beside small floor programs in
// the same run. Prints a table and, as its last line, the figures as JSON.
#include <getopt.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "byte_floor.h"
#include "e2e/pty_session.h"
#include "guards.h"
#include "instruction_count.h"
#include "process_stats.h"
#include "report.h"
#include "script_bench.h"
#include "syscall_count.h"
#include "terminal_type.h"

#ifndef PPITERM_BENCH_FLOORS
#error "PPITERM_BENCH_FLOORS must name the folder of the floor programs"
#endif

namespace ppiterm::bench {
namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
  std::string term = "tmux-256color";
  bool backColourErase = false;  // from terminfo, for the byte floor
  int keysPerLoop = 400;
  double idleSeconds = 3.0;
  int starts = 15;
  int countedKeys = 120;
  int scriptCalls = 200;
};

std::string floorProgram(const char* name) {
  return std::string(PPITERM_BENCH_FLOORS) + "/" + name;
}

std::unique_ptr<PtySession> start(const Settings& settings, std::vector<std::string> argv) {
  PtySession::Options options;
  options.argv = std::move(argv);
  options.environment = {"TERM=" + settings.term};
  return std::make_unique<PtySession>(options);
}

Snapshot snapshot(const PtySession& session) {
  return session.terminal().snapshot();
}

void progress(const std::string& text) {
  static const auto started = std::chrono::steady_clock::now();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%6.1f s", seconds);
  std::cerr << "bench: " << stamp << "  " << text << std::endl;
}

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Reads until output beyond the first `seen` bytes has come and then been
// quiet for a while: one whole update, however long the program took to begin.
void settleAfter(PtySession& session, std::size_t seen) {
  if (!session.waitFor([&] { return session.output().size() > seen; }, 10s)) {
    throw std::runtime_error("no output from the program:\n" + session.screenText());
  }
  session.settle(120ms, 5s);
}

void pressAndSettle(PtySession& session, std::string_view keys) {
  const std::size_t seen = session.output().size();
  session.send(keys);
  settleAfter(session, seen);
}

void waitUntilRaw(PtySession& session) {
  if (!session.waitFor([&] { return (session.terminalModes().c_lflag & ICANON) == 0; })) {
    throw std::runtime_error("the program never set its terminal to raw mode");
  }
}

// The cells that differ between two screens, the last first: a screen is
// drawn from the top, so its end tells first whether it is complete.
std::vector<int> changedCells(const Snapshot& before, const Snapshot& after) {
  std::vector<int> cells;
  for (int index = static_cast<int>(after.cells.size()) - 1; index >= 0; --index) {
    if (!sameLook(before.cells[static_cast<std::size_t>(index)],
                  after.cells[static_cast<std::size_t>(index)])) {
      cells.push_back(index);
    }
  }
  return cells;
}

std::string describe(std::string_view keys) {
  return keys == "\r" ? "Enter" : std::string(keys);
}

// ---------------------------------------------------------------- updates

struct Step {
  const char* name;  // nullptr: a step on the way, not measured
  const char* keys;
};

// Every kind of update, in an order the screens allow.
const Step kUpdates[] = {
    {"toggle (4)", "4"},
    {"port-mode to error box (x)", "x"},
    {"error box to port-mode (z)", "z"},
    {"port-mode to initialisation (i)", "i"},
    {"question box to port-mode (j)", "j"},
    {nullptr, "i"},
    {"question box to transfer (n)", "n"},
    {"port read (1)", "1"},
    {"status read (7)", "7"},
    {"transfer to byte entry (4)", "4"},
    {"entry digit (4)", "4"},
    {"port write (Enter)", "\r"},
    {"clear values (l)", "l"},
    {"transfer to port-mode (i)", "i"},
};

UpdateFigure updateFigure(const std::string& name, const PtySession& session, std::size_t from,
                          const Snapshot& before, const Snapshot& after, long writes,
                          bool backColourErase) {
  const ByteFloor floor = byteFloor(before, after, backColourErase);
  // The floor is only honest if its bytes do show the same change.
  EmulatedTerminal replay(after.rows, after.columns);
  replay.feed(std::string_view(session.output()).substr(0, from));
  replay.feed(floor.sequence);
  if (!sameScreen(replay.snapshot(), after)) {
    throw std::logic_error("the byte floor of \"" + name + "\" does not show the same screen");
  }
  UpdateFigure figure;
  figure.name = name;
  figure.bytes = static_cast<long>(session.output().size() - from);
  figure.floor = static_cast<long>(floor.bytes());
  figure.floorClears = floor.clears;
  figure.writes = writes;
  return figure;
}

// The first complete screen, which the start-up figures wait for, and the
// bytes the program wrote for it, which one of their floors writes.
struct FirstScreen {
  Snapshot cells;
  std::string bytes;
};

FirstScreen measureUpdates(const Settings& settings, Results& results) {
  progress("bytes and writes of every kind of update");
  auto session = start(settings, ppitermCommand());
  settleAfter(*session, 0);
  const EmulatedTerminal fresh(kScreenRows, kScreenColumns);
  const FirstScreen first{snapshot(*session), session->output()};
  results.updates.push_back(updateFigure("first draw", *session, 0, fresh.snapshot(), first.cells,
                                         ioCounts(session->pid()).writes,
                                         settings.backColourErase));
  for (const Step& step : kUpdates) {
    const Snapshot before = snapshot(*session);
    const std::size_t from = session->output().size();
    const IoCounts io = ioCounts(session->pid());
    pressAndSettle(*session, step.keys);
    if (step.name == nullptr) continue;
    const long writes = ioCounts(session->pid()).writes - io.writes;
    results.updates.push_back(updateFigure(step.name, *session, from, before, snapshot(*session),
                                           writes, settings.backColourErase));
  }
  results.memoryAfterSession = memoryOf(session->pid());
  session->send("q");
  session->waitForExit();
  return first;
}

// The updates each step makes, the floor of its writes: the same steps once
// more with the program under strace and tracing its port accesses, every
// write call logged. A key's terminal writes with no port access between them
// are one update; the initialisation, which shows each chip's row before it
// writes that chip, makes three. Each update should be one write.
void measureUpdateCounts(const Settings& settings, Results& results) {
  progress("updates per key (strace)");
  try {
    TempFile log;
    TempFile trace;
    auto session =
        start(settings,
              loggingWrites(log.path(), ppitermCommand({"--simulate", "--trace", trace.path()})));
    WriteLog writes(log.path());
    settleAfter(*session, 0);
    std::vector<UpdateCount> counts = {updatesOf(writes.next())};
    for (const Step& step : kUpdates) {
      pressAndSettle(*session, step.keys);
      const UpdateCount count = updatesOf(writes.next());
      if (step.name != nullptr) counts.push_back(count);
    }
    session->send("q");
    if (!session->waitForExit(10s)) throw std::runtime_error("ppiterm did not end under strace");
    if (counts.size() != results.updates.size()) throw std::logic_error("steps miscounted");
    for (std::size_t i = 0; i < counts.size(); ++i) {
      UpdateFigure& figure = results.updates[i];
      // The same program and keys: the writes to the terminal are the same.
      if (counts[i].terminalWrites != figure.writes) {
        throw std::runtime_error(figure.name + ": " + std::to_string(counts[i].terminalWrites) +
                                 " writes under strace, " + std::to_string(figure.writes) +
                                 " without");
      }
      figure.updates = counts[i].updates;
    }
  } catch (const std::exception& error) {
    for (UpdateFigure& figure : results.updates) figure.updates = 0;
    results.updatesMissing = error.what();
    progress("no update counts: " + results.updatesMissing);
  }
}

// ---------------------------------------------------------------- latency

struct LoopKey {
  const char* kind;
  const char* keys;
};

// Keys repeated in a cycle that comes back to where it started, each
// changing the screen.
struct Loop {
  const char* name;
  std::vector<const char*> setup;
  std::vector<LoopKey> cycle;
  std::vector<Snapshot> shown;     // what each key of the cycle leads to
  std::vector<std::size_t> bytes;  // and the bytes it writes for that
};

std::vector<Loop> loops() {
  return {
      {"toggle", {}, {{"toggle", "1"}, {"toggle", "1"}}, {}, {}},
      {"screen switch",
       {"i", "n"},
       {{"screen switch", "i"}, {"screen switch", "i"}, {"screen switch", "n"}},
       {},
       {}},
      {"port and status read",
       {"i", "n"},
       {{"port read", "1"}, {"port read", "2"}, {"clear values", "l"}, {"status read", "7"}},
       {},
       {}},
      {"byte entry and write",
       {"4", "i", "n"},
       {{"entry open", "4"},
        {"entry digit", "1"},
        {"port write", "\r"},
        {"entry open", "4"},
        {"entry digit", "2"},
        {"port write", "\r"}},
       {},
       {}},
  };
}

std::unique_ptr<PtySession> startLoop(const Settings& settings, const Loop& loop,
                                      std::vector<std::string> argv) {
  auto session = start(settings, std::move(argv));
  settleAfter(*session, 0);
  for (const char* keys : loop.setup) pressAndSettle(*session, keys);
  // Once round the cycle: from then on each key shows its steady state.
  for (const LoopKey& key : loop.cycle) pressAndSettle(*session, key.keys);
  return session;
}

// Sends the key and waits until the screen shows `target`: the cursor in its
// place and every cell as there. The time it took, up to the read that
// brought the last of the output: what the emulator then does with the bytes
// (more of them than the echo's one) and the check of 2,000 cells are this
// bench's work, not the program's. The cells the key changes are checked
// first, which turns a partial update away cheaply.
double pressUntilShown(PtySession& session, std::string_view keys, const Snapshot& target,
                       const std::vector<int>& changed) {
  const auto start = Clock::now();
  session.send(keys);
  const bool shown = session.waitFor([&] {
    return session.terminal().cursorAt(target) && session.terminal().shows(target, &changed) &&
           session.terminal().shows(target);
  });
  if (!shown) {
    throw std::runtime_error("key " + describe(keys) + " never led to the expected screen:\n" +
                             session.screenText());
  }
  return std::chrono::duration<double, std::milli>(session.lastRead() - start).count();
}

// Between two keys the program is given a moment to finish its update and go
// back to waiting, as it has between an operator's keys.
void pause(PtySession& session) {
  session.settle(3ms, 3ms);
}

// One key to an echo program: the time until the read that brought the last
// of its `bytes` bytes of answer.
double echoKey(PtySession& echo, std::string_view key = "x", std::size_t bytes = 1) {
  pause(echo);
  const std::size_t size = echo.output().size();
  const auto started = Clock::now();
  echo.send(key);
  if (!echo.waitFor([&] { return echo.output().size() >= size + bytes; })) {
    throw std::runtime_error("the echo program stopped answering");
  }
  return std::chrono::duration<double, std::milli>(echo.lastRead() - started).count();
}

using Samples = std::vector<std::pair<std::string, std::vector<double>>>;

void addSample(Samples& samples, const std::string& kind, double ms) {
  auto entry = samples.begin();
  while (entry != samples.end() && entry->first != kind) ++entry;
  if (entry == samples.end()) {
    samples.push_back({kind, {}});
    entry = samples.end() - 1;
  }
  entry->second.push_back(ms);
}

// The echo timed beside the program's keys: its one-byte answer, the floor,
// and an answer of as many bytes as the program's update of the key.
struct EchoFloors {
  PtySession* echo = nullptr;
  std::vector<double>* samples = nullptr;
  Samples* sameBytesSamples = nullptr;
};

// `keys` keys of the loop (whole cycles), each timed into `samples` if given;
// with `floors`, each beside one key to each echo program, so that all see the
// machine in the same state.
void runCycles(PtySession& session, const Loop& loop, int keys, Samples* samples = nullptr,
               const EchoFloors* floors = nullptr) {
  const std::size_t length = loop.cycle.size();
  std::vector<std::vector<int>> changed;
  for (std::size_t i = 0; i < length; ++i) {
    changed.push_back(changedCells(loop.shown[(i + length - 1) % length], loop.shown[i]));
  }
  for (int sent = 0; sent < keys || sent % static_cast<int>(length) != 0; ++sent) {
    const std::size_t i = static_cast<std::size_t>(sent) % length;
    if (floors != nullptr) {
      floors->samples->push_back(echoKey(*floors->echo));
      addSample(*floors->sameBytesSamples, loop.cycle[i].kind,
                echoKey(*floors->echo, "#" + std::to_string(loop.bytes[i]) + ";", loop.bytes[i]));
    }
    pause(session);
    const double ms = pressUntilShown(session, loop.cycle[i].keys, loop.shown[i], changed[i]);
    if (samples != nullptr) addSample(*samples, loop.cycle[i].kind, ms);
  }
}

void measureLatency(const Settings& settings, std::vector<Loop>& allLoops, Results& results) {
  progress("key-to-screen latency");
  Samples samples;
  Samples sameBytes;
  std::vector<double> all;
  std::vector<double> floor;
  auto echo = start(settings, {floorProgram("bench_echo_keys")});
  waitUntilRaw(*echo);
  for (Loop& loop : allLoops) {
    auto session = startLoop(settings, loop, ppitermCommand());
    for (const LoopKey& key : loop.cycle) {
      const std::size_t from = session->output().size();
      pressAndSettle(*session, key.keys);
      loop.shown.push_back(snapshot(*session));
      loop.bytes.push_back(session->output().size() - from);
    }
    for (std::size_t i = 0; i < loop.shown.size(); ++i) {
      if (sameCells(loop.shown[i], loop.shown[(i + loop.shown.size() - 1) % loop.shown.size()])) {
        throw std::logic_error(std::string("a key of the ") + loop.name +
                               " cycle changes nothing on the screen");
      }
    }
    const EchoFloors floors{echo.get(), &floor, &sameBytes};
    runCycles(*session, loop, settings.keysPerLoop, &samples, &floors);
    session->send("q");
    session->waitForExit();
  }
  for (const auto& [kind, values] : samples) {
    results.latency.push_back({kind, percentilesOf(values)});
    all.insert(all.end(), values.begin(), values.end());
  }
  results.latency.push_back({"all keys", percentilesOf(all)});
  std::vector<double> allSameBytes;
  for (const auto& [kind, values] : sameBytes) {
    results.latencySameBytes.push_back({kind, percentilesOf(values)});
    allSameBytes.insert(allSameBytes.end(), values.begin(), values.end());
  }
  results.latencySameBytes.push_back({"all keys", percentilesOf(allSameBytes)});

  echo->send("q");
  echo->waitForExit();
  results.latencyFloor = percentilesOf(floor);
}

// ---------------------------------------------------------------- system calls

// The calls of a run with `keys` keys less those of one without keys, per key.
SystemCallFigure perKeyFigure(const std::string& name, const std::map<std::string, long>& base,
                              const std::map<std::string, long>& counted, int keys) {
  SystemCallFigure figure;
  figure.name = name;
  for (const auto& [call, calls] : counted) {
    const auto old = base.find(call);
    const double perKey = static_cast<double>(calls - (old == base.end() ? 0 : old->second)) / keys;
    if (std::abs(perKey) >= 0.005) figure.byName[call] = perKey;
    figure.perKey += perKey;
  }
  return figure;
}

// The calls of a run with `keys` keys of the loop, less those of a run that
// only starts, sets up and ends: what the keys cost, per key.
SystemCallFigure systemCallsOf(const Settings& settings, const Loop& loop) {
  auto run = [&](int keys) {
    TempFile summary;
    auto session = startLoop(settings, loop, countingSystemCalls(summary.path(), ppitermCommand()));
    runCycles(*session, loop, keys);
    session->send("q");
    if (!session->waitForExit(10s)) throw std::runtime_error("ppiterm did not end under strace");
    return readSystemCallSummary(summary.path());
  };
  const int keys = settings.countedKeys;
  const auto base = run(0);
  const auto counted = run(keys);
  const int sent =
      ((keys + static_cast<int>(loop.cycle.size()) - 1) / static_cast<int>(loop.cycle.size())) *
      static_cast<int>(loop.cycle.size());
  return perKeyFigure(loop.name, base, counted, sent);
}

SystemCallFigure echoSystemCalls(const Settings& settings) {
  auto run = [&](int keys) {
    TempFile summary;
    auto session =
        start(settings, countingSystemCalls(summary.path(), {floorProgram("bench_echo_keys")}));
    waitUntilRaw(*session);
    for (int i = 0; i < keys; ++i) {
      pause(*session);
      const std::size_t size = session->output().size();
      session->send("x");
      session->waitFor([&] { return session->output().size() > size; });
    }
    session->send("q");
    session->waitForExit(10s);
    return readSystemCallSummary(summary.path());
  };
  const auto base = run(0);
  const auto counted = run(settings.countedKeys);
  return perKeyFigure("echo", base, counted, settings.countedKeys);
}

void measureSystemCalls(const Settings& settings, const std::vector<Loop>& allLoops,
                        Results& results) {
  progress("system calls per key (strace)");
  // strace needs ptrace, which some containers and security settings refuse:
  // then the other figures still count.
  try {
    auto check = start(settings, countingSystemCalls("/dev/null", {"/bin/true"}));
    if (!check->waitForExit(10s) || check->exitCode() != 0) {
      throw std::runtime_error("strace does not run here (exit status " +
                               std::to_string(check->exitCode()) +
                               "): tools/deps.sh bench installs it; it needs ptrace");
    }
    for (const Loop& loop : allLoops) results.systemCalls.push_back(systemCallsOf(settings, loop));
    results.systemCallsFloor = echoSystemCalls(settings);
  } catch (const std::exception& error) {
    results.systemCalls.clear();
    results.systemCallsMissing = error.what();
    progress("no system call counts: " + results.systemCallsMissing);
  }
}

// ---------------------------------------------------------------- instructions

// The instructions each key costs in user space, by kind: the program under
// callgrind, a dump of the count after each key once the screen has settled,
// three rounds of each cycle, the median of each kind. Deterministic, unlike
// the timings: the work itself, not the machine's load.
void measureInstructions(const Settings& settings, const std::vector<Loop>& allLoops,
                         Results& results) {
  progress("instructions per key (callgrind)");
  constexpr int kRounds = 3;
  try {
    std::map<std::string, std::vector<double>> byKind;
    std::vector<std::string> order;
    for (const Loop& loop : allLoops) {
      TempDirectory dumps;
      auto session =
          startLoop(settings, loop, countingInstructions(dumps.path(), ppitermCommand()));
      dumpInstructions(session->pid());  // everything before the first counted key
      std::vector<std::string> kinds;
      for (int round = 0; round < kRounds; ++round) {
        for (const LoopKey& key : loop.cycle) {
          pressAndSettle(*session, key.keys);
          dumpInstructions(session->pid());
          kinds.push_back(key.kind);
        }
      }
      session->send("q");
      if (!session->waitForExit(30s))
        throw std::runtime_error("ppiterm did not end under valgrind");
      const std::vector<long> counts = readInstructionDumps(dumps.path());
      if (counts.size() != kinds.size() + 1) {
        throw std::runtime_error(std::to_string(counts.size()) + " callgrind dumps for " +
                                 std::to_string(kinds.size() + 1) + " requests");
      }
      for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (byKind.find(kinds[i]) == byKind.end()) order.push_back(kinds[i]);
        byKind[kinds[i]].push_back(static_cast<double>(counts[i + 1]));
      }
    }
    for (const std::string& kind : order) {
      results.instructions.push_back({kind, static_cast<long>(percentilesOf(byKind[kind]).median)});
    }
  } catch (const std::exception& error) {
    results.instructions.clear();
    results.instructionsMissing =
        std::string(error.what()) + " (tools/deps.sh bench installs valgrind)";
    progress("no instruction counts: " + results.instructionsMissing);
  }
}

// ---------------------------------------------------------------- idle

struct IdleCase {
  const char* screen;
  std::vector<const char*> keys;
};

void measureIdle(const Settings& settings, Results& results) {
  progress("idle cost on every screen");
  const std::vector<IdleCase> cases = {
      {"port-mode", {}},
      {"error box", {"x"}},
      {"question box", {"i"}},
      {"transfer", {"i", "n"}},
      {"byte entry", {"4", "i", "n", "4"}},
  };
  std::vector<std::unique_ptr<PtySession>> sessions;
  for (const IdleCase& c : cases) {
    sessions.push_back(start(settings, ppitermCommand()));
    settleAfter(*sessions.back(), 0);
    for (const char* keys : c.keys) pressAndSettle(*sessions.back(), keys);
  }
  sessions.push_back(start(settings, {floorProgram("bench_echo_keys")}));
  sessions.push_back(start(settings, {floorProgram("bench_poll_keys")}));
  for (std::size_t i = cases.size(); i < sessions.size(); ++i) waitUntilRaw(*sessions[i]);

  std::vector<double> before;
  for (const auto& session : sessions) before.push_back(cpuSeconds(session->pid()));
  const auto started = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(settings.idleSeconds));
  const double seconds = millisecondsSince(started) / 1000.0;
  std::vector<double> rates;
  for (std::size_t i = 0; i < sessions.size(); ++i) {
    rates.push_back((cpuSeconds(sessions[i]->pid()) - before[i]) / seconds);
  }
  results.idleSeconds = seconds;
  for (std::size_t i = 0; i < cases.size(); ++i)
    results.idle.push_back({cases[i].screen, rates[i]});
  results.idleBlocked = rates[cases.size()];
  results.idlePolling = rates[cases.size() + 1];
  // Not every screen ends on "q"; the sessions end their programs when they go.
}

// ---------------------------------------------------------------- start-up

// The cells for the ncurses floor, one a line.
void writeScreenFile(const Snapshot& screen, const std::string& path) {
  std::ofstream out(path);
  for (const Cell& cell : screen.cells) {
    const int flags = (cell.pen.bold ? 1 : 0) | (cell.pen.underline ? 2 : 0) |
                      (cell.pen.blink ? 4 : 0) | (cell.pen.reverse ? 8 : 0);
    out << cell.pen.foreground << ' ' << cell.pen.background << ' ' << flags << ' ' << std::hex
        << static_cast<unsigned long>(cell.text.empty() ? 0 : cell.text[0]) << std::dec << '\n';
  }
}

// Three programs that draw the same first screen, started in turn: ppiterm,
// a plain C program with ncursesw drawing the same cells, and a plain C
// program with no library writing ppiterm's own bytes of that screen.
void measureStartup(const Settings& settings, const FirstScreen& firstScreen, Results& results) {
  progress("start-up and memory");
  const Snapshot& first = firstScreen.cells;
  TempFile screenFile;
  writeScreenFile(first, screenFile.path());
  TempFile bytesFile;
  std::ofstream(bytesFile.path(), std::ios::binary) << firstScreen.bytes;
  const EmulatedTerminal fresh(first.rows, first.columns);
  const std::vector<int> order = changedCells(fresh.snapshot(), first);
  auto timeStart = [&](std::vector<std::string> argv, StartFigure& figure,
                       std::vector<double>& times) {
    const auto started = Clock::now();
    auto session = start(settings, std::move(argv));
    double elapsed = -1;
    if (!session->waitFor([&] {
          if (!session->terminal().shows(first, &order)) return false;
          const double seen = millisecondsSince(started);
          if (!session->terminal().shows(first)) return false;
          elapsed = seen;
          return true;
        })) {
      throw std::runtime_error("the first screen never appeared:\n" + session->screenText());
    }
    figure.memory = memoryOf(session->pid());
    figure.bytes = static_cast<long>(session->output().size());
    session->send("q");
    session->waitForExit();
    times.push_back(elapsed);
  };
  std::vector<double> program;
  std::vector<double> ncurses;
  std::vector<double> written;
  for (int i = 0; i < settings.starts; ++i) {
    timeStart(ppitermCommand(), results.startup, program);
    timeStart({floorProgram("bench_ncurses_screen"), std::to_string(first.rows),
               std::to_string(first.columns), screenFile.path()},
              results.ncursesFloor, ncurses);
    timeStart({floorProgram("bench_write_screen"), bytesFile.path()}, results.writeFloor, written);
  }
  results.startup.time = percentilesOf(program);
  results.ncursesFloor.time = percentilesOf(ncurses);
  results.writeFloor.time = percentilesOf(written);
}

// ---------------------------------------------------------------- main

void usage(std::ostream& out) {
  out << "usage: ppiterm_bench [--term TERM] [--keys N] [--idle SECONDS] [--starts N]\n"
         "  --term TERM      the terminal type ppiterm is run with (default tmux-256color)\n"
         "  --keys N         keys per latency cycle (default 400)\n"
         "  --idle SECONDS   how long each screen is watched idle (default 3)\n"
         "  --starts N       start-ups timed of each program (default 15)\n";
}

int run(int argc, char** argv) {
  Settings settings;
  const option longOptions[] = {
      {"term", required_argument, nullptr, 't'}, {"keys", required_argument, nullptr, 'k'},
      {"idle", required_argument, nullptr, 'i'}, {"starts", required_argument, nullptr, 's'},
      {"help", no_argument, nullptr, 'h'},       {nullptr, 0, nullptr, 0}};
  for (int c; (c = getopt_long(argc, argv, "", longOptions, nullptr)) != -1;) {
    switch (c) {
      case 't':
        settings.term = optarg;
        break;
      case 'k':
        settings.keysPerLoop = std::max(1, std::atoi(optarg));
        break;
      case 'i':
        settings.idleSeconds = std::max(0.1, std::atof(optarg));
        break;
      case 's':
        settings.starts = std::max(1, std::atoi(optarg));
        break;
      case 'h':
        usage(std::cout);
        return 0;
      default:
        usage(std::cerr);
        return 2;
    }
  }
  if (optind != argc) {
    usage(std::cerr);
    return 2;
  }

  Results results;
  results.machine = thisMachine();
  results.term = settings.term;
  settings.backColourErase = erasesInBackground(settings.term);
  results.backColourErase = settings.backColourErase;
  const FirstScreen first = measureUpdates(settings, results);
  measureUpdateCounts(settings, results);
  measureIdle(settings, results);
  std::vector<Loop> allLoops = loops();
  measureLatency(settings, allLoops, results);
  measureSystemCalls(settings, allLoops, results);
  measureInstructions(settings, allLoops, results);
  measureStartup(settings, first, results);
  progress("a script: a session and separate calls");
  results.scripting = measureScripting(settings.scriptCalls);
  progress("done");
  printTable(results, std::cout);
  printJson(results, std::cout);
  const std::vector<std::string> over =
      guardFailures(results.instructions, results.instructionsMissing);
  for (const std::string& failure : over) std::cerr << "bench: guard failed: " << failure << "\n";
  return over.empty() ? 0 : 1;
}

}  // namespace
}  // namespace ppiterm::bench

int main(int argc, char** argv) {
  try {
    return ppiterm::bench::run(argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "bench: " << error.what() << "\n";
    return 1;
  }
}
