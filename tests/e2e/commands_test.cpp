// The commands for scripts: the real binary without a terminal, on the
// simulated board, checked through its output, its messages, its exit
// status and the trace of the bus.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

#include "e2e/board_run.h"
#include "e2e/command_process.h"
#include "e2e/e2e_support.h"
#include "support/command_value_cases.h"
#include "support/hex_byte.h"

namespace ppiterm {
namespace {

using Lines = std::vector<std::string>;

std::vector<std::string> simulated(const TempFile& trace, std::vector<std::string> words) {
  words.insert(words.begin(), {"--simulate", "--trace", trace.path()});
  return words;
}

// A state file of a board that selects nothing: the simulated port holds
// the board in reset, and every access times out.
constexpr const char* kBoardInReset =
    "ppiterm-simulated-board 1\nstatus-lines 78\ndata 00\ncontrol 00\naddress 00\n"
    "timeout 0\nic01 9B 00 00 00\nic02 9B 00 00 00\n";

// The fields of a text line: "PN  DECIMAL  HH HEX  BITS  NAME".
std::string valueOf(const std::string& line) {
  std::istringstream fields(line);
  std::string pn, value;
  fields >> pn >> value;
  return value;
}

TEST(E2eCommands, InitTracesTheSameAccessesAsTheScreens) {
  TempFile screenTrace;
  auto session = startSimulated(screenTrace);
  ASSERT_TRUE(showsScreen(*session, "port_mode_start"));
  session->send("45i");
  ASSERT_TRUE(traceReaches(*session, screenTrace, 6));
  session->send("q");
  ASSERT_TRUE(endsWith(*session, 0));

  TempFile trace;
  CommandResult result = runPpiterm(simulated(trace, {"init", "4=out", "5=out"}));
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.lines, Lines{"DW-IC01: 9B  DW-IC02: 89"});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(trace.lines(), screenTrace.lines());
  EXPECT_EQ(trace.lines(), initialisationTrace("9B", "89"));
}

// Port A of IC02 drives port A of IC01 through the loopback cable.
TEST(E2eCommands, AWrittenByteIsReadBackThroughTheCable) {
  TempFile trace;
  CommandResult result =
      runPpiterm(simulated(trace, {"init", "4=out", "write", "4", "165", "read", "1"}));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(result.lines.size(), 3u) << result.out;
  EXPECT_EQ(result.lines[1], "4  165  A5 HEX  1 0 1 0  0 1 0 1  IC02 Port A");
  EXPECT_EQ(result.lines[2], "1  165  A5 HEX  1 0 1 0  0 1 0 1  IC01 Port A");
  Lines expected = initialisationTrace("9B", "8B");
  expected.insert(expected.end(), {"W 37B D8", "W 37C A5", "W 37B E4", "R 37C A5"});
  EXPECT_EQ(trace.lines(), expected);
}

// A script's value is taken exactly or refused: no typo writes anything.
TEST(E2eCommands, WriteTakesAValueExactlyOrWritesNothing) {
  for (const CommandValueCase& c : kCommandValueCases) {
    SCOPED_TRACE(std::string(c.word));
    TempFile trace;
    CommandResult result = runPpiterm(simulated(trace, {"write", "3", std::string(c.word)}));
    if (c.byte) {
      EXPECT_EQ(result.exitCode, 0) << result.err;
      EXPECT_EQ(trace.lines(),
                (Lines{"W 37B EA", "W 37C " + hexByte(static_cast<unsigned>(*c.byte))}));
      EXPECT_EQ(result.lines.size(), 1u);
    } else {
      EXPECT_EQ(result.exitCode, 2);
      EXPECT_EQ(trace.lines(), Lines{});
      const std::string word = c.word.empty() ? "\"\"" : std::string(c.word);
      EXPECT_EQ(result.err.find("ppiterm: write: Wert " + word + " ungültig"), 0u) << result.err;
      EXPECT_EQ(result.out, "");
    }
  }
}

TEST(E2eCommands, JsonLinesAreJsonObjects) {
  TempFile trace;
  CommandResult result = runPpiterm(
      simulated(trace, {"--json", "init", "1=out", "write", "1", "0x5A", "read", "4", "status"}));
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(result.lines.size(), 4u) << result.out;
  std::vector<nlohmann::json> objects;
  for (const std::string& line : result.lines) {
    nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
    ASSERT_TRUE(object.is_object()) << line;
    objects.push_back(object);
  }
  EXPECT_EQ(objects[0].value("command", ""), "init");
  EXPECT_EQ(objects[0].value("ic01", -1), 0x8B);
  EXPECT_EQ(objects[0].value("ic02", -1), 0x9B);
  const struct {
    const char* command;
    int port;
    const char* name;
    int value;
  } values[] = {{"write", 1, "IC01 Port A", 90},
                {"read", 4, "IC02 Port A", 90},
                {"status", 7, "benutzerdef. Eingang", 0x38}};
  for (std::size_t i = 0; i < 3; ++i) {
    const nlohmann::json& object = objects[i + 1];
    EXPECT_EQ(object.value("command", ""), values[i].command);
    EXPECT_EQ(object.value("port", -1), values[i].port);
    EXPECT_EQ(object.value("name", ""), values[i].name);
    EXPECT_EQ(object.value("value", -1), values[i].value);
  }
}

// The done-when of a new user: separate calls of a script see one board.
// Also in a shared directory where someone has put something at the name
// of an earlier temporary file, and from an empty file as mktemp makes it.
TEST(E2eCommands, SeparateCallsSeeOneBoardThroughTheStateFile) {
  for (bool planted : {false, true}) {
    SCOPED_TRACE(planted ? "planted" : "plain");
    TempDirectory directory;
    const std::string state = directory.path("board");
    if (planted) {
      ASSERT_EQ(mkdir((state + ".tmp").c_str(), 0755), 0);
      directory.write("board", "");
    }
    auto call = [&](std::vector<std::string> words) {
      words.insert(words.begin(), {"--simulate", "--sim-state", state});
      return runPpiterm(words);
    };
    EXPECT_EQ(call({"init", "1=out"}).exitCode, 0);
    CommandResult written = call({"write", "1", "0x5A"});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    CommandResult read = call({"read", "4"});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    ASSERT_EQ(read.lines.size(), 1u);
    EXPECT_EQ(valueOf(read.lines[0]), "90");
  }
  // Without the file, a new board: nothing drives the lines.
  CommandResult fresh = runPpiterm({"--simulate", "read", "4"});
  ASSERT_EQ(fresh.lines.size(), 1u);
  EXPECT_EQ(valueOf(fresh.lines[0]), "255");
}

TEST(E2eCommands, ARefusedStateFileIsLeftAsItIsAndNothingRuns) {
  TempDirectory directory;
  ASSERT_EQ(
      runPpiterm({"--simulate", "--sim-state", directory.path("board"), "init", "1=out"}).exitCode,
      0);
  const std::string whole = directory.read("board");
  for (const std::string& text :
       {whole.substr(0, whole.size() - 7), std::string("[settings]\nport=378\n")}) {
    SCOPED_TRACE(text);
    directory.write("board", text);
    TempFile trace;
    CommandResult result = runPpiterm(
        simulated(trace, {"--sim-state", directory.path("board"), "write", "1", "7", "read", "4"}));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("Die Zustandsdatei " + directory.path("board") + " ist beschädigt"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(directory.read("board"), text);
    EXPECT_EQ(trace.lines(), Lines{}) << "the board was not touched";
  }
}

// A board that selects nothing: the simulated port holds the board in reset.
TEST(E2eCommands, StatusesAndTheirMessages) {
  TempDirectory directory;
  directory.write("reset", kBoardInReset);
  const struct {
    std::vector<std::string> words;
    int status;
    std::string message;
  } cases[] = {
      {{"--simulate", "bogus"}, 2, "ppiterm: unbekannter Befehl: bogus\n"},
      {{"--simulate", "init", "write", "1", "300"}, 2, "ppiterm: write: Wert 300 ungültig"},
      {{"--simulate", "read", "8"}, 2, "ppiterm: read: Portnummer 8 ungültig (1 bis 7)\n"},
      {{"--simulate", "write", "7", "1"}, 2, "ppiterm: write: Portnummer 7 ungültig (1 bis 6)\n"},
      {{"--simulate", "--sim-state", directory.path("reset"), "read", "1", "read", "2"},
       3,
       "ppiterm: Port 1 (IC01 Port A): keine Antwort beim Lesen von der simulierten Karte "
       "(EPP-Zeitüberschreitung)."},
      {{"--device", "/nonexistent", "read", "1"}, 1, "ppiterm: Kein Zugriff auf /nonexistent"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    CommandResult result = runPpiterm(c.words);
    EXPECT_EQ(result.exitCode, c.status);
    EXPECT_EQ(result.err.find(c.message), 0u) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

// A trace that lost lines outweighs every other failure: the run ends with
// 4, and both messages are said, the trace's last.
TEST(E2eCommands, ATraceThatLostLinesOutweighsTheOtherFailures) {
  TempDirectory directory;
  directory.write("reset", kBoardInReset);
  const struct {
    std::vector<std::string> words;
    std::string input;
    std::string message;  // the failure's own
  } cases[] = {
      {{"wait", "4", "0", "--timeout", "0"},
       "",
       "ppiterm: wait: Port 4 (IC02 Port A) hat den Wert"},
      {{"--sim-fault", "4.3=0", "selftest"}, "", ""},
      {{"--sim-state", directory.path("reset"), "read", "1"}, "", "keine Antwort beim Lesen"},
      // A session's errors are in its answers.
      {{"session"}, "read 1\nread 9\n", "Fehler (Status 2): read: Portnummer 9 ungültig"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    std::vector<std::string> words = {"--simulate", "--trace", "/dev/full"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    CommandResult result = runPpiterm(words, c.input);
    EXPECT_EQ(result.exitCode, 4) << result.err;
    EXPECT_NE((result.err + result.out).find(c.message), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("ppiterm: Das Protokoll in /dev/full ist unvollständig: "),
              std::string::npos)
        << result.err;
  }
}

// A command line that is not understood gets one line that names the fault
// and one that points to --help, whether an option or a command is at fault.
TEST(E2eCommands, ABadCommandLineGetsOneLineAndAHint) {
  const std::string optionHint = "\n(ppiterm --help zeigt die Optionen)\n";
  const std::string commandHint = "\n(ppiterm --help zeigt die Befehle)\n";
  const struct {
    std::vector<std::string> words;
    std::string err;
  } cases[] = {
      {{"--sim-state", "s", "read", "1"},
       "ppiterm: --sim-state gilt nur zusammen mit --simulate" + optionHint},
      {{"--device", "X", "--sim-state", "s"},
       "ppiterm: --sim-state gilt nur zusammen mit --simulate" + optionHint},
      {{"--bogus"}, "ppiterm: unbekannte Option --bogus" + optionHint},
      {{"--simulate", "--trace"}, "ppiterm: --trace braucht einen Dateinamen" + optionHint},
      {{"--simulate", "write", "1", "5", "6"},
       "ppiterm: write: überzähliges Argument 6 (nur Portnummer und Wert)" + commandHint},
      {{"--simulate", "write", "1", ""},
       "ppiterm: write: Wert \"\" ungültig (0 bis 255: dezimal, 0x.. oder &H.. hexadezimal, "
       "&O.. oktal, 0b.. binär)" +
           commandHint},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    CommandResult result = runPpiterm(c.words);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
  }
}

// No byte of a word from outside reaches the operator's terminal raw: an
// escape sequence in a command file or on the command line, a byte that is
// no UTF-8, and a path with control characters are shown escaped.
TEST(E2eCommands, ControlCharactersInMessagesAreEscaped) {
  TempDirectory directory;
  directory.write("colour.run", "read 1\n\x1b]0;owned\x07 \x1b[2J\n");
  const struct {
    std::vector<std::string> words;
    std::string shown;  // how the message shows the word
  } cases[] = {
      {{"--simulate", "run", directory.path("colour.run")}, "Zeile 2: "},
      {{"--simulate", "run", directory.path("colour.run")}, " \\x1b]0;owned\\x07\n"},
      {{"--simulate", "write", "1", "\x1b[5m\xe4"}, " \\x1b[5m\\xe4 "},
      {{"--simulate", "--trace", directory.path("\x1b[1m/t"), "read", "1"},
       " " + directory.path("\\x1b[1m/t") + " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    CommandResult result = runPpiterm(c.words);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.err.find(c.shown), std::string::npos) << result.err;
    for (char control : {'\x1b', '\x07'}) {
      EXPECT_EQ(result.err.find(control), std::string::npos) << result.err;
    }
    EXPECT_EQ(result.err.find('\xe4'), std::string::npos) << result.err;
  }
}

// The largest memory the program `argv` took, in KiB, run to its end with
// its output dropped; and its exit status.
struct Peak {
  long kib;
  int status;
};
Peak peakMemory(const std::vector<std::string>& argv) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    std::vector<char*> words;
    for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);
    execv(words[0], words.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return {usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A command file runs as it is read: a million lines run in the memory a
// thousand take (the sanitizers' own bookkeeping grows with every
// allocation, so there only the run is checked); a bad last line of such a
// file is still found before anything runs, and named by its number.
TEST(E2eCommands, AMillionLineFileRunsInTheMemoryOfAShortOne) {
  TempDirectory directory;
  auto lines = [](long count) {
    std::string text;
    for (long i = 0; i < count; ++i)
      text += i % 2 ? "read 4\n" : "write 1 " + std::to_string(i % 256) + "\n";
    return text;
  };
  // Under the sanitizers a million lines take longer than a call may; a
  // tenth of them still shows the bad last line found before anything ran.
  const long count = kSanitized ? 100'000 : 1'000'000;
  directory.write("short.run", lines(1'000));
  directory.write("long.run", lines(count));
  directory.write("bad.run", lines(count) + "write 1 256\n");
  auto call = [&](const std::string& file) {
    return std::vector<std::string>{ppitermBinary(), "--simulate", "init",
                                    "1=out",         "run",        directory.path(file)};
  };
  const Peak short_ = peakMemory(call("short.run"));
  const Peak long_ = peakMemory(call("long.run"));
  EXPECT_EQ(short_.status, 0);
  EXPECT_EQ(long_.status, 0);
  if (!kSanitized) {
    EXPECT_LT(long_.kib, short_.kib + 4096) << short_.kib;
  }

  TempFile trace;
  const CommandResult bad =
      runPpiterm(simulated(trace, {"init", "1=out", "run", directory.path("bad.run")}));
  EXPECT_EQ(bad.exitCode, 2);
  const std::string line =
      "bad.run, Zeile " + std::to_string(count + 1) + ": write: Wert 256 ungültig";
  EXPECT_NE(bad.err.find(line), std::string::npos) << bad.err;
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(trace.lines(), Lines{}) << "nothing ran";
}

// A command file that can be read only once (standard input, a pipe) is
// checked and run all the same; a change to a file between the check and
// the run is reported.
TEST(E2eCommands, StandardInputAndAPipeAreCheckedBeforeTheyRun) {
  TempFile trace;
  const CommandResult piped =
      runPpiterm(simulated(trace, {"--format", "%d", "run", "-", "read", "1"}),
                 "init 1=out\nwrite 1 7\nread 4\n");
  EXPECT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(piped.lines, (Lines{"DW-IC01: 8B  DW-IC02: 9B", "7", "7", "7"}));

  TempFile refused;
  const CommandResult bad =
      runPpiterm(simulated(refused, {"run", "-"}), "init 1=out\nwrite 1 7\nbogus\n");
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("Standardeingabe, Zeile 3: unbekannter Befehl: bogus"), std::string::npos)
      << bad.err;
  EXPECT_EQ(refused.lines(), Lines{}) << "nothing ran";

  const CommandResult fifo =
      runCommand({{"/bin/bash", "-c",
                   "exec \"$1\" --simulate --format %d run <(echo read 4) run <(echo bogus)", "sh",
                   ppitermBinary()},
                  {}});
  EXPECT_EQ(fifo.exitCode, 2);
  EXPECT_EQ(fifo.out, "");
  EXPECT_NE(fifo.err.find("Zeile 1: unbekannter Befehl: bogus"), std::string::npos) << fifo.err;
}

// In a Latin-1 locale the messages come in Latin-1; in the C locale, as in
// every UTF-8 one, in UTF-8.
TEST(E2eCommands, MessagesFollowTheLocalesCharacterSet) {
  const MadeLocale locale("de_DE", "ISO-8859-1");
  ASSERT_TRUE(locale.made()) << "localedef (package locales) made no Latin-1 locale";
  std::vector<std::string> environment = locale.environment();
  environment.push_back("LC_ALL=" + locale.name());
  const std::vector<std::string> words = {"--simulate", "write", "1", "300"};
  const CommandResult latin1 = runCommand({ppitermCommand(words), environment});
  EXPECT_EQ(latin1.exitCode, 2);
  EXPECT_NE(latin1.err.find("300 ung\xfcltig (0 bis 255"), std::string::npos) << latin1.err;
  EXPECT_NE(latin1.err.find("bin\xe4r)"), std::string::npos) << latin1.err;
  const CommandResult plain = runCommand({ppitermCommand(words), {"LC_ALL=C"}});
  EXPECT_NE(plain.err.find("300 ungültig (0 bis 255"), std::string::npos) << plain.err;
}

// Output that cannot be written is an end with status 1, as for a port or a
// file that cannot be used, and not a success that lost its lines; the run
// stops at the first block that cannot be written.
TEST(E2eCommands, AnOutputThatCannotBeWrittenEndsWithStatus1) {
  TempFile trace;
  std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$@\" >/dev/full", "sh",
                                      ppitermBinary()};
  for (const std::string& word : simulated(trace, {"run", "-"})) command.push_back(word);
  std::string reads;
  for (int i = 0; i < 5000; ++i) reads += "read 1\n";
  CommandResult result = runCommand({command, {}}, reads);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err.find("ppiterm: Die Ausgabe lässt sich nicht schreiben: "), 0u) << result.err;
  EXPECT_LT(trace.lines().size(), 2u * 2000) << "the reads stopped after the first block";
  EXPECT_GT(trace.lines().size(), 2u * 100) << "the lines went out in blocks";
}

// A file-size limit (ulimit -f) is such an output error too, not a death by
// SIGXFSZ that would leave the port to the kernel's close.
TEST(E2eCommands, AFileSizeLimitOnTheOutputEndsWithStatus1) {
  TempFile output;
  std::vector<std::string> command = {
      "/bin/sh",    "-c",  "ulimit -f 1; exec \"$@\" >\"$0\"", output.path(), ppitermBinary(),
      "--simulate", "read"};
  for (int i = 0; i < 100; ++i) command.push_back("1");  // far more than 512 bytes
  CommandResult result = runCommand({command, {}});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "ppiterm: Die Ausgabe lässt sich nicht schreiben: Datei zu groß\n");
}

// Started with standard output or error closed, the program opens them on
// /dev/null first: what it opens itself (the trace, the state file's lock)
// cannot get descriptor 1 or 2 and the report lines meant for the operator.
TEST(E2eCommands, ClosedStandardDescriptorsTakeNoOutputIntoTheProgramsFiles) {
  for (const char* closing : {">&-", "2>&-", ">&- 2>&- <&-"}) {
    SCOPED_TRACE(closing);
    TempFile trace;
    TempDirectory directory;
    const std::string state = directory.path("board");
    std::vector<std::string> command = {"/bin/sh", "-c", "exec \"$@\" " + std::string(closing),
                                        "sh", ppitermBinary()};
    for (const std::string& word :
         simulated(trace, {"--sim-state", state, "write", "1", "5", "read", "9"})) {
      command.push_back(word);
    }
    // read 9 is refused before anything runs: a message on standard error.
    CommandResult refused = runCommand({command, {}});
    EXPECT_EQ(refused.exitCode, 2);
    command.resize(command.size() - 2);
    CommandResult result = runCommand({command, {}});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(trace.lines(), (Lines{"W 37B E8", "W 37C 05"}));
    EXPECT_EQ(directory.read("board.lock"), "");
  }
}

TEST(E2eCommands, RunTakesCommandsFromAFileOrStandardInput) {
  TempDirectory directory;
  directory.write("script",
                  "#!/usr/bin/env ppiterm\n"
                  "init 1=out   # port 1 drives port 4\n"
                  "\n"
                  "write 1 &H5A\n"
                  "read 4\n");
  TempFile trace;
  CommandResult fromFile =
      runPpiterm(simulated(trace, {"run", directory.path("script"), "status"}));
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  ASSERT_EQ(fromFile.lines.size(), 4u) << fromFile.out;
  EXPECT_EQ(valueOf(fromFile.lines[2]), "90");
  EXPECT_EQ(fromFile.lines[3], "7   56  38 HEX  0 0 1 1  1 0 0 0  benutzerdef. Eingang");

  CommandResult fromInput = runPpiterm({"--simulate", "run", "-"},
                                       "init 2=out\nwrite 2 7 read 5\nwrite 2 \"0b\"1100 read 5\n");
  ASSERT_EQ(fromInput.exitCode, 0) << fromInput.err;
  ASSERT_EQ(fromInput.lines.size(), 5u) << fromInput.out;
  EXPECT_EQ(valueOf(fromInput.lines[2]), "7");
  EXPECT_EQ(valueOf(fromInput.lines[4]), "12") << "a part in quotes belongs to its word";

  // A bad line: its number, and no line runs, not even the ones before it.
  directory.write("bad", "init 1=out\nwrite 1 5\nwrite 1 five\n");
  TempFile untouched;
  CommandResult bad = runPpiterm(simulated(untouched, {"run", directory.path("bad")}));
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_EQ(bad.err.find("ppiterm: " + directory.path("bad") + ", Zeile 3: write: Wert five"), 0u)
      << bad.err;
  EXPECT_EQ(untouched.lines(), Lines{});
}

// A watch in one call sees what a second call does to the same board.
TEST(E2eCommands, WatchLogsTheChangesASecondCallMakes) {
  TempDirectory directory;
  const std::string state = directory.path("board");
  CommandProcess watch(
      {"--simulate", "--sim-state", state, "watch", "4", "7", "--interval", "20", "--count", "2"});
  ASSERT_TRUE(watch.waitForLines(2)) << watch.err();

  // Port 1 an output with latch 0 pulls port 4's lines low.
  ASSERT_EQ(runPpiterm({"--simulate", "--sim-state", state, "init", "1=out"}).exitCode, 0);
  ASSERT_TRUE(watch.waitForLines(3)) << watch.err();
  // Other levels on the status lines: port 7 reads 0x40 AND 0x38.
  ASSERT_EQ(
      runPpiterm({"--simulate", "--sim-state", state, "--sim-status", "0x40", "status"}).exitCode,
      0);
  ASSERT_TRUE(watch.waitForExit());
  EXPECT_EQ(watch.exitCode(), 0) << watch.err();

  const Lines lines = watch.outLines();
  ASSERT_EQ(lines.size(), 4u) << watch.out();
  const std::string tails[] = {
      "  4  255  FF HEX  1 1 1 1  1 1 1 1  vorher -  geändert -  IC02 Port A",
      "  7   56  38 HEX  0 0 1 1  1 0 0 0  vorher -  geändert -  benutzerdef. Eingang",
      "  4    0  00 HEX  0 0 0 0  0 0 0 0  vorher 255  geändert 11111111  IC02 Port A",
      "  7    0  00 HEX  0 0 0 0  0 0 0 0  vorher 56  geändert 00111000  benutzerdef. Eingang",
  };
  for (std::size_t i = 0; i < 4; ++i) {
    // "2024-05-01T12:00:00.123+02:00" and then the port.
    ASSERT_GE(lines[i].size(), 29u);
    EXPECT_EQ(lines[i].substr(29), tails[i]);
    EXPECT_EQ(lines[i][10], 'T');
    EXPECT_EQ(lines[i][19], '.');
  }
  EXPECT_EQ(lines[0].substr(0, 29), lines[1].substr(0, 29)) << "one time for one reading";
}

// Ctrl+C or SIGTERM end a watch as done, and the port stays as it is: the
// watch only ever read it.
TEST(E2eCommands, SignalsEndAWatchAsDone) {
  for (int signo : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signo);
    TempFile trace;
    CommandProcess watch(simulated(trace, {"watch", "1", "--interval", "30", "read", "2"}));
    ASSERT_TRUE(watch.waitForLines(1)) << watch.err();
    ASSERT_TRUE(traceReaches(trace, 6));
    watch.signal(signo);
    ASSERT_TRUE(watch.waitForExit());
    EXPECT_EQ(watch.exitCode(), 0) << watch.err();
    EXPECT_EQ(watch.outLines().size(), 1u) << "the read after the watch did not run";
    const Lines accesses = trace.lines();
    for (std::size_t i = 0; i < accesses.size(); ++i) {
      EXPECT_EQ(accesses[i], i % 2 == 0 ? "W 37B E4" : "R 37C FF");
    }
  }
}

// A signal ends the run, but the lines of the commands that ran before it
// are still written: only a reader that does not read loses them. Here the
// write's line waits in the output while the wait runs.
TEST(E2eCommands, ASignalKeepsTheLinesOfTheCommandsThatRan) {
  for (int signo : {SIGTERM, SIGUSR1}) {
    SCOPED_TRACE(signo);
    TempFile trace;
    CommandProcess run(simulated(trace, {"--format", "%p %x", "write", "1", "0x5A", "wait", "4",
                                         "0", "--timeout", "60000"}));
    ASSERT_TRUE(traceReaches(trace, 4)) << "the write and the wait's first read";
    run.signal(signo);
    ASSERT_TRUE(run.waitForExit());
    EXPECT_EQ(run.exitCode(), 128 + signo) << run.err();
    EXPECT_EQ(run.outLines(), (Lines{"1 5A"}));
  }
}

// However short the interval, a watch sleeps between two reads: each pause
// lasts at least its interval, so in a given time there are no more reads
// than milliseconds, where a busy loop makes hundreds a millisecond.
TEST(E2eCommands, AWatchSleepsBetweenReadsAtTheShortestInterval) {
  using Clock = std::chrono::steady_clock;
  TempFile trace;
  const Clock::time_point start = Clock::now();
  CommandProcess watch(simulated(trace, {"watch", "1", "--interval", "1"}));
  ASSERT_TRUE(watch.waitForLines(1)) << watch.err();
  usleep(300'000);
  watch.signal(SIGTERM);
  ASSERT_TRUE(watch.waitForExit());
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
  EXPECT_EQ(watch.exitCode(), 0) << watch.err();
  const std::size_t reads = trace.lines().size() / 2;  // address byte, then data
  EXPECT_GE(reads, 1u);
  EXPECT_LE(reads, 2 * static_cast<std::size_t>(elapsed.count()) + 20)
      << "in " << elapsed.count() << " ms";
}

TEST(E2eCommands, HelpListsTheCommands) {
  CommandResult help = runPpiterm({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* command :
       {"\n  init [PN=in|out ...]", "\n  read PN ...", "\n  write PN WERT", "\n  status",
        "\n  watch PN ... [--interval MS] [--count N]", "\n  run DATEI"}) {
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
  }
}

// The ppdev back end through its real system calls on the driver model.
CommandResult onModel(const BoardRun& run, std::vector<std::string> words) {
  std::vector<std::string> argv = run.command();
  argv.insert(argv.end(), words.begin(), words.end());
  return runCommand({argv, run.environment()});
}

TEST(E2eCommandsOnPpdev, SeparateCallsWorkOneBoardThatKeepsItsState) {
  BoardRun run(Board::kPpdevModel);
  EXPECT_EQ(onModel(run, {"init", "1=out"}).exitCode, 0);
  EXPECT_EQ(onModel(run, {"write", "1", "0x5A"}).exitCode, 0);
  CommandResult read = onModel(run, {"read", "4"});
  ASSERT_EQ(read.exitCode, 0) << read.err;
  ASSERT_EQ(read.lines.size(), 1u);
  EXPECT_EQ(valueOf(read.lines[0]), "90") << "released without a reset of the board";
  EXPECT_EQ(run.boardAccesses(), run.trace().lines());
}

// An EPP cycle that times out is no value: each command names its port.
TEST(E2eCommandsOnPpdev, ABoardThatDoesNotAnswerIsReportedWithStatus3) {
  const struct {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {{"read", "1", "read", "2"},
       "ppiterm: Port 1 (IC01 Port A): keine Antwort beim Lesen über /dev/parport0"},
      {{"write", "6", "7"},
       "ppiterm: Port 6 (IC02 Port C): keine Antwort beim Schreiben über /dev/parport0"},
      {{"init"}, "ppiterm: Initialisierung: keine Antwort beim Schreiben über /dev/parport0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    BoardRun run(Board::kPpdevModel, {0x78, false});
    CommandResult result = onModel(run, c.words);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.err.find(c.message + " (EPP-Zeitüberschreitung)."), 0u) << result.err;
    EXPECT_EQ(result.out.find("255"), std::string::npos) << result.out;
  }
}

}  // namespace
}  // namespace ppiterm
