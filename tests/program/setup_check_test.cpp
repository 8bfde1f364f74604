#include "program/setup_check.h"

#include <gtest/gtest.h>

#include <map>

namespace ppiterm {
namespace {

// A PC as `check` sees it: files, nodes and the user's groups.
class FakeSetup : public SetupSystem {
 public:
  std::map<std::string, std::string> files = {
      {"/proc/sys/dev/parport/parport0/modes", "PCSPP,TRISTATE,EPP\n"},
      {"/proc/devices", "Character devices:\n  1 mem\n 99 ppdev\n180 usb\n\nBlock devices:\n"},
  };
  std::map<std::string, Node> nodes = {{"/dev/parport0", ppdevNode(0)}};
  uid_t user = 1000;
  gid_t primaryGroup = 1000;
  std::vector<gid_t> groups = {1000, 7};
  std::vector<std::string> lpMembers = {"alice"};

  static Node ppdevNode(unsigned int minor) {
    Node node;
    node.characterDevice = true;
    node.major = 99;
    node.minor = minor;
    node.group = 7;
    node.permissions = 0660;
    return node;
  }

  std::optional<std::string> readFile(const std::string& path) override {
    auto found = files.find(path);
    if (found == files.end()) return std::nullopt;
    return found->second;
  }
  Node node(const std::string& path) override {
    auto found = nodes.find(path);
    if (found != nodes.end()) return found->second;
    Node missing;
    missing.errorNumber = ENOENT;
    return missing;
  }
  uid_t userId() override { return user; }
  gid_t groupId() override { return primaryGroup; }
  std::vector<gid_t> supplementaryGroups() override { return groups; }
  std::string userName(uid_t id) override { return id == 0 ? "root" : "alice"; }
  std::string groupName(gid_t id) override { return id == 7 ? "lp" : std::to_string(id); }
  std::vector<std::string> groupMembers(gid_t id) override {
    return id == 7 ? lpMembers : std::vector<std::string>{};
  }
};

std::vector<SetupStep> stepsOf(FakeSetup& setup, const std::string& device = "/dev/parport0",
                               bool throughSudo = false) {
  PpdevFacts facts = gatherPpdevFacts(setup, device);
  facts.throughSudo = throughSudo;
  return ppdevSetupSteps(facts);
}

// The permissions of the calling user, as the kernel would decide them,
// and the one thing to do where they are missing.
TEST(SetupCheck, ThePermissionsOfTheCallingUser) {
  const struct {
    const char* what;
    uid_t user;
    std::vector<gid_t> groups;
    std::vector<std::string> members;
    mode_t permissions;
    bool throughSudo;
    bool ok;
    std::string said;  // part of the found text or the remedy
  } cases[] = {
      {"in lp", 1000, {1000, 7}, {"alice"}, 0660, false, true, "ist in der Gruppe lp"},
      {"root", 0, {0}, {}, 0660, false, true, "als root"},
      {"not in lp", 1000, {1000}, {}, 0660, false, false, "sudo adduser alice lp"},
      {"added, not yet logged in again",
       1000,
       {1000},
       {"alice"},
       0660,
       false,
       false,
       "Melden Sie sich ab und wieder an"},
      // Through sudo the process has none of the user's groups: the group
      // database tells.
      {"through sudo, in lp", 1000, {}, {"alice"}, 0660, true, true, "ist in der Gruppe lp"},
      {"through sudo, not in lp", 1000, {}, {}, 0660, true, false, "sudo adduser alice lp"},
      {"the group may not write",
       1000,
       {1000, 7},
       {"alice"},
       0640,
       false,
       false,
       "sudo chmod 660 /dev/parport0"},
      {"everyone may", 1000, {1000}, {}, 0666, false, true, "jeder darf es benutzen"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeSetup setup;
    setup.user = c.user;
    setup.groups = c.groups;
    setup.lpMembers = c.members;
    setup.nodes["/dev/parport0"].permissions = c.permissions;
    const std::vector<SetupStep> steps = stepsOf(setup, "/dev/parport0", c.throughSudo);
    ASSERT_GE(steps.size(), 4u);
    const SetupStep& access = steps[3];
    EXPECT_EQ(access.key, "access");
    EXPECT_EQ(access.ok, c.ok) << setupStepText(access);
    EXPECT_NE((access.found + access.remedy).find(c.said), std::string::npos)
        << setupStepText(access);
    EXPECT_EQ(steps.size(), c.ok ? 6u : 4u) << "the chain ends at the first fault";
  }
}

// The port's number is the node's minor number; the kernel's modes file of
// that port tells whether it does EPP, and PPGETMODES where the port opened.
TEST(SetupCheck, TheNodeNamesThePortWhoseModesCount) {
  FakeSetup setup;
  setup.nodes = {{"/dev/printer", FakeSetup::ppdevNode(1)},
                 {"/dev/parport0", FakeSetup::ppdevNode(0)}};
  setup.files["/proc/sys/dev/parport/parport1/modes"] = "PCSPP,TRISTATE\n";
  std::vector<SetupStep> steps = stepsOf(setup, "/dev/printer");
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0].found, "parport1 (/proc/sys/dev/parport/parport1)");
  EXPECT_NE(steps[2].found.find("weitere: /dev/parport0"), std::string::npos) << steps[2].found;
  EXPECT_FALSE(steps[4].ok);
  EXPECT_NE(steps[4].found.find("„PCSPP,TRISTATE“ (/proc/sys/dev/parport/parport1/modes)"),
            std::string::npos)
      << steps[4].found;

