// One real subnet ping sweep of the lab's LAN from the pc: every LAN device,
// the quiet one too, answers it (an echo reply, or at least the ARP reply to
// the ping's address resolution) from its own MAC address.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "diag/adapter_enum.h"
#include "diag/ping_sweep.h"
#include "diag/run_command.h"
#include "lab/diag/lab_capture.h"
#include "support/lab_inventory.h"

using namespace vela;

namespace {

bool SameSubnet(const std::string& a, const std::string& b) {
  return a.substr(0, a.rfind('.')) == b.substr(0, b.rfind('.'));
}

std::string Dotted(const std::vector<unsigned char>& frame, size_t at) {
  char text[16];
  snprintf(text, sizeof text, "%u.%u.%u.%u", frame[at], frame[at + 1], frame[at + 2], frame[at + 3]);
  return text;
}

std::string Mac(const std::vector<unsigned char>& frame, size_t at) {
  char text[18];
  snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", frame[at], frame[at + 1],
           frame[at + 2], frame[at + 3], frame[at + 4], frame[at + 5]);
  return text;
}

// Sender address → sender MAC of the ARP replies and echo replies captured.
std::map<std::string, std::string> Answers(const std::vector<std::vector<unsigned char>>& frames) {
  std::map<std::string, std::string> answers;
  for (const auto& frame : frames) {
    if (frame.size() < 14) continue;
    unsigned type = frame[12] << 8 | frame[13];
    if (type == 0x0806 && frame.size() >= 14 + 28) {
      answers[Dotted(frame, 14 + 14)] = Mac(frame, 6);  // ARP sender protocol address
    } else if (type == 0x0800 && frame.size() >= 14 + 20) {
      answers[Dotted(frame, 14 + 12)] = Mac(frame, 6);  // IPv4 source
    }
  }
  return answers;
}

TEST(SweepLab, EveryLanDeviceAnswers) {
  const LabInventory& lab = LabInventory::Get();
  ASSERT_TRUE(lab.Loaded()) << "run inside the lab's pc";
  const std::string interface_name = lab.Value("pc", "if");
  AdapterList adapters;
  ASSERT_TRUE(EnumerateAdapters(adapters));
  auto pc = std::find_if(adapters.begin(), adapters.end(),
                         [&](const AdapterRecord& r) { return r.connectionName == interface_name; });
  ASSERT_NE(pc, adapters.end());
  ASSERT_TRUE(IsAdapterChoosable(*pc));

  // Forget earlier resolutions so that every device has to answer ARP again.
  RunCommand({"ip", "neigh", "flush", "dev", interface_name}, "", nullptr);
  LabCapture capture(interface_name, "(arp and arp[6:2] = 2) or (icmp and icmp[icmptype] = icmp-echoreply)");
  ASSERT_TRUE(capture.ok()) << capture.error();
  SubnetPingSweep(pc->ipAddress, pc->subnetMask);  // one ping every 500 ms
  capture.Stop();
  std::map<std::string, std::string> answers = Answers(capture.Frames());

  int devices = 0;
  for (const std::string& node : lab.Nodes()) {
    std::string ip = lab.Value(node, "ip");
    std::string mac = lab.Value(node, "mac");
    if (node == "pc" || ip.empty() || mac.empty() || !SameSubnet(ip, pc->ipAddress)) continue;
    ++devices;
    auto answer = answers.find(ip);
    ASSERT_NE(answer, answers.end()) << node << " " << ip << " did not answer";
    EXPECT_EQ(answer->second, mac) << node;
  }
  EXPECT_GE(devices, 5);
}

}  // namespace
