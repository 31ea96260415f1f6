// The sweep, the ARP manager and the DHCP and SMB managers inside the lab's pc,
// on a real TDisBase driven by the poll host with the capture open on eth0:
// the sweep finds every LAN device; the audit deletes `leaver` once it is
// unplugged; the phone's DHCP host name and vendor class; nas's announcement.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dis/base/peer.h"
#include "dis/base/peer_adapter_map.h"
#include "dis/base/poll_host.h"
#include "dis/mgr/arp_mgr.h"
#include "dis/mgr/dhcp_mgr.h"
#include "dis/mgr/packet_listener.h"
#include "dis/mgr/sched_arping.h"
#include "dis/mgr/smb_mgr.h"
#include "dis/proto/dis_base_drive.h"
#include "dis_lab_util.h"

namespace {

std::string MacText(const uint8_t* m) {
  char t[18];
  snprintf(t, sizeof t, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
  return t;
}
std::string IpText(const TNetAddr* a) {
  char t[KEX_NETADDR_TEXT_SIZE];
  return TNetAddr_WriteText(a, t) < 0 ? "?" : std::string(t);
}
std::string Text(const TString* s) { return s == nullptr ? "" : std::string(s->data, static_cast<size_t>(s->length)); }

// Runs the lab's own tool on this lab (leave, join, restart).
int Household(const std::string& args) {
  const char* lab = getenv("VELA_LAB_NAME");
  const std::string cmd = std::string(VELA_SOURCE_DIR) + "/tools/lab/household " + args.substr(0, args.find(' ')) +
                          " --name " + (lab != nullptr ? lab : "") + args.substr(args.find(' ')) + " >/dev/null 2>&1";
  return system(cmd.c_str());
}

// Makes a device resolve pc's address by sending it a datagram (to the discard port).
void Poke(const std::string& node) {
  TNetAddr ip = dislab::Addr(node);
  int udp = kexUdpOpenPeer(4);
  if (udp < 0) return;
  kexUdpSendToPeer(udp, "x", 1, &ip, 9);
  close(udp);
}

class PassiveMgrLab : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_LAB();
    nic = "\\Device\\NPF_{" + dislab::Fact("pc", "if") + "}";
    uint8_t mac8[8];
    if (kexDeviceGetMacAddrPeer(nic.c_str(), mac8) != 0) {
      ASSERT_TRUE(kexDeviceMakeAdapterMapPeer());
    }
    nicId = String_NewCS(nic.c_str());
    local = dislab::Addr("pc");
    const std::string cidr = dislab::Fact("lab", "lan_cidr");
    const int prefix = atoi(cidr.substr(cidr.find('/') + 1).c_str());
    const uint32_t m = prefix == 0 ? 0 : ~0u << (32 - prefix);
    mask.type = KEX_NETADDR_IPV4;
    for (int i = 0; i < 4; ++i) mask.address[i] = static_cast<uint8_t>(m >> (24 - 8 * i));
    base = DisBase_New();
    ASSERT_NE(base, nullptr);
    base->arp->cb->timeLimitMs = 500;  // lab replies take milliseconds; keeps the sweep short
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
  // LAN devices of the inventory: ip -> mac (every node but pc inside pc's subnet).
  std::map<std::string, std::string> LanDevices() const {
    std::map<std::string, std::string> devices;
    for (const std::string& node : LabInventory::Get().Nodes()) {
      TNetAddr ip{};
      const std::string text = dislab::Fact(node, "ip");
      if (node == "pc" || !kex_net_parse_ipaddr(text.c_str(), static_cast<int32_t>(text.size()), &ip)) continue;
      bool inside = true;
      for (int i = 0; i < 4; ++i) inside &= (ip.address[i] & mask.address[i]) == (local.address[i] & mask.address[i]);
      if (inside) devices[text] = dislab::Fact(node, "mac");
    }
    return devices;
  }

  std::string nic;
  TString* nicId = nullptr;
  TNetAddr local{}, mask{};
  TPollHost host;
  TDisBase* base = nullptr;
  TDisBaseDrive* drive = nullptr;
  TDisPacketListener* listener = nullptr;
};

struct Sweep {
  std::map<std::string, std::string> found;  // ip -> mac
  int done = 0, failed = 0;
};

void OnSweep(int32_t event, const TNetAddr* ip, const uint8_t* mac, void* context) {
  auto* s = static_cast<Sweep*>(context);
  if (event == DIS_SCHED_ARPING_EVENT_FOUND) s->found[IpText(ip)] = MacText(mac);
  if (event == DIS_SCHED_ARPING_EVENT_DONE) ++s->done;
  if (event == DIS_SCHED_ARPING_EVENT_FAILED) ++s->failed;
}

struct ArpEvents {
  std::set<std::string> created, deleted;  // "ip mac"
};

void OnArp(int32_t event, const TNetAddr* ip, const uint8_t* mac, void* context) {
  auto* e = static_cast<ArpEvents*>(context);
  (event == DIS_ARP_MGR_EVENT_CREATED ? e->created : e->deleted).insert(IpText(ip) + " " + MacText(mac));
}

// Plugs `leaver` back in whatever the test did.
struct JoinBack {
  ~JoinBack() { Household("join leaver"); }
};

}  // namespace

