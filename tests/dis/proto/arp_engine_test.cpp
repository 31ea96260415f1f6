// The ARP control block's pool, the transport's time limit (stepped clock, no
// capture needed), and the engine contract on an adapter that cannot be opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dis/base/fake_clock.h"
#include "dis/base/log_capture.h"
#include "dis/proto/arp_engine.h"
#include "dis/proto/arp_transport.h"

namespace {

const char kNoSuchNic[] = "\\Device\\NPF_{vela-none0}";

struct Completion {
  int32_t kind;
  bool hadReply;
};

void Record(int32_t kind, const TARPMessage*, const TARPMessage* reply, ListNode*, void* data) {
  static_cast<std::vector<Completion>*>(data)->push_back({kind, reply != nullptr});
}

void CountResume(void* data) { ++*static_cast<int*>(data); }

TARPMessage Request() {
  TARPMessage msg{};
  msg.operation = ARP_OP_REQUEST;
  msg.srcIp.type = msg.dstIp.type = KEX_NETADDR_IPV4;
  return msg;
}

}  // namespace

TEST(ArpControlBlock, HandsOutTenDescriptorsNumberedTenToNineteen) {
  TARPCB* cb = ARPCB_New();
  ASSERT_NE(cb, nullptr);
  std::vector<TARPCommDesc*> descs;
  for (int i = 0; i < ARP_CB_DESC_COUNT; ++i) {
    TARPCommDesc* d = TARPCB_NewCommDesc(cb);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->id, 10 + i);
    EXPECT_EQ(d->state, ARP_COMMDESC_STAT_INIT);
    EXPECT_EQ(d->timeLimitMs, 1000u);
    EXPECT_NE(d->sendBuf, d->recvBuf);
    descs.push_back(d);
  }
  EXPECT_EQ(cb->descsInUse, 10);
  EXPECT_EQ(TARPCB_NewCommDesc(cb), nullptr);
  TARPCB_DeleteCommDesc(cb, descs[3]);
  TARPCommDesc* again = TARPCB_NewCommDesc(cb);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->id, 13);
  EXPECT_EQ(TARPCommDesc_GetState(nullptr), ARP_COMMDESC_STAT_NONE);
  TARPCB_Delete(cb);
}

TEST(ArpControlBlock, StateAndResultNames) {
  EXPECT_STREQ(TARPCommDescState_Name(ARP_COMMDESC_STAT_REQ_SENT), "ARP_COMMDESC_STAT_REQ_SENT");
  EXPECT_STREQ(TARPCommDescState_Name(6), "ARP_COMMDESC_STAT_<Unknown>");
  EXPECT_STREQ(TARPCommDescState_Name(-1), "ARP_COMMDESC_STAT_<Unknown>");
  EXPECT_STREQ(DisArpResult_Name(DIS_ARP_RESULT_TIMEDOUT), "DIS_ARP_RESULT_TIMEDOUT");
  EXPECT_STREQ(DisArpResult_Name(3), "DIS_ARP_RESULT_<Unknown>");
}

TEST(ArpTransport, TimeLimitCountsFromOpeningAndStateChangesAreLogged) {
  FakeClock clock(0xFFFFFE00u);  // the limit holds across the clock's wrap
  TARPCB* cb = ARPCB_New();
  TARPCommDesc* desc = TARPCB_NewCommDesc(cb);
  TARPMessage msg = Request();
  LogCapture log;
  EXPECT_EQ(ARPTransport_Send(desc, &msg), KEX_E_ILLSTAT);  // not open

  // As if opened: the send and receive steps only look at the clock first.
  desc->openTime = clock.Now();
  TARPCommDesc_SetState(desc, ARP_COMMDESC_STAT_OPENED);
  clock.Advance(1001);
  EXPECT_EQ(ARPTransport_Send(desc, &msg), KEX_E_TIMEDOUT);
  EXPECT_EQ(desc->state, ARP_COMMDESC_STAT_ERROR);

  desc->state = ARP_COMMDESC_STAT_REQ_SENT;
  const uint8_t* frame = nullptr;
  EXPECT_EQ(ARPTransport_Recv(desc, &frame), KEX_E_TIMEDOUT);
  EXPECT_EQ(desc->state, ARP_COMMDESC_STAT_ERROR);
  EXPECT_TRUE(log.Has("INFO", "TARPCommDesc_SetState",
                      "state changed; [ARP_COMMDESC_STAT_INIT]->[ARP_COMMDESC_STAT_OPENED] id=[10]"));
  TARPCB_DeleteCommDesc(cb, desc);
  TARPCB_Delete(cb);
}

