// The ARP control block's pool, the transport's time limit (stepped clock, no
// capture needed), the engine contract on an adapter that cannot be opened, and
// the paced engine on a scripted link: one request per budget token, frames
// byte-exact, replies matched to their requests, silent addresses asked twice.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dis/base/fake_clock.h"
#include "dis/base/log_capture.h"
#include "dis/proto/arp_engine.h"
#include "dis/proto/arp_fake_link.h"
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

TEST(ArpControlBlock, HandsOutItsDescriptorsNumberedFromTen) {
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
  EXPECT_EQ(cb->descsInUse, ARP_CB_DESC_COUNT);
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

TEST(ArpEngine, ResumesOnceAndFailsEveryTaskWhenTheAdapterCannotOpen) {
  TDisArp* arp = DisArp_New();
  int resumes = 0;
  TDisArp_SetResumeCallback(arp, CountResume, &resumes);
  TARPMessage msg = Request();
  TString* nic = String_NewCS(kNoSuchNic);
  std::vector<Completion> done;
  for (int i = 0; i < 6; ++i) ASSERT_NE(TDisArp_SendMessage(arp, &msg, nic, Record, &done), nullptr);
  EXPECT_EQ(resumes, 1);

  LogCapture log;
  EXPECT_EQ(TDisArp_Progress(arp), KEX_E_OK);
  ASSERT_EQ(done.size(), 6u);
  for (const Completion& c : done) {
    EXPECT_EQ(c.kind, DIS_ARP_RESULT_FAILED);
    EXPECT_FALSE(c.hadReply);
  }
  EXPECT_TRUE(log.Has("ERROR", "DisArp_DoOpenTask", "ARPTransport_Open"));
  EXPECT_EQ(arp->cb->descsInUse, 0) << "every descriptor went back to the pool";
  EXPECT_EQ(arp->cb->listener, KEX_INVALID_HANDLE);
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

namespace {

const uint8_t kPcMac[6] = {0x02, 0x77, 0, 0, 0, 0x10};
const uint8_t kPcIp[4] = {192, 168, 77, 10};

struct Outcome {
  int32_t kind = -1;
  std::string mac;
  int calls = 0;
};

void RecordByTarget(int32_t kind, const TARPMessage* request, const TARPMessage* reply, ListNode*, void* data) {
  Outcome& o = (*static_cast<std::vector<Outcome>*>(data))[request->dstIp.address[3]];
  o.kind = kind;
  ++o.calls;
  if (reply != nullptr) {
    char text[18];
    snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", reply->srcMac[0], reply->srcMac[1],
             reply->srcMac[2], reply->srcMac[3], reply->srcMac[4], reply->srcMac[5]);
    o.mac = text;
  }
}

TARPMessage RequestFor(uint8_t host) {
  TARPMessage msg{};
  msg.operation = ARP_OP_REQUEST;
  msg.srcIp.type = msg.dstIp.type = KEX_NETADDR_IPV4;
  std::memcpy(msg.srcIp.address, kPcIp, 4);
  const uint8_t target[4] = {192, 168, 77, host};
  std::memcpy(msg.dstIp.address, target, 4);
  std::memcpy(msg.srcMac, kPcMac, 6);
  std::memset(msg.dstMac, 0xff, 6);
  return msg;
}

// Drives the engine as the host does: each call when the engine asks for it.
uint32_t DriveUntilIdle(TDisArp* arp, FakeClock* clock, uint32_t limitMs, std::vector<uint32_t>* wakes = nullptr) {
  const uint32_t start = FakeClock::Now();
  while (TDisArp_Progress(arp) == KEX_E_WOULDBLOCK && FakeClock::Now() - start < limitMs) {
    const uint32_t wake = TDisArp_NextWakeMs(arp);
    if (wakes != nullptr) wakes->push_back(wake);
    clock->Advance(wake);
  }
  return FakeClock::Now() - start;
}

}  // namespace

TEST(ArpEnginePaced, SweepsASlash24AtTheBudgetsRateMatchingRepliesAndRetryingSilence) {
  FakeClock clock(0xFFFFF000u);  // the sweep crosses the clock's wrap
  ArpFakeLink link;
  const uint8_t routerIp[4] = {192, 168, 77, 1}, routerMac[6] = {0x00, 0x1a, 0x4f, 0, 0, 0x01};
  const uint8_t nasIp[4] = {192, 168, 77, 20}, nasMac[6] = {0x00, 0x11, 0x32, 0, 0, 0x20};
  link.Answer(routerIp, routerMac);
  link.Answer(nasIp, nasMac);

  TDisProbeBudget budget;
  TDisProbeBudget_Initialize(&budget);  // 200 per second, burst 16
  TDisArp* arp = DisArp_New();
  ASSERT_EQ(TDisArp_SetProbeBudget(arp, &budget), KEX_E_OK);
  TString* nic = String_NewCS(kNoSuchNic);
  std::vector<Outcome> outcomes(256);
  for (int host = 1; host <= 254; ++host) {
    TARPMessage msg = RequestFor(static_cast<uint8_t>(host));
    ASSERT_NE(TDisArp_SendMessage(arp, &msg, nic, RecordByTarget, &outcomes), nullptr);
  }
  // Noise in front of the listener: a request for pc and a reply nobody asked for.
  const uint8_t strangerIp[4] = {192, 168, 77, 255}, strangerMac[6] = {2, 0, 0, 0, 0, 0x99};
  link.Inject(ArpFakeLink::Reply(strangerMac, strangerIp, kPcMac, kPcIp, 1));
  link.Inject(ArpFakeLink::Reply(strangerMac, strangerIp, kPcMac, kPcIp, 2));

  std::vector<uint32_t> wakes;
  const uint32_t took = DriveUntilIdle(arp, &clock, 60000, &wakes);
  EXPECT_LE(took, 4000u) << "a /24 is covered in a few seconds at 200 requests per second";

  // Answers matched to their requests, once each; silence asked twice, then timed out.
  std::map<int, int> framesPerHost;
  for (const auto& s : link.sent) framesPerHost[s.frame[41]]++;
  for (int host = 1; host <= 254; ++host) {
    SCOPED_TRACE(host);
    const bool answers = host == 1 || host == 20;
    EXPECT_EQ(outcomes[host].calls, 1);
    EXPECT_EQ(outcomes[host].kind, answers ? DIS_ARP_RESULT_REPLY : DIS_ARP_RESULT_TIMEDOUT);
    EXPECT_EQ(framesPerHost[host], answers ? 1 : 2);
  }
  EXPECT_EQ(outcomes[1].mac, "00:1a:4f:00:00:01");
  EXPECT_EQ(outcomes[20].mac, "00:11:32:00:00:20");
  EXPECT_EQ(outcomes[255].calls, 0);

  // Never faster than the budget: at most burst + rate * t requests in any span t.
  for (size_t i = 0; i < link.sent.size(); ++i) {
    for (size_t j = i; j < link.sent.size(); j += 17) {
      const uint32_t span = link.sent[j].at - link.sent[i].at;
      EXPECT_LE(j - i + 1, 16 + static_cast<size_t>(span) * 200 / 1000 + 1) << "requests " << i << ".." << j;
    }
  }
  // The first request, byte for byte.
  const std::vector<uint8_t> first = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02, 0x77, 0, 0, 0, 0x10, 0x08, 0x06,
                                      0x00, 0x01, 0x08, 0x00, 6, 4, 0x00, 0x01, 0x02, 0x77, 0, 0, 0, 0x10,
                                      192, 168, 77, 10, 0, 0, 0, 0, 0, 0, 192, 168, 77, 1};
  ASSERT_FALSE(link.sent.empty());
  EXPECT_EQ(link.sent[0].frame, first);
  // The host was asked back when a token was due, never left idle for 100 ms.
  for (uint32_t wake : wakes) EXPECT_LE(wake, static_cast<uint32_t>(DIS_ARP_REPLY_POLL_MS));
  EXPECT_EQ(link.opens, 1) << "one listener for every request";
  EXPECT_EQ(link.closes, 1);
  EXPECT_EQ(arp->cb->descsInUse, 0);
  EXPECT_EQ(budget.taken, link.sent.size()) << "one token per request";
  TString_Delete(nic);
  TDisArp_Delete(arp);
}

