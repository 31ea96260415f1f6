// The peer layer inside the lab's pc: an ARP exchange through a raw handle whose
// filter lets only the asked host's reply through, the capture reader's Ethernet
// check, and start-up/shutdown leaving no descriptor open.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>

#include "dis/base/byte_reader.h"
#include "dis/base/byte_writer.h"
#include "dis/base/kex_clock.h"
#include "dis/base/peer.h"
#include "dis_lab_util.h"

namespace {

// The descriptor numbers this process holds open.
std::set<int> OpenDescriptors() {
  std::set<int> fds;
  DIR* d = opendir("/proc/self/fd");
  int own = dirfd(d);
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] != '.' && atoi(e->d_name) != own) fds.insert(atoi(e->d_name));
  }
  closedir(d);
  return fds;
}

std::string Nic() { return "\\Device\\NPF_{" + dislab::Fact("pc", "if") + "}"; }

// An ARP request from pc asking for `target`.
int ArpRequest(uint8_t* buf, size_t size, const uint8_t pcMac[6], const TNetAddr& pcIp, const TNetAddr& target) {
  KexByteWriter w(buf, size);
  const uint8_t bcast[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};
  w.Bytes(bcast, 6);
  w.Bytes(pcMac, 6);
  w.U16Be(0x0806);
  w.U16Be(1);
  w.U16Be(0x0800);
  w.U8(6);
  w.U8(4);
  w.U16Be(1);
  w.Bytes(pcMac, 6);
  w.Bytes(pcIp.address, 4);
  w.Zeros(6);
  w.Bytes(target.address, 4);
  return w.Ok() ? static_cast<int>(w.Size()) : -1;
}

TEST(PeerLab, ArpHandleHearsOnlyTheAskedHost) {
  REQUIRE_LAB();
  ASSERT_TRUE(kexDeviceMakeAdapterMapPeer());
  uint8_t pcMac[8];
  ASSERT_EQ(0, kexDeviceGetMacAddrPeer(Nic().c_str(), pcMac));
  KEX_HANDLE h = kexArpOpenPeer(Nic().c_str());
  ASSERT_NE(KEX_INVALID_HANDLE, h);
  TNetAddr pcIp = dislab::Addr("pc"), router = dislab::Addr("router"), printer = dislab::Addr("printer");
  uint8_t frame[64];
  int len = ArpRequest(frame, sizeof frame, pcMac, pcIp, router);
  EXPECT_EQ(len, kexArpSendToPeer(h, frame, len));
  // Another request on the same handle: the filter stays on the router.
  len = ArpRequest(frame, sizeof frame, pcMac, pcIp, printer);
  EXPECT_EQ(len, kexArpSendToPeer(h, frame, len));

  uint8_t routerMac[6];
  ASSERT_TRUE(dislab::Mac("router", routerMac));
  int replies = 0, others = 0;
  const uint32_t start = kexGetTickCountPeer();
  while (kexGetTickCountPeer() - start < 1500) {
    uint8_t buf[512];
    int n = kexRawRecvPeer(h, buf, sizeof buf);
    if (n == KEX_E_WOULDBLOCK) continue;
    ASSERT_GT(n, 41);
    KexByteReader r(buf, static_cast<size_t>(n));
    const uint8_t *sha = nullptr, *spa = nullptr;
    ASSERT_TRUE(r.ViewAt(22, 6, &sha) && r.ViewAt(28, 4, &spa));
    if (memcmp(spa, router.address, 4) == 0 && memcmp(sha, routerMac, 6) == 0) ++replies;
    else ++others;
  }
  EXPECT_GE(replies, 1);
  EXPECT_EQ(0, others);
  kexRawClosePeer(h);
  EXPECT_EQ(0, kexRawRegistryCountPeer());
  kexDeviceClearAdapterMapPeer();
}

TEST(PeerLab, StartupAndShutdownLeaveNothingOpen) {
  REQUIRE_LAB();
  const std::set<int> before = OpenDescriptors();
  ASSERT_TRUE(kexInitializePeer());
  KEX_HANDLE reader = kexPacketReaderOpenPeer(Nic().c_str());
  ASSERT_NE(KEX_INVALID_HANDLE, reader);
  uint8_t buf[KEX_PACKET_READER_BUFSIZE];
  int32_t n = kexPacketReaderReadPeer(reader, buf);
  EXPECT_TRUE(n == KEX_E_WOULDBLOCK || n > 0) << n;
  KEX_HANDLE raw = kexArpOpenPeer(Nic().c_str());
  ASSERT_NE(KEX_INVALID_HANDLE, raw);
  int udp = kexUdpOpenPeer(4), tcp = kexTcpServerOpenPeer(4), icmp = kexIcmpOpenPeer(4);
  EXPECT_GE(udp, 0);
  EXPECT_GE(tcp, 0);
  EXPECT_GE(icmp, 0);  // root inside the lab
  EXPECT_EQ(0, kexIcmpSetOptionPeer(icmp, 2));
  close(udp);
  close(tcp);
  close(icmp);
  kexRawClosePeer(raw);
  kexPacketReaderClosePeer(reader);
  kexFinalizePeer();
  // Nothing new stays open (shutdown may also close what earlier tests left).
  for (int fd : OpenDescriptors()) EXPECT_TRUE(before.count(fd)) << "descriptor " << fd << " left open";
}

TEST(PeerLab, TcpToTheServiceOpenAndRefusedPorts) {
  REQUIRE_LAB();
  TNetAddr service = dislab::Addr("service");
  auto connectTo = [&](int port) {
    int s = kexTcpServerOpenPeer(4);
    int rc = kexTcpConnectPeer(s, &service, static_cast<uint16_t>(port));
    const uint32_t start = kexGetTickCountPeer();
    while (rc == KEX_E_IOSLEEP && kexGetTickCountPeer() - start < 3000) {
      usleep(10000);
      rc = kexTcpIsConnectedPeer(s);
    }
    close(s);
    return rc == 0 ? 1 : rc;  // 0: connected at once
  };
  EXPECT_EQ(1, connectTo(std::stoi(dislab::Fact("service", "tcp_open"))));
  EXPECT_EQ(-1, connectTo(std::stoi(dislab::Fact("service", "tcp_refused"))));
}

}  // namespace
