// Helpers of the manager tests: a holder with the library's own engines on a
// stepped clock, addresses from text, and the forced completion of ARP engine
// tasks (the engine cannot capture in a unit test, so a test decides what its
// task reported and hands that to the manager's own completion function).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "dis/base/fake_clock.h"
#include "dis/base/peer_adapter_map.h"
#include "dis/mgr/packet_listener.h"
#include "dis/proto/dis_base.h"
#include "dis/proto/packet_test_frames.h"

namespace mgrtest {

inline TNetAddr Ip(const char* text) {
  TNetAddr addr{};
  EXPECT_TRUE(kex_net_parse_ipaddr(text, static_cast<int32_t>(std::strlen(text)), &addr)) << text;
  return addr;
}

inline std::string IpText(const TNetAddr* ip) {
  if (ip == nullptr) return "-";
  char text[KEX_NETADDR_TEXT_SIZE];
  return TNetAddr_WriteText(ip, text) < 0 ? "?" : std::string(text);
}

inline std::string MacText(const uint8_t* mac) {
  if (mac == nullptr) return "-";
  char text[18];
  snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
  return text;
}

// The loopback device has an adapter entry (with a zero MAC), so NIC-ID look-ups
// succeed; its ARP engine tasks are only queued, never driven.
inline const char kLoopNic[] = "\\Device\\NPF_{lo}";

// A holder and its packet listener on a stepped clock.
class MgrFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(kexDeviceMakeAdapterMapPeer());
    base = DisBase_New();
    ASSERT_NE(base, nullptr);
    listener = DisPacketListener_New(base);
    ASSERT_NE(listener, nullptr);
    nicId = String_NewCS(kLoopNic);
  }
  void TearDown() override {
    TString_Delete(nicId);
    TDisPacketListener_Delete(listener);
    TDisBase_Delete(base);
    kexDeviceClearAdapterMapPeer();
  }
  // Steps the clock and fires the timers that are due.
  void Advance(uint32_t ms) {
    clock.Advance(ms);
    TDisTimer_Progress(base->timer);
  }
  void Feed(const packet_frames::Frame& frame) {
    TPacketParser_ParsePacket(base->packetParser->parser, frame.data(), static_cast<int32_t>(frame.size()));
  }
  int32_t EngineTasks() const { return TDisTaskQueue_Count(&base->arp->queue); }
  int32_t Timers() const { return base->timer->timer->entries.count; }

  // What the engine reports for a task: a reply from `mac` (then closes the
  // task on its next call), or a time-out / failure (the task removed first).
  template <typename Completion>
  void Report(ListNode* engineTask, int32_t kind, const uint8_t* mac, Completion complete, void* userData) {
    TARPMessage reply{};
    reply.operation = ARP_OP_REPLY;
    if (mac != nullptr) std::memcpy(reply.srcMac, mac, 6);
    if (kind != DIS_ARP_RESULT_REPLY) TDisArp_CancelMessage(base->arp, engineTask);
    complete(kind, nullptr, kind == DIS_ARP_RESULT_REPLY ? &reply : nullptr, engineTask, userData);
    if (kind == DIS_ARP_RESULT_REPLY) TDisArp_CancelMessage(base->arp, engineTask);
  }

  FakeClock clock{100000};
  TDisBase* base = nullptr;
  TDisPacketListener* listener = nullptr;
  TString* nicId = nullptr;
};

}  // namespace mgrtest
