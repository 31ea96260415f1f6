// The IPv6 neighbour managers inside the lab's pc, on a real TDisBase driven by
// the poll host with the capture open on eth0, as the two core libraries run
// them: the probing one echoes to all nodes and reads the kernel's table, the
// recording one takes its readings. Both learn the thermostat (IPv6 alone) with
// its addresses; watched, it is LOST once it leaves the LAN and heard again
// (offered to be listed) once it is back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "dis/base/peer_adapter_map.h"
#include "dis/base/poll_host.h"
#include "dis/mgr/neighbor_mgr.h"
#include "dis/mgr/packet_listener.h"
#include "dis/proto/dis_base_drive.h"
#include "dis_lab_util.h"

namespace {

// Runs the lab's own tool on this lab ("leave thermo", "join thermo").
int Household(const std::string& command, const std::string& node) {
  const char* lab = getenv("VELA_LAB_NAME");
  const std::string cmd = std::string(VELA_SOURCE_DIR) + "/tools/lab/household " + command + " --name " +
                          (lab != nullptr ? lab : "") + " " + node + " >/dev/null 2>&1";
  return system(cmd.c_str());
}

struct JoinBack {
  ~JoinBack() { Household("join", "thermo"); }
};

// What one manager told of the thermostat.
struct Told {
  const uint8_t* mac = nullptr;
  int lost = 0;
  int offered = 0;  // UNPLACED since the last reset
};

void OnEvent(int32_t event, const uint8_t* mac, const TDisIpv6Data*, uint32_t, void* context) {
  auto* told = static_cast<Told*>(context);
  if (std::memcmp(mac, told->mac, 6) != 0) return;
  if (event == DIS_NEIGHBOR_MGR_EVENT_LOST) ++told->lost;
  if (event == DIS_NEIGHBOR_MGR_EVENT_UNPLACED) ++told->offered;
}

bool Holds(const TDisNeighborMgr* mgr, const uint8_t* mac, const TNetAddr& addr) {
  const TDisIpv6Data* data = TDisNeighborMgr_Query(mgr, mac);
  for (int32_t i = 0; data != nullptr && i < data->count; ++i) {
    if (TNetAddr_IsEqualIP(&data->addresses[i], &addr) == 1) return true;
  }
  return false;
}

TNetAddr Ipv6Fact(const char* key) {
  TNetAddr addr{};
  const std::string text = dislab::Fact("thermo", key);
  EXPECT_TRUE(kex_net_parse_ipaddr(text.c_str(), static_cast<int32_t>(text.size()), &addr)) << key << " " << text;
  return addr;
}

class NeighborLab : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_LAB();
    const std::string nic = "\\Device\\NPF_{" + dislab::Fact("pc", "if") + "}";
    uint8_t mac8[8];
    if (kexDeviceGetMacAddrPeer(nic.c_str(), mac8) != 0) {
      ASSERT_TRUE(kexDeviceMakeAdapterMapPeer());
    }
    nicId = String_NewCS(nic.c_str());
    base = DisBase_New();
    ASSERT_NE(base, nullptr);
    drive = DisBaseDrive_New(base, &host);
    listener = DisPacketListener_New(base);
    ASSERT_EQ(TDisBase_OpenPacketReader(base, nic.c_str()), KEX_E_OK);
    TDisBaseDrive_StartPacketRead(drive);
  }
  void TearDown() override {
    if (base == nullptr) return;
    TDisPacketListener_Delete(listener);
    TDisBaseDrive_Delete(drive);
    TDisBase_Delete(base);
    TString_Delete(nicId);
  }
  TDisNeighborMgr* Manager(bool probing, Told* told) {
    TDisNeighborMgr* mgr = DisNeighborMgr_New(base, listener);
    EXPECT_NE(mgr, nullptr);
    TDisNeighborMgr_SetEventCallback(mgr, OnEvent, told);
    EXPECT_EQ(TDisNeighborMgr_SetNicID(mgr, nicId), KEX_E_OK);
    EXPECT_EQ(TDisNeighborMgr_SetProbing(mgr, probing), KEX_E_OK);
    EXPECT_EQ(TDisNeighborMgr_SetAuditTTL(mgr, 4000), KEX_E_OK);  // a short silence keeps the test short
    EXPECT_EQ(TDisNeighborMgr_StartListenPacket(mgr), KEX_E_OK);
    return mgr;
  }

  TString* nicId = nullptr;
  TPollHost host;
  TDisBase* base = nullptr;
  TDisBaseDrive* drive = nullptr;
  TDisPacketListener* listener = nullptr;
};

}  // namespace

TEST_F(NeighborLab, BothManagersLearnTheThermostatAndItsLeavingAndReturn) {
  JoinBack joinBack;
  uint8_t thermo[6];
  ASSERT_TRUE(dislab::Mac("thermo", thermo));
  const TNetAddr routable = Ipv6Fact("ip6"), linkLocal = Ipv6Fact("ip6_ll");
  Told probingTold, recordingTold;
  probingTold.mac = recordingTold.mac = thermo;
  TDisNeighborMgr* probing = Manager(true, &probingTold);
  TDisNeighborMgr* recording = Manager(false, &recordingTold);
  ASSERT_EQ(TDisNeighborMgr_StartSearch(probing), KEX_E_OK);

  const auto knowBoth = [&] {
    return Holds(probing, thermo, routable) && Holds(probing, thermo, linkLocal) &&
           Holds(recording, thermo, routable) && Holds(recording, thermo, linkLocal);
  };
  EXPECT_TRUE(host.RunUntil(knowBoth, 30000)) << "the thermostat's addresses were not learnt by both";
  EXPECT_GT(base->neighbors.generation, 0u) << "the probing manager read the kernel's table";

  // Watched as a device of its own, and kept while it is there.
  ASSERT_EQ(TDisNeighborMgr_SetAlone(probing, thermo), KEX_E_OK);
  ASSERT_EQ(TDisNeighborMgr_SetAlone(recording, thermo), KEX_E_OK);
  host.RunUntil(nullptr, 12000);  // past its silence: re-checked, and it answers
  EXPECT_EQ(probingTold.lost, 0);

  ASSERT_EQ(Household("leave", "thermo"), 0);
  EXPECT_TRUE(host.RunUntil([&] { return probingTold.lost > 0 && recordingTold.lost > 0; }, 40000))
      << "the thermostat off the LAN was not told lost by both";
  EXPECT_EQ(probingTold.lost, 1);
  EXPECT_EQ(recordingTold.lost, 1);

  probingTold.offered = recordingTold.offered = 0;
  ASSERT_EQ(Household("join", "thermo"), 0);
  EXPECT_TRUE(host.RunUntil([&] { return probingTold.offered > 0 && recordingTold.offered > 0; }, 40000))
      << "the thermostat back on the LAN was not heard again";

  TDisNeighborMgr_StopListenPacket(recording);
  TDisNeighborMgr_StopListenPacket(probing);
  TDisNeighborMgr_Delete(recording);
  TDisNeighborMgr_Delete(probing);
}
