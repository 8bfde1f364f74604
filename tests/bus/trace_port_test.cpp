#include "bus/trace_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bus/bus_error.h"
#include "bus/epp_bus.h"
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
  EppBus bus(trace, 0x378);
  bus.writeAddress(0xEB);
  EXPECT_EQ(contents(), "W 37B EB\n");  // on disk before the next access
  EXPECT_EQ(bus.readData(), 0x5A);
  bus.writeControl(0);
  EXPECT_EQ(bus.readStatus(), 0x07);
  EXPECT_EQ(contents(), "W 37B EB\nR 37C 5A\nW 37A 00\nR 379 07\n");
  EXPECT_EQ(inner.log(),
            (std::vector<std::string>{"W 37B EB", "R 37C 5A", "W 37A 00", "R 379 07"}));
}

TEST_F(TracePortFile, AppendsToAnExistingFile) {
  std::ofstream(path_) << "R 379 78\n";
  RecordingPort inner;
  {
    TracePort trace(inner, path_);
    trace.outByte(0x37C, 0xA0);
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
    EXPECT_EQ(std::string(error.what()),
              "Die Protokolldatei " + path +
                  " lässt sich nicht öffnen: Datei oder Gerät nicht vorhanden. Tipp: mit --trace "
                  "eine andere Datei wählen.");
  }
}

TEST(TracePort, LineFormat) {
  EXPECT_EQ(TracePort::traceLine('W', 0x37B, 0xEB), "W 37B EB");
  EXPECT_EQ(TracePort::traceLine('R', 0x379, 0x0F), "R 379 0F");
}

}  // namespace
}  // namespace ppiterm
