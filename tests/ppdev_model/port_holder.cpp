// A program that holds the port and is stopped while it holds it, as a
// program stopped with Ctrl+Z in the middle of an operation would: it claims
// the port through ppdev, says "held" on standard output, and stops itself.
// Continued (SIGCONT), it releases the port and ends. Run it under
// tools/with-ppdev-model, so that the model answers the device.
//
// With --flock it first takes the device's flock, as ppiterm does before
// every claim: a program that keeps to ppiterm's queue (or ppiterm itself,
// stopped in the middle of an operation). Without it, it is a program of
// another kind, which only claims.
#include <fcntl.h>
#include <linux/ppdev.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  int argument = 1;
  const bool queue = argc > argument && std::strcmp(argv[argument], "--flock") == 0;
  if (queue) ++argument;
  const char* device = argc > argument ? argv[argument] : "/dev/parport0";
  const int fd = open(device, O_RDWR | O_NONBLOCK);
  if (fd < 0 || (queue && flock(fd, LOCK_EX) < 0) || ioctl(fd, PPCLAIM) < 0) {
    std::perror(device);
    return 1;
  }
  std::puts("held");
  std::fflush(stdout);
  raise(SIGSTOP);
  ioctl(fd, PPRELEASE);
  close(fd);
  return 0;
}
