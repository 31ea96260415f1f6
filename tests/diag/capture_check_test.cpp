// The capability check and the live-capture trial (which sends nothing).
#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "diag/capture_check.h"

using namespace vela;

namespace {

// Runs CHECK in a child whose effective set lacks CAPABILITY; answers the
// check's result (or -1 when the child could not drop it).
int CheckWithout(int capability, bool (*check)()) {
  pid_t pid = fork();
  if (pid == 0) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, data) != 0) _exit(3);
    data[capability / 32].effective &= ~(1u << (capability % 32));
    if (syscall(SYS_capset, &header, data) != 0) _exit(3);
    _exit(check() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 3;
  return code == 3 ? -1 : code;
}

TEST(HasNetworkCapabilities, NeedsBothRawAndAdmin) {
  if (geteuid() != 0) {
    EXPECT_FALSE(HasNetworkCapabilities());
    GTEST_SKIP() << "the rest needs root";
  }
  EXPECT_TRUE(HasNetworkCapabilities());
  EXPECT_EQ(CheckWithout(CAP_NET_RAW, HasNetworkCapabilities), 0);
  EXPECT_EQ(CheckWithout(CAP_NET_ADMIN, HasNetworkCapabilities), 0);
  EXPECT_EQ(CheckWithout(CAP_SYS_ADMIN, HasNetworkCapabilities), 1);
}

TEST(CanCaptureLive, UnknownInterfaceOrNameFails) {
  std::string error;
  EXPECT_FALSE(CanCaptureLive("vela-no-if0", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(CanCaptureLive("", &error));
}

TEST(CanCaptureLive, LoopbackOpensWithCapabilities) {
  if (!HasNetworkCapabilities()) GTEST_SKIP() << "needs CAP_NET_RAW and CAP_NET_ADMIN";
  EXPECT_TRUE(CanCaptureLive("lo"));
  EXPECT_EQ(CheckWithout(CAP_NET_RAW, [] { return CanCaptureLive("lo"); }), 0);
}

}  // namespace
