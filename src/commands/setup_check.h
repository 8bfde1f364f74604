#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/setup_system.h"

namespace ppiterm {

// One step of `check` on the chain from the PC to the board: what was found
// and, where it fails, the one thing to do. German texts.
struct SetupStep {
  std::string key;   // for JSON: "port", "driver", "device", "access", "modes", "holder", ...
  std::string name;  // "Druckerport", "Treiber ppdev", ...
  bool ok = true;
  std::string found;
  std::string remedy;  // empty where it holds
};

// "ok     Treiber ppdev: geladen (...)", "FEHLER Rechte: ... Tipp: ..."
std::string setupStepText(const SetupStep& step);
// {"step":"driver","name":"Treiber ppdev","ok":true,"found":"...","remedy":""}
std::string setupStepJson(const SetupStep& step);

// What `check` finds of a ppdev port on the PC, before it asks the board.
struct PpdevFacts {
  std::string device;                    // "/dev/parport0"
  SetupSystem::Node node;                // of `device`
  std::vector<std::string> otherNodes;   // the other /dev/parportN found
  std::string portName;                  // "parport0": the kernel's name of the port
  std::optional<std::string> procModes;  // /proc/sys/dev/parport/NAME/modes, none if missing
  bool driverRegistered = false;         // /proc/devices names ppdev
  // The calling user (the one behind sudo where it ran through sudo).
  std::string userName;
  bool root = false;           // a root login: no permission is needed
  bool inGroupNow = false;     // the process has the node's group
  bool listedInGroup = false;  // the group database lists the user in it
  bool throughSudo = false;    // the groups of the process are not the user's session's
  std::string ownerName;
  std::string groupName;
  // The opening of the port (open, claim, release): its message when it failed.
  std::optional<std::string> openFailure;
  std::optional<unsigned int> modes;  // PPGETMODES at the opening
};

// Looks at the kernel's files, the device nodes and the user's groups
// through `system`; `openFailure`, `modes` and `throughSudo` are the caller's.
PpdevFacts gatherPpdevFacts(SetupSystem& system, const std::string& device);

// The steps from the kernel to an open port, in the order of the chain,
// ending with the first that fails: the port in the kernel, the driver, the
// device node, the permissions, the port's modes, another driver or
// program on the port.
std::vector<SetupStep> ppdevSetupSteps(const PpdevFacts& facts);

}  // namespace ppiterm
