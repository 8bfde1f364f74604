#include "exit_watch.h"

#include <dirent.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "ppdev_driver.h"
#include "raw_io.h"

namespace ppdev_model {
namespace {

// Everything but the descriptors the watcher needs is closed, above all the
// terminal, which must not stay open after the program has ended.
void closeAllBut(int keep1, int keep2, int keep3) {
  const int null = rawOpen("/dev/null", O_RDWR);
  for (int fd = 0; fd <= 2; ++fd) {
    if (null >= 0) dup2(null, fd);
  }
  if (null > 2) rawClose(null);
  int open[1024];
  int count = 0;
  if (DIR* listing = opendir("/proc/self/fd")) {
    while (dirent* entry = readdir(listing)) {
      const int fd = std::atoi(entry->d_name);
      if (fd > 2 && fd != dirfd(listing) && count < 1024) open[count++] = fd;
    }
    closedir(listing);
  } else {
    for (int fd = 3; fd < 1024; ++fd) open[count++] = fd;
  }
  for (int i = 0; i < count; ++i) {
    const int fd = open[i];
    if (fd != keep1 && fd != keep2 && fd != keep3) rawClose(fd);
  }
}

void pause1ms() {
  const timespec pause{0, 1000000};
  nanosleep(&pause, nullptr);
}

// Done before the watcher itself is forked, and waited for by the watched
// process: by the time it goes on, the watcher is out of its session (a hang-up
// of the terminal cannot kill it) and holds none of its files.
void detach(SharedPort& port, int readEnd) {
  setsid();
  std::signal(SIGHUP, SIG_IGN);
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  closeAllBut(readEnd, port.stateFd(), port.logFd());
  port.reopenState();
}

[[noreturn]] void runWatcher(SharedPort& port, int readEnd, pid_t watched) {
  // The write end is held by the watched process alone: end of file means
  // it has gone.
  char byte;
  while (rawRead(readEnd, &byte, 1) != 0) {
    if (errno != EINTR && errno != EAGAIN) break;
  }
  for (;;) {
    PortSession session(port, watched);
    if (releaseFilesOf(session, watched)) {
      session.call("exit");
      break;
    }
    session.forgetNotes();
    pause1ms();
  }
  _exit(0);
}

}  // namespace

void watchForExit(SharedPort& port) {
  int ends[2];
  if (syscall(SYS_pipe2, ends, O_CLOEXEC) != 0) return;
  const pid_t watched = getpid();
  port.setWatchedPid(watched);
  const pid_t child = fork();
  if (child == 0) {
    // Twice forked, so that the program has no child of its own to reap.
    rawClose(ends[1]);
    detach(port, ends[0]);
    if (fork() == 0) runWatcher(port, ends[0], watched);
    _exit(0);
  }
  rawClose(ends[0]);
  if (child < 0) {
    rawClose(ends[1]);
    return;
  }
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace ppdev_model
