#include "bus/trace_port.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "backends/direct_port.h"
#include "bus/epp_bus.h"
#include "bus/port_io.h"
#include "support/fake_trace_file.h"
#include "support/recording_port.h"

namespace ppiterm {
namespace {

class TracePortFile : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ppiterm-trace-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    path_ = directory_ + "/bus.trace";
  }
  void TearDown() override { std::filesystem::remove_all(directory_); }

  std::string contents() const {
    std::ifstream file(path_);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  std::string directory_;
  std::string path_;
};

TEST_F(TracePortFile, WritesOneLinePerAccessAsItHappens) {
  RecordingPort inner;
  inner.answer(0x5A);
  inner.answer(0x07);
  TracePort trace(inner, path_);
  EppBus bus(trace);
  BusOperation operation(bus);
  EXPECT_TRUE(inner.held());  // the claim reaches the port behind the trace
  bus.writeAddress(0xEB);
  EXPECT_EQ(contents(), "W 37B EB\n");  // on disk before the next access
  EXPECT_EQ(bus.readData(), 0x5A);
  bus.writeControl(0);
  EXPECT_EQ(bus.readStatus(), 0x07);
  EXPECT_EQ(contents(), "W 37B EB\nR 37C 5A\nW 37A 00\nR 379 07\n");
  EXPECT_EQ(inner.log(),
            (std::vector<std::string>{"W 37B EB", "R 37C 5A", "W 37A 00", "R 379 07"}));
}

// A port that answers every cycle, for the direct back end.
class QuietDirectIo : public DirectIoSystem {
 public:
  int ioperm(unsigned long, unsigned long, int) override { return 0; }
  std::uint8_t inb(std::uint16_t) override { return 0x78; }
  void outb(std::uint8_t, std::uint16_t) override {}
};

// The direct back end's own control writes (the EPP idle state) are in the
// trace, each before the access it belongs to, so that on --direct every
// write at the port is a line of the trace.
TEST_F(TracePortFile, ShowsTheBackEndsOwnControlWritesInTheirPlace) {
  QuietDirectIo io;
  DirectPort direct = DirectPort::open(0x378, io);
  {
    TracePort trace(direct, path_);
    EppBus bus(trace);
    BusOperation operation(bus);
    bus.writeAddress(0xD4);
    bus.readData();
    bus.writeAddress(0xE8);
  }
  EXPECT_EQ(contents(), "W 37A 04\nW 37B D4\nW 37A 24\nR 37C 78\nW 37A 04\nW 37B E8\n");
}

TEST_F(TracePortFile, AppendsToAnExistingFile) {
  std::ofstream(path_) << "R 379 78\n";
  RecordingPort inner;
  {
    TracePort trace(inner, path_);
    trace.writeEppData(0xA0);
  }
  EXPECT_EQ(contents(), "R 379 78\nW 37C A0\n");
}

TEST_F(TracePortFile, CreatesTheFileReadableForAll) {
  mode_t previous = umask(022);
  RecordingPort inner;
  TracePort trace(inner, path_);
  umask(previous);
  struct stat info {};
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(TracePortFile, AFileThatCannotBeOpenedIsAnOpeningError) {
  RecordingPort inner;
  std::string path = directory_ + "/missing/bus.trace";
  try {
    TracePort trace(inner, path);
    FAIL() << "opened";
  } catch (const BusOpenError& error) {
    EXPECT_EQ(
        std::string(error.what()),
        "Die Protokolldatei " + path +
            " lässt sich nicht öffnen: Datei oder Verzeichnis nicht vorhanden. Tipp: Wählen Sie "
            "mit --trace eine andere Datei.");
  }
}

std::string openingError(const std::string& path) {
  RecordingPort inner;
  try {
    TracePort trace(inner, path);
  } catch (const BusOpenError& error) {
    return error.what();
  }
  return "opened";
}

// A FIFO is opened without blocking: with nobody reading it the start is
// refused at once instead of hanging in open().
TEST_F(TracePortFile, AFifoWithoutAReaderIsRefused) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  EXPECT_EQ(openingError(path_), "Die Protokolldatei " + path_ +
                                     " ist eine FIFO, die niemand liest. Tipp: Starten Sie zuerst "
                                     "das lesende Programm (etwa cat " +
                                     path_ + "), oder wählen Sie mit --trace eine andere Datei.");
}

TEST_F(TracePortFile, AFifoWithAReaderGetsTheLinesAndAReaderThatLeavesEndsTheTrace) {
  ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
  const int reader = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  RecordingPort inner;
  TracePort trace(inner, path_);
  trace.writeEppAddress(0xEB);
  char buffer[64] = {};
  EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(read(reader, buffer, sizeof buffer))),
            "W 37B EB\n");

  close(reader);
  // As in the program, a write to a pipe without a reader fails with EPIPE
  // instead of killing the process.
  auto previous = std::signal(SIGPIPE, SIG_IGN);
  trace.writeEppData(0x01);
  std::signal(SIGPIPE, previous);
  EXPECT_EQ(inner.log().size(), 2u);  // the access itself happened
  EXPECT_EQ(trace.loss().lines, 2u);
  EXPECT_EQ(trace.loss().written, 1u);
  EXPECT_EQ(trace.loss().error, EPIPE);
}

