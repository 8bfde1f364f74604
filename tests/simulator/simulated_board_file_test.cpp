#include "simulator/simulated_board_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace ppiterm {
namespace {

namespace fs = std::filesystem;

// A fresh directory for the state file and its companions, removed afterwards.
class StateDirectory {
 public:
  StateDirectory() {
    char name[] = "/tmp/ppiterm-state-XXXXXX";
    path_ = mkdtemp(name);
  }
  ~StateDirectory() { fs::remove_all(path_); }
  std::string file() const { return path_ + "/board"; }
  std::string read() const {
    std::ifstream in(file(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void write(std::string_view text) const { std::ofstream(file(), std::ios::binary) << text; }
  std::vector<std::string> names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
      names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

// A board with something in every register: IC01 A output (0x5A), IC02
// ports B and C lower output, the latch on IC02's port C.
SimulatedBoard::State busyState() {
  SimulatedBoard board(0x40);
  board.outByte(0x37B, 0xEB);
  board.outByte(0x37C, 0x8B);
  board.outByte(0x37B, 0xE8);
  board.outByte(0x37C, 0x5A);
  board.outByte(0x37B, 0xDB);
  board.outByte(0x37C, 0x98);
  board.outByte(0x37B, 0xDA);
  board.outByte(0x37C, 0x0F);
  board.outByte(0x37B, 0xE7);  // selects nothing for a read
  board.inByte(0x37C);
  board.outByte(0x378, 0x33);
  return board.state();
}

constexpr std::string_view kBusyText =
    "ppiterm-simulated-board 1\n"
    "status-lines 40\n"
    "data 33\n"
    "control 0C\n"
    "address E7\n"
    "timeout 1\n"
    "ic01 8B 5A 00 00\n"
    "ic02 98 00 00 0F\n";

TEST(SimulatedBoardState, TheFileHoldsEveryRegisterAndGivesTheSameBoardBack) {
  const SimulatedBoard::State state = busyState();
  EXPECT_EQ(SimulatedBoardFile::format(state), kBusyText);
  ASSERT_EQ(SimulatedBoardFile::parse(kBusyText), state);

  SimulatedBoard board;
  ASSERT_TRUE(board.restore(state));
  EXPECT_EQ(board.state(), state);
  // The restored board behaves as the original: the cable, the time-out bit.
  EXPECT_EQ(board.inByte(0x379), 0x41);
  board.outByte(0x37B, 0xD4);
  EXPECT_EQ(board.inByte(0x37C), 0x5A);
  board.outByte(0x37B, 0xE6);
  EXPECT_EQ(board.inByte(0x37C), 0x0F | 0xF0);
}

TEST(SimulatedBoardState, EveryCutOrChangedFileIsRefused) {
  const std::string text(kBusyText);
  for (std::size_t length = 0; length < text.size(); ++length) {
    EXPECT_FALSE(SimulatedBoardFile::parse(text.substr(0, length))) << "cut at " << length;
  }
  auto changed = [&](std::string_view from, std::string_view to) {
    std::string other = text;
    other.replace(other.find(from), from.size(), to);
    return other;
  };
  const std::string refused[] = {
      text + "\n",
      text + "ic03 9B 00 00 00\n",
      changed("ppiterm-simulated-board 1", "ppiterm-simulated-board 2"),
      changed("status-lines 40", "status-lines 4"),
      changed("data 33", "data 3g"),
      changed("control 0C", "control 0c"),
      changed("address E7\n", "address E7\r\n"),
      changed("timeout 1", "timeout 2"),
      changed("ic01 8B 5A 00 00", "ic01 8B 5A 00"),
      changed("ic02 98", "ic02  98"),
      changed("ic02 98 00 00 0F", "ic02 98 00 00 100"),
      "ppiterm 1\n",
      "\x7f"
      "ELF",
  };
  for (const std::string& file : refused) {
    EXPECT_FALSE(SimulatedBoardFile::parse(file)) << file;
  }
}

// A board the hardware cannot be in: a control word that is no mode set, or
// chips that are not in their reset state while the board is held in reset.
TEST(SimulatedBoardState, StatesTheBoardCannotBeInAreRefused) {
  SimulatedBoard::State noModeSet = busyState();
  noModeSet.ic02.controlWord = 0x0F;
  SimulatedBoard::State resetButProgrammed = busyState();
  resetButProgrammed.control = 0x08;
  SimulatedBoard::State resetAndClean;
  resetAndClean.control = 0x00;
  SimulatedBoard board;
  const SimulatedBoard::State before = board.state();
  EXPECT_FALSE(board.restore(noModeSet));
  EXPECT_FALSE(board.restore(resetButProgrammed));
  EXPECT_EQ(board.state(), before);
  EXPECT_TRUE(board.restore(resetAndClean));
}

TEST(SimulatedBoardFile, TwoRunsSeeOneBoardAndTakeItInTurn) {
  StateDirectory directory;
  SimulatedBoardFile first(directory.file(), std::nullopt);
  SimulatedBoardFile second(directory.file(), std::nullopt);
  SimulatedBoard firstBoard;
  SimulatedBoard secondBoard;

  ASSERT_EQ(first.take(firstBoard, {}), SimulatedBoardFile::Take::kTaken);
  EXPECT_NE(second.take(secondBoard, {}), SimulatedBoardFile::Take::kTaken) << "the board is taken";
  ASSERT_TRUE(firstBoard.restore(busyState()));
  first.give(firstBoard);
  EXPECT_EQ(directory.read(), kBusyText);

  ASSERT_EQ(second.take(secondBoard, {}), SimulatedBoardFile::Take::kTaken);
  EXPECT_EQ(secondBoard.state(), busyState());
  EXPECT_NE(first.take(firstBoard, {}), SimulatedBoardFile::Take::kTaken);
  second.give(secondBoard);
  EXPECT_EQ(directory.names(), (std::vector<std::string>{"board", "board.lock"}))
      << "the temporary file has become the board";
}

TEST(SimulatedBoardFile, StatusLinesGivenToARunOverrideTheFile) {
  StateDirectory directory;
  directory.write(kBusyText);
  SimulatedBoardFile file(directory.file(), 0x78);
  SimulatedBoard board;
  ASSERT_EQ(file.take(board, {}), SimulatedBoardFile::Take::kTaken);
  EXPECT_EQ(board.state().statusLines, 0x78);
  file.give(board);
  EXPECT_NE(directory.read().find("status-lines 78\n"), std::string::npos) << directory.read();
}

// The cable's faults are part of the board: one line each after the chips,
// refused when not understood or when two concern one line.
TEST(SimulatedBoardState, TheCableFaultsAreKeptInTheFile) {
  SimulatedBoard::State state = busyState();
  state.faults = {*parseCableFault("4.3=0").fault, *parseCableFault("6.1=6.2").fault};
  const std::string text = std::string(kBusyText) + "fault 4.3=0\nfault 6.1=6.2\n";
  EXPECT_EQ(SimulatedBoardFile::format(state), text);
  ASSERT_EQ(SimulatedBoardFile::parse(text), state);
  SimulatedBoard board;
  ASSERT_TRUE(board.restore(state));
  EXPECT_EQ(board.faults(), state.faults);

  for (std::string_view refused : {"fault 4.3=2\n", "fault 1.3=0\n", "fault  4.4=0\n",
                                   "fault 4.3=1\n", "fault\n", "faults 4.4=0\n"}) {
    const std::string changed = text + std::string(refused);
    EXPECT_FALSE(SimulatedBoardFile::parse(changed) &&
                 board.restore(*SimulatedBoardFile::parse(changed)))
        << refused;
  }
}

TEST(SimulatedBoardFile, FaultsGivenToARunOverrideTheFile) {
  StateDirectory directory;
  directory.write(std::string(kBusyText) + "fault 4.3=0\n");
  {
    SimulatedBoardFile file(directory.file(), std::nullopt);
    SimulatedBoard board;
    ASSERT_EQ(file.take(board, {}), SimulatedBoardFile::Take::kTaken);
    EXPECT_EQ(board.faults(), std::vector{*parseCableFault("4.3=0").fault});
    file.give(board);
  }
  SimulatedBoardFile file(directory.file(), std::nullopt, std::vector<CableFault>{});
  SimulatedBoard board;
  ASSERT_EQ(file.take(board, {}), SimulatedBoardFile::Take::kTaken);
  EXPECT_TRUE(board.faults().empty());
  file.give(board);
  EXPECT_EQ(directory.read(), kBusyText) << "a sound cable again";
}

TEST(SimulatedBoardFile, ARefusedFileIsLeftAsItIsAndTheBoardUnchanged) {
  const std::string truncated(kBusyText.substr(0, kBusyText.size() - 5));
  for (const std::string& text : {truncated, std::string("#!/bin/sh\necho hello\n")}) {
    StateDirectory directory;
    directory.write(text);
    SimulatedBoardFile file(directory.file(), std::nullopt);
    SimulatedBoard board;
    const SimulatedBoard::State before = board.state();
    try {
      file.take(board, {});
      ADD_FAILURE() << "taken: " << text;
    } catch (const StateFileError& error) {
      EXPECT_NE(std::string(error.what()).find(directory.file() + " ist beschädigt"),
                std::string::npos)
          << error.what();
    }
    EXPECT_EQ(board.state(), before);
    file.give(board);  // not taken: writes nothing
    EXPECT_EQ(directory.read(), text);
    SimulatedBoardFile other(directory.file(), std::nullopt);
    EXPECT_THROW(other.take(board, {}), StateFileError) << "and the lock is free again";
  }
}

// Anything but a regular file is refused at once: without waiting for a
// FIFO's writer, and before a lock is made beside it (no /dev/null.lock).
TEST(SimulatedBoardFile, OnlyARegularFileIsRead) {
  for (bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "directory");
    StateDirectory directory;
    ASSERT_EQ(fifo ? mkfifo(directory.file().c_str(), 0600) : mkdir(directory.file().c_str(), 0700),
              0);
    EXPECT_THROW(
        {
          SimulatedBoardFile file(directory.file(), std::nullopt);
          SimulatedBoard board;
          file.take(board, {});
        },
        StateFileError);
    EXPECT_EQ(directory.names(), (std::vector<std::string>{"board"}));
  }
}

// A run killed while it writes the board (here by the file size limit, in
// the middle of its write) leaves the board of the last complete save.
TEST(SimulatedBoardFile, AKillDuringTheSaveLeavesTheOldFileWhole) {
  StateDirectory directory;
  directory.write(kBusyText);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SimulatedBoardFile file(directory.file(), std::nullopt);
    SimulatedBoard board;
    if (file.take(board, {}) != SimulatedBoardFile::Take::kTaken) _exit(2);
    board.setStatusLines(0x00);
    rlimit limit{40, 40};
    setrlimit(RLIMIT_FSIZE, &limit);
    signal(SIGXFSZ, SIG_DFL);  // the trace of another test may have ignored it
    file.give(board);
    _exit(0);  // not reached: SIGXFSZ ends the process in its write
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "wait status " << status;
  EXPECT_EQ(directory.read(), kBusyText);

  // The lock went with the process, and the next save goes through; the
  // cut temporary file of the killed run was left, and that save removes it.
  const std::vector<std::string> left = directory.names();
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[2].rfind("board.tmp.", 0), 0u) << left[2];
  SimulatedBoardFile file(directory.file(), std::nullopt);
  SimulatedBoard board;
  ASSERT_EQ(file.take(board, {}), SimulatedBoardFile::Take::kTaken);
  board.setStatusLines(0x00);
  file.give(board);
  EXPECT_TRUE(SimulatedBoardFile::parse(directory.read())) << directory.read();
  EXPECT_EQ(directory.names(), (std::vector<std::string>{"board", "board.lock"}));
}

// A save removes only the leftovers of saves that were killed: the caller's
// own regular files of the temporary form that no live save holds. Nothing
// else of that form, nothing through a link, no state file in use.
TEST(SimulatedBoardFile, ASaveRemovesOnlyTheLeftoversOfKilledSaves) {
  StateDirectory directory;
  const std::string base = directory.file();
  auto plantFile = [](const std::string& path) { std::ofstream(path) << "x"; };
  plantFile(base + ".tmp.Stale1");  // a killed save's
  plantFile(base + ".tmp.Stale2");
  plantFile(base + ".victim");
  ASSERT_EQ(symlink((base + ".victim").c_str(), (base + ".tmp.Link01").c_str()), 0);
  ASSERT_EQ(mkdir((base + ".tmp.Dir001").c_str(), 0755), 0);
  plantFile(base + ".tmp.Linked");
  ASSERT_EQ(link((base + ".tmp.Linked").c_str(), (base + ".other").c_str()), 0);
  plantFile(base + ".tmp.InUse1");  // another state file, with its lock
  plantFile(base + ".tmp.InUse1.lock");
  plantFile(base + ".tmp.Short");   // not of the form
  plantFile(base + ".tmp.Held01");  // a save under way
  const int held = open((base + ".tmp.Held01").c_str(), O_RDWR | O_CLOEXEC);
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(held, F_OFD_SETLK, &whole), 0);
  const bool root = geteuid() == 0;
  if (root) {
    plantFile(base + ".tmp.Others");  // another user's
    ASSERT_EQ(chown((base + ".tmp.Others").c_str(), 65534, 65534), 0);
  }

  SimulatedBoardFile file(base, std::nullopt);
  SimulatedBoard board;
  ASSERT_EQ(file.take(board, {}), SimulatedBoardFile::Take::kTaken);
  board.setStatusLines(0x00);
  file.give(board);
  close(held);

  std::vector<std::string> expected = {"board",
                                       "board.lock",
                                       "board.other",
                                       "board.tmp.Dir001",
                                       "board.tmp.Held01",
                                       "board.tmp.InUse1",
                                       "board.tmp.InUse1.lock",
                                       "board.tmp.Link01",
                                       "board.tmp.Linked",
                                       "board.tmp.Short",
                                       "board.victim"};
  if (root) expected.push_back("board.tmp.Others");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(directory.names(), expected);
  EXPECT_TRUE(fs::exists(base + ".victim"));
}

// What another user can put into a shared directory does not stop a save or
// redirect the lock: a file (here a directory) at the old fixed temporary
// name, and a symbolic link at the lock's name. An empty file, as mktemp
// leaves it, is a board from power-on.
TEST(SimulatedBoardFile, PlantedNamesNeitherBlockNorRedirect) {
  StateDirectory directory;
  ASSERT_EQ(mkdir((directory.file() + ".tmp").c_str(), 0755), 0);
  directory.write("");
  {
    SimulatedBoardFile file(directory.file(), std::nullopt);
    SimulatedBoard board;
    const SimulatedBoard::State fromPowerOn = board.state();
    ASSERT_EQ(file.take(board, {}), SimulatedBoardFile::Take::kTaken);
    EXPECT_EQ(board.state(), fromPowerOn);
    board.setStatusLines(0x00);
    file.give(board);
  }
  EXPECT_TRUE(SimulatedBoardFile::parse(directory.read())) << directory.read();
  EXPECT_EQ(directory.names(), (std::vector<std::string>{"board", "board.lock", "board.tmp"}));

  StateDirectory other;
  const std::string victim = other.file() + ".victim";
  ASSERT_EQ(symlink(victim.c_str(), (other.file() + ".lock").c_str()), 0);
  EXPECT_THROW(SimulatedBoardFile(other.file(), std::nullopt), StateFileError);
  EXPECT_FALSE(fs::exists(victim)) << "created through the link";
}

}  // namespace
}  // namespace ppiterm
