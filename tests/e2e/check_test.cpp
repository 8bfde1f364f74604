// check on the driver model with each fault of the set-up planted, and on
// the simulated port: the steps up to the first that fails, that one named
// with its remedy, and the status; the board asked with one status read and
// one EPP read, nothing written to the chips.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <nlohmann/json.hpp>

#include "e2e/board_run.h"
#include "e2e/command_process.h"
#include "e2e/e2e_support.h"
#include "simulator/simulated_board_file.h"

#ifndef PPITERM_PORT_HOLDER
#error "PPITERM_PORT_HOLDER must name the program that holds the port"
#endif

namespace ppiterm {
namespace {

const std::vector<std::string> kPpdevSteps = {"port",  "driver", "device", "access",
                                              "modes", "holder", "board"};

struct Checked {
  int exitCode;
  std::vector<nlohmann::json> steps;
  std::string err;
};

Checked runCheck(const CommandProcess::Launch& launch) {
  const CommandResult result = runCommand(launch);
  Checked checked{result.exitCode, {}, result.err};
  for (const std::string& line : result.lines) {
    checked.steps.push_back(nlohmann::json::parse(line, nullptr, false));
  }
  return checked;
}

// The steps ran in the chain's order up to `last`, each before it held, and
// `last` held or failed as `ok` says.
::testing::AssertionResult stepsEndAt(const Checked& checked, const std::vector<std::string>& order,
                                      const std::string& last, bool ok) {
  std::string seen;
  for (const nlohmann::json& step : checked.steps) seen += step.dump() + "\n";
  const auto end = std::find(order.begin(), order.end(), last);
  const std::size_t expected = static_cast<std::size_t>(end - order.begin()) + 1;
  if (end == order.end() || checked.steps.size() != expected) {
    return ::testing::AssertionFailure() << "steps:\n" << seen << checked.err;
  }
  for (std::size_t i = 0; i < expected; ++i) {
    const nlohmann::json& step = checked.steps[i];
    const bool shouldHold = i + 1 < expected || ok;
    if (step.is_discarded() || step["step"] != order[i] || step["ok"] != shouldHold ||
        step["found"].get<std::string>().empty() ||
        step["remedy"].get<std::string>().empty() == !shouldHold) {
      return ::testing::AssertionFailure() << "step " << i << " of:\n" << seen;
    }
  }
  return ::testing::AssertionSuccess();
}

CommandProcess::Launch checkOn(const BoardRun& run, const std::vector<std::string>& settings,
                               const std::vector<std::string>& words = {"check"}) {
  std::vector<std::string> argv = run.command();
  argv.push_back("--json");
  argv.insert(argv.end(), words.begin(), words.end());
  std::vector<std::string> environment = run.environment();
  environment.insert(environment.end(), settings.begin(), settings.end());
  return {argv, environment};
}

TEST(E2eCheck, EachPlantedFaultOfThePpdevSetUpIsNamedWithItsRemedy) {
  const struct {
    const char* what;
    BoardRun::Setup setup;
    std::vector<std::string> settings;
    std::string last;
    int status;
    std::string remedy;  // a part of the failing step's remedy
  } cases[] = {
      {"all holds", {}, {}, "board", 0, ""},
      {"no module", {}, {"PPDEV_MODEL_DRIVER=none"}, "driver", 1, "sudo modprobe ppdev"},
      {"no node", {}, {"PPDEV_MODEL_NODE=none"}, "device", 1, "udevadm trigger"},
      {"no EPP", {0x78, true, "PCSPP,TRISTATE"}, {}, "modes", 1, "„ECP+EPP“"},
      {"no board", {0x78, false}, {}, "board", 3, "Stromversorgung"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BoardRun run(Board::kPpdevModel, c.setup);
    const Checked checked = runCheck(checkOn(run, c.settings));
    EXPECT_EQ(checked.exitCode, c.status) << checked.err;
    ASSERT_TRUE(stepsEndAt(checked, kPpdevSteps, c.last, c.status == 0));
    EXPECT_NE(checked.steps.back()["remedy"].get<std::string>().find(c.remedy), std::string::npos)
        << checked.steps.back().dump();
    if (c.last == "board") {
      // One read of the status register, one EPP read of port 1: nothing
      // reaches the chips but an address.
      std::vector<std::string> accesses;
      for (const std::string& line : run.trace().lines()) {
        accesses.push_back(line.starts_with("R ") ? line.substr(0, 5) : line);
      }
      EXPECT_EQ(accesses, (std::vector<std::string>{"R 379", "W 37B E4", "R 37C"}));
      EXPECT_EQ(run.boardAccesses(), run.trace().lines());
    }
  }
}

// Another program holds the port (stopped while it holds it): the check
// waits as long as a command would and names the holder step.
TEST(E2eCheck, AHeldPortIsNamedAfterTheClaimsPatience) {
  BoardRun run(Board::kPpdevModel);
  CommandProcess holder({run.modelCommand({PPITERM_PORT_HOLDER}), run.environment()}, "");
  ASSERT_TRUE(holder.waitForLines(1)) << holder.err();
  const Checked checked = runCheck(checkOn(run, {}));
  EXPECT_EQ(checked.exitCode, 1) << checked.err;
  ASSERT_TRUE(stepsEndAt(checked, kPpdevSteps, "holder", false));
  EXPECT_NE(checked.steps.back()["found"].get<std::string>().find("belegt"), std::string::npos)
      << checked.steps.back().dump();
  holder.signal(SIGCONT);
  ASSERT_TRUE(holder.waitForExit());
}

// A user who is not in the node's group: the access step says so and how to
// join; in the group, the chain holds.
TEST(E2eCheck, AUserOutsideTheNodesGroupIsToldToJoinIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the check as another user";
  BoardRun run(Board::kPpdevModel);
  TempDirectory shared;
  chmod(shared.path().c_str(), 0777);
  for (const char* group : {"7", "65534"}) {
    SCOPED_TRACE(group);
    // The model's wrapper runs as that user too, so that it preloads what
    // the program needs (a sanitizer's runtime first).
    const std::vector<std::string> argv = {"/usr/bin/setpriv",
                                           "--reuid=65534",
                                           "--regid=65534",
                                           "--clear-groups",
                                           run.command().front(),
                                           ppitermBinary(),
                                           "--device",
                                           "/dev/parport0",
                                           "--json",
                                           "check"};
    const Checked checked =
        runCheck({argv,
                  {"PPDEV_MODEL_STATE=" + shared.path("state-" + std::string(group)),
                   std::string("PPDEV_MODEL_GROUP=") + group}});
    if (std::string(group) == "7") {
      EXPECT_EQ(checked.exitCode, 1) << checked.err;
      ASSERT_TRUE(stepsEndAt(checked, kPpdevSteps, "access", false));
      EXPECT_NE(checked.steps.back()["remedy"].get<std::string>().find("sudo adduser nobody lp"),
                std::string::npos)
          << checked.steps.back().dump();
    } else {
      EXPECT_EQ(checked.exitCode, 0) << checked.err;
      ASSERT_TRUE(stepsEndAt(checked, kPpdevSteps, "board", true));
    }
  }
}

// On the simulated port: the port, the state file when there is one, the
// board; the self-test on request.
TEST(E2eCheck, TheSimulatedChainIsCheckedToo) {
  TempDirectory directory;
  const std::string state = directory.path("board");
  const struct {
    std::vector<std::string> words;
    std::vector<std::string> order;
    std::string last;
    bool ok;
    int status;
  } cases[] = {
      {{"--simulate", "--json", "check"}, {"simulated", "board"}, "board", true, 0},
      {{"--simulate", "--sim-board", "none", "--json", "check"},
       {"simulated", "board"},
       "board",
       false,
       3},
      {{"--simulate", "--sim-state", state, "--json", "check", "--selftest"},
       {"simulated", "state", "board", "selftest"},
       "selftest",
       true,
       0},
      {{"--simulate", "--sim-fault", "4.3=0", "--json", "check", "--selftest"},
       {"simulated", "board", "selftest"},
       "selftest",
       false,
       6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    const Checked checked = runCheck({ppitermCommand(c.words), {}});
    EXPECT_EQ(checked.exitCode, c.status) << checked.err;
    EXPECT_TRUE(stepsEndAt(checked, c.order, c.last, c.ok));
  }

  // A state file another program holds.
  SimulatedBoardFile holderFile(state, std::nullopt);
  SimulatedBoard held;
  ASSERT_EQ(holderFile.take(held, {}), SimulatedBoardFile::Take::kTaken);
  const Checked busy =
      runCheck({ppitermCommand({"--simulate", "--sim-state", state, "--json", "check"}), {}});
  EXPECT_EQ(busy.exitCode, 1) << busy.err;
  EXPECT_TRUE(stepsEndAt(busy, {"simulated", "state"}, "state", false));
  holderFile.give(held);
}

TEST(E2eCheck, StandsAloneAndIsTextWithoutJson) {
  const CommandResult text = runPpiterm({"--simulate", "check"});
  EXPECT_EQ(text.exitCode, 0) << text.err;
  ASSERT_EQ(text.lines.size(), 2u) << text.out;
  EXPECT_EQ(text.lines[0].rfind("ok     Simulierter Port: ", 0), 0u) << text.lines[0];
  EXPECT_EQ(text.lines[1].rfind("ok     Karte: antwortet (Statusregister 0x78; ", 0), 0u)
      << text.lines[1];
  const CommandResult failing = runPpiterm({"--simulate", "--sim-board", "none", "check"});
  EXPECT_EQ(failing.exitCode, 3);
  ASSERT_EQ(failing.lines.size(), 2u) << failing.out;
  EXPECT_EQ(failing.lines[1].rfind("FEHLER Karte: antwortet nicht", 0), 0u) << failing.lines[1];
  EXPECT_NE(failing.lines[1].find(". Tipp: Prüfen Sie das Kabel"), std::string::npos);

  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"--simulate", "check", "read", "1"},
                                             {"--simulate", "read", "1", "check"},
                                             {"--simulate", "check", "--bogus"}}) {
    SCOPED_TRACE(testing::PrintToString(words));
    const CommandResult refused = runPpiterm(words);
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(refused.out, "");
  }
}

}  // namespace
}  // namespace ppiterm