  PpdevFacts facts = gatherPpdevFacts(setup, "/dev/printer");
  facts.modes = 0x0F;  // PCSPP, TRISTATE, COMPAT and EPP as the driver says
  steps = ppdevSetupSteps(facts);
  ASSERT_EQ(steps.size(), 6u);
  EXPECT_TRUE(steps[4].ok) << steps[4].found;
}

TEST(SetupCheck, ANodeThatIsMissingOrNoPpdevNodeIsNamed) {
  FakeSetup setup;
  setup.nodes = {{"/dev/parport1", FakeSetup::ppdevNode(1)}};
  std::vector<SetupStep> steps = stepsOf(setup);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[2].found, "/dev/parport0 fehlt; vorhanden: /dev/parport1");
  EXPECT_EQ(steps[2].remedy, "Wählen Sie mit --device eines der vorhandenen Geräte.");

  SetupSystem::Node disk = FakeSetup::ppdevNode(0);
  disk.major = 8;
  setup.nodes = {{"/dev/parport0", disk}};
  steps = stepsOf(setup);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[2].found, "/dev/parport0 ist kein Gerät des Treibers ppdev");
}

// A driver line is read from the character devices only.
TEST(SetupCheck, PpdevIsLookedForAmongTheCharacterDevices) {
  FakeSetup setup;
  setup.files["/proc/devices"] = "Character devices:\n  1 mem\n\nBlock devices:\n 99 ppdev\n";
  std::vector<SetupStep> steps = stepsOf(setup);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_FALSE(steps[1].ok);
  EXPECT_EQ(setupStepText(steps[1]),
            "FEHLER Treiber ppdev: nicht geladen (/proc/devices nennt kein ppdev). Tipp: Laden "
            "Sie ihn (sudo modprobe ppdev), dauerhaft mit einer Zeile ppdev in /etc/modules.");
}

// A port another program holds is the last step, its message parted into
// what was found and the remedy, each sentence ending once.
TEST(SetupCheck, AHeldPortNamesTheHolderStepWithTheMessagesRemedy) {
  FakeSetup setup;
  PpdevFacts facts = gatherPpdevFacts(setup, "/dev/parport0");
  facts.openFailure =
      "Kein Zugriff auf /dev/parport0: Ein anderes Programm hält den Port. Tipp: Beenden Sie es.";
  const std::vector<SetupStep> steps = ppdevSetupSteps(facts);
  ASSERT_EQ(steps.size(), 6u);
  EXPECT_EQ(setupStepText(steps[5]),
            "FEHLER Belegung: Kein Zugriff auf /dev/parport0: Ein anderes Programm hält den "
            "Port. Tipp: Beenden Sie es.");
  EXPECT_EQ(steps[5].remedy, "Beenden Sie es.");
}

}  // namespace
}  // namespace ppiterm
