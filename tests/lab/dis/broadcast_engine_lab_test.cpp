// The network broadcast inside the lab's pc: the SNMP probe on port 161, sent
// three times a second apart, is answered by exactly the lab's SNMP agents, each
// once per probe, and the task ends with the collection time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <map>
#include <set>
#include <string>

#include "dis/base/kex_clock.h"
#include "dis/base/peer.h"
#include "dis/proto/net_broadcast_engine.h"
#include "dis/proto/net_broadcast_task.h"
#include "support/lab_inventory.h"

namespace {

struct Collected {
  std::map<std::string, int> answers;  // sender -> datagrams
  std::set<uint16_t> ports;
  int done = 0;
  int failed = 0;
  uint32_t doneAt = 0;
};

void OnEvent(int32_t event, ListNode*, const TNetAddr* from, uint16_t port, const uint8_t* data,
             int32_t length, void* userData) {
  auto* c = static_cast<Collected*>(userData);
  if (event == NET_BROADCAST_EVENT_RECEIVED) {
    char text[16];
    snprintf(text, sizeof text, "%d.%d.%d.%d", from->address[0], from->address[1],
             from->address[2], from->address[3]);
    ++c->answers[text];
    c->ports.insert(port);
    EXPECT_GT(length, 0);
    EXPECT_EQ(data[0], 0x30) << "an SNMP message";
  } else if (event == NET_BROADCAST_EVENT_DONE) {
    ++c->done;
    c->doneAt = kexGetTickCountPeer();
  } else {
    ++c->failed;
  }
}

}  // namespace

TEST(BroadcastEngineLab, SnmpProbeOnPort161FindsExactlyTheLabsAgents) {
  const LabInventory& lab = LabInventory::Get();
  ASSERT_TRUE(lab.Loaded()) << "run inside the lab's pc node";
  std::set<std::string> agents;
  for (const std::string& node : lab.Nodes()) {
    if (!lab.Value(node, "snmp_community").empty()) agents.insert(lab.Value(node, "ip"));
  }
  ASSERT_GE(agents.size(), 2u);

  const std::string pcIp = lab.Value("pc", "ip");
  TNetAddr local{};
  ASSERT_TRUE(kex_net_parse_ipaddr(pcIp.data(), static_cast<int32_t>(pcIp.size()), &local));
  TDisNetBroadcast* engine = DisNetBroadcast_New();
  ASSERT_NE(engine, nullptr);
  Collected collected;
  const uint32_t started = kexGetTickCountPeer();
  ASSERT_NE(TDisNetBroadcast_StartBroadcast(engine, &local, 161, 3000, OnEvent, &collected),
            nullptr);
  KEX_RESULT rc = KEX_E_WOULDBLOCK;
  for (int i = 0; i < 100 && rc == KEX_E_WOULDBLOCK; ++i) {
    rc = TDisNetBroadcast_Progress(engine);
    usleep(100 * 1000);
  }
  EXPECT_EQ(rc, KEX_E_OK);
  EXPECT_EQ(collected.failed, 0);
  EXPECT_EQ(collected.done, 1);
  EXPECT_GE(collected.doneAt - started, 3000u);
  std::set<std::string> answered;
  for (const auto& [ip, count] : collected.answers) {
    answered.insert(ip);
    EXPECT_EQ(count, NET_BROADCAST_SEND_COUNT) << ip << " answers each probe once";
  }
  EXPECT_EQ(answered, agents);
  EXPECT_EQ(collected.ports, std::set<uint16_t>{161});
  TDisNetBroadcast_Delete(engine);
}
