// The engine holder and its host drive on the poll host: creation unwinding at
// every step, the timer engine's exact re-arm delay, engines that stop being
// driven when idle and start again on new work, and the packet read: its
// bounded batch and its wake-up by the capture's descriptor.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "dis/base/capture_channel.h"
#include "dis/base/poll_host.h"
#include "dis/proto/dis_base_drive.h"
#include "dis/proto/packet_arp.h"
#include "packet_test_frames.h"
#include "support/test_net.h"

namespace {

const char* const kConstructors[] = {"DisTimer_New",         "DisHttp_New",        "DisSnmp_New",
                                     "DisNbns_New",          "DisSsdp_New",        "DisPacketReader_New",
                                     "DisPacketParser_New",  "DisMarkupLangParser_New", "DisNetBroadcast_New",
                                     "DisPortScanner_New",   "DisIcmp_New",        "DisArp_New",
                                     "DisFtp_New",           "DisTelnet_New"};

}  // namespace

TEST(DisBase, EveryFailedConstructorUnwindsAndIsNamed) {
  for (int32_t step = 0; step < 14; ++step) {
    DisBase_FailCreationAtForTest(step);
    testing::internal::CaptureStderr();
    TDisBase* base = DisBase_New();
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(base, nullptr) << step;
    EXPECT_NE(log.find(std::string("ERROR TDisBase_Initialize:")), std::string::npos) << log;
    EXPECT_NE(log.find(std::string("; ") + kConstructors[step]), std::string::npos) << step << log;
  }
  DisBase_FailCreationAtForTest(-1);
  TDisBase* base = DisBase_New();
  ASSERT_NE(base, nullptr);
  EXPECT_TRUE(base->timer && base->http && base->snmp && base->nbns && base->ssdp && base->icmp && base->arp &&
              base->telnet && base->ftp && base->packetReader && base->packetParser && base->markupLangParser &&
              base->netBroadcast && base->portScanner);
  EXPECT_EQ(TDisBase_SetNbnsResumeCallback(nullptr, nullptr, nullptr), KEX_E_INVAL);
  TDisBase_Delete(base);
}

TEST(DisBaseDrive, TimerEngineIsReArmedAfterExactlyTheReturnedDelay) {
  TDisBase* base = DisBase_New();
  TPollHost host;
  TDisBaseDrive* drive = DisBaseDrive_New(base, &host);
  int fired = 0;
  TDisTimer_StartTimer(base->timer, 1500, [](TTimerHandle, void* d) { ++*static_cast<int*>(d); }, &fired);
  EXPECT_TRUE(host.IsTimerArmed(DIS_HOST_TIMER_TIMER));  // the resume armed it at 0 ms
  // First firing finds nothing due and re-arms for the remaining ~1500 ms.
  EXPECT_TRUE(host.RunUntil([&] { return TDisBaseDrive_FireCount(drive) == 1; }, 1000));
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(host.IsTimerArmed(DIS_HOST_TIMER_TIMER));
  EXPECT_FALSE(host.RunUntil([&] { return fired == 1; }, 500));
  EXPECT_EQ(TDisBaseDrive_FireCount(drive), 1u);  // no polling in between
  EXPECT_TRUE(host.RunUntil([&] { return fired == 1; }, 3000));
  host.RunUntil(nullptr, 50);
  EXPECT_FALSE(host.IsTimerArmed(DIS_HOST_TIMER_TIMER));  // list empty: no longer driven
  TDisBaseDrive_Delete(drive);
  TDisBase_Delete(base);
}

TEST(DisBaseDrive, IdleEngineIsNotReArmedUntilNewWorkResumesIt) {
  uint16_t port = 0;
  int listener = ListenOnLoopback(&port);

  TDisBase* base = DisBase_New();
  TPollHost host;
  TDisBaseDrive* drive = DisBaseDrive_New(base, &host);
  TNetAddr lo = TestLoopback();
  std::vector<int32_t> kinds;
  auto onScan = [](int32_t kind, TPortScanner* scanner, ListNode*, void* data) {
    static_cast<std::vector<int32_t>*>(data)->push_back(kind);
    TPortScanner_Release(scanner);
  };
  for (int round = 1; round <= 2; ++round) {
    EXPECT_FALSE(host.IsTimerArmed(DIS_HOST_TIMER_PORT_SCANNER));
    TDisPortScanner_StartScan(base->portScanner, &TcpPortScanner_New(&lo, port)->base, onScan, &kinds);
    EXPECT_TRUE(host.IsTimerArmed(DIS_HOST_TIMER_PORT_SCANNER));
    EXPECT_TRUE(host.RunUntil([&] { return kinds.size() == static_cast<size_t>(round); }, 3000));
    host.RunUntil(nullptr, 250);
  }
  EXPECT_EQ(kinds, (std::vector<int32_t>{PORT_SCAN_OPEN, PORT_SCAN_OPEN}));
  EXPECT_FALSE(host.IsTimerArmed(DIS_HOST_TIMER_PORT_SCANNER));
  TDisBaseDrive_Delete(drive);
  EXPECT_TRUE(host.ArmedTimers().empty());
  TDisBase_Delete(base);
  close(listener);
}

