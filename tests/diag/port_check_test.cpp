// Port check against servers on the loopback interface, the service-name
// lookup and the port-check text.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "diag/port_check.h"

using namespace vela;

namespace {

// A loopback socket of TYPE on a free port; closes itself.
struct LoopbackSocket {
  int fd = -1;
  int port = 0;
  LoopbackSocket(int type, const char* address = "127.0.0.1") {
    fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, address, &local.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return;
    socklen_t length = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    port = ntohs(local.sin_port);
  }
  ~LoopbackSocket() { Close(); }
  void Close() {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

// Receives datagrams for a while; answers each from REPLY_FD (the same
// socket, or another one) unless REPLY_FD is -1; counts what arrived.
class UdpPeer {
 public:
  UdpPeer(int listen_fd, int reply_fd) : listen_fd_(listen_fd), reply_fd_(reply_fd) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~UdpPeer() {
    stop_ = true;
    thread_.join();
  }
  int received() const { return received_; }

 private:
  void Serve() {
    while (!stop_) {
      pollfd item{listen_fd_, POLLIN, 0};
      if (poll(&item, 1, 50) <= 0) continue;
      char buffer[64];
      sockaddr_in sender{};
      socklen_t length = sizeof sender;
      if (recvfrom(listen_fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &length) < 0) continue;
      ++received_;
      if (reply_fd_ >= 0) {
        sendto(reply_fd_, "pong", 4, 0, reinterpret_cast<sockaddr*>(&sender), length);
      }
    }
  }
  int listen_fd_, reply_fd_;
  std::atomic<bool> stop_{false};
  std::atomic<int> received_{0};
  std::thread thread_;
};

PortCheckEntry Entry(const char* protocol, int port, const char* host = "127.0.0.1") {
  PortCheckEntry entry;
  entry.protocol = protocol;
  entry.port = port;
  entry.host = host;
  return entry;
}

TEST(PortCheck, OpenTcpIsReachableWithServiceNameAndClosedIsNot) {
  LoopbackSocket open(SOCK_STREAM);
  ASSERT_EQ(listen(open.fd, 4), 0);
  LoopbackSocket closed(SOCK_STREAM);
  int closed_port = closed.port;
  closed.Close();  // nothing listens there now: the connect is refused

  PortCheckList list{Entry("TCP", open.port), Entry("tcp", closed_port), Entry("Tcp", open.port)};
  list[1].serviceName = "stale";
  list[1].reachable = 1;
  EXPECT_EQ(CheckPorts(list), 0);
  EXPECT_EQ(list[0].reachable, 1);
  EXPECT_EQ(list[0].datagram, 0);
  EXPECT_EQ(list[0].serviceName, PortServiceName(open.port, "tcp"));
  EXPECT_FALSE(list[0].serviceName.empty());
  EXPECT_EQ(list[1].reachable, 0);
  EXPECT_EQ(list[1].serviceName, "");
  EXPECT_EQ(list[2].reachable, 1) << "protocol names ignore case, as in the settings file";
  EXPECT_EQ(PortCheckText(list), "プロトコル,ポート番号,結果\r\n"
                                 "TCP," + std::to_string(open.port) + ",通信可\r\n"
                                 "tcp," + std::to_string(closed_port) + ",通信不可\r\n"
                                 "Tcp," + std::to_string(open.port) + ",通信可\r\n");
}

TEST(PortCheck, AnsweringUdpIsReachableAsDatagram) {
  LoopbackSocket server(SOCK_DGRAM);
  UdpPeer peer(server.fd, server.fd);
  PortCheckList list{Entry("UDP", server.port)};
  EXPECT_EQ(CheckPorts(list), 0);
  EXPECT_EQ(list[0].reachable, 1);
  EXPECT_EQ(list[0].datagram, 1);
  EXPECT_EQ(list[0].serviceName, PortServiceName(server.port, "udp"));
  EXPECT_EQ(peer.received(), 1);
}

// The silent port and the answer from a stranger run side by side: each
// takes three attempts of two seconds.
TEST(PortCheck, SilentUdpAndForeignAnswerTakeThreeAttemptsAndFail) {
  LoopbackSocket silent(SOCK_DGRAM);
  UdpPeer quiet(silent.fd, -1);
  LoopbackSocket server(SOCK_DGRAM);
  LoopbackSocket stranger(SOCK_DGRAM, "127.0.0.2");
  UdpPeer impostor(server.fd, stranger.fd);  // answers, but from another address

  PortCheckList silent_list{Entry("UDP", silent.port)};
  PortCheckList foreign_list{Entry("udp", server.port)};
  int foreign_rc = 0;
  std::thread other([&] { foreign_rc = CheckPorts(foreign_list); });
  EXPECT_EQ(CheckPorts(silent_list), -1);
  other.join();
  EXPECT_EQ(foreign_rc, -1);
  EXPECT_EQ(silent_list[0].reachable, 0);
  EXPECT_EQ(quiet.received(), kPortCheckUdpAttempts);
  EXPECT_EQ(foreign_list[0].reachable, 0);
  EXPECT_EQ(foreign_list[0].datagram, 0);
  EXPECT_EQ(impostor.received(), kPortCheckUdpAttempts);
}

TEST(PortCheck, UncheckableEntriesAreLeftAsTheyWereAndIcmpIsNeverReachable) {
  PortCheckEntry unknown = Entry("SCTP", 80);
  unknown.reachable = 1;
  PortCheckEntry no_host = Entry("TCP", 80, "");
  no_host.reachable = 1;
  PortCheckEntry icmp = Entry("ICMP", 0);
  icmp.reachable = 1;
  icmp.serviceName = "x";
  PortCheckEntry out_of_range = Entry("TCP", 70000);
  out_of_range.reachable = 1;
  PortCheckList list{unknown, no_host, icmp, out_of_range};
  EXPECT_EQ(CheckPorts(list), 0);  // two stale entries still count as reachable
  EXPECT_EQ(list[0].reachable, 1);
  EXPECT_EQ(list[1].reachable, 1);
  EXPECT_EQ(list[2].reachable, 0);
  EXPECT_EQ(list[2].serviceName, "");
  EXPECT_EQ(list[3].reachable, 0);

  ResetPortResults(list);
  for (const PortCheckEntry& entry : list) EXPECT_EQ(entry.reachable, 0);
}

TEST(PortCheck, CancelledCheckLeavesEntriesAlone) {
  LoopbackSocket open(SOCK_STREAM);
  ASSERT_EQ(listen(open.fd, 4), 0);
  std::atomic<bool> cancel{true};
  PortCheckList list{Entry("TCP", open.port)};
  EXPECT_EQ(CheckPorts(list, &cancel), -1);
  EXPECT_EQ(list[0].reachable, 0);
}

TEST(PortServiceName, ComesFromTheServicesDatabase) {
  struct Case {
    int port;
    const char* protocol;
    const char* expected;
  } cases[] = {
      {80, "tcp", "http"}, {80, "TCP", "http"}, {53, "udp", "domain"}, {22, "tcp", "ssh"},
      {443, "UDP", "https"}, {1, "sctp", "unknown"}, {65001, "tcp", "unknown"}, {-1, "tcp", "unknown"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PortServiceName(c.port, c.protocol), c.expected) << c.port << "/" << c.protocol;
  }
}

TEST(PortCheckText, EmptyListHasOnlyTheTitle) {
  EXPECT_EQ(PortCheckText({}), "プロトコル,ポート番号,結果\r\n");
}

}  // namespace
