// Started through sudo or pkexec, the program gives up root once the port is
// open: the trace is written with the invoking user's rights only.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "e2e/command_process.h"
#include "e2e/e2e_support.h"

namespace ppiterm {
namespace {

constexpr unsigned kNobody = 65534;  // nobody:nogroup on Debian

// A directory for traces, owned by `owner` with `mode`, removed again.
class TraceDirectory {
 public:
  // Uses one number for both user and group, so (kNobody, 0755) gives the directory to
  // 65534:65534. Both calls need root when the owner is another user. A failure throws, so no test
  // goes on with rights other than those it names.
  TraceDirectory(uid_t owner, mode_t mode) {
    const std::string& path = directory_.path();
    if (chown(path.c_str(), owner, owner) != 0 || chmod(path.c_str(), mode) != 0) {
      throw std::runtime_error("chown/chmod " + path);
    }
  }
  std::string file(const char* name) const { return directory_.path(name); }

 private:
  TempDirectory directory_;
};

// A file that can't be opened reads as "", so comparing it with expected text fails like a wrong
// trace does.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of /proc/PID/status that say who a process is.
std::map<std::string, std::string> identityOf(pid_t pid) {
  // Stays empty if the process is gone, which then shows as a mismatch in the caller's comparison.
  std::map<std::string, std::string> fields;
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string name = line.substr(0, colon);
    if (name == "Uid" || name == "Gid" || name == "Groups" || name == "CapEff" ||
        name == "CapPrm" || name == "CapAmb") {
      std::istringstream words(line.substr(colon + 1));
      // The kernel separates the numbers with tabs. Rejoining the words with single blanks turns
      // "\t0\t0\t0\t0" into "0 0 0 0". A "Groups:" line without groups is stored as "", so the key
      // is still there to compare.
      std::string value, word;
      while (words >> word) value += (value.empty() ? "" : " ") + word;
      fields[name] = value;
    }
  }
  return fields;
}

// The first set names user and group, the second only the user. The test expects group 65534 for
// both.
const std::vector<std::string> kSudo = {"SUDO_UID=65534", "SUDO_GID=65534"};
const std::vector<std::string> kPkexec = {"PKEXEC_UID=65534"};

class E2ePrivileges : public testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test's body from running. The tests need root to give files
    // away and to start the program with rights it can drop.
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
  }
};

