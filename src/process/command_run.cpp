#include "process/command_run.h"

#include <limits.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iostream>

#include "app/port_operations.h"
#include "app/port_report.h"
#include "bus/bus_error.h"
#include "bus/system_error_text.h"
#include "process/back_end.h"
#include "process/ending_signals.h"
#include "process/privilege_drop.h"
#include "process/stop_signals.h"
#include "process/trace_report.h"

namespace ppiterm {
namespace {

using namespace std::chrono_literals;

// One message line on standard error. Written directly, not through a
// stream: a failed or interrupted write does not silence the later ones, and
// an ending signal ends a write that blocks.
void reportLine(std::string_view message) {
  std::string line = "ppiterm: " + std::string(message) + "\n";
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR && stop_signals::received() == 0) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

constexpr auto kLockRetry = 20ms;
constexpr auto kLockPatience = 1s;

class Runner {
 public:
  explicit Runner(CommandEnvironment& environment) : env_(environment) {}

  int run(const std::vector<Command>& commands) {
    try {
      for (const Command& command : commands) {
        if (int signo = env_.stopSignal()) return 128 + signo;
        if (std::optional<int> status = runOne(command)) return *status;
      }
    } catch (const StateFileError& error) {
      env_.report(error.what());
      return kStatusNoPort;
    }
    return kStatusDone;
  }

 private:
  // A result of none means: go on with the next command.
  using Step = std::optional<int>;

  Step runOne(const Command& command) {
    if (command.kind == Command::Kind::kWatch) return watch(command);
    if (!take()) return 128 + env_.stopSignal();
    Step status = perform(command);
    give();
    return status;
  }

  Step perform(const Command& command) {
    switch (command.kind) {
      case Command::Kind::kInit: {
        env_.board.directions = command.directions;
        computeControlWords(env_.board);
        if (!answered([&] { initialiseBoard(env_.bus, env_.board); }))
          return noAnswer("Initialisierung: keine Antwort beim Schreiben");
        return env_.output(env_.json ? controlWordsJson(env_.board) : controlWordsText(env_.board));
      }
      case Command::Kind::kWrite: {
        int pn = command.ports.front();
        env_.board.dataValue(pn) = command.value;
        if (!answered([&] { writePortByte(env_.bus, pn, command.value); }))
          return noAnswer(portText(pn) + ": keine Antwort beim Schreiben");
        return report({command.name, pn, command.value, ""});
      }
      case Command::Kind::kRead:
        for (int pn : command.ports) {
          std::optional<std::uint8_t> value = read(pn);
          if (!value) return kStatusNoAnswer;
          if (Step status = report({command.name, pn, *value, ""})) return status;
        }
        return std::nullopt;
      case Command::Kind::kWatch:
        break;
    }
    return std::nullopt;
  }

  // Reads the ports, prints a line for each at the start and one for each
  // change after it, and sleeps between two reads.
  Step watch(const Command& command) {
    std::vector<std::uint8_t> values;
    if (Step status = readAll(command, values)) return status;
    std::string time = env_.now();
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (Step status = report({command.name, command.ports[i], values[i], time})) return status;
    }
    long changes = 0;
    for (;;) {
      if (!env_.pause(command.interval)) return endOfWatch();
      std::vector<std::uint8_t> next;
      if (Step status = readAll(command, next)) return status;
      time = env_.now();
      for (std::size_t i = 0; i < next.size(); ++i) {
        if (next[i] == values[i]) continue;
        if (Step status = report({command.name, command.ports[i], next[i], time})) return status;
        if (command.count && ++changes >= *command.count) return std::nullopt;
      }
      values = std::move(next);
    }
  }

  // SIGINT, SIGTERM or SIGHUP end a watch and the run as done; any other
  // ending signal ends it with 128 + its number.
  int endOfWatch() const {
    const int signo = env_.stopSignal();
    return ending_signals::isStopSignal(signo) ? kStatusDone : 128 + signo;
  }

  // One read of every port of a watch; a signal while waiting for the board
  // ends the watch as a signal during its sleep does.
  Step readAll(const Command& command, std::vector<std::uint8_t>& values) {
    if (!take()) return endOfWatch();
    for (int pn : command.ports) {
      std::optional<std::uint8_t> value = read(pn);
      if (!value) {
        give();
        return kStatusNoAnswer;
      }
      values.push_back(*value);
    }
    give();
    return std::nullopt;
  }

  std::optional<std::uint8_t> read(int pn) {
    std::uint8_t value = 0;
    if (!answered([&] { value = readPortValue(env_.bus, pn); })) {
      noAnswer(portText(pn) + ": keine Antwort beim Lesen");
      return std::nullopt;
    }
    return value;
  }

  Step report(const PortReport& value) {
    return env_.output(env_.json ? portReportJson(value) : portReportText(value));
  }

  int noAnswer(const std::string& what) {
    env_.report(what + " " + env_.portPlace +
                " (EPP-Zeitüberschreitung). Tipp: Prüfen Sie das Kabel und die Stromversorgung der "
                "Karte, und initialisieren Sie sie dann mit init.");
    return kStatusNoAnswer;
  }

  static std::string portText(int pn) {
    return "Port " + std::to_string(pn) + " (" + std::string(portName(pn)) + ")";
  }

  // Whether the board answered every access `accesses` makes; a back end
  // that cannot tell counts as answering.
  template <typename Accesses>
  bool answered(Accesses&& accesses) {
    const std::uint64_t before = unanswered();
    accesses();
    return unanswered() == before;
  }

  std::uint64_t unanswered() const {
    return env_.noAnswers ? env_.noAnswers->unansweredAccesses() : 0;
  }

