#include "util/descriptor_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace ppiterm {
namespace {

constexpr std::size_t kLimit = 5000;

// An anonymous file holding `size` bytes that differ from their neighbours,
// so that a lost or repeated block shows; read from its start.
int fileOf(std::size_t size, std::string& content) {
  content.clear();
  for (std::size_t i = 0; i < size; ++i) content.push_back(static_cast<char>('a' + i % 23));
  int fd = memfd_create("read-to-end", MFD_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

TEST(ReadToEnd, ReadsAFileUpToTheLimitWhole) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, kLimit}) {
    std::string content;
    int fd = fileOf(size, content);
    ReadToEnd read = readToEnd(fd, kLimit);
    ::close(fd);
    EXPECT_EQ(read.errorNumber, 0) << size;
    EXPECT_EQ(read.text, content) << size;
  }
}

TEST(ReadToEnd, StopsSoonAfterTheLimitOnALongerFile) {
  for (std::size_t size : {kLimit + 1, std::size_t{1} << 20}) {
    std::string content;
    int fd = fileOf(size, content);
    ReadToEnd read = readToEnd(fd, kLimit);
    ::close(fd);
    EXPECT_EQ(read.errorNumber, 0) << size;
    EXPECT_GT(read.text.size(), kLimit) << size;
    // Not the whole of a long file: a gross bound, not the buffer size.
    EXPECT_LE(read.text.size(), std::min(size, std::size_t{64} << 10)) << size;
    EXPECT_EQ(read.text, content.substr(0, read.text.size())) << size;
  }
}

TEST(ReadToEnd, ReportsAFailedRead) {
  int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ReadToEnd read = readToEnd(fd, kLimit);
  ::close(fd);
  EXPECT_EQ(read.errorNumber, EISDIR);
  EXPECT_TRUE(read.text.empty());
}

// A pipe that takes less than is written: the wait is asked each time the
// write would block, and all arrives in order once it makes room.
TEST(WriteAll, AWriteThatWouldBlockAsksWhetherToGoOn) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
  std::string bytes;
  for (std::size_t i = 0; i < (std::size_t{256} << 10); ++i) {
    bytes.push_back(static_cast<char>('a' + i % 23));
  }
  std::string arrived;
  auto drain = [&] {
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fds[0], buffer, sizeof buffer)) > 0) {
      arrived.append(buffer, static_cast<std::size_t>(got));
    }
  };
  int asked = 0;
  EXPECT_TRUE(writeAll(fds[1], bytes, [&] {
    ++asked;
    EXPECT_EQ(errno, EAGAIN);
    drain();
    return true;
  }));
  drain();
  EXPECT_GT(asked, 0);
  EXPECT_EQ(arrived, bytes);

  // Full: a wait that gives up, and the plain form, end with EAGAIN.
  EXPECT_FALSE(writeAll(fds[1], bytes, [] { return false; }));
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_FALSE(writeAll(fds[1], "x"));
  EXPECT_EQ(errno, EAGAIN);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace ppiterm
