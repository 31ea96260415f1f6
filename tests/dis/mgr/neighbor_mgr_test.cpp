// The IPv6 neighbour manager on frames captured in the household lab, fed
// through the library's own parser and listener: one entry per MAC with its
// addresses merged (routable first, bounded), events only when they grow, and
// the MACs offered as unplaced once they have settled, until placed. Nothing
// is sent: the echo to all nodes is only tried in the household lab.
#include "dis/mgr/neighbor_mgr.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "dis/mgr/mgr_test_util.h"

namespace {

using mgrtest::Ip;
using mgrtest::IpText;
using mgrtest::MacText;

packet_frames::Frame Fixture(const char* name) {
  std::ifstream in(std::string(VELA_TEST_DATA_DIR) + "/dis/proto/fixtures/" + name, std::ios::binary);
  return packet_frames::Frame(std::istreambuf_iterator<char>(in), {});
}

const uint8_t kThermoMac[6] = {0x7c, 0xd9, 0x5c, 0x77, 0x00, 0x1f};

KEX_RESULT Add(TDisIpv6Data* data, const char* text) {
  const TNetAddr addr = Ip(text);
  return TDisIpv6Data_AddAddr(data, &addr);
}

struct Seen {
  std::vector<std::string> lines;  // "EVENT mac addr,addr,... [router]"
  TDisNeighborMgr* placeOnUnplaced = nullptr;
};

void OnEvent(int32_t event, const uint8_t* mac, const TDisIpv6Data* data, uint32_t knownMs, void* context) {
  auto* seen = static_cast<Seen*>(context);
  std::string line = std::string(DisNeighborMgrEvent_Name(event) + 23) + " " + MacText(mac);
  for (int32_t i = 0; i < data->count; ++i) line += (i == 0 ? " " : ",") + IpText(&data->addresses[i]);
  if (data->router) line += " router";
  if (event == DIS_NEIGHBOR_MGR_EVENT_UNPLACED) line += " after " + std::to_string(knownMs);
  seen->lines.push_back(line);
  if (event == DIS_NEIGHBOR_MGR_EVENT_UNPLACED && seen->placeOnUnplaced != nullptr) {
    TDisNeighborMgr_SetPlaced(seen->placeOnUnplaced, mac);
  }
}

class NeighborMgrTest : public mgrtest::MgrFixture {
 protected:
  void SetUp() override {
    MgrFixture::SetUp();
    mgr = DisNeighborMgr_New(base, listener);
    ASSERT_NE(mgr, nullptr);
    ASSERT_EQ(TDisNeighborMgr_SetNicID(mgr, nicId), KEX_E_OK);
    TDisNeighborMgr_SetEventCallback(mgr, OnEvent, &seen);
  }
  void TearDown() override {
    TDisNeighborMgr_Delete(mgr);
    MgrFixture::TearDown();
  }
  TDisNeighborMgr* mgr = nullptr;
  Seen seen;
};

TEST_F(NeighborMgrTest, FramesOfOneMacMergeIntoOneEntry) {
  ASSERT_EQ(TDisNeighborMgr_StartListenPacket(mgr), KEX_E_OK);
  Feed(Fixture("icmp6_neighbor_solicit.bin"));  // link-local, first
  Feed(Fixture("icmp6_echo_reply.bin"));        // the routable one goes before it
  Feed(Fixture("icmp6_neighbor_advert.bin"));   // the same routable address: no event
  Feed(Fixture("icmp6_router_advert.bin"));     // another MAC, a router
  EXPECT_EQ(seen.lines, (std::vector<std::string>{
                            "CREATED 7c:d9:5c:77:00:1f fe80:0000:0000:0000:7ed9:5cff:fe77:001f",
                            "UPDATED 7c:d9:5c:77:00:1f 2001:0db8:0077:0001:7ed9:5cff:fe77:001f,"
                            "fe80:0000:0000:0000:7ed9:5cff:fe77:001f",
                            "CREATED 98:9b:cb:77:00:01 fe80:0000:0000:0000:9a9b:cbff:fe77:0001 router",
                        }));
  const TDisIpv6Data* thermo = TDisNeighborMgr_Query(mgr, kThermoMac);
  ASSERT_NE(thermo, nullptr);
  TNetAddr primary{};
  ASSERT_TRUE(TDisIpv6Data_PrimaryAddr(thermo, &primary));
  EXPECT_EQ(IpText(&primary), "2001:0db8:0077:0001:7ed9:5cff:fe77:001f");
  // Not listening: the segment's frames no longer reach it.
  ASSERT_EQ(TDisNeighborMgr_StopListenPacket(mgr), KEX_E_OK);
  seen.lines.clear();
  packet_frames::Frame other = Fixture("icmp6_echo_reply.bin");
  other[11] = 0x20;  // another sender
  Feed(other);
  EXPECT_TRUE(seen.lines.empty());
}

TEST_F(NeighborMgrTest, UnplacedMacsAreOfferedAfterSettlingUntilPlaced) {
  ASSERT_EQ(TDisNeighborMgr_StartListenPacket(mgr), KEX_E_OK);
  Feed(Fixture("icmp6_echo_reply.bin"));
  Feed(Fixture("icmp6_router_advert.bin"));
  seen.lines.clear();
  Advance(DIS_NEIGHBOR_MGR_SETTLE_MS - 1);  // ticks run, nothing has settled
  EXPECT_TRUE(seen.lines.empty());
  ASSERT_EQ(TDisNeighborMgr_SetPlaced(mgr, kThermoMac), KEX_E_OK);  // listed on its IPv4 device
  Advance(DIS_NEIGHBOR_MGR_TICK_MS);
  ASSERT_EQ(seen.lines.size(), 1u);
  EXPECT_EQ(seen.lines[0].substr(0, 27), "UNPLACED 98:9b:cb:77:00:01 ");
  Advance(DIS_NEIGHBOR_MGR_TICK_MS);  // still unplaced: offered again, and placed this time
  seen.placeOnUnplaced = mgr;
  Advance(DIS_NEIGHBOR_MGR_TICK_MS);
  const size_t offered = seen.lines.size();
  Advance(5 * DIS_NEIGHBOR_MGR_TICK_MS);
  EXPECT_EQ(seen.lines.size(), offered);
  const uint8_t unknown[6] = {0x02, 0, 0, 0, 0, 0x09};
  EXPECT_EQ(TDisNeighborMgr_SetPlaced(mgr, unknown), KEX_E_NOTFOUND);
  // Cleared, a MAC is new again.
  ASSERT_EQ(TDisNeighborMgr_ClearAllCache(mgr), KEX_E_OK);
  EXPECT_EQ(TDisNeighborMgr_Query(mgr, kThermoMac), nullptr);
}

TEST_F(NeighborMgrTest, RecordKeepsRoutableFirstAndIsBounded) {
  TDisIpv6Data* data = DisIpv6Data_New(kThermoMac);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(Add(data, "fe80::1"), KEX_E_OK);
  EXPECT_EQ(Add(data, "2001:db8::1"), KEX_E_OK);
  EXPECT_EQ(Add(data, "fe80::2"), KEX_E_OK);
  EXPECT_EQ(Add(data, "fd00::2"), KEX_E_OK);
  EXPECT_EQ(Add(data, "2001:db8::1"), KEX_E_IGNORED);
  EXPECT_EQ(Add(data, "ff02::1"), KEX_E_INVAL);
  EXPECT_EQ(Add(data, "192.168.1.2"), KEX_E_INVAL);
  std::vector<std::string> order;
  for (int32_t i = 0; i < data->count; ++i) order.push_back(IpText(&data->addresses[i]).substr(0, 4));
  EXPECT_EQ(order, (std::vector<std::string>{"2001", "fd00", "fe80", "fe80"}));
  // Privacy addresses come and go: the first ones stay, the rest are not kept.
  TDisIpv6Data* more = DisIpv6Data_New(kThermoMac);
  for (int i = 0; i < 2 * DIS_IPV6_DATA_ADDRESS_LIMIT; ++i) {
    const std::string text = "2001:db8::1:" + std::to_string(i + 1);
    Add(more, text.c_str());
  }
  EXPECT_EQ(more->count, DIS_IPV6_DATA_ADDRESS_LIMIT);
  bool changed = false;
  ASSERT_EQ(TDisIpv6Data_Merge(data, more, &changed), KEX_E_OK);
  EXPECT_TRUE(changed);
  EXPECT_EQ(data->count, DIS_IPV6_DATA_ADDRESS_LIMIT);
  TDisIpv6Data* copy = DisIpv6Data_NewCP(data);
  EXPECT_TRUE(TDisData_IsEqual(copy, data));
  ASSERT_EQ(TDisIpv6Data_Merge(copy, data, &changed), KEX_E_OK);
  EXPECT_FALSE(changed);
  TDisIpv6Data_Delete(copy);
  TDisIpv6Data_Delete(more);
  TDisIpv6Data_Delete(data);
}

}  // namespace
