// The peer layer's sockets on loopback: non-blocking UDP and TCP with their result
// codes, address conversion, and the refusals of unsupported address types.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/peer_icmp.h"
#include "dis/base/peer_tcp.h"
#include "dis/base/peer_udp.h"
#include "support/test_net.h"

namespace {

const TNetAddr kLoopback = TestIpv4(127, 0, 0, 1);

uint16_t LocalPort(int fd) {
  sockaddr_in sin{};
  socklen_t len = sizeof sin;
  getsockname(fd, reinterpret_cast<sockaddr*>(&sin), &len);
  return ntohs(sin.sin_port);
}

bool NonBlocking(int fd) { return (fcntl(fd, F_GETFL) & O_NONBLOCK) != 0; }

// Polls f() until it stops answering KEX_E_IOSLEEP (at most about 2 s).
template <typename F>
int Settle(F f) {
  int rc = KEX_E_IOSLEEP;
  for (int i = 0; i < 200 && rc == KEX_E_IOSLEEP; ++i) {
    rc = f();
    if (rc == KEX_E_IOSLEEP) poll(nullptr, 0, 10);
  }
  return rc;
}

TEST(PeerUdp, SendsAndReceivesOnLoopbackWithoutBlocking) {
  int a = kexUdpOpenPeer(4);
  int b = kexUdpOpenPeer(4);
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_TRUE(NonBlocking(a));
  ASSERT_EQ(0, kexUdpBindPeer(a, &kLoopback, 0));
  ASSERT_EQ(0, kexUdpBindPeer(b, &kLoopback, 0));
  uint16_t portA = LocalPort(a);

  char buf[64];
  TNetAddr from{};
  uint16_t fromPort = 0;
  EXPECT_EQ(KEX_E_IOSLEEP, kexUdpRecvFromPeer(a, buf, sizeof buf, &from, &fromPort));
  EXPECT_EQ(0, kexUdpCanReadWritePeer(a, 1));
  EXPECT_EQ(2, kexUdpCanReadWritePeer(a, 2));

  EXPECT_EQ(5, kexUdpSendToPeer(b, "hello", 5, &kLoopback, portA));
  EXPECT_EQ(1, Settle([&] { return kexUdpCanReadWritePeer(a, 1) == 1 ? 1 : KEX_E_IOSLEEP; }));
  EXPECT_EQ(3, kexUdpCanReadWritePeer(a, 0));
  EXPECT_EQ(5, kexUdpRecvFromPeer(a, buf, sizeof buf, &from, &fromPort));
  EXPECT_EQ(0, std::memcmp(buf, "hello", 5));
  EXPECT_EQ(1, TNetAddr_IsEqual(&from, &kLoopback));
  EXPECT_EQ(LocalPort(b), fromPort);

  // Sender address and port are optional.
  EXPECT_EQ(2, kexUdpSendToPeer(b, "hi", 2, &kLoopback, portA));
  EXPECT_EQ(2, Settle([&] { return kexUdpRecvFromPeer(a, buf, sizeof buf, nullptr, nullptr); }));
  close(a);
  close(b);
}

TEST(PeerUdp, SettingsAndRefusals) {
  int s = kexUdpOpenPeer(4);
  ASSERT_GE(s, 0);
  const int on = 1;
  const int size = 65536;
  EXPECT_EQ(0, kexUdpSetOptionPeer(s, KEX_UDP_OP_BROADCAST, &on));
  EXPECT_EQ(0, kexUdpSetOptionPeer(s, KEX_UDP_OP_REUSEADDR, &on));
  EXPECT_EQ(0, kexUdpSetOptionPeer(s, KEX_UDP_OP_SNDBUF, &size));
  EXPECT_EQ(0, kexUdpSetOptionPeer(s, KEX_UDP_OP_MULTICAST_IF, &kLoopback));
  TNetAddr v6{};
  v6.type = KEX_NETADDR_IPV6;
  v6.address[15] = 1;
  // Multicast interface and group membership work on IPv4 interfaces only.
  EXPECT_EQ(-1, kexUdpSetOptionPeer(s, KEX_UDP_OP_MULTICAST_IF, &v6));
  EXPECT_EQ(-1, kexUdpSetOptionPeer(s, KEX_UDP_OP_ADD_MEMBERSHIP, &v6));
  EXPECT_EQ(-1, kexUdpSetOptionPeer(s, 5, &on));
  EXPECT_EQ(-1, kexUdpSetOptionPeer(s, KEX_UDP_OP_BROADCAST, nullptr));

  TNetAddr bad = kLoopback;
  bad.type = 5;
  EXPECT_EQ(-1, kexUdpSendToPeer(s, "x", 1, &bad, 9));
  EXPECT_EQ(-1, kexUdpBindPeer(s, &bad, 0));
  EXPECT_EQ(-1, kexUdpOpenPeer(5));
  EXPECT_EQ(-1, kexTcpServerOpenPeer(0));
  EXPECT_EQ(-1, kexIcmpOpenPeer(7));
  close(s);
  EXPECT_EQ(-1, kexUdpCanReadWritePeer(s, 1));  // closed descriptor
  EXPECT_EQ(-1, kexUdpRecvFromPeer(-1, nullptr, 0, nullptr, nullptr));
}

TEST(PeerUdp, Ipv6LoopbackRoundTrip) {
  int s = kexUdpOpenPeer(6);
  if (s < 0) GTEST_SKIP() << "no IPv6 here";
  TNetAddr lo6{};
  lo6.type = KEX_NETADDR_IPV6;
  lo6.address[15] = 1;
  if (kexUdpBindPeer(s, &lo6, 0) != 0) {
    close(s);
    GTEST_SKIP() << "no IPv6 loopback";
  }
  sockaddr_in6 sin6{};
  socklen_t len = sizeof sin6;
  getsockname(s, reinterpret_cast<sockaddr*>(&sin6), &len);
  EXPECT_EQ(3, kexUdpSendToPeer(s, "abc", 3, &lo6, ntohs(sin6.sin6_port)));
  char buf[8];
  TNetAddr from{};
  uint16_t port = 0;
  EXPECT_EQ(3, Settle([&] { return kexUdpRecvFromPeer(s, buf, sizeof buf, &from, &port); }));
  EXPECT_EQ(6, from.type);
  EXPECT_EQ(1, TNetAddr_IsEqual(&from, &lo6));
  close(s);
}

TEST(PeerTcp, ConnectsToAListenerAndResetsOnClose) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&sin), sizeof sin));
  ASSERT_EQ(0, listen(listener, 4));
  uint16_t port = LocalPort(listener);

  int s = kexTcpServerOpenPeer(4);
  ASSERT_GE(s, 0);
  EXPECT_TRUE(NonBlocking(s));
  linger lg{};
  socklen_t len = sizeof lg;
  getsockopt(s, SOL_SOCKET, SO_LINGER, &lg, &len);
  EXPECT_EQ(1, lg.l_onoff);
  EXPECT_EQ(0, lg.l_linger);

  int rc = kexTcpConnectPeer(s, &kLoopback, port);
  EXPECT_TRUE(rc == 0 || rc == KEX_E_IOSLEEP) << rc;
  EXPECT_EQ(1, Settle([&] { return kexTcpIsConnectedPeer(s); }));
  close(s);
  close(listener);
}

TEST(PeerTcp, RefusedConnectionReportsFailure) {
  // A port that was just free: bind, read the number, close.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, reinterpret_cast<sockaddr*>(&sin), sizeof sin);
  uint16_t port = LocalPort(probe);
  close(probe);

  int s = kexTcpServerOpenPeer(4);
  int rc = kexTcpConnectPeer(s, &kLoopback, port);
  if (rc == KEX_E_IOSLEEP) rc = Settle([&] { return kexTcpIsConnectedPeer(s); });
  EXPECT_EQ(-1, rc);
  close(s);
  EXPECT_EQ(-1, kexTcpIsConnectedPeer(-1));
}

}  // namespace
