// Platform start-up and shutdown: the log file appears, the adapter map is
// filled, and shutdown leaves no descriptor behind.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dis/base/kex_log.h"
#include "dis/base/peer_adapter_map.h"
#include "dis/base/peer_init.h"

namespace {

int OpenDescriptors() {
  int n = 0;
  DIR* d = opendir("/proc/self/fd");
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.') ++n;
  }
  closedir(d);
  return n;
}

TEST(PeerInit, StartsAndStopsThePlatform) {
  int before = OpenDescriptors();
  ASSERT_TRUE(kexInitializePeer());
  ASSERT_NE(nullptr, KexLog_FileName());
  std::string logName = KexLog_FileName();
  EXPECT_EQ(0u, logName.rfind(std::string(getenv("XDG_STATE_HOME")) + "/vela/libdis_", 0));
  uint8_t mac[8];
  EXPECT_EQ(0, kexDeviceGetMacAddrPeer("\\Device\\NPF_{lo}", mac));
  kexFinalizePeer();
  EXPECT_EQ(nullptr, KexLog_FileName());
  EXPECT_EQ(-1, kexDeviceGetMacAddrPeer("\\Device\\NPF_{lo}", mac));
  EXPECT_EQ(before, OpenDescriptors());
}

}  // namespace
