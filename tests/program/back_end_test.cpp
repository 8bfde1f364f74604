/*
 * Checks the order of steps in openBackEnd: when giving up root is refused, the error arrives
 * before the trace file has been created. A fake PrivilegeSystem plays a process with all ids 0,
 * and its calls that would change ids or capabilities fail the test. The simulated back end is
 * chosen, so no real port is needed.
 */
#include "program/back_end.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "process/privileges.h"

namespace ppiterm {
namespace {

// A process started through sudo by a caller who names root: the drop is
// refused before anything is changed.
class SudoByRoot : public PrivilegeSystem {
 public:
  const char* getenv(const char* name) override {
    const std::string_view variable(name);
    return variable == "SUDO_UID" || variable == "SUDO_GID" ? "0" : nullptr;
  }
  std::optional<gid_t> primaryGroup(uid_t) override { return std::nullopt; }
  int getresuid(uid_t* r, uid_t* e, uid_t* s) override {
    *r = *e = *s = 0;
    return 0;
  }
  int getresgid(gid_t* r, gid_t* e, gid_t* s) override {
    *r = *e = *s = 0;
    return 0;
  }
  int getgroups(int, gid_t*) override { return 0; }
  int setgroups(std::size_t, const gid_t*) override { return unexpected(); }
  int setresgid(gid_t, gid_t, gid_t) override { return unexpected(); }
  int setresuid(uid_t, uid_t, uid_t) override { return unexpected(); }
  int setuid(uid_t) override { return unexpected(); }
  int setgid(gid_t) override { return unexpected(); }
  int clearCapabilities() override { return unexpected(); }
  int holdsCapabilities() override { return 1; }

 private:
  // ADD_FAILURE marks the test as failed but does not stop it, so the caller still gets what a
  // refused system call gives: -1 with errno set.
  static int unexpected() {
    ADD_FAILURE() << "no id may change";
    errno = EPERM;
    return -1;
  }
};

TEST(BackEnd, TheTraceIsOpenedOnlyOnceRootIsGivenUp) {
  char pattern[] = "/tmp/ppiterm-back-end-XXXXXX";
  // mkdtemp writes the final name over the X's, which is why `pattern` is a writable array and
  // serves as the path afterwards.
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string trace = std::string(pattern) + "/bus.trace";
  Options options;
  options.backEnd = BackEnd::kSimulated;
  options.traceFile = trace;
  SudoByRoot system;
  // EXPECT rather than ASSERT, so that the directory is removed even when a check fails.
  EXPECT_THROW(openBackEnd(options, {}, system), PrivilegeDropError);
  EXPECT_FALSE(std::filesystem::exists(trace));
  std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace ppiterm
