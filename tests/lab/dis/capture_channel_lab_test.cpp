// The capture channel on the lab's pc interface: the passive reader and two ARP
// probes share one live capture; each probe hears only its own answers, the
// reader hears the router's reply but not the probes' own requests, which only
// a subscription that asks for the channel's own frames hears. The same through
// the capture helper, as a process without the capture privileges runs it: one
// helper for all, ended with the last close.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/capability.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "dis/base/byte_reader.h"
#include "dis/base/capture_channel.h"
#include "dis/base/kex_clock.h"
#include "dis/base/peer.h"
#include "dis/base/peer_pcap_util.h"
#include "dis/proto/arp_message.h"
#include "dis_lab_util.h"

namespace {

std::string Nic() { return "\\Device\\NPF_{" + dislab::Fact("pc", "if") + "}"; }

// A LAN address no lab node uses and DHCP does not give out.
TNetAddr UnusedAddress() {
  const LabInventory& lab = LabInventory::Get();
  TNetAddr addr = dislab::Addr("pc");
  int dhcpLow = 0, dhcpHigh = 0;
  sscanf(lab.Value("router", "dhcp_range").c_str(), "%*d.%*d.%*d.%d %*d.%*d.%*d.%d", &dhcpLow, &dhcpHigh);
  for (int host = 250; host > 1; --host) {
    if (host >= dhcpLow && host <= dhcpHigh) continue;
    addr.address[3] = static_cast<uint8_t>(host);
    char ip[16];
    snprintf(ip, sizeof ip, "%d.%d.%d.%d", addr.address[0], addr.address[1], addr.address[2], host);
    bool used = false;
    for (const std::string& node : lab.Nodes()) used = used || lab.Value(node, "ip") == ip;
    if (!used) return addr;
  }
  ADD_FAILURE() << "no unused LAN address";
  return addr;
}

// The ARP engine's own request frame, from MAC/FROM asking for TARGET.
int ArpRequest(uint8_t* buf, size_t size, const uint8_t mac[6], const TNetAddr& from, const TNetAddr& target) {
  static const uint8_t kBroadcast[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  TARPMessage msg{};
  msg.operation = ARP_OP_REQUEST;
  TARPMessage_SetSrcIpAddr(&msg, &from);
  TARPMessage_SetDstIpAddr(&msg, &target);
  TAPRMessage_SetSrcMacAddr(&msg, mac);
  TARPMessage_SetDstMacAddr(&msg, kBroadcast);
  return TARPMessage_MakeDatagram(&msg, buf, static_cast<int>(size));
}

struct ArpSeen {
  int requestsFor = 0;  // requests from pc for the unused address
  int repliesFrom = 0;  // replies from the router to pc
  int other = 0;
};

void Classify(const uint8_t* frame, int n, const TNetAddr& pc, const TNetAddr& router, const TNetAddr& unused,
              ArpSeen* seen) {
  KexByteReader r(frame, static_cast<size_t>(n));
  uint16_t type = 0, op = 0;
  const uint8_t *spa = nullptr, *tpa = nullptr;
  if (!r.U16BeAt(12, &type) || type != 0x0806 || !r.U16BeAt(20, &op) || !r.ViewAt(28, 4, &spa) ||
      !r.ViewAt(38, 4, &tpa)) {
    ++seen->other;
    return;
  }
  if (op == 1 && memcmp(spa, pc.address, 4) == 0 && memcmp(tpa, unused.address, 4) == 0) ++seen->requestsFor;
  else if (op == 2 && memcmp(spa, router.address, 4) == 0 && memcmp(tpa, pc.address, 4) == 0) ++seen->repliesFrom;
  else ++seen->other;
}

// Helpers of this process (children named vela-netcap).
int HelperCount() {
  int count = 0;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return -1;
  while (dirent* entry = readdir(proc)) {
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string pid, comm, state;
    int ppid = 0;
    if (stat >> pid >> comm >> state >> ppid && comm == "(vela-netcap)" && ppid == getpid()) ++count;
  }
  closedir(proc);
  return count;
}

// Sets CAP_NET_RAW and CAP_NET_ADMIN in this thread's effective set (they stay
// permitted), which decides whether the channel opens the capture or runs the helper.
void SetCaptureCapabilities(cap_flag_value_t value) {
  cap_t caps = cap_get_proc();
  const cap_value_t net[] = {CAP_NET_RAW, CAP_NET_ADMIN};
  cap_set_flag(caps, CAP_EFFECTIVE, 2, net, value);
  EXPECT_EQ(cap_set_proc(caps), 0);
  cap_free(caps);
}

class CaptureChannelLab : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) SetCaptureCapabilities(CAP_CLEAR);
  }
  void TearDown() override {
    if (GetParam()) SetCaptureCapabilities(CAP_SET);
  }
};

