#pragma once

#include "shared_port.h"

namespace ppdev_model {

// Starts a process that waits for this one to end, however it ends (exit,
// a signal, SIGKILL), and then does what the kernel does with the device
// files it left open: closes them, with the log line "PID exit" when done.
void watchForExit(SharedPort& port);

}  // namespace ppdev_model
