#include "commands/vcd_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace ppiterm {
namespace {

using namespace std::chrono_literals;

std::string fileText(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Everything after the date line, which is local time.
std::string afterDate(const std::string& text) {
  return text.substr(text.find('\n') + 1);
}

struct Dump {
  std::string path = "/tmp/ppiterm-vcd-test-" + std::to_string(getpid()) + ".vcd";
  ~Dump() { unlink(path.c_str()); }
};

// The header names each bit; the first record has all of them, each later
// one only the bits that changed, at microseconds from the first; the end
// gives the last values a time.
TEST(VcdWriter, OneSignalPerBitAndOnlyTheChanges) {
  Dump dump;
  std::string error;
  const VcdWriter::SteadyTime start{};
  auto writer =
      VcdWriter::create(dump.path, {4, 7}, false, TimePoint{}, start, std::nullopt, error);
  ASSERT_TRUE(writer) << error;
  EXPECT_TRUE(writer->record(start + 5ms, {0x00, 0x38}));
  EXPECT_TRUE(writer->record(start + 6ms, {0x55, 0x38}));
  EXPECT_TRUE(writer->record(start + 8ms, {0xA0, 0x30}));
  writer->finish(start + 10ms);
  std::string expected = "$version ppiterm " PPITERM_VERSION
                         " $end\n$timescale 1 us $end\n$scope module ppiterm $end\n"
                         "$comment P4: IC02 Port A $end\n";
  for (int bit = 0; bit < 8; ++bit) {
    expected += "$var wire 1 " + std::string(1, static_cast<char>('!' + bit)) + " P4_" +
                std::to_string(bit) + " $end\n";
  }
  expected += "$comment P7: benutzerdef. Eingang $end\n";
  for (int bit = 0; bit < 8; ++bit) {
    expected += "$var wire 1 " + std::string(1, static_cast<char>('!' + 8 + bit)) + " P7_" +
                std::to_string(bit) + " $end\n";
  }
  expected += "$upscope $end\n$enddefinitions $end\n";
  expected += "#0\n0!\n0\"\n0#\n0$\n0%\n0&\n0'\n0(\n0)\n0*\n0+\n1,\n1-\n1.\n0/\n00\n";
  expected += "#1000\n1!\n1#\n1%\n1'\n";
  expected += "#3000\n0!\n0#\n0%\n1&\n0'\n1(\n0,\n";
  expected += "#5000\n";
  EXPECT_EQ(afterDate(fileText(dump.path)), expected);
}

TEST(VcdWriter, OneVectorPerPortOnRequest) {
  Dump dump;
  std::string error;
  const VcdWriter::SteadyTime start{};
  auto writer = VcdWriter::create(dump.path, {1, 2}, true, TimePoint{}, start, std::nullopt, error);
  ASSERT_TRUE(writer) << error;
  EXPECT_TRUE(writer->record(start, {0x01, 0xFF}));
  EXPECT_TRUE(writer->record(start + 2ms, {0x81, 0xFF}));
  EXPECT_EQ(afterDate(fileText(dump.path)),
            "$version ppiterm " PPITERM_VERSION
            " $end\n$timescale 1 us $end\n$scope module ppiterm $end\n"
            "$comment P1: IC01 Port A $end\n$var wire 8 ! P1 [7:0] $end\n"
            "$comment P2: IC01 Port B $end\n$var wire 8 ) P2 [7:0] $end\n"
            "$upscope $end\n$enddefinitions $end\n"
            "#0\nb00000001 !\nb11111111 )\n#2000\nb10000001 !\n");
}

// An earlier dump in the file goes: the file holds the new one alone.
TEST(VcdWriter, AnExistingFileIsEmptiedFirst) {
  Dump dump;
  {
    std::ofstream earlier(dump.path);
    earlier << std::string(10000, 'x');
  }
  std::string error;
  auto writer = VcdWriter::create(dump.path, {4}, false, TimePoint{}, {}, std::nullopt, error);
  ASSERT_TRUE(writer) << error;
  EXPECT_TRUE(writer->record({}, {0x00}));
  const std::string text = fileText(dump.path);
  EXPECT_EQ(text.find('x'), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 3), "0(\n");
}

TEST(VcdWriter, AFileThatCannotBeMadeIsRefused) {
  std::string error;
  EXPECT_FALSE(VcdWriter::create("/nonexistent/dir/x.vcd", {4}, false, TimePoint{}, {},
                                 std::nullopt, error));
  EXPECT_EQ(error.find("Die VCD-Datei /nonexistent/dir/x.vcd lässt sich nicht anlegen: "), 0u)
      << error;
}

// A typo must not make a disk the dump: a block device, a directory or a
// socket is refused before it is opened, as the trace does.
TEST(VcdWriter, ABlockDeviceIsRefusedUnopened) {
  char name[] = "/tmp/ppiterm-vcd-test-XXXXXX";
  const std::string directory = mkdtemp(name);
  const std::string device = directory + "/disk";
  // A loop device's number; opening an unattached one fails otherwise.
  if (mknod(device.c_str(), S_IFBLK | 0600, makedev(7, 0)) != 0) {
    rmdir(directory.c_str());
    GTEST_SKIP() << "no device node can be made here";
  }
  std::string error;
  EXPECT_FALSE(VcdWriter::create(device, {4}, false, TimePoint{}, {}, std::nullopt, error));
  EXPECT_EQ(error,
            "Die VCD-Datei " + device +
                " ist ein Blockgerät. Tipp: Wählen Sie mit --vcd eine Datei oder eine FIFO.");
  unlink(device.c_str());
  rmdir(directory.c_str());
}

}  // namespace
}  // namespace ppiterm
