// The IPv6 neighbour manager on frames captured in the household lab, fed
// through the library's own parser and listener: one entry per MAC with its
// addresses merged (routable first, bounded), events only when they grow, the
// MACs offered as unplaced once they have settled, until placed, and a MAC
// listed alone told LOST after its silence and offered again when heard. A
// recording manager takes the kernel's table as the probing one read it.
// Nothing is sent: on loopback the echoes and re-checks have nobody to ask.
#include "dis/mgr/neighbor_mgr.h"

#include <algorithm>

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

// The NIC the fixture's managers survey, as the holder's table reading names it.
const char* kLoopNicId() { return mgrtest::kLoopNic; }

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
  // Steps the clock tick by tick for `ms`.
  void Ticks(uint32_t ms) {
    for (uint32_t done = 0; done < ms; done += DIS_NEIGHBOR_MGR_TICK_MS) Advance(DIS_NEIGHBOR_MGR_TICK_MS);
  }
  // The events seen of one kind ("LOST", "UNPLACED" ...).
  size_t Count(const std::string& kind) const {
    return static_cast<size_t>(std::count_if(seen.lines.begin(), seen.lines.end(), [&](const std::string& line) {
      return line.compare(0, kind.size() + 1, kind + " ") == 0;
    }));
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

// A MAC listed as a device of its own is watched: silent for the audit TTL it
// is re-checked, still silent after the re-check time it is LOST, once; heard
// again it is offered as unplaced, to be listed (FOUND) again. Any frame of its
// own, before or during the re-check, keeps it. A MAC placed on an IPv4 device
// is never told LOST here (the ARP audit judges it).
TEST_F(NeighborMgrTest, AWatchedMacSilentPastItsRecheckIsLostUntilHeardAgain) {
  const uint32_t ttl = 10000;
  ASSERT_EQ(TDisNeighborMgr_SetAuditTTL(mgr, 0), KEX_E_INVAL);
  ASSERT_EQ(TDisNeighborMgr_SetAuditTTL(mgr, static_cast<int32_t>(ttl)), KEX_E_OK);
  ASSERT_EQ(TDisNeighborMgr_StartListenPacket(mgr), KEX_E_OK);
  const packet_frames::Frame thermo = Fixture("icmp6_echo_reply.bin");
  const packet_frames::Frame router = Fixture("icmp6_router_advert.bin");
  Feed(thermo);
  Feed(router);
  const uint8_t routerMac[6] = {0x98, 0x9b, 0xcb, 0x77, 0x00, 0x01};
  ASSERT_EQ(TDisNeighborMgr_SetAlone(mgr, kThermoMac), KEX_E_OK);
  ASSERT_EQ(TDisNeighborMgr_SetPlaced(mgr, routerMac), KEX_E_OK);  // on its IPv4 device
  seen.lines.clear();

  Ticks(ttl - DIS_NEIGHBOR_MGR_TICK_MS);
  Feed(thermo);  // heard before its silence was long enough
  Ticks(ttl + DIS_NEIGHBOR_MGR_RECHECK_MS / 2);  // re-checked, not answered yet
  Feed(thermo);  // the answer
  Ticks(ttl - DIS_NEIGHBOR_MGR_TICK_MS);
  EXPECT_TRUE(seen.lines.empty());

  Ticks(2 * DIS_NEIGHBOR_MGR_TICK_MS + DIS_NEIGHBOR_MGR_RECHECK_MS);
  ASSERT_EQ(seen.lines.size(), 1u);
  EXPECT_EQ(seen.lines[0].substr(0, 23), "LOST 7c:d9:5c:77:00:1f ");
  Ticks(3 * ttl);  // lost: neither told again nor offered
  EXPECT_EQ(seen.lines.size(), 1u);

  Feed(thermo);  // back
  Ticks(DIS_NEIGHBOR_MGR_TICK_MS);
  ASSERT_EQ(Count("UNPLACED"), 1u);
  EXPECT_EQ(seen.lines.back().substr(0, 27), "UNPLACED 7c:d9:5c:77:00:1f ");
  ASSERT_EQ(TDisNeighborMgr_SetAlone(mgr, kThermoMac), KEX_E_OK);  // listed again, watched again
  Ticks(ttl + DIS_NEIGHBOR_MGR_RECHECK_MS + 2 * DIS_NEIGHBOR_MGR_TICK_MS);
  EXPECT_EQ(Count("LOST"), 2u);
  EXPECT_EQ(Count("UNPLACED"), 1u);
  // The router was silent all along, and is never told lost.
  for (const std::string& line : seen.lines) EXPECT_EQ(line.find("98:9b:cb:77:00:01"), std::string::npos) << line;
}

// Only the probing manager asks the kernel; a recording one takes each reading
// it leaves in the holder, once, and only readings of its own interface. A
// reading tells addresses, never that the MAC is there now.
TEST_F(NeighborMgrTest, ARecordingManagerTakesTheTableTheProbingOneRead) {
  ASSERT_EQ(TDisNeighborMgr_SetProbing(mgr, false), KEX_E_OK);
  ASSERT_EQ(TDisNeighborMgr_SetAuditTTL(mgr, 10000), KEX_E_OK);
  ASSERT_EQ(TDisNeighborMgr_StartListenPacket(mgr), KEX_E_OK);
  Ticks(3 * DIS_NEIGHBOR_MGR_TABLE_MS);
  EXPECT_EQ(base->neighbors.generation, 0u);  // it read nothing itself

  const uint8_t mac[6] = {0x02, 0, 0, 0, 0, 0x0c};
  TKexNeighbor entry{};
  std::memcpy(entry.mac, mac, 6);
  entry.addr = Ip("2001:db8::c");
  TKexNeighbor elsewhere = entry;
  elsewhere.addr = Ip("2001:db8::d");
  TDisNeighborSnapshot_Put(&base->neighbors, "eth9", &elsewhere, 1, clock.Now());
  Ticks(DIS_NEIGHBOR_MGR_TICK_MS);
  EXPECT_TRUE(seen.lines.empty());  // another interface's reading is not this manager's
  ASSERT_EQ(TDisNeighborSnapshot_Put(&base->neighbors, kLoopNicId(), &entry, 1, clock.Now()), KEX_E_OK);
  Ticks(DIS_NEIGHBOR_MGR_TICK_MS);
  ASSERT_EQ(seen.lines.size(), 1u);
  EXPECT_EQ(seen.lines[0], "CREATED 02:00:00:00:00:0c 2001:0db8:0000:0000:0000:0000:0000:000c");
  ASSERT_EQ(TDisNeighborMgr_SetAlone(mgr, mac), KEX_E_OK);
  Ticks(2 * DIS_NEIGHBOR_MGR_TICK_MS);  // the same reading is taken once
  EXPECT_EQ(seen.lines.size(), 1u);

  // Listed in every reading, but never heard: lost after its silence and re-check.
  for (int i = 0; i < 4; ++i) {
    Ticks(5000);
    TDisNeighborSnapshot_Put(&base->neighbors, kLoopNicId(), &entry, 1, clock.Now());
  }
  Ticks(2 * DIS_NEIGHBOR_MGR_TICK_MS);
  EXPECT_EQ(Count("LOST"), 1u);
  EXPECT_EQ(Count("UNPLACED"), 0u);

  // A probing manager on the same holder reads the table itself.
  TDisNeighborMgr* prober = DisNeighborMgr_New(base, listener);
  ASSERT_NE(prober, nullptr);
  ASSERT_EQ(TDisNeighborMgr_SetNicID(prober, nicId), KEX_E_OK);
  ASSERT_EQ(TDisNeighborMgr_StartListenPacket(prober), KEX_E_OK);
  const uint32_t before = base->neighbors.generation;
  Ticks(DIS_NEIGHBOR_MGR_TABLE_MS + DIS_NEIGHBOR_MGR_TICK_MS);
  EXPECT_GT(base->neighbors.generation, before);
  TDisNeighborMgr_StopListenPacket(prober);
  TDisNeighborMgr_Delete(prober);
}

}  // namespace