TEST_F(E2ePrivileges, ThroughSudoOrPkexecTheProgramRunsAsTheInvokingUser) {
  for (const auto& variables : {kSudo, kPkexec}) {
    SCOPED_TRACE(variables.front());
    // The directory belongs to the invoking user, so the trace can be created after root is gone.
    // It doesn't exist beforehand, which makes its owner at the end tell who created it.
    TraceDirectory directory(kNobody, 0755);
    const std::string trace = directory.file("bus.trace");
    PtySession session({ppitermCommand({"--simulate", "--trace", trace}), variables});
    ASSERT_TRUE(showsScreen(session, "port_mode_start"));
    // The four numbers are the real, effective, saved and file system IDs. All must change: a
    // saved 0 would let the process become root again.
    const std::map<std::string, std::string> expected = {
        {"Uid", "65534 65534 65534 65534"},
        {"Gid", "65534 65534 65534 65534"},
        {"Groups", ""},
        {"CapEff", "0000000000000000"},
        {"CapPrm", "0000000000000000"},
        {"CapAmb", "0000000000000000"},
    };
    EXPECT_EQ(identityOf(session.pid()), expected);

    session.send("I");
    ASSERT_TRUE(showsScreen(session, "initialisation_all_input"));
    session.send("q");
    ASSERT_TRUE(endsWith(session, 0));
    std::string lines;
    for (const std::string& line : initialisationTrace("9B", "9B")) lines += line + "\n";
    // Compared only after the program has ended, when nothing more can be written.
    EXPECT_EQ(contents(trace), lines);
    struct stat info {};
    ASSERT_EQ(stat(trace.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, kNobody);
    EXPECT_EQ(info.st_gid, kNobody);
  }
}

TEST_F(E2ePrivileges, ARootLoginKeepsRoot) {
  TempFile trace;
  auto session = startOnPortMode(trace);
  ASSERT_TRUE(session);
  // environmentFor builds the environment afresh, so a SUDO_UID of the test run itself isn't
  // handed down and can't turn this into the sudo case.
  EXPECT_EQ(identityOf(session->pid())["Uid"], "0 0 0 0");
  session->send("q");
  EXPECT_TRUE(endsWith(*session, 0));
}

// What root may write but the invoking user may not stays untouched.
TEST_F(E2ePrivileges, ATraceOnlyRootMayWriteIsRefused) {
  // Two ways to be refused: here the directory can be entered but the file's mode 0600 bars it,
  // while below the 0700 directory bars the way to a file that doesn't exist yet.
  TraceDirectory open(0, 0755);
  const std::string rootsFile = open.file("root-only.trace");
  std::ofstream(rootsFile) << "R 379 78\n";
  ASSERT_EQ(chmod(rootsFile.c_str(), 0600), 0);
  TraceDirectory rootOnly(0, 0700);
  const std::string inRootOnly = rootOnly.file("bus.trace");

  for (const std::string& trace : {rootsFile, inRootOnly}) {
    SCOPED_TRACE(trace);
    TempFile errors;
    // The shell takes the first argument as $0 and the rest as "$@". It opens the error file while
    // still root, and the open descriptor outlives the change of user. Because of exec the program
    // keeps the shell's process ID, so the exit status is its own.
    PtySession session({{"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", errors.path(), ppitermBinary(),
                         "--simulate", "--trace", trace},
                        kSudo});
    ASSERT_TRUE(endsWith(session, 1));
    EXPECT_NE(errors.contents().find("Die Protokolldatei " + trace +
                                     " lässt sich nicht öffnen: Keine Berechtigung"),
              std::string::npos)
        << errors.contents();
  }
  // The old line must be neither cut off nor added to, and the refused path must not have been
  // created.
  EXPECT_EQ(contents(rootsFile), "R 379 78\n");
  EXPECT_FALSE(std::filesystem::exists(inRootOnly));
}

// A command file is read after root is given up: one only root may read is
// refused as for the invoking user, and nothing of it is shown.
TEST_F(E2ePrivileges, ACommandFileIsReadWithTheInvokingUsersRights) {
  // Everyone may enter this directory, so only the modes of the two files decide.
  TraceDirectory directory(0, 0755);
  const std::string rootsFile = directory.file("root-only.run");
  const std::string usersFile = directory.file("readable.run");
  std::ofstream(rootsFile) << "geheim:x:0:0\n";
  std::ofstream(usersFile) << "write 1 7\n";
  ASSERT_EQ(chmod(rootsFile.c_str(), 0600), 0);
  for (const auto& variables : {kSudo, kPkexec}) {
    SCOPED_TRACE(variables.front());
    const CommandResult refused =
        runCommand({ppitermCommand({"--simulate", "run", rootsFile}), variables});
    EXPECT_EQ(refused.exitCode, 2);
    // Compared whole, so a quoted line of the file ("geheim...") would fail the test as well.
    EXPECT_EQ(refused.err, "ppiterm: run: Die Datei " + rootsFile +
                               " lässt sich nicht öffnen: Keine Berechtigung\n"
                               "(ppiterm --help zeigt die Befehle)\n");
    EXPECT_EQ(refused.out, "");

    const CommandResult done =
        runCommand({ppitermCommand({"--simulate", "run", usersFile}), variables});
    EXPECT_EQ(done.exitCode, 0) << done.err;
    EXPECT_EQ(done.lines.size(), 1u) << done.out;
  }
}

// A user other than root combined with group 0 must end the start, not run with half of root's
// rights.
TEST_F(E2ePrivileges, AnInvokingUserOfRootIsRefused) {
  TempFile errors;
  PtySession session(
      {{"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", errors.path(), ppitermBinary(), "--simulate"},
       {"SUDO_UID=65534", "SUDO_GID=0"}});
  ASSERT_TRUE(endsWith(session, 1));
  EXPECT_NE(errors.contents().find("Die Root-Rechte lassen sich nicht abgeben"), std::string::npos)
      << errors.contents();
  // Errors go to the file, so an escape byte here would mean the program had already begun to
  // draw.
  EXPECT_EQ(session.output().find('\x1b'), std::string::npos) << session.screenText();
}

}  // namespace
}  // namespace ppiterm
