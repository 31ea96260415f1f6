// The port check against the lab's service host beyond the router: open and
// refused TCP ports, an answering and a silent UDP port (three attempts).
#include <gtest/gtest.h>

#include <string>

#include "diag/port_check.h"
#include "lab/diag/lab_capture.h"
#include "support/lab_inventory.h"

using namespace vela;

namespace {

PortCheckEntry Entry(const char* protocol, const std::string& port, const std::string& host) {
  PortCheckEntry entry;
  entry.protocol = protocol;
  entry.port = std::atoi(port.c_str());
  entry.host = host;
  return entry;
}

TEST(PortCheckLab, ServicePortsGiveTheirResultsAndText) {
  const LabInventory& lab = LabInventory::Get();
  ASSERT_TRUE(lab.Loaded()) << "run inside the lab's pc";
  const std::string ip = lab.Value("service", "ip");
  const std::string name = lab.Value("service", "hostname");
  const std::string silent_port = lab.Value("service", "udp_silent");
  PortCheckList list{
      Entry("TCP", lab.Value("service", "tcp_open"), ip),
      Entry("TCP", lab.Value("service", "tcp_refused"), ip),
      Entry("UDP", lab.Value("service", "udp_answer"), ip),
      Entry("UDP", silent_port, ip),
      Entry("TCP", lab.Value("service", "tcp_open"), name),  // by host name
  };
  ASSERT_GT(list[3].port, 0);

  LabCapture capture(lab.Value("pc", "if"), "udp and dst host " + ip + " and dst port " + silent_port);
  ASSERT_TRUE(capture.ok()) << capture.error();
  EXPECT_EQ(CheckPorts(list), 0);
  capture.Stop();

  EXPECT_EQ(list[0].reachable, 1);
  EXPECT_EQ(list[0].datagram, 0);
  EXPECT_EQ(list[0].serviceName, PortServiceName(list[0].port, "tcp"));
  EXPECT_FALSE(list[0].serviceName.empty());
  EXPECT_EQ(list[1].reachable, 0);
  EXPECT_EQ(list[1].serviceName, "");
  EXPECT_EQ(list[2].reachable, 1);
  EXPECT_EQ(list[2].datagram, 1);
  EXPECT_EQ(list[3].reachable, 0);
  EXPECT_EQ(list[3].datagram, 0);
  EXPECT_EQ(list[4].reachable, 1);
  EXPECT_EQ(capture.Frames().size(), static_cast<size_t>(kPortCheckUdpAttempts))
      << "the silent port gets three empty datagrams";

  EXPECT_EQ(PortCheckText(list), "プロトコル,ポート番号,結果\r\n"
                                 "TCP," + lab.Value("service", "tcp_open") + ",通信可\r\n"
                                 "TCP," + lab.Value("service", "tcp_refused") + ",通信不可\r\n"
                                 "UDP," + lab.Value("service", "udp_answer") + ",通信可\r\n"
                                 "UDP," + silent_port + ",通信不可\r\n"
                                 "TCP," + lab.Value("service", "tcp_open") + ",通信可\r\n");
}

TEST(PortCheckLab, AllUnreachableAnswersMinusOne) {
  const LabInventory& lab = LabInventory::Get();
  ASSERT_TRUE(lab.Loaded());
  PortCheckList list{Entry("TCP", lab.Value("service", "tcp_refused"), lab.Value("service", "ip"))};
  EXPECT_EQ(CheckPorts(list), -1);
}

}  // namespace
