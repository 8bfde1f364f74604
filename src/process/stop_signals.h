#pragma once

#include <chrono>
#include <optional>

// How the commands end on SIGINT, SIGTERM, SIGHUP and every other ending
// signal (process/ending_signals.h): the handler only notes the signal, so
// that the command under way finishes its bus sequence and the port is
// released the orderly way (a ppdev port left in EPP mode would reset the
// board). A watch sleeps in pause(), and output waits in waitWritable(),
// both of which the signal ends at once; a write already blocked ends with
// EINTR (the handlers do not restart calls). A signal ignored from the start
// (nohup) stays ignored.
namespace ppiterm::stop_signals {

// Replaces the handlers of the ending signals; lets SIGTSTP stop the process
// again (the screens ignore it).
void install();

// The signal noted, 0 while there is none.
int received();

// Sleeps for `duration`; false, at once or as soon as it comes, when a signal
// is noted.
bool pause(std::chrono::milliseconds duration);
// The same until `deadline`, to the nanosecond the system sleeps.
bool pauseUntil(std::chrono::steady_clock::time_point deadline);

// Waits until `fd` takes output (or has failed, which the write then
// tells); false, at once or as soon as it comes, when a signal is noted.
bool waitWritable(int fd);
// The same for input: until `fd` has something to read, its end included.
bool waitReadable(int fd);
// Either of them, for the poll() events `events`.
bool waitFor(int fd, short events);
// waitWritable that gives up at `until` as well (false then too), where
// there is one.
bool waitWritableUntil(int fd, std::optional<std::chrono::steady_clock::time_point> until);

// The poll() time-out, in milliseconds, for a wait with `left` to go: rounded
// up, so that the wait never ends before the deadline and never spins on a
// time-out of 0 while time is left; 0 once the deadline has come.
int waitMilliseconds(std::chrono::steady_clock::duration left);

}  // namespace ppiterm::stop_signals
