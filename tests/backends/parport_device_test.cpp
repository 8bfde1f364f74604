#include "backends/parport_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/parport.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ppiterm {
namespace {

// A directory of its own with files of every kind in it.
class ParportDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/parport-device-test-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    directory_ = name;
  }
  void TearDown() override {
    for (const char* name : {"file", "fifo", "to-null", "node", "to-node", "dir"}) {
      const std::string path = at(name);
      if (unlink(path.c_str()) != 0) rmdir(path.c_str());
    }
    rmdir(directory_.c_str());
  }
  std::string at(const char* name) const { return directory_ + "/" + name; }

  std::string directory_;
};

// -1 with errno, or the descriptor closed again and 0.
int openedOrError(const std::string& path) {
  errno = 0;
  const int fd = openParportDevice(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd >= 0) {
    close(fd);
    return 0;
  }
  return errno;
}

TEST_F(ParportDevice, EverythingButAPpdevNodeIsRefusedBeforeItIsOpened) {
  {
    const int fd = open(at("file").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "kept", 4), 4);
    close(fd);
  }
  ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("/dev/null", at("to-null").c_str()), 0);
  ASSERT_EQ(mkdir(at("dir").c_str(), 0700), 0);
  struct Case {
    std::string path;
    int error;
  };
  const Case cases[] = {
      {"/dev/null", ENOTTY},    // a character device of another driver
      {at("to-null"), ENOTTY},  // the same through a link
      {at("file"), ENOTTY},    {at("fifo"), ENOTTY}, {at("dir"), ENOTTY}, {at("missing"), ENOENT},
  };
  // Every open of a file in the directory is seen here.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, directory_.c_str(), IN_OPEN), 0);
  for (const Case& c : cases) {
    EXPECT_EQ(openedOrError(c.path), c.error) << c.path;
  }
  char events[4096];
  EXPECT_EQ(read(watch, events, sizeof events), -1) << "a file was opened";
  close(watch);
  struct stat info {};
  ASSERT_EQ(stat(at("file").c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 4) << "the file is left as it was";
}

// A node of the ppdev driver passes the check, also through a link: the
// open then reaches the driver, which answers for itself (here, without the
// module or the port, ENXIO or ENODEV rather than the check's ENOTTY).
TEST_F(ParportDevice, APpdevNodePassesTheCheckAlsoThroughALink) {
  if (mknod(at("node").c_str(), S_IFCHR | 0600, makedev(99, 200)) != 0) {
    GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
  }
  ASSERT_EQ(symlink(at("node").c_str(), at("to-node").c_str()), 0);
  for (const char* name : {"node", "to-node"}) {
    EXPECT_NE(openedOrError(at(name)), ENOTTY) << name;
  }
}

TEST(PortModes, OnlyHardwareEppCounts) {
  EXPECT_TRUE(modesHaveEpp(PARPORT_MODE_PCSPP | PARPORT_MODE_EPP));
  EXPECT_TRUE(modesHaveEpp(PARPORT_MODE_PCSPP | PARPORT_MODE_EPP | PARPORT_MODE_ECP));
  EXPECT_FALSE(modesHaveEpp(PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE | PARPORT_MODE_ECP));
}

TEST(PortModes, ReadAsTheKernelsProcFileShowsThem) {
  EXPECT_EQ(modesText(PARPORT_MODE_PCSPP | PARPORT_MODE_TRISTATE), "PCSPP,TRISTATE");
  EXPECT_EQ(modesText(PARPORT_MODE_DMA | PARPORT_MODE_ECP | PARPORT_MODE_EPP | PARPORT_MODE_COMPAT |
                      PARPORT_MODE_TRISTATE | PARPORT_MODE_PCSPP),
            "PCSPP,TRISTATE,COMPAT,EPP,ECP,DMA");
  EXPECT_EQ(modesText(0), "");
}

TEST(PortModes, TheProcFileOfTheDevice) {
  EXPECT_EQ(modesFile("/dev/parport0"), "/proc/sys/dev/parport/parport0/modes");
  EXPECT_EQ(modesFile("/dev/parport12"), "/proc/sys/dev/parport/parport12/modes");
  EXPECT_EQ(modesFile("/dev/printer-port"), "/proc/sys/dev/parport/*/modes");
  EXPECT_EQ(modesFile("/dev/parport"), "/proc/sys/dev/parport/*/modes");
  EXPECT_EQ(modesFile("/dev/parport0x"), "/proc/sys/dev/parport/*/modes");
}

}  // namespace
}  // namespace ppiterm
