// The waveform file of a watch as an output that cannot hold the program:
// a FIFO without a reader or with one that stops reading, a full disk, a
// file-size limit. The file then ends with a whole entry that a real reader
// (sigrok-cli) takes, and the watch ends at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "e2e/command_process.h"
#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

using Clock = std::chrono::steady_clock;

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A FIFO whose reader has it open and reads nothing, its buffer full
// already: the next write of anyone waits.
class StalledFifo {
 public:
  StalledFifo() {
    EXPECT_EQ(mkfifo(path().c_str(), 0600), 0);
    reader_ = ::open(path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const int filler = ::open(path().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(filler, 0);
    const std::string block(4096, 'x');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    while (::write(filler, block.data(), 1) > 0) {
    }
    ::close(filler);
  }
  ~StalledFifo() { ::close(reader_); }
  std::string path() const { return directory_.path("watch.vcd"); }

 private:
  TempDirectory directory_;
  int reader_ = -1;
};

// Whether process `pid` comes to sleep in poll() within a few seconds: for
// a watch on a FIFO whose buffer is full, the wait for its reader.
bool comesToWaitInPoll(pid_t pid) {
  for (int i = 0; i < 500; ++i) {
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::string where;
    std::getline(wchan, where);
    if (where == "do_sys_poll") return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// No reader: refused at once, as the trace is. A reader that reads
// nothing: the watch ends by its time or by a signal all the same, within
// a second; a stop signal as done, another with 128 + n, the time with the
// message that the file took no more.
TEST(E2eVcdFile, AFifoHoldsAWatchNoLongerThanItsTimeOrASignal) {
  {
    TempDirectory directory;
    const std::string fifo = directory.path("watch.vcd");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const Clock::time_point start = Clock::now();
    CommandResult result = runPpiterm({"--simulate", "watch", "4", "--for", "5000", "--vcd", fifo});
    EXPECT_LT(Clock::now() - start, 1s);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "ppiterm: watch: Die VCD-Datei " + fifo +
                              " ist eine FIFO, die niemand liest. Tipp: Starten Sie zuerst das "
                              "lesende Programm, oder wählen Sie mit --vcd eine andere Datei.\n");
  }
  const struct {
    int signo;  // 0: none, the watch's time ends it
    int status;
  } cases[] = {{0, 1}, {SIGTERM, 0}, {SIGINT, 0}, {SIGHUP, 0}, {SIGUSR1, 128 + SIGUSR1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signo);
    StalledFifo fifo;
    std::vector<std::string> words = {"--simulate", "watch", "4", "--vcd", fifo.path()};
    if (c.signo == 0) words.insert(words.end(), {"--for", "300"});
    const Clock::time_point started = Clock::now();
    CommandProcess watch(words);
    // The header does not fit.
    ASSERT_TRUE(comesToWaitInPoll(watch.pid())) << watch.err();
    const Clock::time_point blocked = Clock::now();
    if (c.signo != 0) watch.signal(c.signo);
    ASSERT_TRUE(watch.waitForExit(3s)) << "still waiting for the reader";
    // At once after the signal, or when the time is up.
    EXPECT_LT(Clock::now() - (c.signo != 0 ? blocked : started), 1s + 300ms);
    EXPECT_EQ(watch.exitCode(), c.status) << watch.err();
    EXPECT_EQ(watch.out(), "") << "the first line comes after the header";
    if (c.signo == 0) {
      EXPECT_EQ(watch.err(), "ppiterm: watch: Die VCD-Datei " + fifo.path() +
                                 " nimmt nichts mehr auf: Ihr Leser hat bis zum Ende des Befehls "
                                 "nicht weitergelesen; der Signalverlauf endet vorher.\n");
    } else {
      EXPECT_EQ(watch.err(), "");
    }
  }
}

// A reader that reads: the watch ends by its time, and what came through
// the FIFO is a dump that sigrok-cli reads.
TEST(E2eVcdFile, AFifoWithAReaderTakesTheWholeDump) {
  TempDirectory directory;
  const std::string fifo = directory.path("watch.vcd");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  CommandProcess reader(
      CommandProcess::Launch{{"/bin/sh", "-c", "exec cat \"$1\"", "sh", fifo}, {}}, "");
  // Until the reader has the FIFO open, the watch is refused; try again.
  CommandResult watch{};
  for (int attempt = 0; attempt < 100; ++attempt) {
    watch = runPpiterm({"--simulate", "watch", "4", "--for", "300", "--vcd", fifo});
    if (watch.exitCode != 1) break;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(watch.exitCode, 0) << watch.err;
  ASSERT_TRUE(reader.waitForExit());
  directory.write("copy.vcd", reader.out());
  CommandResult csv = runCommand({{"/bin/sh", "-c", "exec sigrok-cli -I vcd -i \"$1\" -O csv", "sh",
                                   directory.path("copy.vcd")},
                                  {}});
  EXPECT_EQ(csv.exitCode, 0) << csv.err;
  EXPECT_NE(csv.out.find("1,1,1,1,1,1,1,1"), std::string::npos) << csv.out;
}

// The watch of six ports, each of IC01's driven through the cable, until
// the file is full; then the file ends with a whole entry: every line after
// the header a time or a value change, the last one too, and sigrok-cli
// reads it without a word.
TEST(E2eVcdFile, AFileThatCannotGrowEndsWithAWholeEntry) {
  for (auto limit : {FullDirectory::Limit::kTinyFileSystem, FullDirectory::Limit::kFileSizeLimit}) {
    const bool tiny = limit == FullDirectory::Limit::kTinyFileSystem;
    SCOPED_TRACE(tiny ? "tiny file system" : "file-size limit");
    FullDirectory directory(limit, "watch.vcd");
    if (tiny && !directory.mounted()) {
      std::cerr << "no tmpfs can be mounted here: the tiny file system is left out\n";
      continue;
    }
    TempDirectory board;
    const std::string state = board.path("board");
    ASSERT_EQ(runPpiterm({"--simulate", "--sim-state", state, "init", "1=out", "2=out", "3=out"})
                  .exitCode,
              0);
    std::vector<std::string> watchWords =
        ppitermCommand({"--simulate", "--sim-state", state, "watch", "1", "2", "3", "4", "5", "6",
                        "--interval", "1", "--vcd", directory.file()});
    if (!tiny) watchWords.insert(watchWords.begin(), {"/usr/bin/prlimit", "--fsize=4096", "--"});
    CommandProcess watch(CommandProcess::Launch{watchWords, {}}, "");
    ASSERT_TRUE(watch.waitForLines(6)) << watch.err();
    CommandProcess writer(
        CommandProcess::Launch{ppitermCommand({"--simulate", "--sim-state", state, "session"}), {}},
        CommandProcess::OpenInput{});
    // Each change of all six ports, once the watch has seen the one before.
    for (std::size_t i = 0, seen = 6; i < 100; ++i, seen += 6) {
      const std::string value = i % 2 == 0 ? "255" : "0";
      writer.send("write 1 " + value + " write 2 " + value + " write 3 " + value + "\n");
      if (!watch.waitForLines(seen + 6)) break;
    }
    writer.closeInput();
    ASSERT_TRUE(writer.waitForExit());
    ASSERT_TRUE(watch.waitForExit());
    EXPECT_EQ(watch.exitCode(), 1);
    EXPECT_EQ(watch.err().find("ppiterm: Die VCD-Datei " + directory.file() +
                               " lässt sich nicht schreiben: "),
              0u)
        << watch.err();

    const std::string text = contents(directory.file());
    EXPECT_GT(text.size(), 2000u);
    EXPECT_LE(text.size(), 4096u);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::string body = text.substr(text.find("$enddefinitions $end\n") + 21);
    const std::regex entry("#[0-9]+|[01][!-~]");
    std::istringstream lines(body);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
      EXPECT_TRUE(std::regex_match(line, entry)) << "line " << count << ": " << line;
    }
    EXPECT_GT(count, 50);
    CommandResult csv = runCommand(
        {{"/bin/sh", "-c", "exec sigrok-cli -I vcd -i \"$1\" -O csv", "sh", directory.file()}, {}});
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(csv.err, "");
    EXPECT_GT(csv.lines.size(), 10u);
  }
}

}  // namespace
}  // namespace ppiterm

namespace ppiterm {
namespace {

// As root, in a sticky directory that all may write (as /tmp), a symlink
// another user planted is not followed by --trace or --vcd, whatever the
// kernel's fs.protected_symlinks says: the root-only file it points to
// stays as it was. Root's own link is followed.
TEST(E2eOutputFiles, APlantedSymlinkInASharedDirectoryIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to plant a link of another user";
  TempDirectory shared;
  ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
  TempDirectory own;
  const std::string target = own.path("secret");
  own.write("secret", "root only\n");
  ASSERT_EQ(chmod(target.c_str(), 0600), 0);
  const std::string planted = shared.path("port4.vcd");
  ASSERT_EQ(symlink(target.c_str(), planted.c_str()), 0);
  ASSERT_EQ(lchown(planted.c_str(), 65534, 65534), 0);
  // The same as a directory on the way.
  const std::string plantedDirectory = shared.path("dir");
  ASSERT_EQ(symlink(own.path().c_str(), plantedDirectory.c_str()), 0);
  ASSERT_EQ(lchown(plantedDirectory.c_str(), 65534, 65534), 0);
  const std::string throughDirectory = plantedDirectory + "/secret";
  const std::string refusal =
      " führt über einen symbolischen Link in einem Verzeichnis, in das andere schreiben dürfen, "
      "der weder Ihnen noch dem Besitzer des Verzeichnisses gehört; das Programm folgt ihm nicht. "
      "Tipp: Wählen Sie mit --";
  const std::string refused = planted + refusal;
  const struct {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {{"--simulate", "--trace", planted, "read", "1"}, "ppiterm: Die Protokolldatei " + refused},
      {{"--simulate", "watch", "4", "--for", "50", "--vcd", planted},
       "ppiterm: watch: Die VCD-Datei " + refused},
      {{"--simulate", "--trace", throughDirectory, "read", "1"},
       "ppiterm: Die Protokolldatei " + throughDirectory + refusal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    CommandResult result = runPpiterm(c.words);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.find(c.message), 0u) << result.err;
    EXPECT_EQ(own.read("secret"), "root only\n");
  }
  // Root's own link there is followed.
  ASSERT_EQ(lchown(planted.c_str(), 0, 0), 0);
  CommandResult followed = runPpiterm({"--simulate", "--trace", planted, "read", "1"});
  EXPECT_EQ(followed.exitCode, 0) << followed.err;
  EXPECT_EQ(own.read("secret"), "root only\nW 37B E4\nR 37C FF\n");
}

}  // namespace
}  // namespace ppiterm

namespace ppiterm {
namespace {

// The working directory changed for as long as it lives.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::string& path) : before_(getcwd(nullptr, 0), &free) {
    EXPECT_EQ(chdir(path.c_str()), 0);
  }
  ~WorkingDirectory() {
    if (chdir(before_.get()) != 0) std::abort();
  }
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::unique_ptr<char, decltype(&free)> before_;
};

// Two outputs into one file are refused before anything is opened, whether
// the paths are the same words, the same file by another name or another
// link (a hard link), in the options, a command file or a session's line:
// the file stays as it was, and nothing else is made.
TEST(E2eOutputFiles, OneFileForTwoOutputsIsRefusedWithNothingChanged) {
  const std::string same =
      " ist zweimal als Ausgabe genannt, mit --vcd und mit --sim-state; die eine Ausgabe würde "
      "die andere zerstören. Tipp: Wählen Sie für jede Ausgabe eine eigene Datei.";
  const struct {
    std::vector<std::string> words;  // in a directory holding the board file "b" and its hard link
    std::string input;
    std::string message;
  } cases[] = {
      {{"--sim-state", "b", "watch", "4", "--for", "50", "--vcd", "b"},
       "",
       "ppiterm: Die Datei b" + same + "\n(ppiterm --help zeigt die Optionen)\n"},
      {{"--sim-state", "b", "--trace", "./b", "read", "1"},
       "",
       "ppiterm: Die Datei b ist zweimal als Ausgabe genannt, mit --sim-state und mit --trace"},
      {{"--sim-state", "b", "--trace", "hard", "read", "1"},
       "",
       "ppiterm: Die Datei b ist zweimal als Ausgabe genannt, mit --sim-state und mit --trace"},
      {{"--sim-state", "b", "--trace", "b.lock", "read", "1"},
       "",
       "ppiterm: Die Datei b.lock ist zweimal als Ausgabe genannt, mit --sim-state (als ihre "
       "Sperre) und mit --trace"},
      {{"--trace", "t", "watch", "4", "--for", "50", "--vcd", "./t"},
       "",
       "ppiterm: Die Datei ./t ist zweimal als Ausgabe genannt, mit --vcd und mit --trace"},
      {{"--sim-state", "b", "run", "script"}, "", "ppiterm: Die Datei b" + same},
      {{"--sim-state", "b", "session"},
       "watch 4 --for 50 --vcd b\n",
       "Fehler (Status 2): watch: Die Datei b" + same},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    TempDirectory directory;
    WorkingDirectory inside(directory.path());
    ASSERT_EQ(runPpiterm({"--simulate", "--sim-state", "b", "init", "1=out"}).exitCode, 0);
    ASSERT_EQ(link("b", "hard"), 0);
    directory.write("script", "watch 4 --for 50 --vcd b\n");
    const std::string board = directory.read("b");
    std::vector<std::string> words = {"--simulate"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    CommandResult result = runPpiterm(words, c.input);
    EXPECT_EQ(result.exitCode, 2);
    // A session answers on standard output.
    EXPECT_EQ((c.input.empty() ? result.err : result.out).find(c.message), 0u)
        << result.err << result.out;
    EXPECT_EQ(directory.read("b"), board);
    EXPECT_EQ(access("t", F_OK), -1) << "the trace was not made";
  }
}

}  // namespace
}  // namespace ppiterm