TEST_F(TracePortFile, DirectoriesAndSocketsAreRefused) {
  EXPECT_EQ(openingError(directory_), "Die Protokolldatei " + directory_ +
                                          " ist ein Verzeichnis. Tipp: Wählen Sie mit --trace eine "
                                          "Datei, eine FIFO oder ein Terminal.");
  const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(socketFd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  EXPECT_NE(openingError(path_).find(" ist ein Socket. "), std::string::npos);
  close(socketFd);
}

struct KindCase {
  const char* name;
  mode_t mode;
  mode_t modeWhenOpen;
  const char* refusal;  // nullptr: accepted
};

void PrintTo(const KindCase& c, std::ostream* out) {
  *out << c.name;
}

class TraceFileKinds : public testing::TestWithParam<KindCase> {};

TEST_P(TraceFileKinds, OnlyFilesFifosAndCharacterDevicesAreWrittenTo) {
  const KindCase& c = GetParam();
  FakeTraceFile file;
  file.mode = c.mode;
  file.modeWhenOpen = c.modeWhenOpen;
  RecordingPort inner;
  try {
    TracePort trace(inner, "/some/path", file);
    EXPECT_EQ(c.refusal, nullptr) << "opened";
  } catch (const BusOpenError& error) {
    ASSERT_NE(c.refusal, nullptr) << error.what();
    EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
    // A kind seen before opening is not even opened; one seen after is closed.
    const std::vector<std::string> opened = {"open", "close"};
    EXPECT_EQ(file.calls, c.modeWhenOpen ? opened : std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(
    TracePort, TraceFileKinds,
    testing::Values(KindCase{"RegularFile", S_IFREG, 0, nullptr},
                    KindCase{"Fifo", S_IFIFO, 0, nullptr},
                    KindCase{"Terminal", S_IFCHR, 0, nullptr},
                    KindCase{"Directory", S_IFDIR, 0, "/some/path ist ein Verzeichnis."},
                    KindCase{"Socket", S_IFSOCK, 0, "ist ein Socket."},
                    KindCase{"Disk", S_IFBLK, 0, "ist ein Blockgerät."},
                    KindCase{"BecameADiskWhileOpening", S_IFREG, S_IFBLK, "ist ein Blockgerät."}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Three accesses, each a line of nine bytes, against a file that answers the
// writes as scripted.
struct WriteCase {
  const char* name;
  mode_t mode;
  std::deque<long> answers;
  int truncateError;
  std::string content;  // what the file holds afterwards
  TraceLoss loss;
  int writes;  // write calls made
};

void PrintTo(const WriteCase& c, std::ostream* out) {
  *out << c.name;
}

class TraceWrites : public testing::TestWithParam<WriteCase> {};

TEST_P(TraceWrites, EveryLineIsWholeOrCountedAsLost) {
  const WriteCase& c = GetParam();
  FakeTraceFile file;
  file.mode = c.mode;
  file.answers = c.answers;
  file.truncateError = c.truncateError;
  RecordingPort inner;
  inner.answer(0x5A);
  TracePort trace(inner, "bus.trace", file);
  trace.writeEppAddress(0xEB);
  trace.readEppData();
  trace.writeControl(0x00);

  EXPECT_EQ(inner.log().size(), 3u);  // the board saw every access
  EXPECT_EQ(file.content, c.content);
  const TraceLoss& loss = trace.loss();
  EXPECT_EQ(loss.lines, c.loss.lines);
  EXPECT_EQ(loss.written, c.loss.written);
  EXPECT_EQ(loss.error, c.loss.error);
  EXPECT_EQ(loss.regularFile, c.loss.regularFile);
  EXPECT_EQ(loss.cutLineLeft, c.loss.cutLineLeft);
  EXPECT_EQ(std::count(file.calls.begin(), file.calls.end(), "write"), c.writes);
}

const std::string kAll = "W 37B EB\nR 37C 5A\nW 37A 00\n";
const std::string kFirst = "W 37B EB\n";

INSTANTIATE_TEST_SUITE_P(
    TracePort, TraceWrites,
    testing::Values(
        WriteCase{"AllWritten", S_IFREG, {}, 0, kAll, {3, 3, 0, true, false}, 3},
        WriteCase{
            "InterruptedWriteIsMadeAgain", S_IFREG, {-EINTR}, 0, kAll, {3, 3, 0, true, false}, 4},
        // After a gap no line follows: the file holds the run's first accesses.
        WriteCase{"AnErrorEndsTheTrace",
                  S_IFREG,
                  {9, -ENOSPC, 9},
                  0,
                  kFirst,
                  {3, 1, ENOSPC, true, false},
                  2},
        WriteCase{
            "PartOfALineIsCutOffAgain", S_IFREG, {9, 4}, 0, kFirst, {3, 1, 0, true, false}, 2},
        WriteCase{"PartOfALineThatCannotBeCutOffIsReported",
                  S_IFREG,
                  {9, 4},
                  EPERM,
                  kFirst + "R 37",
                  {3, 1, 0, true, true},
                  2},
        WriteCase{"PartOfALineInAFifoIsReported",
                  S_IFIFO,
                  {9, 4},
                  0,
                  kFirst + "R 37",
                  {3, 1, 0, false, true},
                  2},
        WriteCase{"AWriteThatTakesNothing", S_IFCHR, {0}, 0, "", {3, 0, 0, false, false}, 1}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(TracePort, PartOfALineIsCutOffAtTheEndOfWhatWasThere) {
  FakeTraceFile file;
  file.content = "R 379 78\n";
  file.answers = {3};
  RecordingPort inner;
  TracePort trace(inner, "bus.trace", file);
  trace.writeEppAddress(0xEB);
  EXPECT_EQ(file.content, "R 379 78\n");
  EXPECT_EQ(file.calls.back(), "ftruncate 9");
}

TEST(TracePort, LineFormat) {
  EXPECT_EQ(TracePort::traceLine('W', 0x37B, 0xEB), "W 37B EB");
  EXPECT_EQ(TracePort::traceLine('R', 0x379, 0x0F), "R 379 0F");
}

}  // namespace
}  // namespace ppiterm
