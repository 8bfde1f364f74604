/*
 * Turns the state of a ppdev port on the PC into a chain of German check steps. gatherPpdevFacts
 * asks a SetupSystem for kernel files, device nodes and groups and fills a PpdevFacts. The caller
 * adds throughSudo, openFailure and modes before ppdevSetupSteps judges the facts, without asking
 * the system again, and ends at the first step that fails. setupStepText and setupStepJson then
 * render a single step.
 */
#include "program/setup_check.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <sstream>

#include "backends/parport_device.h"
#include "board/port_report.h"
#include "util/descriptor_io.h"
#include "util/system_error_text.h"

namespace ppiterm {
namespace {

constexpr std::size_t kMaxFileSize = 64 * 1024;

class LibcSetupSystem : public SetupSystem {
 public:
  std::optional<std::string> readFile(const std::string& path) override {
    // Non-blocking, so that a FIFO in its place cannot hold the check up.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    // The result carries its own error number, so close() may change errno without harm.
    ReadToEnd read = readToEnd(fd, kMaxFileSize);
    ::close(fd);
    if (read.errorNumber != 0) return std::nullopt;
    return std::move(read.text);
  }

  // When stat() fails, only errorNumber is set and owner and group stay 0, so the other fields
  // mean nothing until errorNumber has been looked at.
  Node node(const std::string& path) override {
    Node node;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
      node.errorNumber = errno;
      return node;
    }
    node.characterDevice = S_ISCHR(status.st_mode);
    // st_rdev is the device the node stands for; st_dev would be the file system the node lies on.
    node.major = ::major(status.st_rdev);
    node.minor = ::minor(status.st_rdev);
    node.owner = status.st_uid;
    node.group = status.st_gid;
    node.permissions = status.st_mode & 0777;
    return node;
  }

  // The effective ids, not the real ones, because they decide what the process may open.
  uid_t userId() override { return ::geteuid(); }
  gid_t groupId() override { return ::getegid(); }

  // The first getgroups() call, with size 0, only counts; the second fills the list. The resize
  // trims it to what the second call delivered, and to nothing if that call failed, for example
  // because the list had grown in between.
  std::vector<gid_t> supplementaryGroups() override {
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return {};
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    groups.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return groups;
  }

  // getpwuid() returns storage that a later call may overwrite, so the name is copied into the
  // returned string at once.
  std::string userName(uid_t user) override {
    const passwd* entry = ::getpwuid(user);
    return entry ? entry->pw_name : std::to_string(user);
  }

  std::string groupName(gid_t group) override {
    const struct group* entry = ::getgrgid(group);
    return entry ? entry->gr_name : std::to_string(group);
  }

  // gr_mem ends with a null pointer. It commonly leaves out users who have the group only as their
  // primary group, so gatherPpdevFacts also compares the process's own group id.
  std::vector<std::string> groupMembers(gid_t group) override {
    std::vector<std::string> members;
    const struct group* entry = ::getgrgid(group);
    if (!entry) return members;
    for (char** member = entry->gr_mem; member && *member; ++member) members.emplace_back(*member);
    return members;
  }
};

}  // namespace

// Built at the first call and kept to the end of the program; the caller gets a reference and does
// not own it.
SetupSystem& libcSetupSystem() {
  static LibcSetupSystem system;
  return system;
}

