// The capture helper from the parent's side, without capturing: finding it,
// the reasons it cannot be used, and a start that fails saying why (the helper's
// own words included) and leaves nothing running.
#include <gtest/gtest.h>

#include <pcap/pcap.h>
#include <stdlib.h>
#include <grp.h>
#include <sys/capability.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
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
  cap_t caps = cap_from_text("cap_net_raw,cap_net_admin+ep");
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
      {"a program that cannot be run", "/nonexistent/vela-netcap", "eth0", "cannot run /nonexistent/vela-netcap"},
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
