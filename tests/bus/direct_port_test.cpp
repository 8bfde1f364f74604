#include "bus/direct_port.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "bus/bus_error.h"
#include "bus/epp_bus.h"

namespace ppiterm {
namespace {

// Stands in for the kernel: keeps real, effective and saved ids with the
// rules of setuid/setgid, and records the calls that change something.
class FakeDirectIo : public DirectIoSystem {
 public:
  FakeDirectIo(uid_t uid, gid_t gid, uid_t effectiveUid)
      : ruid(uid), euid(effectiveUid), suid(effectiveUid), rgid(gid), egid(gid), sgid(gid) {}

  int ioperm(unsigned long from, unsigned long count, int turnOn) override {
    calls.push_back("ioperm " + std::to_string(from) + " " + std::to_string(count) + " " +
                    std::to_string(turnOn));
    return fail("ioperm");
  }
  std::uint8_t inb(std::uint16_t address) override {
    calls.push_back("inb " + std::to_string(address));
    return 0x5A;
  }
  void outb(std::uint8_t value, std::uint16_t address) override {
    calls.push_back("outb " + std::to_string(value) + " " + std::to_string(address));
  }
  uid_t getuid() override { return ruid; }
  gid_t getgid() override { return rgid; }
  const char* getenv(const char* name) override {
    auto entry = environment.find(name);
    return entry == environment.end() ? nullptr : entry->second.c_str();
  }
  int setgroups(std::size_t count, const gid_t* groups) override {
    std::string line = "setgroups";
    for (std::size_t i = 0; i < count; ++i) line += " " + std::to_string(groups[i]);
    calls.push_back(line);
    if (euid != 0) return denied();
    return fail("setgroups");
  }
  int setgid(gid_t gid) override {
    calls.push_back("setgid " + std::to_string(gid));
    if (fail("setgid") < 0) return -1;
    if (euid == 0) {
      rgid = egid = sgid = gid;
    } else if (gid == rgid || gid == sgid) {
      egid = gid;
    } else {
      return denied();
    }
    return 0;
  }
  int setuid(uid_t uid) override {
    calls.push_back("setuid " + std::to_string(uid));
    if (fail("setuid") < 0) return -1;
    if (euid == 0 && !keepsSavedUid) {
      ruid = euid = suid = uid;
    } else if (uid == ruid || uid == suid) {
      euid = uid;
    } else {
      return denied();
    }
    return 0;
  }
  int getresuid(uid_t* r, uid_t* e, uid_t* s) override {
    *r = ruid, *e = euid, *s = suid;
    return 0;
  }
  int getresgid(gid_t* r, gid_t* e, gid_t* s) override {
    *r = rgid, *e = egid, *s = sgid;
    return 0;
  }
  int clearCapabilities() override {
    calls.push_back("capset");
    return fail("capset");
  }

  std::vector<std::string> calls;
  std::map<std::string, std::string> environment;
  std::map<std::string, int> failures;  // call -> errno
  bool keepsSavedUid = false;           // a setuid that leaves the saved id root
  uid_t ruid, euid, suid;
  gid_t rgid, egid, sgid;

