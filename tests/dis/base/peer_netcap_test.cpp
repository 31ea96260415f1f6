// The capture helper from the parent's side, without capturing: finding it,
// the reasons it cannot be used (a helper others could replace among them), a
// start that fails saying why (the helper's own words included) and leaves
// nothing running, and the process group it runs in.
#include <gtest/gtest.h>

#include <pcap/pcap.h>
#include <stdlib.h>
#include <grp.h>
#include <sys/capability.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "dis/base/peer_netcap.h"

namespace {

class ChosenHelper {
 public:
  explicit ChosenHelper(const std::string& path) { setenv("VELA_NETCAP", path.c_str(), 1); }
  ~ChosenHelper() { unsetenv("VELA_NETCAP"); }
};

std::string BuiltHelper() {
  unsetenv("VELA_NETCAP");
  std::string path;
  EXPECT_TRUE(kexNetcapPathPeer(&path)) << "the build tree's helper is found";
  return path;
}

bool NoChildLeft() { return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD; }

}  // namespace

// Whether user nobody finds the chosen helper usable (run in a child that has
// become nobody): 1 usable, 0 not usable with the reason expected, 2 otherwise.
int UsableForNobody(const char* expectedReason) {
  const pid_t child = fork();
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    std::string reason;
    if (kexNetcapUsablePeer(&reason)) _exit(1);
    _exit(reason.find(expectedReason) != std::string::npos ? 0 : 2);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PeerNetcap, UsableOnlyWithCapabilitiesAndSaysWhatIsMissing) {
  const std::string built = BuiltHelper();
  ASSERT_FALSE(built.empty());
  std::string reason;
  {
    ChosenHelper chosen(built + ".missing");
    EXPECT_FALSE(kexNetcapUsablePeer(&reason));
    EXPECT_NE(reason.find("No such file"), std::string::npos) << reason;
  }
  if (geteuid() != 0) GTEST_SKIP() << "giving a copy file capabilities needs root";
  // Root gets every capability back when it runs the helper; nobody needs the
  // helper's file capabilities.
  ChosenHelper chosen(built);
  EXPECT_TRUE(kexNetcapUsablePeer(&reason)) << reason;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("netcap-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                        std::filesystem::perms::others_exec);
  const std::string copy = (dir / "vela-netcap").string();
  std::filesystem::copy_file(built, copy, std::filesystem::copy_options::overwrite_existing);
  ChosenHelper chosenCopy(copy);
  EXPECT_EQ(UsableForNobody("has not been given CAP_NET_RAW"), 0) << "a copy without file capabilities";
  cap_t caps = cap_from_text("cap_net_raw+ep");
  ASSERT_NE(caps, nullptr);
  if (cap_set_file(copy.c_str(), caps) == 0) {
    EXPECT_EQ(UsableForNobody(""), 1) << "the copy with file capabilities";
  }
  cap_free(caps);
  std::filesystem::remove_all(dir);
}

TEST(PeerNetcap, AFailedStartSaysWhyAndLeavesNothingRunning) {
  struct Case {
    const char* name;
    std::string helper;
    const char* device;
    const char* expected;
  } cases[] = {
      {"a helper that refuses the interface, in its own words", BuiltHelper(), "lo",
       "vela-netcap on lo: ended before it was ready (exit 3): vela-netcap: interface lo refused"},
      {"a program that is no helper", "/bin/true", "eth0", "ended before it was ready (exit 0)"},
      {"a program that is not there", "/nonexistent/vela-netcap", "eth0",
       "the capture helper is not run: /nonexistent/vela-netcap: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChosenHelper chosen(c.helper);
    TKexNetcap helper;
    char errbuf[PCAP_ERRBUF_SIZE];
    EXPECT_FALSE(kexNetcapStartPeer(c.device, &helper, errbuf));
    EXPECT_NE(std::string(errbuf).find(c.expected), std::string::npos) << errbuf;
    EXPECT_EQ(helper.pid, -1);
    EXPECT_EQ(helper.socket, -1);
    EXPECT_EQ(helper.errors, -1);
    EXPECT_TRUE(NoChildLeft());
  }
}

namespace {

// A folder of its own under the temporary folder, removed at the end.
class HelperFolder {
 public:
  HelperFolder() {
    char tmpl[] = "/tmp/netcap-path-XXXXXX";
    dir_ = mkdtemp(tmpl) != nullptr ? tmpl : "";
  }
  ~HelperFolder() {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  // Writes an executable file (mode 0755) and returns its path.
  std::string Program(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) return path;
    std::fputs(text.c_str(), f);
    std::fclose(f);
    chmod(path.c_str(), 0755);
    return path;
  }
  const std::string& dir() const { return dir_; }

 private:
  std::string dir_;
};

}  // namespace

TEST(PeerNetcap, AHelperThatOthersCouldReplaceIsRefusedSayingWhy) {
  HelperFolder folder;
  ASSERT_FALSE(folder.dir().empty());
  const std::string helper = folder.Program("vela-netcap", "#!/bin/sh\nexit 0\n");
  const std::string inner = folder.dir() + "/inner";
  ASSERT_EQ(mkdir(inner.c_str(), 0755), 0);
  const std::string deep = folder.Program("inner/vela-netcap", "#!/bin/sh\nexit 0\n");
  const std::string link = folder.dir() + "/link";
  ASSERT_EQ(symlink(deep.c_str(), link.c_str()), 0);
  struct Case {
    const char* what;
    std::string path;
    std::function<void()> change;
    const char* expected;  // "" when trusted
  } cases[] = {
      {"a helper of this user's in a folder of its own under the sticky /tmp", helper, [] {}, ""},
      {"a symbolic link to it, judged by where it leads", link, [] {}, ""},
      {"the helper group-writable", helper, [&] { chmod(helper.c_str(), 0775); }, "vela-netcap is writable by its group"},
      {"the helper writable by all", helper, [&] { chmod(helper.c_str(), 0757); }, "vela-netcap is writable by every user"},
      {"its folder group-writable", helper, [&] { chmod(folder.dir().c_str(), 0775); }, "is writable by its group"},
      {"a folder on the way writable by all, behind a link", link, [&] { chmod(inner.c_str(), 0777); },
       "/inner is writable by every user"},
      {"a sticky folder that is not root's own", deep,
       [&] {
         chmod(inner.c_str(), 01777);
         EXPECT_EQ(chown(inner.c_str(), 65534, 65534), 0);
       },
       "belongs to user 65534"},
      {"a helper of another user's", helper, [&] { EXPECT_EQ(chown(helper.c_str(), 65534, 65534), 0); },
       "belongs to user 65534"},
      {"a helper that does not exist", folder.dir() + "/missing", [] {}, "No such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    chmod(folder.dir().c_str(), 0700);
    chmod(inner.c_str(), 0755);
    chmod(helper.c_str(), 0755);
    if (chown(helper.c_str(), geteuid(), getegid()) != 0 || chown(inner.c_str(), geteuid(), getegid()) != 0) {
      FAIL() << "chown back";
    }
    if (std::string(c.expected).find("65534") != std::string::npos && geteuid() != 0) continue;  // chown needs root
    c.change();
    std::string why;
    const bool trusted = kexNetcapTrustedPathPeer(c.path, &why);
    if (c.expected[0] == '\0') {
      EXPECT_TRUE(trusted) << why;
    } else {
      EXPECT_FALSE(trusted);
      EXPECT_NE(why.find(c.expected), std::string::npos) << why;
      EXPECT_EQ(why.find("the capture helper is not run: "), 0u) << why;
    }
  }
  chmod(folder.dir().c_str(), 0700);
  chmod(helper.c_str(), 0757);
  // Neither its start nor the readiness check runs it.
  ChosenHelper chosen(helper);
  TKexNetcap started;
  char errbuf[PCAP_ERRBUF_SIZE];
  EXPECT_FALSE(kexNetcapStartPeer("eth0", &started, errbuf));
  EXPECT_NE(std::string(errbuf).find("is writable by every user"), std::string::npos) << errbuf;
  EXPECT_EQ(started.pid, -1);
  std::string reason;
  EXPECT_FALSE(kexNetcapUsablePeer(&reason));
  EXPECT_NE(reason.find("is writable by every user"), std::string::npos) << reason;
}

TEST(PeerNetcap, TheHelperRunsInAProcessGroupOfItsOwn) {
  HelperFolder folder;
  ASSERT_FALSE(folder.dir().empty());
  // A stand-in that says its process group and ends; its last line reaches errbuf.
  const std::string standIn = folder.Program(
      "vela-netcap", "#!/bin/sh\nread -r pid comm state ppid pgrp rest < /proc/$$/stat\necho \"pgrp $pgrp pid $pid\" >&2\n");
  ChosenHelper chosen(standIn);
  TKexNetcap helper;
  char errbuf[PCAP_ERRBUF_SIZE];
  EXPECT_FALSE(kexNetcapStartPeer("eth0", &helper, errbuf));
  int pgrp = 0, pid = 0;
  const char* line = std::strstr(errbuf, "pgrp ");
  ASSERT_NE(line, nullptr) << errbuf;
  ASSERT_EQ(std::sscanf(line, "pgrp %d pid %d", &pgrp, &pid), 2) << errbuf;
  EXPECT_EQ(pgrp, pid) << "the leader of its own group";
  EXPECT_NE(pgrp, getpgrp());
  EXPECT_TRUE(NoChildLeft());
}
