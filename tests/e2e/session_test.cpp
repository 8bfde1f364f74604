// A session driven through pipes as a client program drives it: one request
// line, then its answer read up to its end line, then the next request.
#include <gtest/gtest.h>

#include <csignal>
#include <nlohmann/json.hpp>

#include "e2e/command_process.h"
#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

using Lines = std::vector<std::string>;

// What a client does: reads lines until the end line of the answer and
// returns the answer, end line included; empty when none came.
Lines readAnswer(CommandProcess& session, std::size_t& taken) {
  Lines answer;
  for (;;) {
    if (!session.waitForLines(taken + 1)) return {};
    answer.push_back(session.outLines()[taken++]);
    if (answer.back().starts_with(". ")) return answer;
  }
}

const std::string kSelfTestPassed =
    "Selbsttest bestanden: Alle 24 Leitungen sind in beiden Richtungen in Ordnung. Die Karte "
    "ist zurückgesetzt: Alle Ports sind Eingänge.";

// Every request gets exactly its answer, so a client that reads one answer
// per request stays in step: over blank lines and comments, a line that is
// refused, a command that fails in the middle of its line (the rest named as
// not run), the self-test's seven lines and a read of several ports. The
// errors are in the answers, not on standard error.
TEST(E2eSession, EveryRequestGetsOneAnswerClosedByItsStatus) {
  CommandProcess session(CommandProcess::Launch{ppitermCommand({"--simulate", "session"}), {}},
                         CommandProcess::OpenInput{});
  const struct {
    std::string request;
    Lines answer;
  } steps[] = {
      {"init 1=out", {"DW-IC01: 8B  DW-IC02: 9B", ". 0"}},
      {"", {". 0"}},
      {"   # nur ein Kommentar", {". 0"}},
      {"write 1 0x5A", {"1   90  5A HEX  0 1 0 1  1 0 1 0  IC01 Port A", ". 0"}},
      {"read 1 4 7",
       {"1   90  5A HEX  0 1 0 1  1 0 1 0  IC01 Port A",
        "4   90  5A HEX  0 1 0 1  1 0 1 0  IC02 Port A",
        "7   56  38 HEX  0 0 1 1  1 0 0 0  benutzerdef. Eingang", ". 0"}},
      {"write 1 5V",
       {"Fehler (Status 2): write: Wert 5V ungültig (0 bis 255: dezimal, 0x.. oder &H.. "
        "hexadezimal, &O.. oktal, 0b.. binär)",
        ". 2"}},
      {"write 1 5 wait 4 0xFF --timeout 10 read 4 status",
       {"1    5  05 HEX  0 0 0 0  0 1 0 1  IC01 Port A",
        "Fehler (Status 5): wait: Port 4 (IC02 Port A) hat den Wert 0xFF in 10 ms nicht "
        "erreicht; zuletzt gelesen: 5 (05 HEX).",
        "Nicht gelaufen: read 4; status", ". 5"}},
      {"selftest",
       {"Port 1 → Port 4 (IC01 Port A → IC02 Port A): in Ordnung",
        "Port 2 → Port 5 (IC01 Port B → IC02 Port B): in Ordnung",
        "Port 3 → Port 6 (IC01 Port C → IC02 Port C): in Ordnung",
        "Port 4 → Port 1 (IC02 Port A → IC01 Port A): in Ordnung",
        "Port 5 → Port 2 (IC02 Port B → IC01 Port B): in Ordnung",
        "Port 6 → Port 3 (IC02 Port C → IC01 Port C): in Ordnung", kSelfTestPassed, ". 0"}},
      {"read 4", {"4  255  FF HEX  1 1 1 1  1 1 1 1  IC02 Port A", ". 0"}},
  };
  std::size_t taken = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.request);
    session.send(step.request + "\n");
    EXPECT_EQ(readAnswer(session, taken), step.answer) << session.err();
  }
  session.closeInput();
  ASSERT_TRUE(session.waitForExit());
  EXPECT_EQ(session.exitCode(), 2);  // the worst line: a refused one
  EXPECT_EQ(session.outLines().size(), taken);
  EXPECT_EQ(session.err(), "");
}

