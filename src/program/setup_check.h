#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace ppiterm {

// What `check` looks at on the PC besides the port itself, so that a test
// can stand in for it: the kernel's files (/proc, /sys), the device nodes
// and the calling user's groups. Every call runs with the rights the process
// has at that moment; `check` makes them only after root is given up.
class SetupSystem {
 public:
  virtual ~SetupSystem() = default;

  // The text of a small file (up to 64 KiB), or none when it cannot be read.
  virtual std::optional<std::string> readFile(const std::string& path) = 0;

  // What stat() tells of a path, following links.
  struct Node {
    int errorNumber = 0;  // 0: found
    bool characterDevice = false;
    unsigned int major = 0;
    unsigned int minor = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t permissions = 0;  // the low nine bits
  };
  virtual Node node(const std::string& path) = 0;

  // The process's user and groups, and the group database.
  virtual uid_t userId() = 0;
  virtual gid_t groupId() = 0;
  virtual std::vector<gid_t> supplementaryGroups() = 0;
  virtual std::string userName(uid_t user) = 0;    // the number when it has no name
  virtual std::string groupName(gid_t group) = 0;  // the same
  // The user names the group database lists as members of `group`.
  virtual std::vector<std::string> groupMembers(gid_t group) = 0;
};

// The real calls.
SetupSystem& libcSetupSystem();

// One step of `check` on the chain from the PC to the board: what was found
// and, where it fails, the one thing to do. German texts.
struct SetupStep {
  std::string key;   // for JSON: "port", "driver", "device", "access", "modes", "holder", ...
  std::string name;  // "Druckerport", "Treiber ppdev", ...
  bool ok = true;
  std::string found;
  std::string remedy;  // empty where it holds
};

// A step that holds; one that failed with one of the program's messages
// ("... Tipp: ..."): what was found is the text before the tip, without its
// full stop, the remedy the text after it.
SetupStep passedStep(std::string key, std::string name, std::string found);
SetupStep failedStep(std::string key, std::string name, const std::string& message);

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
