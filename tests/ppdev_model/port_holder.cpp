// A program that holds the port and is stopped while it holds it, as a
// program stopped with Ctrl+Z in the middle of an operation would: it claims
// the port through ppdev, says "held" on standard output, and stops itself.
// Continued (SIGCONT), it releases the port and ends. Run it under
// tools/with-ppdev-model, so that the model answers the device.
#include <fcntl.h>
#include <linux/ppdev.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  const char* device = argc > 1 ? argv[1] : "/dev/parport0";
  const int fd = open(device, O_RDWR | O_NONBLOCK);
  if (fd < 0 || ioctl(fd, PPCLAIM) < 0) {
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