// With --json each answer is one object on one line: the results in order,
// the status, the messages of a failed line and the commands not run.
TEST(E2eSession, InJsonEveryRequestIsAnsweredByOneObject) {
  CommandProcess session(
      CommandProcess::Launch{ppitermCommand({"--simulate", "--json", "session"}), {}},
      CommandProcess::OpenInput{});
  const struct {
    std::string request;
    int status;
    std::vector<std::string> commands;  // of the results, in order
    std::vector<std::string> notRun;
  } steps[] = {
      {"init 1=out", 0, {"init"}, {}},
      {"", 0, {}, {}},
      {"# Kommentar", 0, {}, {}},
      {"write 1 0x5A read 1 4", 0, {"write", "read", "read"}, {}},
      {"read 9", 2, {}, {}},
      {"write 1 5 wait 4 0xFF --timeout 10 read 4 watch 4 --for 1",
       5,
       {"write"},
       {"read 4", "watch 4 --for 1"}},
      {"selftest", 0, {"selftest", "selftest", "selftest", "selftest", "selftest", "selftest"}, {}},
  };
  std::size_t count = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.request);
    session.send(step.request + "\n");
    ASSERT_TRUE(session.waitForLines(++count)) << session.err();
    const nlohmann::json answer = nlohmann::json::parse(session.outLines().back());
    EXPECT_EQ(answer.at("status"), step.status);
    std::vector<std::string> commands;
    for (const auto& result : answer.at("results")) commands.push_back(result.at("command"));
    EXPECT_EQ(commands, step.commands);
    EXPECT_EQ(answer.at("not_run"), step.notRun);
    EXPECT_EQ(answer.at("errors").size(), step.status == 0 ? 0u : 1u) << answer.dump();
  }
  const nlohmann::json written = nlohmann::json::parse(session.outLines()[3]);
  EXPECT_EQ(written.at("results")[2].at("value"), 90);
  const nlohmann::json refused = nlohmann::json::parse(session.outLines()[4]);
  EXPECT_EQ(refused.at("errors")[0], "read: Portnummer 9 ungültig (1 bis 7)");
  session.closeInput();
  ASSERT_TRUE(session.waitForExit());
  EXPECT_EQ(session.exitCode(), 2);
  EXPECT_EQ(session.outLines().size(), count);
}

// A signal in the middle of a line's command closes that line's answer with
// 128 + n, names the commands after it, and ends the session.
TEST(E2eSession, ASignalDuringALineClosesItsAnswer) {
  CommandProcess session(CommandProcess::Launch{ppitermCommand({"--simulate", "session"}), {}},
                         CommandProcess::OpenInput{});
  session.send("wait 4 0 --timeout 60000 read 4\n");
  // The wait has begun when the status lines are sampled; give it a moment.
  ASSERT_FALSE(session.waitForLines(1, 300ms));
  session.signal(SIGTERM);
  ASSERT_TRUE(session.waitForExit());
  EXPECT_EQ(session.exitCode(), 143);
  EXPECT_EQ(session.outLines(), (Lines{"Nicht gelaufen: read 4", ". 143"}));
}