namespace {

constexpr unsigned int kPpdevMajor = 99;
// The kernel's limit of printer ports (PARPORT_MAX).
constexpr int kMaxPorts = 16;

// Takes white space off the end only. modesStep needs this: with the newline of the /proc file
// left on, a last entry "EPP" would not be followed directly by the comma it looks for.
std::string trimmed(std::string text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

// Whether /proc/devices lists a character device "99 ppdev".
bool listsPpdev(const std::string& devices) {
  std::istringstream lines(devices);
  for (std::string line; std::getline(lines, line);) {
    // Character devices come first in /proc/devices, and block devices have numbers of their own,
    // so the search ends at their heading.
    if (line.starts_with("Block devices")) return false;
    // The numbers are padded on the left: " 99 ppdev" becomes "99 ppdev" and can be compared
    // whole.
    line.erase(0, line.find_first_not_of(' '));
    if (line == std::to_string(kPpdevMajor) + " ppdev") return true;
  }
  return false;
}

// "parport0" of "/dev/parport0"; empty for a name of another form.
std::string numberedPortName(const std::string& device) {
  // Without a slash rfind() gives npos, and npos + 1 is 0, so a bare name is kept whole.
  const std::string name = device.substr(device.rfind('/') + 1);
  const bool numbered = name.starts_with("parport") && name.size() > 7 &&
                        name.find_first_not_of("0123456789", 7) == std::string::npos;
  return numbered ? name : "";
}

// The major number alone is not enough, since a block device may carry the same one.
bool isPpdevNode(const SetupSystem::Node& node) {
  return node.errorNumber == 0 && node.characterDevice && node.major == kPpdevMajor;
}

// "crw-rw----"
std::string permissionText(mode_t permissions) {
  std::string text = "c";
  // Bit 8 is the owner's read bit, and (8 - bit) % 3 runs through r, w, x for owner, group and
  // others: 0660 gives "crw-rw----".
  const char* letters = "rwx";
  for (int bit = 8; bit >= 0; --bit) {
    text += (permissions & (1u << bit)) ? letters[(8 - bit) % 3] : '-';
  }
  return text;
}

// For found text and remedy that are already separate; failedStep splits a whole message instead.
// The found text has no full stop at its end, because setupStepText adds one before the tip.
SetupStep fail(std::string key, std::string name, std::string found, std::string remedy) {
  return {std::move(key), std::move(name), false, std::move(found), std::move(remedy)};
}

SetupStep accessStep(const PpdevFacts& facts) {
  const SetupSystem::Node& node = facts.node;
  const std::string owned = facts.device + " gehört " + facts.ownerName + ":" + facts.groupName +
                            " (" + permissionText(node.permissions) + ")";
  // Both bits must be set, since the port is read and written: 0640 & 060 is 040 and does not
  // pass.
  const bool groupMayUse = (node.permissions & 060) == 060;
  const bool othersMayUse = (node.permissions & 006) == 006;
  if (facts.root) return passedStep("access", "Rechte", owned + "; als root ohne Weiteres");
  if (othersMayUse) return passedStep("access", "Rechte", owned + "; jeder darf es benutzen");
  // Through sudo the process's groups are not those of the user's session, so there the entry in
  // the group database counts as well.
  const bool member = facts.inGroupNow || (facts.throughSudo && facts.listedInGroup);
  if (groupMayUse && member) {
    return passedStep(
        "access", "Rechte",
        owned + "; Benutzer " + facts.userName + " ist in der Gruppe " + facts.groupName);
  }
  // Asked before the membership, because joining a group that has no rights to the node would not
  // help.
  if (!groupMayUse) {
    return fail("access", "Rechte", owned + "; die Gruppe darf es nicht lesen und schreiben",
                "Geben Sie der Gruppe die Rechte (sudo chmod 660 " + facts.device +
                    "; dauerhaft mit einer udev-Regel).");
  }
  // A session gets its groups at login, so a user who was added later is listed but does not have
  // the group yet.
  if (facts.listedInGroup) {
    return fail("access", "Rechte",
                owned + "; Benutzer " + facts.userName + " steht in der Gruppe " + facts.groupName +
                    ", aber diese Sitzung hat sie noch nicht",
                "Melden Sie sich ab und wieder an (oder starten Sie den Rechner neu).");
  }
  return fail(
      "access", "Rechte",
      owned + "; Benutzer " + facts.userName + " ist nicht in der Gruppe " + facts.groupName,
      "Nehmen Sie ihn in die Gruppe auf (sudo adduser " + facts.userName + " " + facts.groupName +
          ") und melden Sie sich danach neu an.");
}

// Prefers the modes read at the opening and falls back to the text of the /proc file when there
// are none.
SetupStep modesStep(const PpdevFacts& facts) {
  const std::string shown = facts.modes ? modesText(*facts.modes) : facts.procModes.value_or("");
  // The added commas make this match whole entries: "PCSPP,EPP" becomes ",PCSPP,EPP,", which
  // contains ",EPP,", while a longer name with EPP inside it does not match.
  const bool epp = facts.modes ? modesHaveEpp(*facts.modes)
                               : ("," + shown + ",").find(",EPP,") != std::string::npos;
  const std::string file = "/proc/sys/dev/parport/" + facts.portName + "/modes";
  if (epp) return passedStep("modes", "Betriebsart", "EPP (der Treiber meldet „" + shown + "“)");
  return fail("modes", "Betriebsart",
              "kein EPP: der Treiber meldet nur „" + (shown.empty() ? "(keine)" : shown) + "“ (" +
                  file + "), und ohne EPP antwortet die Karte nie",
              "Stellen Sie im BIOS- bzw. UEFI-Setup den Modus des Druckerports (Parallel Port "
              "Mode) auf „EPP“ oder „ECP+EPP“ und starten Sie den Rechner neu.");
}

SetupStep holderStep(const PpdevFacts& facts) {
  if (!facts.openFailure) {
    return passedStep("holder", "Belegung",
                      "frei: kein anderer Treiber und kein anderes Programm hält "
                      "den Port");
  }
  // The back end's message: "Kein Zugriff auf DEVICE: REASON. Tipp: HINT"
  return failedStep("holder", "Belegung", *facts.openFailure);
}

}  // namespace

SetupStep passedStep(std::string key, std::string name, std::string found) {
  return {std::move(key), std::move(name), true, std::move(found), ""};
}

SetupStep failedStep(std::string key, std::string name, const std::string& message) {
  // The search text is seven characters long, hence tip + 7: "X: belegt. Tipp: Y" gives "X:
  // belegt." and "Y". Without a tip the whole message is what was found and the remedy stays
  // empty.
  const std::size_t tip = message.find(" Tipp: ");
  SetupStep step{std::move(key), std::move(name), false, message, ""};
  if (tip != std::string::npos) {
    step.found = message.substr(0, tip);
    step.remedy = message.substr(tip + 7);
  }
  if (step.found.ends_with('.')) step.found.pop_back();
  return step;
}

// Both marks are seven characters wide, so the step names line up.
std::string setupStepText(const SetupStep& step) {
  std::string text = (step.ok ? "ok     " : "FEHLER ") + step.name + ": " + step.found;
  if (!step.ok && !step.remedy.empty()) text += ". Tipp: " + step.remedy;
  return text;
}

// jsonString has to supply the quotation marks itself, as none are added here. The remedy key is
// written even when it is empty.
std::string setupStepJson(const SetupStep& step) {
  return "{\"step\":" + jsonString(step.key) + ",\"name\":" + jsonString(step.name) +
         ",\"ok\":" + (step.ok ? "true" : "false") + ",\"found\":" + jsonString(step.found) +
         ",\"remedy\":" + jsonString(step.remedy) + "}";
}

// The node comes first, because the port name, the owner and the group are derived from it. If it
// was not found, the names and memberships refer to id 0; ppdevSetupSteps ends at the device step
// before using them.
PpdevFacts gatherPpdevFacts(SetupSystem& system, const std::string& device) {
  PpdevFacts facts;
  facts.device = device;
  facts.node = system.node(device);
  for (int number = 0; number < kMaxPorts; ++number) {
    const std::string other = "/dev/parport" + std::to_string(number);
    // Compared as text, so if the device is a link to /dev/parport0, that node is still listed
    // among the others.
    if (other != device && isPpdevNode(system.node(other))) facts.otherNodes.push_back(other);
  }
  // The port's number is the node's minor number; without the node, the
  // name tells it.
  facts.portName = isPpdevNode(facts.node) ? "parport" + std::to_string(facts.node.minor)
                                           : numberedPortName(device);
  // A missing /dev/parport2 still gives "parport2" above; a name of another form falls back to the
  // first port.
  if (facts.portName.empty()) facts.portName = "parport0";
  // A file that can be read but is empty still sets procModes, and its presence alone is what the
  // port step asks for.
  if (auto modes = system.readFile("/proc/sys/dev/parport/" + facts.portName + "/modes")) {
    facts.procModes = trimmed(*modes);
  }
  facts.driverRegistered = listsPpdev(system.readFile("/proc/devices").value_or(""));

  const uid_t user = system.userId();
  facts.root = user == 0;
  facts.userName = system.userName(user);
  facts.ownerName = system.userName(facts.node.owner);
  facts.groupName = system.groupName(facts.node.group);
  const std::vector<gid_t> groups = system.supplementaryGroups();
  facts.inGroupNow = system.groupId() == facts.node.group ||
                     std::find(groups.begin(), groups.end(), facts.node.group) != groups.end();
  const std::vector<std::string> members = system.groupMembers(facts.node.group);
  facts.listedInGroup = std::find(members.begin(), members.end(), facts.userName) != members.end();
  return facts;
}

std::vector<SetupStep> ppdevSetupSteps(const PpdevFacts& facts) {
  std::vector<SetupStep> steps;
  // Returns whether the step held, read from the stored copy because the argument has been moved
  // from.
  auto add = [&steps](SetupStep step) {
    steps.push_back(std::move(step));
    return steps.back().ok;
  };
  const std::string procPort = "/proc/sys/dev/parport/" + facts.portName;
  if (!add(facts.procModes
               ? passedStep("port", "Druckerport", facts.portName + " (" + procPort + ")")
               : fail("port", "Druckerport",
                      "Der Kernel kennt keinen Druckerport " + facts.portName + " (" + procPort +
                          " fehlt)",
                      "Schalten Sie den Druckerport im BIOS- bzw. UEFI-Setup ein und laden Sie "
                      "seinen Treiber (sudo modprobe parport_pc)."))) {
    return steps;
  }
  if (!add(facts.driverRegistered
               ? passedStep("driver", "Treiber ppdev", "geladen (/proc/devices nennt ppdev)")
               : fail("driver", "Treiber ppdev", "nicht geladen (/proc/devices nennt kein ppdev)",
                      "Laden Sie ihn (sudo modprobe ppdev), dauerhaft mit einer Zeile ppdev in "
                      "/etc/modules."))) {
    return steps;
  }
  // Each name brings ", " before it, and substr(2) below drops the first one. It is called only on
  // a non-empty list, as substr(2) of an empty string would throw.
  std::string others;
  for (const std::string& other : facts.otherNodes) others += ", " + other;
  SetupStep device;
  if (isPpdevNode(facts.node)) {
    device = passedStep("device", "Gerät",
                        facts.device + " (Zeichengerät " + std::to_string(facts.node.major) + "," +
                            std::to_string(facts.node.minor) + ")" +
                            (others.empty() ? "" : "; weitere: " + others.substr(2)));
  } else if (facts.node.errorNumber == ENOENT) {
    device =
        fail("device", "Gerät",
             facts.device + " fehlt" + (others.empty() ? "" : "; vorhanden: " + others.substr(2)),
             others.empty() ? "Lassen Sie udev die Geräte anlegen (sudo udevadm trigger), "
                              "oder laden Sie ppdev neu (sudo modprobe -r ppdev; sudo "
                              "modprobe ppdev)."
                            : "Wählen Sie mit --device eines der vorhandenen Geräte.");
  } else if (facts.node.errorNumber != 0) {
    device =
        fail("device", "Gerät",
             facts.device + " lässt sich nicht prüfen: " + systemErrorText(facts.node.errorNumber),
             "Wählen Sie mit --device das Gerät des Druckerports (/dev/parportN).");
  } else {
    device = fail("device", "Gerät", facts.device + " ist kein Gerät des Treibers ppdev",
                  "Wählen Sie mit --device das Gerät des Druckerports (/dev/parportN).");
  }
  if (!add(std::move(device))) return steps;
  if (!add(accessStep(facts))) return steps;
  if (!add(modesStep(facts))) return steps;
  // Comes last so that an opening that failed for want of a driver, node or permission is reported
  // by the step that names that cause.
  add(holderStep(facts));
  return steps;
}

}  // namespace ppiterm
