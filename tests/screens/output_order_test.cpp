// What the operator sees comes before what the board gets: each step's
// screen is on the terminal before its bus accesses go out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bus/epp_bus.h"
#include "bus/port_io.h"
#include "bus/trace_port.h"
#include "console/console.h"
#include "screens/screens.h"
#include "support/headless_terminal.h"
#include "support/recording_port.h"

namespace ppiterm {
namespace {

// One timeline of the screens handed to the terminal and the bus accesses.
struct Timeline {
  struct Event {
    std::string access;  // "W 37B EA", or "" for a screen shown
    Screen screen;
  };
  std::vector<Event> events;

  // Index of the first screen shown that satisfies `shows`, or -1.
  int firstScreen(const std::function<bool(const Screen&)>& shows) const {
    for (std::size_t i = 0; i < events.size(); ++i) {
      if (events[i].access.empty() && shows(events[i].screen)) return static_cast<int>(i);
    }
    return -1;
  }
  // Index of the first access `access` from `from` on, or -1.
  int firstAccess(std::string_view access, int from = 0) const {
    for (std::size_t i = static_cast<std::size_t>(from); i < events.size(); ++i) {
      if (events[i].access == access) return static_cast<int>(i);
    }
    return -1;
  }
};

class TimelineTerminal : public HeadlessTerminal {
 public:
  explicit TimelineTerminal(Timeline& timeline) : timeline_(timeline) {}
  void present(const Screen& screen) override {
    HeadlessTerminal::present(screen);
    timeline_.events.push_back({"", screen});
  }

 private:
  Timeline& timeline_;
};

class TimelinePort : public RecordingPort {
 public:
  explicit TimelinePort(Timeline& timeline) {
    onAccess = [&timeline](const std::string& line) { timeline.events.push_back({line, {}}); };
  }
};

std::string textAt(const Screen& screen, int row, int column, std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    text += static_cast<char>(screen.at(row, column + static_cast<int>(i)).character);
  }
  return text;
}

struct AppRun {
  Timeline timeline;
  TimelineTerminal terminal{timeline};
  TimelinePort port{timeline};
  Console console{terminal};
  BoardState board;
  EppBus bus{port};
  AppContext app{board, console, bus};

  explicit AppRun(std::string_view keys) {
    terminal.type(keys);
    try {
      runApplication(app);
    } catch (const InputEnded&) {
    }
  }
};

TEST(OutputOrder, TheWrittenByteIsShownBeforeItGoesToTheBoard) {
  AppRun run("3in390\r");
  const int shown = run.timeline.firstScreen(
      [](const Screen& screen) { return textAt(screen, 10, 37, 10) == " 90   5A H"; });
  const int address = run.timeline.firstAccess("W 37B EA");
  ASSERT_GE(shown, 0) << "the value never reached the terminal";
  ASSERT_GE(address, 0);
  EXPECT_LT(shown, address);
  EXPECT_EQ(run.timeline.firstAccess("W 37C 5A", address), address + 1);
}

TEST(OutputOrder, EachChipsReportRowIsShownBeforeTheChipIsWritten) {
  AppRun run("i");
  const struct {
    const char* row;
    int rowNumber;
    const char* addressAccess;
  } chips[] = {{" Ports von IC01", 10, "W 37B EB"}, {" Ports von IC02", 11, "W 37B DB"}};
  for (const auto& chip : chips) {
    const int shown = run.timeline.firstScreen(
        [&](const Screen& screen) { return textAt(screen, chip.rowNumber, 1, 15) == chip.row; });
    const int written = run.timeline.firstAccess(chip.addressAccess);
    ASSERT_GE(shown, 0) << chip.row;
    ASSERT_GE(written, 0) << chip.addressAccess;
    EXPECT_LT(shown, written) << chip.row;
  }
}

// A terminal that notes every screen shown and every key waited for while
// the port is claimed: a slow terminal takes seconds to draw, and a key
// may never come, longer than another program waits for the port.
class ClaimWatchingTerminal : public HeadlessTerminal {
 public:
  explicit ClaimWatchingTerminal(const RecordingPort& port) : port_(port) {}
  void present(const Screen& screen) override {
    if (port_.held()) ++presentsWhileClaimed;
    HeadlessTerminal::present(screen);
  }
  std::string readKey() override {
    if (port_.held()) ++keyWaitsWhileClaimed;
    return HeadlessTerminal::readKey();
  }
  int presentsWhileClaimed = 0;
  int keyWaitsWhileClaimed = 0;

 private:
  const RecordingPort& port_;
};

TEST(OutputOrder, EachActionIsOneClaimAndNoScreenIsShownOrKeyAwaitedDuringIt) {
  const struct {
    const char* what;
    const char* keys;
    std::size_t accesses;
    int claims;  // one per action: its accesses reach the board together
  } cases[] = {
      {"the initialisation", "i", 6, 1},           {"a port read", "in4", 8, 2},
      {"the status lines", "in7", 7, 2},           {"a port write", "3in390\r", 8, 2},
      {"the initialisation again", "ijiq", 12, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingPort port;
    ClaimWatchingTerminal terminal(port);
    Console console(terminal);
    BoardState board;
    EppBus bus(port);
    AppContext app{board, console, bus};
    terminal.type(c.keys);
    try {
      runApplication(app);
    } catch (const InputEnded&) {
    }
    EXPECT_EQ(port.log().size(), c.accesses) << "every access made";
    EXPECT_EQ(port.claims(), c.claims);
    EXPECT_GT(terminal.presents(), 0);
    EXPECT_EQ(terminal.presentsWhileClaimed, 0);
    EXPECT_EQ(terminal.keyWaitsWhileClaimed, 0);
  }
}

}  // namespace
}  // namespace ppiterm
