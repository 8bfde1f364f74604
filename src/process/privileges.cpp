#include "process/privileges.h"

#include <grp.h>
#include <linux/capability.h>
#include <pwd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/number_text.h"
#include "util/system_error_text.h"

namespace ppiterm {
namespace {

struct Target {
  uid_t uid;
  gid_t gid;
};

[[noreturn]] void refuse(const std::string& reason) {
  throw PrivilegeDropError(
      "Die Root-Rechte lassen sich nicht abgeben (" + reason +
      "), deshalb startet das Programm nicht. Tipp: Starten Sie es als gewöhnlicher Benutzer "
      "über sudo; wer mit Root-Rechten arbeiten will, startet es als root ohne sudo und pkexec.");
}

void check(int result, const char* call) {
  if (result < 0) refuse(std::string(call) + ": " + systemErrorText(errno));
}

// A user or group id as a plain decimal number, e.g. "1000"; no sign, no
// blank, nothing after it, and not the "no id" value -1.
template <typename Id>
Id idFrom(PrivilegeSystem& system, const char* name) {
  const char* text = system.getenv(name);
  if (!text) refuse(std::string(name) + " fehlt");
  const std::optional<Id> id = parseWholeNumber<Id>(text);
  if (!id || *id == static_cast<Id>(-1)) {
    refuse(std::string(name) + "=\"" + text + "\" ist keine gültige Nummer");
  }
  return *id;
}

// The user who started the program through sudo or pkexec; none for a root
// login. sudo sets its variables itself, while pkexec passes on only a few
// of the caller's, so SUDO_UID is the one to trust when both are there.
std::optional<Target> invokingUser(PrivilegeSystem& system) {
  if (system.getenv("SUDO_UID")) {
    const Target target{idFrom<uid_t>(system, "SUDO_UID"), idFrom<gid_t>(system, "SUDO_GID")};
    if (target.uid == 0) refuse("SUDO_UID nennt root");
    if (target.gid == 0) refuse("SUDO_GID nennt root");
    return target;
  }
  if (!system.getenv("PKEXEC_UID")) return std::nullopt;
  const uid_t uid = idFrom<uid_t>(system, "PKEXEC_UID");
  const std::optional<gid_t> group = system.primaryGroup(uid);
  if (!group) {
    refuse("Benutzer " + std::to_string(uid) +
           " aus PKEXEC_UID steht nicht in der Benutzerdatenbank");
  }
  if (uid == 0) refuse("PKEXEC_UID nennt root");
  if (*group == 0) refuse("die Gruppe des Benutzers aus PKEXEC_UID ist root");
  return Target{uid, *group};
}

// The real, effective and saved user and group ids.
struct Ids {
  uid_t uids[3]{};
  gid_t gids[3]{};
};

Ids idsOf(PrivilegeSystem& system) {
  Ids ids;
  check(system.getresuid(&ids.uids[0], &ids.uids[1], &ids.uids[2]), "getresuid");
  check(system.getresgid(&ids.gids[0], &ids.gids[1], &ids.gids[2]), "getresgid");
  return ids;
}

void verify(PrivilegeSystem& system, const Target& target, bool groupsCleared) {
  const Ids ids = idsOf(system);
  for (int i = 0; i < 3; ++i) {
    if (ids.uids[i] != target.uid || ids.gids[i] != target.gid) {
      refuse("Benutzer- und Gruppennummern nicht vollständig gewechselt");
    }
  }
  if (groupsCleared) {
    const int groups = system.getgroups(0, nullptr);
    check(groups, "getgroups");
    if (groups != 0) refuse("Zusatzgruppen bleiben erhalten");
  }
  const int capabilities = system.holdsCapabilities();
  check(capabilities, "capget");
  if (capabilities != 0) refuse("Capabilities bleiben erhalten");
  if (system.setuid(0) == 0 || system.setgid(0) == 0) refuse("root lässt sich zurückholen");
}

}  // namespace

void dropPrivileges(PrivilegeSystem& system) {
  const auto [uids, gids] = idsOf(system);

  Target target{};
  bool clearGroups = false;
  if (uids[0] == 0) {
    std::optional<Target> invoking = invokingUser(system);
    if (!invoking) return;  // a root login
    target = *invoking;
    clearGroups = true;
  } else {
    target = {uids[0], gids[0]};
    const int capabilities = system.holdsCapabilities();
    check(capabilities, "capget");
    const bool plain = uids[1] == target.uid && uids[2] == target.uid && gids[1] == target.gid &&
                       gids[2] == target.gid && capabilities == 0;
    if (plain) return;  // nothing to give up
    if (target.gid == 0) refuse("die Gruppe des Benutzers ist root");
  }

  if (clearGroups) check(system.setgroups(0, nullptr), "setgroups");
  check(system.setresgid(target.gid, target.gid, target.gid), "setresgid");
  check(system.setresuid(target.uid, target.uid, target.uid), "setresuid");
  check(system.clearCapabilities(), "capset");
  verify(system, target, clearGroups);
}

bool runsAsRootForAnotherUser() {
  return ::geteuid() == 0 &&
         (std::getenv("SUDO_UID") != nullptr || std::getenv("PKEXEC_UID") != nullptr);
}

namespace {

class LibcPrivilegeSystem : public PrivilegeSystem {
 public:
  const char* getenv(const char* name) override { return std::getenv(name); }
  std::optional<gid_t> primaryGroup(uid_t uid) override {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
      return std::nullopt;
    }
    return found->pw_gid;
  }

  int getresuid(uid_t* real, uid_t* effective, uid_t* saved) override {
    return ::getresuid(real, effective, saved);
  }
  int getresgid(gid_t* real, gid_t* effective, gid_t* saved) override {
    return ::getresgid(real, effective, saved);
  }
  int getgroups(int size, gid_t* groups) override { return ::getgroups(size, groups); }
  int setgroups(std::size_t count, const gid_t* groups) override {
    return ::setgroups(count, groups);
  }
  int setresgid(gid_t real, gid_t effective, gid_t saved) override {
    return ::setresgid(real, effective, saved);
  }
  int setresuid(uid_t real, uid_t effective, uid_t saved) override {
    return ::setresuid(real, effective, saved);
  }
  int setuid(uid_t uid) override { return ::setuid(uid); }
  int setgid(gid_t gid) override { return ::setgid(gid); }

  int clearCapabilities() override {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    return static_cast<int>(::syscall(SYS_capset, &header, data));
  }
  int holdsCapabilities() override {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (::syscall(SYS_capget, &header, data) < 0) return -1;
    for (const auto& part : data) {
      if (part.effective != 0 || part.permitted != 0 || part.inheritable != 0) return 1;
    }
    return 0;
  }
};

}  // namespace

PrivilegeSystem& libcPrivilegeSystem() {
  static LibcPrivilegeSystem system;
  return system;
}

}  // namespace ppiterm