TEST_F(PassiveMgrLab, SweepFindsEveryLanDeviceInOneSweep) {
  TDisArping* arping = DisArping_New(base);
  ASSERT_EQ(TDisArping_SetNicID(arping, nicId), KEX_E_OK);
  TDisSchedArping* sweep = DisSchedArping_New(arping, base);
  Sweep s;
  TDisSchedArping_SetEventCallback(sweep, OnSweep, &s);
  ASSERT_EQ(TDisSchedArping_SetNetAddrInfo(sweep, &local, &mask), KEX_E_OK);
  const int handlesBefore = kexRawRegistryCountPeer();
  ASSERT_EQ(TDisSchedArping_Start(sweep), KEX_E_OK);
  EXPECT_TRUE(host.RunUntil([&] { return s.done + s.failed > 0; }, 180000)) << "the sweep did not end";
  EXPECT_EQ(s.done, 1);
  EXPECT_EQ(s.failed, 0);
  for (const auto& [ip, mac] : LanDevices()) {
    SCOPED_TRACE(ip);
    ASSERT_EQ(s.found.count(ip), 1u) << "not found by the sweep";
    EXPECT_EQ(s.found[ip], mac);
  }
  EXPECT_EQ(TDisSchedArping_GetState(sweep), DIS_SCHED_ARPING_STAT_INACTIVE);
  EXPECT_EQ(TDisArping_Count(arping), 0);
  host.RunUntil(nullptr, 300);  // the engine closes the last replied tasks on its next call
  EXPECT_EQ(base->arp->cb->descsInUse, 0);
  EXPECT_EQ(kexRawRegistryCountPeer(), handlesBefore) << "every capture of the sweep was closed";
  TDisSchedArping_Delete(sweep);
  TDisArping_Delete(arping);
}

TEST_F(PassiveMgrLab, SweepStoppedMidwayLeavesNoCaptureOrTimer) {
  TDisArping* arping = DisArping_New(base);
  ASSERT_EQ(TDisArping_SetNicID(arping, nicId), KEX_E_OK);
  TDisSchedArping* sweep = DisSchedArping_New(arping, base);
  Sweep s;
  TDisSchedArping_SetEventCallback(sweep, OnSweep, &s);
  ASSERT_EQ(TDisSchedArping_SetNetAddrInfo(sweep, &local, &mask), KEX_E_OK);
  const int handlesBefore = kexRawRegistryCountPeer();
  ASSERT_EQ(TDisSchedArping_Start(sweep), KEX_E_OK);
  host.RunUntil([&] { return base->arp->cb->descsInUse > 0; }, 5000);
  host.RunUntil(nullptr, 700);
  ASSERT_EQ(TDisSchedArping_Stop(sweep), KEX_E_OK);
  const size_t eventsAtStop = s.found.size();
  EXPECT_EQ(base->arp->cb->descsInUse, 0);
  EXPECT_EQ(kexRawRegistryCountPeer(), handlesBefore);
  host.RunUntil(nullptr, 1500);
  EXPECT_EQ(s.found.size(), eventsAtStop) << "no event after the stop";
  EXPECT_EQ(s.done, 0);
  EXPECT_EQ(TDisTaskQueue_Count(&base->arp->queue), 0);
  EXPECT_EQ(base->timer->timer->entries.count, 0);
  TDisSchedArping_Delete(sweep);
  TDisArping_Delete(arping);
}

TEST_F(PassiveMgrLab, AuditDeletesALeaverAndKeepsTheOthers) {
  JoinBack joinBack;
  TDisArpMgr* mgr = DisArpMgr_New(base, listener);
  ArpEvents events;
  TDisArpMgr_SetEventCallback(mgr, OnArp, &events);
  ASSERT_EQ(TDisArpMgr_SetNicID(mgr, nicId), KEX_E_OK);
  TDisArpMgr_SetNetAddrInfo(mgr, &local, &mask);
  ASSERT_EQ(TDisArpMgr_StartListenPacket(mgr), KEX_E_OK);

  const std::string leaver = dislab::Fact("leaver", "ip") + " " + dislab::Fact("leaver", "mac");
  const std::string nas = dislab::Fact("nas", "ip") + " " + dislab::Fact("nas", "mac");
  ASSERT_EQ(0, system("ip neigh flush dev eth0 >/dev/null 2>&1 || true"));
  Poke("leaver");
  Poke("nas");
  ASSERT_TRUE(host.RunUntil([&] { return events.created.count(leaver) && events.created.count(nas); }, 10000))
      << "leaver and nas not seen";

  ASSERT_EQ(0, Household("leave leaver"));
  TDisArpMgr_SetAuditTTL(mgr, 500);
  TDisArpMgr_SetAuditPeriod(mgr, 1000);
  ASSERT_EQ(TDisArpMgr_EnableAudit(mgr), KEX_E_OK);
  EXPECT_TRUE(host.RunUntil([&] { return events.deleted.count(leaver) > 0; }, 20000)) << "leaver not deleted";
  // nas answered every probe of the same passes.
  EXPECT_EQ(events.deleted.count(nas), 0u);
  const TGenericList* records = nullptr;
  uint8_t leaverMac[6];
  ASSERT_TRUE(dislab::Mac("leaver", leaverMac));
  EXPECT_EQ(TDisArpMgr_QueryAddr(mgr, leaverMac, &records), KEX_E_NOTFOUND);

  const int handlesBefore = kexRawRegistryCountPeer();
  TDisArpMgr_Delete(mgr);  // with the audit enabled and probes perhaps running
  EXPECT_EQ(base->arp->cb->descsInUse, 0);
  EXPECT_LE(kexRawRegistryCountPeer(), handlesBefore);
  EXPECT_EQ(base->timer->timer->entries.count, 0);
}

