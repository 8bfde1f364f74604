#include "process/privileges.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace ppiterm {
namespace {

// Stands in for the kernel: real, effective and saved ids, the supplementary
// groups and whether any capability is held, changed by the rules of the
// set*id calls; records the calls that change something. A privileged
// process is one that holds capabilities (root holds them all).
class FakeKernel : public PrivilegeSystem {
 public:
  FakeKernel(uid_t uid, gid_t gid, uid_t effectiveUid, std::vector<gid_t> groupList)
      : ruid(uid),
        euid(effectiveUid),
        suid(effectiveUid),
        rgid(gid),
        egid(gid),
        sgid(gid),
        groups(std::move(groupList)),
        capabilities(effectiveUid == 0) {}

  const char* getenv(const char* name) override {
    auto entry = environment.find(name);
    return entry == environment.end() ? nullptr : entry->second.c_str();
  }
  std::optional<gid_t> primaryGroup(uid_t uid) override {
    auto entry = passwords.find(uid);
    if (entry == passwords.end()) return std::nullopt;
    return entry->second;
  }
  int getresuid(uid_t* r, uid_t* e, uid_t* s) override {
    *r = ruid, *e = euid, *s = suid;
    return 0;
  }
  int getresgid(gid_t* r, gid_t* e, gid_t* s) override {
    *r = rgid, *e = egid, *s = sgid;
    return 0;
  }
  int getgroups(int size, gid_t* list) override {
    if (size == 0) return static_cast<int>(groups.size());
    std::copy(groups.begin(), groups.end(), list);
    return static_cast<int>(groups.size());
  }
  int setgroups(std::size_t count, const gid_t* list) override {
    calls.push_back("setgroups " + std::to_string(count));
    if (failed("setgroups")) return -1;
    if (!capabilities) return denied();
    if (!groupsStay) groups.assign(list, list + count);
    return 0;
  }
  int setresgid(gid_t r, gid_t e, gid_t s) override {
    calls.push_back("setresgid " + std::to_string(r) + " " + std::to_string(e) + " " +
                    std::to_string(s));
    if (failed("setresgid")) return -1;
    for (gid_t id : {r, e, s}) {
      if (!capabilities && id != rgid && id != egid && id != sgid) return denied();
    }
    rgid = r, egid = e, sgid = s;
    return 0;
  }
  int setresuid(uid_t r, uid_t e, uid_t s) override {
    calls.push_back("setresuid " + std::to_string(r) + " " + std::to_string(e) + " " +
                    std::to_string(s));
    if (failed("setresuid")) return -1;
    for (uid_t id : {r, e, s}) {
      if (!capabilities && id != ruid && id != euid && id != suid) return denied();
    }
    ruid = r, euid = e;
    if (!savedUidStays) suid = s;
    // Leaving root for good takes the capabilities with it.
    if (ruid != 0 && euid != 0 && suid != 0 && !keepsCapabilities) capabilities = false;
    return 0;
  }
  int setuid(uid_t uid) override {
    calls.push_back("setuid " + std::to_string(uid));
    if (capabilities) {
      ruid = euid = suid = uid;
    } else if (uid == ruid || uid == suid) {
      euid = uid;
    } else {
      return denied();
    }
    return 0;
  }
  int setgid(gid_t gid) override {
    calls.push_back("setgid " + std::to_string(gid));
    if (capabilities) {
      rgid = egid = sgid = gid;
    } else if (gid == rgid || gid == sgid) {
      egid = gid;
    } else {
      return denied();
    }
    return 0;
  }
  int clearCapabilities() override {
    calls.push_back("capset");
    if (failed("capset")) return -1;
    if (!keepsCapabilities) capabilities = false;
    return 0;
  }
  int holdsCapabilities() override { return capabilities ? 1 : 0; }

  std::map<std::string, std::string> environment;
  std::map<uid_t, gid_t> passwords;
  std::map<std::string, int> failures;  // call -> errno
  // Faults of a kernel that answers success but leaves something behind.
  bool savedUidStays = false;
  bool keepsCapabilities = false;
  bool groupsStay = false;