TEST(ArpEnginePaced, ALateReplyStillCountsAndCancelDetachesFromTheListener) {
  FakeClock clock(5000);
  ArpFakeLink link;
  TDisArp* arp = DisArp_New();  // no budget: sends at once
  TString* nic = String_NewCS(kNoSuchNic);
  std::vector<Outcome> outcomes(256);
  TARPMessage quiet = RequestFor(25), gone = RequestFor(26);
  ASSERT_NE(TDisArp_SendMessage(arp, &quiet, nic, RecordByTarget, &outcomes), nullptr);
  ListNode* cancelled = TDisArp_SendMessage(arp, &gone, nic, RecordByTarget, &outcomes);
  EXPECT_EQ(TDisArp_Progress(arp), KEX_E_WOULDBLOCK);
  EXPECT_EQ(link.sent.size(), 2u);
  EXPECT_EQ(arp->cb->listenerUsers, 2);
  EXPECT_EQ(TDisArp_CancelMessage(arp, cancelled), KEX_E_OK);
  EXPECT_EQ(arp->cb->listenerUsers, 1);

  // Silent past the first wait: asked again; the answer to the retry is taken.
  clock.Advance(1001);
  EXPECT_EQ(TDisArp_Progress(arp), KEX_E_WOULDBLOCK);
  ASSERT_EQ(link.sent.size(), 3u);
  EXPECT_EQ(link.sent[2].frame, link.sent[0].frame) << "the retry is the same frame";
  const uint8_t quietIp[4] = {192, 168, 77, 25}, quietMac[6] = {0x24, 0x0a, 0xc4, 0, 0, 0x25};
  link.Inject(ArpFakeLink::Reply(quietMac, quietIp, kPcMac, kPcIp));
  clock.Advance(999);
  EXPECT_EQ(TDisArp_Progress(arp), KEX_E_OK);
  EXPECT_EQ(outcomes[25].kind, DIS_ARP_RESULT_REPLY);
  EXPECT_EQ(outcomes[25].mac, "24:0a:c4:00:00:25");
  EXPECT_EQ(outcomes[26].calls, 0);
  EXPECT_EQ(link.closes, 1);
  TString_Delete(nic);
  TDisArp_Delete(arp);
}