TEST_F(PassiveMgrLab, DhcpGivesThePhonesNameAndVendorClass) {
  TDisArpMgr* arp = DisArpMgr_New(base, listener);
  ASSERT_EQ(TDisArpMgr_SetNicID(arp, nicId), KEX_E_OK);
  TDisArpMgr_SetNetAddrInfo(arp, &local, &mask);
  TDisArpMgr_SetEventCallback(arp, [](int32_t, const TNetAddr*, const uint8_t*, void*) {}, nullptr);
  ASSERT_EQ(TDisArpMgr_StartListenPacket(arp), KEX_E_OK);
  TDisDhcpMgr* dhcp = DisDhcpMgr_New(base, listener, arp);
  TDisDhcpMgr_SetNetAddrInfo(dhcp, &local, &mask);
  TDisDhcpMgr_SetQueryPeriod(dhcp, 1000);  // a request heard before the phone's ARP waits only briefly
  std::map<std::string, std::pair<std::string, std::string>> seen;  // ip -> host, vendor
  TDisDhcpMgr_SetEventCallback(
      dhcp,
      [](int32_t, const TNetAddr* ip, const TDisDhcpData* d, void* c) {
        (*static_cast<decltype(seen)*>(c))[IpText(ip)] = {Text(d->hostName), Text(d->vendorClassId)};
      },
      &seen);
  ASSERT_EQ(TDisDhcpMgr_StartListenPacket(dhcp), KEX_E_OK);
  Poke("phone");  // its ARP reply puts it into the ARP table

  const std::string phone = dislab::Fact("phone", "ip");
  const int interval = atoi(dislab::Fact("phone", "dhcp_interval").c_str());
  EXPECT_TRUE(host.RunUntil([&] { return seen.count(phone) > 0; }, static_cast<uint32_t>(interval * 3000 + 5000)))
      << "no DHCP record for the phone";
  EXPECT_EQ(seen[phone].first, dislab::Fact("phone", "dhcp_hostname"));
  EXPECT_EQ(seen[phone].second, dislab::Fact("phone", "dhcp_vendor_class"));

  TDisDhcpMgr_Delete(dhcp);
  TDisArpMgr_Delete(arp);
}

TEST_F(PassiveMgrLab, SmbGivesTheNasAnnouncement) {
  TDisSmbMgr* smb = DisSmbMgr_New(base, listener);
  TDisSmbMgr_SetNetAddrInfo(smb, &local, &mask);
  // Other hosts of the household announce themselves too, and a drained
  // capture may hand over theirs in the same pass: only the NAS's count.
  struct Seen {
    std::string nasIp;
    std::string ip, mac, name;
    int created = 0;
  } seen;
  seen.nasIp = dislab::Fact("nas", "ip");
  TDisSmbMgr_SetEventCallback(
      smb,
      [](int32_t event, const TNetAddr* ip, const TDisSmbData* d, void* c) {
        auto* s = static_cast<Seen*>(c);
        if (IpText(ip) != s->nasIp) return;
        if (event == DIS_SMB_MGR_EVENT_CREATED) ++s->created;
        s->ip = IpText(ip);
        s->mac = MacText(d->mac);
        s->name = Text(d->hostName);
      },
      &seen);
  ASSERT_EQ(TDisSmbMgr_StartListenPacket(smb), KEX_E_OK);
  ASSERT_EQ(0, Household("restart nas nmbd"));
  EXPECT_TRUE(host.RunUntil([&] { return seen.created > 0; }, 30000)) << "no announcement from nas";
  EXPECT_EQ(seen.created, 1);
  EXPECT_EQ(seen.ip, dislab::Fact("nas", "ip"));
  EXPECT_EQ(seen.mac, dislab::Fact("nas", "mac"));
  EXPECT_EQ(seen.name, dislab::Fact("nas", "netbios_name"));
  TDisSmbMgr_Delete(smb);
}