 private:
  int fail(const std::string& name) {
    auto failure = failures.find(name);
    if (failure == failures.end()) return 0;
    errno = failure->second;
    return -1;
  }
  static int denied() {
    errno = EPERM;
    return -1;
  }
};

constexpr const char* kIoperm = "ioperm 889 4 1";  // 0x379..0x37C

TEST(DirectPort, UnderSudoBecomesTheCallingUserForGood) {
  FakeDirectIo system(0, 0, 0);
  system.environment = {{"SUDO_UID", "1000"}, {"SUDO_GID", "1001"}};
  DirectPort::open(0x378, system);
  EXPECT_EQ(system.calls, (std::vector<std::string>{kIoperm, "setgroups 1001", "setgid 1001",
                                                    "setuid 1000", "capset", "setuid 0"}));
  EXPECT_EQ(system.ruid, 1000u);
  EXPECT_EQ(system.suid, 1000u);
  EXPECT_EQ(system.sgid, 1001u);
}

TEST(DirectPort, AsASetuidProgramReturnsToTheRealUserAndKeepsItsGroups) {
  FakeDirectIo system(1000, 1000, 0);
  DirectPort::open(0x378, system);
  EXPECT_EQ(system.calls, (std::vector<std::string>{kIoperm, "setgid 1000", "setuid 1000", "capset",
                                                    "setuid 0"}));
  EXPECT_EQ(system.euid, 1000u);
  EXPECT_EQ(system.suid, 1000u);
}

struct RefusalCase {
  const char* name;
  uid_t uid;
  std::map<std::string, std::string> environment;
  std::map<std::string, int> failures;
  bool keepsSavedUid;
  const char* messagePart;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

class DirectPortRefusals : public testing::TestWithParam<RefusalCase> {};

TEST_P(DirectPortRefusals, ThrowRatherThanRunAsRoot) {
  const RefusalCase& c = GetParam();
  FakeDirectIo system(c.uid, c.uid, 0);
  system.environment = c.environment;
  system.failures = c.failures;
  system.keepsSavedUid = c.keepsSavedUid;
  try {
    DirectPort::open(0x378, system);
    FAIL() << "opened";
  } catch (const BusOpenError& error) {
    EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("--simulate"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    DirectPort, DirectPortRefusals,
    testing::Values(
        RefusalCase{"RootWithoutSudo", 0, {}, {}, false, "SUDO_UID/SUDO_GID fehlen"},
        RefusalCase{
            "SudoUserIsRoot", 0, {{"SUDO_UID", "0"}, {"SUDO_GID", "0"}}, {}, false, "SUDO_UID"},
        RefusalCase{"SudoUidNotANumber",
                    0,
                    {{"SUDO_UID", "1000x"}, {"SUDO_GID", "1000"}},
                    {},
                    false,
                    "SUDO_UID"},
        RefusalCase{"SudoGidMissing", 0, {{"SUDO_UID", "1000"}}, {}, false, "SUDO_UID"},
        RefusalCase{"GroupsCannotBeDropped",
                    0,
                    {{"SUDO_UID", "1000"}, {"SUDO_GID", "1000"}},
                    {{"setgroups", EPERM}},
                    false,
                    "setgroups: Keine Berechtigung"},
        RefusalCase{"SetuidFails", 1000, {}, {{"setuid", EAGAIN}}, false, "setuid"},
        RefusalCase{"SavedIdStaysRoot", 1000, {}, {}, true, "Kennungen"},
        RefusalCase{"NoPrivilege",
                    1000,
                    {},
                    {{"ioperm", EPERM}},
                    false,
                    "Kein direkter Zugriff auf die Ports 0x379-0x37C: Keine Berechtigung"},
        RefusalCase{"NoPortIo", 1000, {}, {{"ioperm", ENOSYS}}, false, "keine I/O-Ports"}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST(DirectPort, AsksForTheFourRegistersOnlyAndUsesNoOthers) {
  FakeDirectIo system(1000, 1000, 1000);
  DirectPort port = DirectPort::open(0x378, system);
  EppBus bus(port, 0x378);
  system.calls.clear();
  bus.writeAddress(0xEB);
  bus.writeData(0x9B);
  EXPECT_EQ(bus.readData(), 0x5A);
  bus.readStatus();
  bus.writeControl(4);
  EXPECT_EQ(system.calls, (std::vector<std::string>{"outb 235 891", "outb 155 892", "inb 892",
                                                    "inb 889", "outb 4 890"}));
  system.calls.clear();
  EXPECT_THROW(port.inByte(0x378), std::logic_error);
  EXPECT_THROW(port.outByte(0x37D, 0), std::logic_error);
  EXPECT_THROW(port.inByte(0x37B), std::logic_error);
  EXPECT_TRUE(system.calls.empty());
}

// The real calls, without the port permission, which a test machine may not grant.
class RealIdsWithoutPorts : public DirectIoSystem {
 public:
  int ioperm(unsigned long, unsigned long, int) override { return 0; }
  std::uint8_t inb(std::uint16_t) override { return 0xFF; }
  void outb(std::uint8_t, std::uint16_t) override {}
  uid_t getuid() override { return real_.getuid(); }
  gid_t getgid() override { return real_.getgid(); }
  const char* getenv(const char* name) override { return real_.getenv(name); }
  int setgroups(std::size_t count, const gid_t* groups) override {
    return real_.setgroups(count, groups);
  }
  int setgid(gid_t gid) override { return real_.setgid(gid); }
  int setuid(uid_t uid) override { return real_.setuid(uid); }
  int getresuid(uid_t* r, uid_t* e, uid_t* s) override { return real_.getresuid(r, e, s); }
  int getresgid(gid_t* r, gid_t* e, gid_t* s) override { return real_.getresgid(r, e, s); }
  int clearCapabilities() override { return real_.clearCapabilities(); }

 private:
  DirectIoSystem& real_ = libcDirectIoSystem();
};

TEST(DirectPort, TheRealCallsGiveUpRootForGood) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("SUDO_UID", "65534", 1);
    setenv("SUDO_GID", "65534", 1);
    RealIdsWithoutPorts system;
    try {
      DirectPort::open(0x378, system);
    } catch (...) {
      _exit(2);
    }
    gid_t groups[4];
    bool dropped = getuid() == 65534 && geteuid() == 65534 && getegid() == 65534 &&
                   getgroups(4, groups) == 1 && groups[0] == 65534 && setuid(0) < 0 &&
                   setgid(0) < 0;
    _exit(dropped ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace ppiterm
