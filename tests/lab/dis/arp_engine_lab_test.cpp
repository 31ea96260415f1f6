// The ARP engine inside the lab's pc: every LAN device's MAC is resolved through
// the one reply listener, and an address nobody uses is asked twice (two
// requests on the wire) before it is reported as timed out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dis/base/peer.h"
#include "dis/proto/arp_engine.h"
#include "lab/diag/lab_capture.h"
#include "support/lab_inventory.h"

namespace {

struct Result {
  int32_t kind = -1;
  std::string mac;
  int calls = 0;
};

std::string MacText(const uint8_t* mac) {
  char text[18];
  snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
           mac[4], mac[5]);
  return text;
}

std::string IpText(const TNetAddr& addr) {
  char text[16];
  snprintf(text, sizeof text, "%d.%d.%d.%d", addr.address[0], addr.address[1], addr.address[2],
           addr.address[3]);
  return text;
}

void OnArp(int32_t kind, const TARPMessage* request, const TARPMessage* reply, ListNode*,
           void* data) {
  Result& r = (*static_cast<std::map<std::string, Result>*>(data))[IpText(request->dstIp)];
  r.kind = kind;
  ++r.calls;
  if (reply != nullptr) r.mac = MacText(reply->srcMac);
}

// ARP requests among FRAMES (Ethernet) that ask for TARGET.
int RequestsFor(const std::vector<std::vector<unsigned char>>& frames, const TNetAddr& target) {
  int count = 0;
  for (const auto& frame : frames) {
    // Ethernet header, then ARP: the opcode at 6, the target address at 24.
    if (frame.size() < 14 + 28 || frame[12] != 0x08 || frame[13] != 0x06) continue;
    if (frame[14 + 6] == 0 && frame[14 + 7] == 1 && memcmp(&frame[14 + 24], target.address, 4) == 0) ++count;
  }
  return count;
}

TNetAddr Parse(const std::string& text) {
  TNetAddr addr{};
  EXPECT_TRUE(kex_net_parse_ipaddr(text.data(), static_cast<int32_t>(text.size()), &addr)) << text;
  return addr;
}

// The LAN devices of the inventory (every node but pc with an address in pc's /24).
std::map<std::string, std::string> LanDevices(const LabInventory& lab) {
  const std::string pcIp = lab.Value("pc", "ip");
  const std::string prefix = pcIp.substr(0, pcIp.rfind('.') + 1);
  std::map<std::string, std::string> devices;  // ip -> mac
  for (const std::string& node : lab.Nodes()) {
    const std::string ip = lab.Value(node, "ip");
    if (node != "pc" && ip.rfind(prefix, 0) == 0) devices[ip] = lab.Value(node, "mac");
  }
  return devices;
}

// An address of pc's /24 that no node has and DHCP does not hand out.
std::string UnusedAddress(const LabInventory& lab, const std::map<std::string, std::string>& used) {
  const std::string pcIp = lab.Value("pc", "ip");
  const std::string prefix = pcIp.substr(0, pcIp.rfind('.') + 1);
  int dhcpLow = 0, dhcpHigh = 0;
  sscanf(lab.Value("router", "dhcp_range").c_str(), "%*d.%*d.%*d.%d %*d.%*d.%*d.%d", &dhcpLow,
         &dhcpHigh);
  for (int host = 250; host > 1; --host) {
    const std::string ip = prefix + std::to_string(host);
    if (host >= dhcpLow && host <= dhcpHigh) continue;
    if (ip != pcIp && used.count(ip) == 0) return ip;
  }
  return "";
}

}  // namespace

TEST(ArpEngineLab, ResolvesEveryLanDeviceAndTimesOutOnAnUnusedAddress) {
  const LabInventory& lab = LabInventory::Get();
  ASSERT_TRUE(lab.Loaded()) << "run inside the lab's pc node";
  ASSERT_TRUE(kexInitializePeer());
  const std::string nic = "\\Device\\NPF_{" + lab.Value("pc", "if") + "}";
  uint8_t pcMac[8];
  ASSERT_EQ(kexDeviceGetMacAddrPeer(nic.c_str(), pcMac), 0);
  EXPECT_EQ(MacText(pcMac), lab.Value("pc", "mac"));

  const auto devices = LanDevices(lab);
  ASSERT_GE(devices.size(), 5u);
  const std::string unused = UnusedAddress(lab, devices);
  ASSERT_FALSE(unused.empty());

  TDisArp* arp = DisArp_New();
  ASSERT_NE(arp, nullptr);
  TString* nicId = String_NewCS(nic.c_str());
  std::map<std::string, Result> results;
  TARPMessage request{};
  request.operation = ARP_OP_REQUEST;
  request.srcIp = Parse(lab.Value("pc", "ip"));
  TAPRMessage_SetSrcMacAddr(&request, pcMac);
  const uint8_t broadcast[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  TARPMessage_SetDstMacAddr(&request, broadcast);

  std::vector<std::string> order = {unused};  // first: its request goes out on the first call
  for (const auto& [ip, mac] : devices) order.push_back(ip);
  const int handlesBefore = kexRawRegistryCountPeer();
  LabCapture requests(lab.Value("pc", "if"), "arp");
  ASSERT_TRUE(requests.ok()) << requests.error();
  for (const std::string& ip : order) {
    request.dstIp = Parse(ip);
    ASSERT_NE(TDisArp_SendMessage(arp, &request, nicId, OnArp, &results), nullptr);
  }
  // The host's drive: one progress call every 100 ms while work is pending.
  KEX_RESULT rc = KEX_E_WOULDBLOCK;
  for (int i = 0; i < 200 && rc == KEX_E_WOULDBLOCK; ++i) {
    rc = TDisArp_Progress(arp);
    usleep(100 * 1000);
  }
  EXPECT_EQ(rc, KEX_E_OK);

  for (const auto& [ip, mac] : devices) {
    SCOPED_TRACE(ip);
    ASSERT_EQ(results.count(ip), 1u);
    EXPECT_EQ(results[ip].kind, DIS_ARP_RESULT_REPLY);
    EXPECT_EQ(results[ip].mac, mac);
    EXPECT_EQ(results[ip].calls, 1) << "a reply is reported once";
  }
  ASSERT_EQ(results.count(unused), 1u);
  EXPECT_EQ(results[unused].kind, DIS_ARP_RESULT_TIMEDOUT);
  // A silent address is asked twice before it is given up; nothing more goes
  // out after that.
  const TNetAddr unusedAddr = Parse(unused);
  for (int i = 0; i < 500 && RequestsFor(requests.Frames(), unusedAddr) < 2; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  requests.Stop();
  EXPECT_EQ(RequestsFor(requests.Frames(), unusedAddr), 2);
  EXPECT_EQ(arp->cb->descsInUse, 0);
  EXPECT_EQ(kexRawRegistryCountPeer(), handlesBefore) << "every capture handle was closed";

  TString_Delete(nicId);
  TDisArp_Delete(arp);
}