  bool take() {
    if (!env_.boardFile) return true;
    return takeSharedBoard(*env_.boardFile, *env_.simulatedBoard, env_.pause, env_.report);
  }
  void give() {
    if (env_.boardFile) env_.boardFile->give(*env_.simulatedBoard);
  }

  CommandEnvironment& env_;
};

// How a write of all of `text` to `fd` ended: 0 when done, -1 when an ending
// signal came first (the rest is not written), else the errno that failed it.
int writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    if (!stop_signals::waitWritable(fd)) return -1;
    // At most PIPE_BUF at a time: a pipe that poll() calls writable takes
    // that much without blocking.
    ssize_t written = ::write(fd, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return written < 0 ? errno : EIO;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// One line on standard output, at once (a watch's reader waits for it).
std::optional<int> writeLine(std::string_view text) {
  const int result = writeAll(STDOUT_FILENO, std::string(text) + "\n");
  if (result == 0) return std::nullopt;
  // A reader that does not read cannot hold the end up.
  if (result < 0) return 128 + stop_signals::received();
  // A reader that has had enough (`| head`) ends the run as done.
  if (result == EPIPE) return kStatusDone;
  reportLine("Die Ausgabe lässt sich nicht schreiben: " + systemErrorText(result));
  return kStatusNoPort;
}

}  // namespace

int runCommands(const std::vector<Command>& commands, CommandEnvironment& environment) {
  return Runner(environment).run(commands);
}

bool takeSharedBoard(SimulatedBoardFile& file, SimulatedBoard& board,
                     const std::function<bool(std::chrono::milliseconds)>& pause,
                     const std::function<void(std::string_view)>& report) {
  std::chrono::milliseconds waited{0};
  bool told = false;
  while (!file.tryTake(board)) {
    if (!told && waited >= kLockPatience) {
      report(
          "Die simulierte Karte in " + file.path() +
          " wird von einem anderen Aufruf von ppiterm benutzt; das Programm wartet, bis sie frei "
          "ist.");
      told = true;
    }
    if (!pause(kLockRetry)) return false;
    waited += kLockRetry;
  }
  return true;
}

bool takeBoardForScreens(const Options& options, const OpenBackEnd& backEnd,
                         std::unique_ptr<SimulatedBoardFile>& file) {
  if (!options.simulatedStateFile || !backEnd.simulatedBoard) return true;
  auto sleep = [](std::chrono::milliseconds duration) {
    // A signal ends the program through its handlers.
    timespec time{0, static_cast<long>(duration.count()) * 1'000'000};
    nanosleep(&time, nullptr);
    return true;
  };
  try {
    file =
        std::make_unique<SimulatedBoardFile>(*options.simulatedStateFile, options.simulatedStatus);
    takeSharedBoard(*file, *backEnd.simulatedBoard, sleep, reportLine);
  } catch (const StateFileError& error) {
    reportLine(error.what());
    file.reset();
    return false;
  }
  return true;
}

bool giveBoardAfterScreens(SimulatedBoardFile* file, const OpenBackEnd& backEnd) {
  if (!file) return true;
  try {
    file->give(*backEnd.simulatedBoard);
  } catch (const StateFileError& error) {
    reportLine(error.what());
    return false;
  }
  return true;
}

std::string timeStamp() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  char date[32];
  char zone[8];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  std::strftime(zone, sizeof zone, "%z", &local);  // "+0200"
  char milliseconds[8];
  std::snprintf(milliseconds, sizeof milliseconds, ".%03d",
                static_cast<int>(now.tv_nsec / 1'000'000 % 1000));
  std::string offset(zone);
  if (offset.size() == 5) offset.insert(3, ":");
  return std::string(date) + milliseconds + offset;
}

int runCommandLine(const Options& options) {
  CommandList list = parseCommands(options.commandWords, readScriptFile);
  if (!list.error.empty()) {
    std::cerr << "ppiterm: " << list.error << "\n(ppiterm --help zeigt die Befehle)\n";
    return kStatusBadCommand;
  }

  OpenBackEnd backEnd;
  std::unique_ptr<SimulatedBoardFile> boardFile;
  try {
    backEnd = openBackEnd(options);
    // After the back end: root has been given up, the file is the operator's.
    if (options.simulatedStateFile) {
      boardFile = std::make_unique<SimulatedBoardFile>(*options.simulatedStateFile,
                                                       options.simulatedStatus);
    }
  } catch (const BusOpenError& error) {
    reportLine(error.what());
    return kStatusNoPort;
  } catch (const PrivilegeDropError& error) {
    reportLine(error.what());
    return kStatusNoPort;
  } catch (const StateFileError& error) {
    reportLine(error.what());
    return kStatusNoPort;
  }

  stop_signals::install();
  BoardState board;
  EppBus bus(backEnd.port(), board.lptBase);
  CommandEnvironment environment{
      .bus = bus,
      .board = board,
      .noAnswers = backEnd.noAnswers,
      .portPlace = options.backEnd == BackEnd::kSimulated ? "von der simulierten Karte"
                                                          : "über " + options.device,
      .boardFile = boardFile.get(),
      .simulatedBoard = backEnd.simulatedBoard,
      .json = options.json,
      .output = writeLine,
      .report = reportLine,
      .pause = stop_signals::pause,
      .stopSignal = stop_signals::received,
      .now = timeStamp,
  };
  const int status = runCommands(list.commands, environment);
  // The trace's report comes in any case; a failed command's status comes first.
  const int traceStatus = reportTrace(backEnd.trace.get(), std::cerr);
  return status != kStatusDone ? status : traceStatus;
}

}  // namespace ppiterm