  std::vector<std::string> calls;
  uid_t ruid, euid, suid;
  gid_t rgid, egid, sgid;
  std::vector<gid_t> groups;
  bool capabilities;

 private:
  bool failed(const std::string& call) {
    auto failure = failures.find(call);
    if (failure == failures.end()) return false;
    errno = failure->second;
    return true;
  }
  static int denied() {
    errno = EPERM;
    return -1;
  }
};

// The state of a process, as the checks after a drop see it.
struct Identity {
  uid_t ruid, euid, suid;
  gid_t rgid, egid, sgid;
  std::vector<gid_t> groups;
  bool capabilities;
  bool operator==(const Identity&) const = default;
};

void PrintTo(const Identity& i, std::ostream* out) {
  *out << "uids " << i.ruid << "/" << i.euid << "/" << i.suid << " gids " << i.rgid << "/" << i.egid
       << "/" << i.sgid << " groups";
  for (gid_t g : i.groups) *out << " " << g;
  *out << (i.capabilities ? " with" : " without") << " capabilities";
}

Identity identityOf(const FakeKernel& k) {
  return {k.ruid, k.euid, k.suid, k.rgid, k.egid, k.sgid, k.groups, k.capabilities};
}

struct Start {
  uid_t uid;
  gid_t gid;
  uid_t effectiveUid;
  std::vector<gid_t> groups;
  std::map<std::string, std::string> environment;
  bool capabilities;  // held from the start (root holds them all)
};

FakeKernel kernelFor(const Start& start) {
  FakeKernel kernel(start.uid, start.gid, start.effectiveUid, start.groups);
  kernel.environment = start.environment;
  kernel.passwords = {{1000, 100}, {1001, 0}};
  kernel.capabilities = start.capabilities;
  return kernel;
}

struct DropCase {
  const char* name;
  Start start;
  Identity after;
};

void PrintTo(const DropCase& c, std::ostream* out) {
  *out << c.name;
}

class PrivilegeDrop : public testing::TestWithParam<DropCase> {};

TEST_P(PrivilegeDrop, LeavesTheProcessAsTheInvokingUser) {
  const DropCase& c = GetParam();
  FakeKernel kernel = kernelFor(c.start);
  dropPrivileges(kernel);
  EXPECT_EQ(identityOf(kernel), c.after);
}

const std::vector<gid_t> kRootGroups = {0, 4, 27};

INSTANTIATE_TEST_SUITE_P(
    PrivilegeDrop, PrivilegeDrop,
    testing::Values(
        DropCase{"Sudo",
                 {0, 0, 0, kRootGroups, {{"SUDO_UID", "1000"}, {"SUDO_GID", "1001"}}, true},
                 {1000, 1000, 1000, 1001, 1001, 1001, {}, false}},
        // pkexec names no group: the user's primary one from the password database.
        DropCase{"Pkexec",
                 {0, 0, 0, kRootGroups, {{"PKEXEC_UID", "1000"}}, true},
                 {1000, 1000, 1000, 100, 100, 100, {}, false}},
        // pkexec passes only a few of the caller's variables on; SUDO_UID is sudo's own.
        DropCase{"SudoNamesTheUserWhenPkexecUidIsThereToo",
                 {0,
                  0,
                  0,
                  kRootGroups,
                  {{"SUDO_UID", "1000"}, {"SUDO_GID", "1000"}, {"PKEXEC_UID", "2000"}},
                  true},
                 {1000, 1000, 1000, 1000, 1000, 1000, {}, false}},
        DropCase{"RootLoginStaysRoot",
                 {0, 0, 0, kRootGroups, {}, true},
                 {0, 0, 0, 0, 0, 0, kRootGroups, true}},
        DropCase{"SetUserIdRootProgramKeepsTheUsersOwnGroups",
                 {1000, 1000, 0, {1000, 24}, {{"SUDO_UID", "2000"}, {"SUDO_GID", "2000"}}, true},
                 {1000, 1000, 1000, 1000, 1000, 1000, {1000, 24}, false}},
        DropCase{"FileCapabilitiesAreCleared",
                 {1000, 1000, 1000, {1000}, {}, true},
                 {1000, 1000, 1000, 1000, 1000, 1000, {1000}, false}},
        DropCase{"OrdinaryUserStaysAsIs",
                 {1000, 1000, 1000, {1000}, {{"SUDO_UID", "2000"}, {"SUDO_GID", "2000"}}, false},
                 {1000, 1000, 1000, 1000, 1000, 1000, {1000}, false}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(PrivilegeDropOrder, GroupsFirstThenGroupIdThenUserIdThenCapabilities) {
  FakeKernel kernel =
      kernelFor({0, 0, 0, kRootGroups, {{"SUDO_UID", "1000"}, {"SUDO_GID", "1001"}}, true});
  dropPrivileges(kernel);
  // The last two are the checks that root cannot be had back.
  EXPECT_EQ(kernel.calls, (std::vector<std::string>{"setgroups 0", "setresgid 1001 1001 1001",
                                                    "setresuid 1000 1000 1000", "capset",
                                                    "setuid 0", "setgid 0"}));
}

TEST(PrivilegeDropOrder, NothingToGiveUpCallsNothing) {
  for (const Start& start :
       {Start{0, 0, 0, kRootGroups, {}, true}, Start{1000, 1000, 1000, {1000}, {}, false}}) {
    FakeKernel kernel = kernelFor(start);
    dropPrivileges(kernel);
    EXPECT_TRUE(kernel.calls.empty()) << testing::PrintToString(kernel.calls);
  }
}

struct RefusalCase {
  const char* name;
  Start start;
  std::map<std::string, int> failures;
  bool savedUidStays;
  bool keepsCapabilities;
  bool groupsStay;
  const char* messagePart;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

class PrivilegeDropRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(PrivilegeDropRefusals, ThrowRatherThanRunWithRoot) {
  const RefusalCase& c = GetParam();
  FakeKernel kernel = kernelFor(c.start);
  kernel.failures = c.failures;
  kernel.savedUidStays = c.savedUidStays;
  kernel.keepsCapabilities = c.keepsCapabilities;
  kernel.groupsStay = c.groupsStay;
  try {
    dropPrivileges(kernel);
    FAIL() << "dropped";
  } catch (const PrivilegeDropError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
    EXPECT_NE(message.find("startet das Programm nicht"), std::string::npos) << message;
  }
}

Start sudo(const char* uid, const char* gid) {
  return {0, 0, 0, kRootGroups, {{"SUDO_UID", uid}, {"SUDO_GID", gid}}, true};
}

INSTANTIATE_TEST_SUITE_P(
    PrivilegeDrop, PrivilegeDropRefusals,
    testing::Values(
        RefusalCase{
            "SudoUidRoot", sudo("0", "1000"), {}, false, false, false, "SUDO_UID nennt root"},
        RefusalCase{
            "SudoGidRoot", sudo("1000", "0"), {}, false, false, false, "SUDO_GID nennt root"},
        RefusalCase{"PkexecUserInGroupRoot",
                    {0, 0, 0, kRootGroups, {{"PKEXEC_UID", "1001"}}, true},
                    {},
                    false,
                    false,
                    false,
                    "Gruppe des Benutzers aus PKEXEC_UID ist root"},
        RefusalCase{"PkexecUserUnknown",
                    {0, 0, 0, kRootGroups, {{"PKEXEC_UID", "4711"}}, true},
                    {},
                    false,
                    false,
                    false,
                    "Benutzer 4711 aus PKEXEC_UID steht nicht in der Benutzerdatenbank"},
        RefusalCase{"SudoGidMissing",
                    {0, 0, 0, kRootGroups, {{"SUDO_UID", "1000"}}, true},
                    {},
                    false,
                    false,
                    false,
                    "SUDO_GID fehlt"},
        RefusalCase{"SetUserIdRootProgramOfAUserInGroupRoot",
                    {1000, 0, 0, {0}, {}, true},
                    {},
                    false,
                    false,
                    false,
                    "Gruppe des Benutzers ist root"},
        RefusalCase{"GroupsCannotBeCleared",
                    sudo("1000", "1000"),
                    {{"setgroups", EPERM}},
                    false,
                    false,
                    false,
                    "setgroups: Keine Berechtigung"},
        RefusalCase{"UserIdCannotBeChanged",
                    sudo("1000", "1000"),
                    {{"setresuid", EAGAIN}},
                    false,
                    false,
                    false,
                    "setresuid"},
        RefusalCase{"CapabilitiesCannotBeCleared",
                    {1000, 1000, 1000, {1000}, {}, true},
                    {{"capset", EPERM}},
                    false,
                    false,
                    false,
                    "capset: Keine Berechtigung"},
        RefusalCase{"SavedUserIdStaysRoot",
                    sudo("1000", "1000"),
                    {},
                    true,
                    false,
                    false,
                    "nicht vollständig gewechselt"},
        RefusalCase{"CapabilitiesStay",
                    sudo("1000", "1000"),
                    {},
                    false,
                    true,
                    false,
                    "Capabilities bleiben"},
        RefusalCase{
            "GroupsStay", sudo("1000", "1000"), {}, false, false, true, "Zusatzgruppen bleiben"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(PrivilegeDropIds, IdsThatAreNotPlainNumbersAreRefusedBeforeAnyChange) {
  for (const char* value : {"", "1000x", " 1000", "1000 ", "+1000", "-1", "0x3e8", "1e3",
                            "4294967295", "4294967296", "99999999999999999999"}) {
    for (const char* variable : {"SUDO_UID", "SUDO_GID", "PKEXEC_UID"}) {
      SCOPED_TRACE(std::string(variable) + "=\"" + value + "\"");
      Start start{0, 0, 0, kRootGroups, {}, true};
      if (std::string(variable) != "PKEXEC_UID")
        start.environment = {{"SUDO_UID", "1000"}, {"SUDO_GID", "1000"}};
      start.environment[variable] = value;
      FakeKernel kernel = kernelFor(start);
      try {
        dropPrivileges(kernel);
        ADD_FAILURE() << "dropped";
      } catch (const PrivilegeDropError& error) {
        EXPECT_NE(std::string(error.what())
                      .find(std::string(variable) + "=\"" + value + "\" ist keine gültige Nummer"),
                  std::string::npos)
            << error.what();
      }
      EXPECT_TRUE(kernel.calls.empty());
    }
  }
}

// The real calls, in a child process that cannot go back.
TEST(PrivilegeDropForReal, SudoAndPkexecEndAsNobodyWithNothingLeft) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::vector<std::pair<const char*, const char*>> starts[] = {
      {{"SUDO_UID", "65534"}, {"SUDO_GID", "65534"}},
      {{"PKEXEC_UID", "65534"}},
  };
  for (const auto& environment : starts) {
    SCOPED_TRACE(environment.front().first);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      unsetenv("SUDO_UID");
      unsetenv("SUDO_GID");
      unsetenv("PKEXEC_UID");
      for (const auto& [name, value] : environment) setenv(name, value, 1);
      try {
        dropPrivileges();
      } catch (...) {
        _exit(2);
      }
      uid_t r = 0, e = 0, s = 0;
      gid_t rg = 0, eg = 0, sg = 0;
      getresuid(&r, &e, &s);
      getresgid(&rg, &eg, &sg);
      const bool dropped = r == 65534 && e == 65534 && s == 65534 && rg == 65534 && eg == 65534 &&
                           sg == 65534 && getgroups(0, nullptr) == 0 &&
                           libcPrivilegeSystem().holdsCapabilities() == 0 && setuid(0) < 0 &&
                           setgid(0) < 0 && setgroups(0, nullptr) < 0;
      _exit(dropped ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

}  // namespace
}  // namespace ppiterm