// The line limit is exact, and a line over it does not run and costs the
// session nothing: the next line is answered in step. The limit was once a
// block of input beyond it.
TEST(E2eSession, ALineLongerThanTheLimitIsRefusedAndTheNextRuns) {
  CommandProcess session(
      CommandProcess::Launch{ppitermCommand({"--simulate", "--json", "session"}), {}},
      CommandProcess::OpenInput{});
  const struct {
    std::size_t length;
    int status;
  } lines[] = {{65'536, 0}, {65'537, 2}, {69'000, 2}, {200'000, 2}};
  std::size_t count = 0;
  for (const auto& line : lines) {
    SCOPED_TRACE(line.length);
    session.send("#" + std::string(line.length - 1, 'x') + "\n");
    ASSERT_TRUE(session.waitForLines(++count)) << session.err();
    const nlohmann::json answer = nlohmann::json::parse(session.outLines().back());
    EXPECT_EQ(answer.at("status"), line.status);
    if (line.status != 0) {
      EXPECT_NE(answer.at("errors")[0].get<std::string>().find("höchstens 65536 Bytes"),
                std::string::npos);
    }
    session.send("read 4\n");
    ASSERT_TRUE(session.waitForLines(++count)) << session.err();
    EXPECT_EQ(nlohmann::json::parse(session.outLines().back()).at("status"), 0);
  }
  session.closeInput();
  ASSERT_TRUE(session.waitForExit());
  EXPECT_EQ(session.exitCode(), 2);
}

// A last line without its line end may be the part of a line a client got
// out before it died: it does not run, its answer says why, and the session
// ends with status 7. A command file still runs its last line.
TEST(E2eSession, ALastLineWithoutItsLineEndIsNotRun) {
  TempDirectory directory;
  const std::string board = directory.path("board");
  const std::vector<std::string> simulated = {"--simulate", "--sim-state", board, "--format", "%d"};
  auto with = [&](std::vector<std::string> words) {
    std::vector<std::string> argv = simulated;
    argv.insert(argv.end(), words.begin(), words.end());
    return argv;
  };
  CommandResult cut = runPpiterm(with({"session"}), "init 1=out\nwrite 1 25");
  EXPECT_EQ(cut.exitCode, 7) << cut.err;
  ASSERT_EQ(cut.lines.size(), 4u);
  EXPECT_EQ(cut.lines[1], ". 0");
  EXPECT_TRUE(
      cut.lines[2].starts_with("Fehler (Status 7): session: Die Eingabe endet mitten "
                               "in einer Zeile"))
      << cut.lines[2];
  EXPECT_EQ(cut.lines[3], ". 7");
  EXPECT_EQ(runPpiterm(with({"read", "1"})).lines, Lines{"0"});
  // Cut off too when the part is longer than a line may be.
  const std::string overLong(70'000, '#');
  CommandResult longCut = runPpiterm(with({"session"}), overLong);
  EXPECT_EQ(longCut.exitCode, 7) << longCut.err;
  ASSERT_EQ(longCut.lines.size(), 2u);
  EXPECT_EQ(longCut.lines[1], ". 7");

  CommandResult file = runPpiterm(with({"run", "-"}), "write 1 25");
  EXPECT_EQ(file.exitCode, 0) << file.err;
  EXPECT_EQ(runPpiterm(with({"read", "1"})).lines, Lines{"25"});
  CommandResult longFile = runPpiterm(with({"run", "-"}), overLong);
  EXPECT_NE(longFile.err.find("Zeile 1: Die Zeile ist zu lang"), std::string::npos) << longFile.err;
}

// A --format that could begin a line like the end line is refused before
// the session reads anything.
TEST(E2eSession, AFormatThatCouldLookLikeTheEndLineIsRefused) {
  for (const std::string format : {".%d", "%d\n.", "%d\r. %p", "%d\\n.%p"}) {
    SCOPED_TRACE(format);
    CommandResult result = runPpiterm({"--simulate", "--format", format, "session"}, "read 4\n");
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("In einer Sitzung darf keine Zeile"), std::string::npos)
        << result.err;
  }
  CommandResult fine = runPpiterm({"--simulate", "--format", "%d.\\\\n.", "session"}, "read 4\n");
  EXPECT_EQ(fine.lines, (Lines{"255.\\n.", ". 0"})) << fine.err;
}

}  // namespace
}  // namespace ppiterm