TEST(ArpEngine, SendMessageChecksItsArguments) {
  TDisArp* arp = DisArp_New();
  ASSERT_NE(arp, nullptr);
  TARPMessage msg = Request();
  TString* nic = String_NewCS(kNoSuchNic);
  std::vector<Completion> done;
  struct Case {
    TDisArp* engine;
    const TARPMessage* msg;
    const TString* nic;
    TDisArpCallback callback;
    const char* level;
    const char* message;
  } cases[] = {
      {nullptr, &msg, nic, Record, "WARN", "invalid argument."},
      {arp, nullptr, nic, Record, "WARN", "invalid msg"},
      {arp, &msg, nullptr, Record, "WARN", "in_nicid is null"},
      {arp, &msg, nic, nullptr, "WARN", "callback function is not set."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    LogCapture log;
    EXPECT_EQ(TDisArp_SendMessage(c.engine, c.msg, c.nic, c.callback, &done), nullptr);
    EXPECT_TRUE(log.Has(c.level, "TDisArp_SendMessage", c.message));
  }
  EXPECT_EQ(TDisArp_Progress(arp), KEX_E_OK);
  EXPECT_EQ(TDisArp_Progress(nullptr), KEX_E_INVAL);
  TString_Delete(nic);
  TDisArp_Delete(arp);
}

TEST(ArpEngine, ResumesOnceAndFailsFiveTasksPerCallWhenTheAdapterCannotOpen) {
  TDisArp* arp = DisArp_New();
  int resumes = 0;
  TDisArp_SetResumeCallback(arp, CountResume, &resumes);
  TARPMessage msg = Request();
  TString* nic = String_NewCS(kNoSuchNic);
  std::vector<Completion> done;
  for (int i = 0; i < 6; ++i) ASSERT_NE(TDisArp_SendMessage(arp, &msg, nic, Record, &done), nullptr);
  EXPECT_EQ(resumes, 1);

  LogCapture log;
  EXPECT_EQ(TDisArp_Progress(arp), KEX_E_WOULDBLOCK);
  ASSERT_EQ(done.size(), 5u) << "the sixth task waits for the next call";
  for (const Completion& c : done) {
    EXPECT_EQ(c.kind, DIS_ARP_RESULT_FAILED);
    EXPECT_FALSE(c.hadReply);
  }
  EXPECT_TRUE(log.Has("ERROR", "DisArp_DoOpenTask", "ARPTransport_Open"));
  EXPECT_EQ(arp->cb->descsInUse, 0) << "every descriptor went back to the pool";

  EXPECT_EQ(TDisArp_Progress(arp), KEX_E_OK);
  EXPECT_EQ(done.size(), 6u);
  TString_Delete(nic);
  TDisArp_Delete(arp);
}

TEST(ArpEngine, CancelRemovesWithoutCompletionAndLogsWhatRemains) {
  TDisArp* arp = DisArp_New();
  TARPMessage msg = Request();
  TString* nic = String_NewCS(kNoSuchNic);
  std::vector<Completion> done;
  LogCapture log;
  ListNode* first = TDisArp_SendMessage(arp, &msg, nic, Record, &done);
  ListNode* second = TDisArp_SendMessage(arp, &msg, nic, Record, &done);
  EXPECT_TRUE(log.Has("WARN", "TDisArp_SendMessage", "resume callback function is not set."));
  LogCapture log2;
  EXPECT_EQ(TDisArp_CancelMessage(arp, first), KEX_E_OK);
  EXPECT_TRUE(log2.Has("INFO", "TDisArp_CancelMessage", "ARP task remains=[1]"));
  EXPECT_EQ(TDisArp_CancelMessage(arp, second), KEX_E_OK);
  EXPECT_EQ(TDisArp_Progress(arp), KEX_E_OK);
  EXPECT_TRUE(done.empty());
  TString_Delete(nic);
  TDisArp_Delete(arp);
}