INSTANTIATE_TEST_SUITE_P(Capture, CaptureChannelLab, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "ThroughTheHelper" : "Direct"; });

TEST_P(CaptureChannelLab, ReaderAndProbesShareOneCapture) {
  REQUIRE_LAB();
  const bool throughHelper = GetParam();
  ASSERT_TRUE(kexDeviceMakeAdapterMapPeer());
  uint8_t pcMac[8];
  ASSERT_EQ(0, kexDeviceGetMacAddrPeer(Nic().c_str(), pcMac));
  const TNetAddr pc = dislab::Addr("pc"), router = dislab::Addr("router"), unused = UnusedAddress();
  const int opensBefore = kexPcapOpenCountPeer(), channelsBefore = kexChannelCountPeer();

  KEX_HANDLE reader = kexPacketReaderOpenPeer(Nic().c_str());
  KEX_HANDLE toRouter = kexArpOpenPeer(Nic().c_str());
  KEX_HANDLE toUnused = kexArpOpenPeer(Nic().c_str());
  char errbuf[PCAP_ERRBUF_SIZE];
  KEX_HANDLE ownFrames = kexChannelSubscribePeer(Nic().c_str(), 64, 16, errbuf);
  ASSERT_NE(KEX_INVALID_HANDLE, ownFrames) << errbuf;
  struct bpf_program arpOnly;
  ASSERT_TRUE(kexPcapCompilePeer(DLT_EN10MB, 64, "arp", 1, PCAP_NETMASK_UNKNOWN, &arpOnly, errbuf));
  ASSERT_TRUE(kexChannelSetFilterPeer(ownFrames, &arpOnly, "arp"));
  pcap_freecode(&arpOnly);
  ASSERT_TRUE(kexChannelSetRolePeer(ownFrames, "own", KEX_CHANNEL_FLAG_OWN_FRAMES));
  ASSERT_NE(KEX_INVALID_HANDLE, reader);
  ASSERT_NE(KEX_INVALID_HANDLE, toRouter);
  ASSERT_NE(KEX_INVALID_HANDLE, toUnused);
  EXPECT_EQ(kexPcapOpenCountPeer() - opensBefore, throughHelper ? 0 : 1)
      << "one live capture for the reader and both probes";
  EXPECT_EQ(HelperCount(), throughHelper ? 1 : 0) << "one helper for the reader and both probes";

  uint8_t frame[64];
  int len = ArpRequest(frame, sizeof frame, pcMac, pc, unused);
  ASSERT_EQ(len, kexArpSendToPeer(toUnused, frame, len));
  len = ArpRequest(frame, sizeof frame, pcMac, pc, router);
  ASSERT_EQ(len, kexArpSendToPeer(toRouter, frame, len));

  ArpSeen byReader, byRouterProbe, byUnusedProbe, byOwnFrames;
  const uint32_t start = kexGetTickCountPeer();
  while (kexGetTickCountPeer() - start < 1200) {
    uint8_t buf[KEX_PACKET_READER_BUFSIZE];
    int n = kexPacketReaderReadPeer(reader, buf);
    if (n > 0) Classify(buf, n, pc, router, unused, &byReader);
    n = kexRawRecvPeer(toRouter, buf, sizeof buf);
    if (n > 0) Classify(buf, n, pc, router, unused, &byRouterProbe);
    n = kexRawRecvPeer(toUnused, buf, sizeof buf);
    if (n > 0) Classify(buf, n, pc, router, unused, &byUnusedProbe);
    n = kexChannelReadPeer(ownFrames, buf, sizeof buf);
    if (n > 0) Classify(buf, n, pc, router, unused, &byOwnFrames);
    usleep(2000);
  }
  EXPECT_EQ(byReader.requestsFor, 0) << "the survey's own frames are not the reader's";
  EXPECT_EQ(byOwnFrames.requestsFor, 1) << "a subscription that asks hears a probe's request once";
  EXPECT_GE(byReader.repliesFrom, 1);
  EXPECT_GE(byRouterProbe.repliesFrom, 1);
  EXPECT_EQ(byRouterProbe.requestsFor + byRouterProbe.other, 0) << "a probe hears only its answers";
  EXPECT_EQ(byUnusedProbe.repliesFrom + byUnusedProbe.requestsFor + byUnusedProbe.other, 0);

  kexRawClosePeer(toRouter);
  kexRawClosePeer(toUnused);
  kexChannelUnsubscribePeer(ownFrames);
  EXPECT_EQ(kexChannelCountPeer(), channelsBefore + 1) << "the reader keeps the channel open";
  kexPacketReaderClosePeer(reader);
  EXPECT_EQ(kexChannelCountPeer(), channelsBefore);
  EXPECT_EQ(HelperCount(), 0) << "the last close ends the helper";
  kexDeviceClearAdapterMapPeer();
}

}  // namespace