TEST(DisBaseDrive, PacketReadStopsOnAFailedRead) {
  TDisBase* base = DisBase_New();
  TPollHost host;
  TDisBaseDrive* drive = DisBaseDrive_New(base, &host);
  TDisBaseDrive_StartPacketRead(drive);  // no capture open: the read fails
  EXPECT_TRUE(host.IsTimerArmed(DIS_HOST_TIMER_READ_PACKET));
  EXPECT_TRUE(host.RunUntil([&] { return TDisBaseDrive_FireCount(drive) == 1; }, 1000));
  EXPECT_FALSE(host.IsTimerArmed(DIS_HOST_TIMER_READ_PACKET));
  TDisBaseDrive_Delete(drive);
  TDisBase_Delete(base);
}

namespace {

// ARP requests on lo from a MAC that carries this process's id, so that other
// traffic on lo is never counted.
struct LoArp {
  uint8_t mac[6] = {0x02, 0x76, 0, 0, 0, 0};
  KEX_HANDLE sender = KEX_INVALID_HANDLE;
  int heard = 0;
  LoArp() {
    const uint32_t pid = static_cast<uint32_t>(getpid());
    mac[2] = pid >> 24, mac[3] = pid >> 16, mac[4] = pid >> 8, mac[5] = pid & 0xFF;
    char errbuf[PCAP_ERRBUF_SIZE];
    sender = kexChannelSubscribePeer("lo", 64, 1, errbuf);
  }
  ~LoArp() { kexChannelUnsubscribePeer(sender); }
  void Send(int count) {
    char errbuf[PCAP_ERRBUF_SIZE];
    for (int i = 0; i < count; ++i) {
      const uint8_t spa[4] = {10, 118, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
      const uint8_t tpa[4] = {10, 118, 255, 254};
      packet_frames::Frame f = packet_frames::Arp(1, mac, spa, tpa);
      ASSERT_EQ(0, kexChannelSendPeer(sender, f.data(), static_cast<int>(f.size()), errbuf)) << errbuf;
    }
  }
  static void OnPacket(const TPacket* p, void* data) {
    auto* self = static_cast<LoArp*>(data);
    if (TPacket_Type(p) == KEX_PACKET_TYPE_ARP &&
        memcmp(TArpPacket_SrcMacAddr(static_cast<const TArpPacket*>(p)), self->mac, 6) == 0)
      ++self->heard;
  }
};

}  // namespace

// On lo (the kernel hands every capture there what is sent): one pass reads a
// bounded batch; the drive reads whenever the capture's descriptor is readable,
// with no timer ticking, and a burst larger than the parser's batch is decoded
// without loss.
TEST(DisBaseDrive, PacketReadIsABoundedBatchWokenByTheCapture) {
  TDisBase* base = DisBase_New();
  ASSERT_NE(base, nullptr);
  if (TDisPacketReader_Open(base->packetReader, "lo") != KEX_E_OK) {
    TDisBase_Delete(base);
    GTEST_SKIP() << "cannot capture on lo (needs CAP_NET_RAW)";
  }
  LoArp arp;
  TDisPacketParser_SetPacketNotifyCallback(base->packetParser, LoArp::OnPacket, &arp);
  arp.Send(KEX_PACKET_READ_BATCH + 44);
  usleep(100000);
  int32_t count = 0;
  EXPECT_GT(TDisPacketReader_ReadPackets(base->packetReader, KEX_PACKET_READ_BATCH, &count), 0)
      << "the batch was full: more may wait";
  EXPECT_EQ(count, KEX_PACKET_READ_BATCH);
  EXPECT_EQ(TDisPacketReader_ReadPackets(base->packetReader, KEX_PACKET_READ_BATCH, &count), KEX_E_WOULDBLOCK);
  EXPECT_GE(count, 44);
  while (TDisPacketParser_Progress(base->packetParser) == KEX_E_WOULDBLOCK) {
  }
  EXPECT_EQ(arp.heard, KEX_PACKET_READ_BATCH + 44);

  TPollHost host;
  TDisBaseDrive* drive = DisBaseDrive_New(base, &host);
  TDisBaseDrive_StartPacketRead(drive);
  EXPECT_TRUE(host.IsWatched(DIS_HOST_TIMER_READ_PACKET));
  EXPECT_TRUE(host.RunUntil([&] { return !host.IsTimerArmed(DIS_HOST_TIMER_READ_PACKET); }, 2000));
  arp.heard = 0;
  arp.Send(KEX_PACKET_QUEUE_LIMIT + 100);
  EXPECT_TRUE(host.RunUntil([&] { return arp.heard == KEX_PACKET_QUEUE_LIMIT + 100; }, 20000)) << arp.heard;
  EXPECT_FALSE(host.IsTimerArmed(DIS_HOST_TIMER_READ_PACKET)) << "the descriptor wakes the reads, no tick";
  EXPECT_EQ(TPacketParser_DropCount(base->packetParser->parser), 0u);
  TKexChannelCounters counters{};
  TPacketReader_Counters(base->packetReader->reader, &counters);
  EXPECT_EQ(counters.queueDrops + counters.kernelDrops, 0u);
  TDisBaseDrive_Delete(drive);
  EXPECT_FALSE(host.IsWatched(DIS_HOST_TIMER_READ_PACKET));
  TDisBase_Delete(base);
}
