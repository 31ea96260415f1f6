// The SNMP methods and manager against agents on loopback: Debian's snmpd for
// real answers, and crafted agents for the walk's end rules (a looping agent,
// an endless subtree), PDU errors and time-outs. The finder's broadcast is
// queued but its engine never driven, so nothing is broadcast; its events are
// fed to the manager the way the finder reports them.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "dis/base/kex_clock.h"
#include "dis/base/log_capture.h"
#include "dis/base/peer_init.h"
#include "dis/mgr/snmp_mgr.h"
#include "dis/mgr/snmp_walk.h"
#include "dis/proto/net_broadcast_task.h"
#include "snmp_test_agents.h"
#include "support/test_net.h"

namespace {

using snmptest::Answer;
using snmptest::CraftedAgent;
using snmptest::DefaultPort;
using snmptest::Oid;
using snmptest::Snmpd;

const Oid kSystem = {1, 3, 6, 1, 2, 1, 1};

struct MethodRun {
  int ends = 0;
  int32_t result = -1;
  std::vector<std::string> oids;
};

void OnMethodEvent(TDisSnmpMethod*, int32_t result, void* owner) {
  auto* run = static_cast<MethodRun*>(owner);
  ++run->ends;
  run->result = result;
}

void OnMethodItem(TDisSnmpMethod*, const TSnmpMibInfo* info, void* owner) {
  static_cast<MethodRun*>(owner)->oids.push_back(info->oid.text->data);
}

class SnmpTestBase : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const bool started = kexInitializePeer();
    ASSERT_TRUE(started);
  }
  void SetUp() override {
    base_ = DisBase_New();
    ASSERT_NE(base_, nullptr);
  }
  void TearDown() override { TDisBase_Delete(base_); }

  // Crafted agents answer at once, so a short wait shows silence fast; snmpd
  // on a loaded machine may take longer, and is given time and a retry.
  virtual void AllowForSnmpd() { waitMs_ = 2000, retries_ = 1; }

  // Drives the SNMP engine (only) until `done` or 20 s.
  bool Drive(const std::function<bool()>& done) {
    const uint32_t start = kexGetTickCountPeer();
    while (!done()) {
      if (kexGetTickCountPeer() - start > 20000) return false;
      TDisSnmp_Progress(base_->snmp);
      usleep(500);
    }
    return true;
  }

  // Runs one method to its end.
  MethodRun Run(TDisSnmpMethod* (*make)(TDisSnmp*, const TNetAddr*, const char*, TDisSnmpMethodEventCallback,
                                        TDisSnmpMethodItemCallback, void*),
                const char* oid, int32_t answerLimit = 0) {
    MethodRun run;
    const TNetAddr agent = TestLoopback();
    TDisSnmpMethod* method = make(base_->snmp, &agent, oid, OnMethodEvent, OnMethodItem, &run);
    EXPECT_NE(method, nullptr);
    if (method == nullptr) return run;
    TDisSnmpMethod_SetSessionLimits(method, waitMs_, retries_);
    if (answerLimit > 0) TDisSnmpWalk_SetAnswerLimit(method, answerLimit);
    EXPECT_EQ(TDisSnmpMethod_Start(method), KEX_E_OK);
    EXPECT_TRUE(Drive([&] { return run.ends > 0; }));
    EXPECT_EQ(run.ends, 1);
    TDisSnmpMethod_Delete(method);
    return run;
  }

  TDisBase* base_ = nullptr;
  int32_t waitMs_ = 200;
  int32_t retries_ = 0;
};

}  // namespace

TEST(SnmpMgrNames, EventsAndResults) {
  EXPECT_STREQ(DisSnmpMgrEvent_Name(2), "DIS_SNMP_MGR_EVENT_ENTRY_UPDATED");
  EXPECT_STREQ(DisSnmpMgrEvent_Name(-1), "DIS_SNMP_MGR_EVENT_<Unknown>");
  EXPECT_STREQ(DisSnmpFinderEvent_Name(0), "DIS_SNMP_FINDER_EVENT_FOUND");
  EXPECT_STREQ(DisSnmpFinderEvent_Name(3), "DIS_SNMP_FINDER_EVENT_<Unknown>");
  EXPECT_STREQ(DisSnmpMethodResult_Name(2), "DIS_SNMP_METHOD_RESULT_ABORTED");
}

TEST(SnmpWalkOrder, IdentifiersCompareLexicographically) {
  struct Case {
    const char* a;
    const char* b;
    bool after;
  } cases[] = {
      {"1.3.6.1.2.1.1", "1.3.6.1.2.1.1.1.0", true}, {"1.3.6.1.2.1.1.9.1.2.1", "1.3.6.1.2.1.1.9.1.2.2", true},
      {"1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.5.0", false}, {"1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.4.9", false},
      {"1.3.6.1.2.1.1.5.0", "1.3.6.1.2.1.1.5", false},   {"1.3.6.1.2.1.1.10", "1.3.6.1.2.1.1.9.9", false},
  };
  ASSERT_TRUE(kexInitializePeer());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " < " + c.b);
    TSnmpOid* a = SnmpOid_NewSS(c.a, static_cast<int32_t>(strlen(c.a)));
    TSnmpOid* b = SnmpOid_NewSS(c.b, static_cast<int32_t>(strlen(c.b)));
    EXPECT_EQ(DisSnmpOid_IsAfter(a, b), c.after);
    TSnmpOid_Delete(a);
    TSnmpOid_Delete(b);
  }
}

class SnmpMethodTest : public SnmpTestBase {};

TEST_F(SnmpMethodTest, WalkReadsTheSubtreeOfARealAgent) {
  Snmpd snmpd;
  ASSERT_TRUE(snmpd.Running());
  DefaultPort port(snmpd.port());
  AllowForSnmpd();
  MethodRun walk = Run(DisSnmpWalk_New, ".1.3.6.1.2.1.1");
  EXPECT_EQ(walk.result, DIS_SNMP_METHOD_RESULT_DONE);
  ASSERT_GE(walk.oids.size(), 7u);
  EXPECT_EQ(walk.oids[0], ".1.3.6.1.2.1.1.1.0");
  EXPECT_EQ(walk.oids[4], ".1.3.6.1.2.1.1.5.0");
  for (const std::string& oid : walk.oids) EXPECT_EQ(oid.rfind(".1.3.6.1.2.1.1.", 0), 0u) << oid;

  // A subtree the agent lacks: the first answer lies outside, nothing is delivered.
  MethodRun empty = Run(DisSnmpWalk_New, ".1.3.6.1.2.1.43.5.1.1.16");
  EXPECT_EQ(empty.result, DIS_SNMP_METHOD_RESULT_DONE);
  EXPECT_TRUE(empty.oids.empty());

  MethodRun get = Run(DisSnmpGet_New, "1.3.6.1.2.1.25.3.2.1.3.1");
  EXPECT_EQ(get.result, DIS_SNMP_METHOD_RESULT_DONE);
  EXPECT_EQ(get.oids, std::vector<std::string>{".1.3.6.1.2.1.25.3.2.1.3.1"});
  MethodRun next = Run(DisSnmpGetNext_New, "1.3.6.1.2.1.1.4");
  EXPECT_EQ(next.oids, std::vector<std::string>{".1.3.6.1.2.1.1.4.0"});
  MethodRun missing = Run(DisSnmpGet_New, "1.3.6.1.2.1.1.99.0");  // noSuchName
  EXPECT_EQ(missing.result, DIS_SNMP_METHOD_RESULT_FAILED);
  EXPECT_TRUE(missing.oids.empty());
}

TEST_F(SnmpMethodTest, WalkEndsOnALoopingAgentAndAtItsAnswerBound) {
  // Always the same object: the second answer is not after what was asked.
  CraftedAgent looping([](const Oid&) {
    Answer a;
    a.oid = {1, 3, 6, 1, 2, 1, 1, 5, 0};
    return a;
  });
  {
    DefaultPort port(looping.port());
    LogCapture log;
    MethodRun run = Run(DisSnmpWalk_New, "1.3.6.1.2.1.1");
    EXPECT_EQ(run.result, DIS_SNMP_METHOD_RESULT_FAILED);
    EXPECT_EQ(run.oids, std::vector<std::string>{".1.3.6.1.2.1.1.5.0"});
    EXPECT_EQ(looping.requests(), 2);
    EXPECT_TRUE(log.Has("WARN", "TDisSnmpWalk_DoStart",
                        "walk ended; identifier not increasing. oid=[.1.3.6.1.2.1.1.5.0] answers=[1]"));
  }
  // Ever a next object inside the subtree: only the bound ends the walk.
  CraftedAgent endless([](const Oid& asked) {
    Answer a;
    a.oid = asked;
    if (asked.size() == kSystem.size()) a.oid.push_back(1);
    else ++a.oid.back();
    return a;
  });
  {
    DefaultPort port(endless.port());
    LogCapture log;
    MethodRun run = Run(DisSnmpWalk_New, "1.3.6.1.2.1.1", 50);
    EXPECT_EQ(run.result, DIS_SNMP_METHOD_RESULT_FAILED);
    EXPECT_EQ(run.oids.size(), 50u);
    EXPECT_EQ(run.oids.back(), ".1.3.6.1.2.1.1.50");
    EXPECT_TRUE(log.Has("WARN", "TDisSnmpWalk_DoStart", "walk ended; too many answers. limit=[50]"));
  }
  MethodRun probe;
  const TNetAddr agent = TestLoopback();
  TDisSnmpMethod* walk = DisSnmpWalk_New(base_->snmp, &agent, "1.3.6.1.2.1.1", OnMethodEvent, OnMethodItem, &probe);
  EXPECT_EQ(static_cast<TDisSnmpWalk*>(walk)->answerLimit, DIS_SNMP_WALK_ANSWER_LIMIT);
  TDisSnmpMethod_Delete(walk);
}

TEST_F(SnmpMethodTest, ALostRequestIsSentAgainAfterASecondTwiceBeforeTheMethodAborts) {
  const TNetAddr agent = TestLoopback();
  TDisSnmpMethod* probe = DisSnmpGet_New(base_->snmp, &agent, "1.3.6.1.2.1.1.5.0", OnMethodEvent, OnMethodItem, nullptr);
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->timeLimitMs, 1000);
  EXPECT_EQ(probe->retries, 2);
  TDisSnmpMethod_Delete(probe);

  // Silence: the request and two retries, then ABORTED (the defaults, about 3 s).
  CraftedAgent silent([](const Oid&) {
    Answer a;
    a.silent = true;
    return a;
  });
  {
    DefaultPort port(silent.port());
    MethodRun run;
    TDisSnmpMethod* get = DisSnmpGet_New(base_->snmp, &agent, "1.3.6.1.2.1.1.5.0", OnMethodEvent, OnMethodItem, &run);
    ASSERT_EQ(TDisSnmpMethod_Start(get), KEX_E_OK);
    ASSERT_TRUE(Drive([&] { return run.ends > 0; }));
    EXPECT_EQ(run.result, DIS_SNMP_METHOD_RESULT_ABORTED);
    EXPECT_EQ(silent.requests(), 3);
    TDisSnmpMethod_Delete(get);
  }
  // Loss: every request's first two copies vanish; the retries carry the walk through.
  std::map<Oid, int> copies;
  std::mutex lock;
  CraftedAgent lossy([&](const Oid& asked) {
    std::lock_guard<std::mutex> guard(lock);
    Answer a;
    a.silent = ++copies[asked] <= 2;
    a.oid = kSystem;
    a.oid.push_back(static_cast<uint32_t>(asked.size() == kSystem.size() ? 1 : asked[7] + 1));
    a.oid.push_back(0);
    if (a.oid[7] > 3) a.oid = {1, 3, 6, 1, 2, 1, 2, 1, 0};  // the subtree ends after three
    return a;
  });
  DefaultPort port(lossy.port());
  MethodRun run;
  TDisSnmpMethod* walk = DisSnmpWalk_New(base_->snmp, &agent, "1.3.6.1.2.1.1", OnMethodEvent, OnMethodItem, &run);
  TDisSnmpMethod_SetSessionLimits(walk, 200, 2);
  ASSERT_EQ(TDisSnmpMethod_Start(walk), KEX_E_OK);
  ASSERT_TRUE(Drive([&] { return run.ends > 0; }));
  EXPECT_EQ(run.result, DIS_SNMP_METHOD_RESULT_DONE);
  EXPECT_EQ(run.oids, (std::vector<std::string>{".1.3.6.1.2.1.1.1.0", ".1.3.6.1.2.1.1.2.0", ".1.3.6.1.2.1.1.3.0"}));
  EXPECT_EQ(lossy.requests(), 12);
  TDisSnmpMethod_Delete(walk);
}

TEST_F(SnmpMethodTest, PduErrorFailsAndSilenceAbortsAndCancelStopsIt) {
  CraftedAgent erring([](const Oid&) {
    Answer a;
    a.errorStatus = 5;  // genErr
    return a;
  });
  {
    DefaultPort port(erring.port());
    EXPECT_EQ(Run(DisSnmpWalk_New, "1.3.6.1.2.1.1").result, DIS_SNMP_METHOD_RESULT_FAILED);
    EXPECT_EQ(Run(DisSnmpGetNext_New, "1.3.6.1.2.1.1").result, DIS_SNMP_METHOD_RESULT_FAILED);
  }
  CraftedAgent silent([](const Oid&) {
    Answer a;
    a.silent = true;
    return a;
  });
  DefaultPort port(silent.port());
  EXPECT_EQ(Run(DisSnmpWalk_New, "1.3.6.1.2.1.1").result, DIS_SNMP_METHOD_RESULT_ABORTED);
  EXPECT_EQ(Run(DisSnmpGet_New, "1.3.6.1.2.1.1.5.0").result, DIS_SNMP_METHOD_RESULT_ABORTED);

  // Cancelled while waiting: no end is reported, the session is gone.
  MethodRun run;
  const TNetAddr agent = TestLoopback();
  TDisSnmpMethod* walk = DisSnmpWalk_New(base_->snmp, &agent, "1.3.6.1.2.1.1", OnMethodEvent, OnMethodItem, &run);
  ASSERT_EQ(TDisSnmpMethod_Start(walk), KEX_E_OK);
  for (int i = 0; i < 5; ++i) TDisSnmp_Progress(base_->snmp);
  LogCapture log;
  EXPECT_EQ(TDisSnmpMethod_Cancel(walk), KEX_E_OK);
  EXPECT_EQ(TDisSnmpMethod_Cancel(walk), KEX_E_IGNORED);
  EXPECT_EQ(TDisSnmp_Progress(base_->snmp), KEX_E_OK);  // nothing left queued
  EXPECT_EQ(run.ends, 0);
  TDisSnmpMethod_Delete(walk);
  EXPECT_EQ(DisSnmpGet_New(base_->snmp, nullptr, "1.3", OnMethodEvent, OnMethodItem, &run), nullptr);
  EXPECT_EQ(DisSnmpWalk_New(base_->snmp, &agent, "1.3", nullptr, OnMethodItem, &run), nullptr);
  EXPECT_TRUE(log.Has("INFO", "TDisSnmpMethod_Cancel", "no current method."));
  EXPECT_TRUE(log.Has("WARN", "DisSnmpGet_New", "invalid remote address."));
  EXPECT_TRUE(log.Has("WARN", "DisSnmpWalk_New", "invalid listener"));
}

namespace {

struct MgrEvent {
  int32_t event;
  std::string ip;
  std::vector<std::string> oids;
};

void OnMgrEvent(int32_t event, const TNetAddr* ip, const TDisSnmpData* data, void* context) {
  MgrEvent e{event, "", {}};
  if (ip != nullptr) {
    char text[KEX_NETADDR_TEXT_SIZE];
    TNetAddr_WriteText(ip, text);
    e.ip = text;
  }
  if (data != nullptr) {
    for (ListNode* n = TList_First(&data->mibInfos); n != nullptr; n = TList_Next(&data->mibInfos, n)) {
      e.oids.push_back(TGenericList_Item<TSnmpMibInfo>(n)->oid.text->data);
    }
  }
  static_cast<std::vector<MgrEvent>*>(context)->push_back(e);
}

class SnmpMgrTest : public SnmpTestBase {
 protected:
  void SetUp() override {
    SnmpTestBase::SetUp();
    mgr_ = DisSnmpMgr_New(base_);
    ASSERT_NE(mgr_, nullptr);
    TDisSnmpMgr_SetEventCallback(mgr_, OnMgrEvent, &events_);
    TDisSnmpMgr_SetSessionLimits(mgr_, waitMs_, retries_);
  }
  void AllowForSnmpd() override {
    SnmpTestBase::AllowForSnmpd();
    TDisSnmpMgr_SetSessionLimits(mgr_, waitMs_, retries_);
  }
  void TearDown() override {
    TDisSnmpMgr_Delete(mgr_);
    SnmpTestBase::TearDown();
  }
  void Configure(const std::vector<std::pair<int32_t, const char*>>& items) {
    TDisSnmpConfItemList* list = DisSnmpConfItemList_New();
    for (const auto& item : items) TDisSnmpConfItemList_Append(list, item.first, item.second);
    ASSERT_EQ(TDisSnmpMgr_SetConfItems(mgr_, list), KEX_E_OK);
    TDisSnmpConfItemList_Delete(list);
  }
  // The finder reports its agents (the broadcast itself is never driven).
  void Found(const TNetAddr& agent) {
    DisSnmpMgr_FinderEventCallback(DIS_SNMP_FINDER_EVENT_FOUND, mgr_->finderRequest, &agent, 161, mgr_);
  }
  void FinderDone() {
    ListNode* request = mgr_->finderRequest;
    ASSERT_NE(request, nullptr);
    TDisSnmpFinder_CancelFind(mgr_->finder, request);
    DisSnmpMgr_FinderEventCallback(DIS_SNMP_FINDER_EVENT_DONE, request, nullptr, 0, mgr_);
  }
  bool SearchDone() { return !events_.empty() && events_.back().event == DIS_SNMP_MGR_EVENT_SEARCH_DONE; }
  void Search(const std::vector<TNetAddr>& agents) {
    events_.clear();
    ASSERT_EQ(TDisSnmpMgr_StartSearch(mgr_), KEX_E_OK);
    for (const TNetAddr& agent : agents) Found(agent);
    FinderDone();
    ASSERT_TRUE(Drive([&] { return SearchDone(); }));
  }

  TDisSnmpMgr* mgr_ = nullptr;
  std::vector<MgrEvent> events_;
};

}  // namespace

TEST_F(SnmpMgrTest, AgentFoundTwiceIsCreatedThenUpdatedWithEveryMethodsAnswers) {
  Snmpd snmpd;
  ASSERT_TRUE(snmpd.Running());
  DefaultPort port(snmpd.port());
  AllowForSnmpd();
  Configure({{DIS_SNMP_METHOD_TYPE_GET, "1.3.6.1.2.1.1.99.0"},  // noSuchName: this method only
             {DIS_SNMP_METHOD_TYPE_WALK, ".1.3.6.1.2.1.1"},
             {DIS_SNMP_METHOD_TYPE_WALK, ".1.3.6.1.2.1.43.5.1.1.16"},  // nothing there
             {DIS_SNMP_METHOD_TYPE_GET, "1.3.6.1.2.1.25.3.2.1.3.1"}});
  Search({TestLoopback()});
  // Stored as the methods add answers: created by the walk, updated by the last Get.
  ASSERT_EQ(events_.size(), 3u);
  EXPECT_EQ(events_[0].event, DIS_SNMP_MGR_EVENT_ENTRY_CREATED);
  EXPECT_EQ(events_[0].ip, "127.0.0.1");
  ASSERT_GE(events_[0].oids.size(), 7u);
  EXPECT_EQ(events_[0].oids.front(), ".1.3.6.1.2.1.1.1.0");
  EXPECT_EQ(events_[1].event, DIS_SNMP_MGR_EVENT_ENTRY_UPDATED);
  const std::vector<std::string> first = events_[1].oids;
  EXPECT_EQ(first.size(), events_[0].oids.size() + 1);
  EXPECT_EQ(first.back(), ".1.3.6.1.2.1.25.3.2.1.3.1");

  Search({TestLoopback()});
  ASSERT_EQ(events_.size(), 3u);
  EXPECT_EQ(events_[0].event, DIS_SNMP_MGR_EVENT_ENTRY_UPDATED);  // even when unchanged
  EXPECT_EQ(events_[1].event, DIS_SNMP_MGR_EVENT_ENTRY_UPDATED);
  EXPECT_EQ(events_[1].oids, first);
  EXPECT_EQ(events_[2].event, DIS_SNMP_MGR_EVENT_SEARCH_DONE);
  EXPECT_FALSE(TDisSnmpMgr_GetUpdateState(mgr_));
}

TEST_F(SnmpMgrTest, ACutOffWalkKeepsWhatItReadAndSaysItIsPartial) {
  Configure({{DIS_SNMP_METHOD_TYPE_WALK, ".1.3.6.1.2.1.1"},
             {DIS_SNMP_METHOD_TYPE_WALK, ".1.3.6.1.2.1.25.3.2.1.3"},
             {DIS_SNMP_METHOD_TYPE_WALK, ".1.3.6.1.2.1.43.5.1.1.16"},
             {DIS_SNMP_METHOD_TYPE_GET, "1.3.6.1.2.1.1.5.0"}});
  // Answers three objects of the system group, then the line goes dead.
  std::atomic<int> answered{0};
  CraftedAgent fading([&](const Oid& asked) {
    Answer a;
    a.silent = answered >= 3;
    if (!a.silent) ++answered;
    a.oid = kSystem;
    a.oid.push_back(static_cast<uint32_t>(asked.size() == kSystem.size() ? 1 : asked[7] + 1));
    a.oid.push_back(0);
    return a;
  });
  DefaultPort port(fading.port());
  LogCapture log;
  Search({TestLoopback()});
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].event, DIS_SNMP_MGR_EVENT_ENTRY_CREATED);
  EXPECT_EQ(events_[0].oids, (std::vector<std::string>{".1.3.6.1.2.1.1.1.0", ".1.3.6.1.2.1.1.2.0",
                                                       ".1.3.6.1.2.1.1.3.0"}));
  EXPECT_EQ(events_[1].event, DIS_SNMP_MGR_EVENT_SEARCH_DONE);
  EXPECT_EQ(TDisNetAddrMap_Count(&mgr_->cache), 1) << "the entry the search confirmed stays";
  EXPECT_TRUE(log.Has("WARN", "DisSnmpMgr_MethodEventCallback",
                      "SNMP method cut off; the record is partial. addr=[127.0.0.1] method=[DIS_SNMP_METHOD_TYPE_WALK] "
                      "oid=[.1.3.6.1.2.1.1] answers=[3]"));
  EXPECT_TRUE(log.Has("WARN", "DisSnmpMgr_MethodEventCallback", "SNMP agent silent; giving up. addr=[127.0.0.1]"));
  EXPECT_TRUE(log.Has("WARN", "DisSnmpMgr_TaskEventCallback", "SNMP record is partial; addr=[127.0.0.1] answers=[3]"));
  // Two methods in a row timed out, so the rest were not tried: three answered
  // and one lost request of the first walk, one lost request of the second.
  EXPECT_EQ(fading.requests(), 5);
}

TEST_F(SnmpMgrTest, AHandlerMayCancelTheSearchWhenAnAgentsFirstAnswersArrive) {
  Snmpd snmpd;
  ASSERT_TRUE(snmpd.Running());
  DefaultPort port(snmpd.port());
  AllowForSnmpd();
  Configure({{DIS_SNMP_METHOD_TYPE_WALK, ".1.3.6.1.2.1.1"}, {DIS_SNMP_METHOD_TYPE_GET, "1.3.6.1.2.1.1.5.0"}});
  struct Ctx {
    TDisSnmpMgr* mgr;
    int events = 0;
  } ctx{mgr_};
  TDisSnmpMgr_SetEventCallback(
      mgr_,
      [](int32_t, const TNetAddr*, const TDisSnmpData*, void* context) {
        auto* c = static_cast<Ctx*>(context);
        ++c->events;
        TDisSnmpMgr_CancelSearch(c->mgr);  // from inside the walk's announcement
      },
      &ctx);
  ASSERT_EQ(TDisSnmpMgr_StartSearch(mgr_), KEX_E_OK);
  Found(TestLoopback());
  ASSERT_TRUE(Drive([&] { return ctx.events > 0; }));
  EXPECT_FALSE(TDisSnmpMgr_GetUpdateState(mgr_));
  for (int i = 0; i < 50; ++i) TDisSnmp_Progress(base_->snmp), usleep(1000);
  EXPECT_EQ(ctx.events, 1) << "the cancelled task says nothing more";
  EXPECT_EQ(TDisNetAddrMap_Count(&mgr_->cache), 1) << "what it announced stays";
}

TEST_F(SnmpMgrTest, AnAgentThatAnswersNothingIsNotStoredAndItsEntryGoes) {
  Configure({{DIS_SNMP_METHOD_TYPE_GET, "1.3.6.1.2.1.1.5.0"}, {DIS_SNMP_METHOD_TYPE_WALK, ".1.3.6.1.2.1.1"}});
  {
    Snmpd snmpd;
    ASSERT_TRUE(snmpd.Running());
    DefaultPort port(snmpd.port());
    AllowForSnmpd();
    Search({TestLoopback()});
    ASSERT_EQ(events_[0].event, DIS_SNMP_MGR_EVENT_ENTRY_CREATED);
  }
  TDisSnmpMgr_SetSessionLimits(mgr_, 200, 0);
  CraftedAgent silent([](const Oid&) {
    Answer a;
    a.silent = true;
    return a;
  });
  DefaultPort port(silent.port());
  LogCapture log;
  Search({TestLoopback()});
  ASSERT_EQ(events_.size(), 2u);
  EXPECT_EQ(events_[0].event, DIS_SNMP_MGR_EVENT_ENTRY_DELETED);
  EXPECT_EQ(events_[0].ip, "127.0.0.1");
  EXPECT_EQ(events_[1].event, DIS_SNMP_MGR_EVENT_SEARCH_DONE);
  EXPECT_EQ(TDisNetAddrMap_Count(&mgr_->cache), 0);
  EXPECT_FALSE(log.Has("WARN", "DisSnmpMgr_TaskEventCallback", "SNMP record is partial"));
  EXPECT_TRUE(log.Has("INFO", "TDisSnmpMgr_SearchDone", "entry not updated. delete the entry. addr=[127.0.0.1]"));
}

TEST_F(SnmpMgrTest, StartSearchRefusalsAndNoAgentSearch) {
  LogCapture log;
  EXPECT_EQ(TDisSnmpMgr_StartSearch(mgr_), KEX_E_GENERIC);  // nothing configured
  TDisSnmpConfItemList* empty = DisSnmpConfItemList_New();
  EXPECT_EQ(TDisSnmpMgr_SetConfItems(mgr_, empty), KEX_E_INVAL);
  TDisSnmpConfItemList_Delete(empty);
  Configure({{DIS_SNMP_METHOD_TYPE_GET, "1.3.6.1.2.1.1.5.0"}});

  CraftedAgent silent([](const Oid&) {
    Answer a;
    a.silent = true;
    return a;
  });
  DefaultPort port(silent.port());
  ASSERT_EQ(TDisSnmpMgr_StartSearch(mgr_), KEX_E_OK);
  EXPECT_TRUE(TDisSnmpMgr_GetUpdateState(mgr_));
  EXPECT_EQ(TDisSnmpMgr_StartSearch(mgr_), KEX_E_ILLSTAT);  // the finder listens
  Found(TestLoopback());
  Found(TestLoopback());  // one agent answering twice is read once
  EXPECT_EQ(mgr_->tasks.count, 1);
  FinderDone();
  EXPECT_EQ(TDisSnmpMgr_StartSearch(mgr_), KEX_E_ILLSTAT);  // its task still runs
  ASSERT_TRUE(Drive([&] { return SearchDone(); }));
  EXPECT_EQ(events_.size(), 1u);  // a search that found nobody: SEARCH_DONE only

  // Cancelled while a task runs: no event, nothing left behind.
  events_.clear();
  ASSERT_EQ(TDisSnmpMgr_StartSearch(mgr_), KEX_E_OK);
  Found(TestLoopback());
  for (int i = 0; i < 5; ++i) TDisSnmp_Progress(base_->snmp);
  EXPECT_EQ(TDisSnmpMgr_CancelSearch(mgr_), KEX_E_OK);
  EXPECT_FALSE(TDisSnmpMgr_GetUpdateState(mgr_));
  EXPECT_EQ(TDisSnmp_Progress(base_->snmp), KEX_E_OK);
  EXPECT_EQ(base_->netBroadcast->broadcast->queue.tasks.count, 0);  // the broadcast went unsent
  EXPECT_TRUE(events_.empty());

  EXPECT_TRUE(log.Has("WARN", "TDisSnmpMgr_StartSearch", "SNMP method info list is empty."));
  EXPECT_TRUE(log.Has("WARN", "TDisSnmpMgr_SetConfItems", "SNMP conf items is empty."));
  EXPECT_TRUE(log.Has("WARN", "TDisSnmpMgr_StartSearch", "SNMP finder task is now active."));
  EXPECT_TRUE(log.Has("WARN", "TDisSnmpMgr_StartSearch", "SNMP manager task is now active."));
  EXPECT_TRUE(log.Has("INFO", "DisSnmpMgr_FinderEventCallback", "in_remote_addr=[127.0.0.1] in_port=[161]"));
  EXPECT_TRUE(log.Has("INFO", "TDisSnmpMgr_CancelSearch", "SNMP finder task canceled."));
  EXPECT_TRUE(log.Has("INFO", "TDisSnmpMgr_StartFindDevice", "SNMP finder not set the local address."));
}

TEST_F(SnmpMgrTest, ClearCacheAndEventsWithoutCallback) {
  Snmpd snmpd;
  ASSERT_TRUE(snmpd.Running());
  DefaultPort port(snmpd.port());
  AllowForSnmpd();
  Configure({{DIS_SNMP_METHOD_TYPE_GETNEXT, "1.3.6.1.2.1.1.4"}});
  TDisSnmpMgr_SetEventCallback(mgr_, nullptr, nullptr);
  LogCapture log;
  ASSERT_EQ(TDisSnmpMgr_StartSearch(mgr_), KEX_E_OK);
  Found(TestLoopback());
  FinderDone();
  ASSERT_TRUE(Drive([&] { return !TDisSnmpMgr_GetUpdateState(mgr_); }));
  const TNetAddr lo = TestLoopback();
  ASSERT_NE(TDisNetAddrMap_Lookup(&mgr_->cache, &lo), nullptr);
  EXPECT_EQ(TDisSnmpMgr_ClearCache(mgr_, &lo), KEX_E_OK);
  EXPECT_EQ(TDisSnmpMgr_ClearCache(mgr_, &lo), KEX_E_OK);
  EXPECT_EQ(TDisSnmpMgr_ClearAllCache(mgr_), KEX_E_OK);
  EXPECT_TRUE(log.Has("WARN", "TDisSnmpMgr_NotifyEvent", "callback function is not set."));
  EXPECT_TRUE(log.Has("INFO", "TDisSnmpMgr_ClearCache", "entry found. cleared."));
  EXPECT_TRUE(log.Has("INFO", "TDisSnmpMgr_ClearCache", "entry not found. ignored."));
  EXPECT_TRUE(log.Has("INFO", "TDisSnmpMgr_ClearAllCache", "clear all entries."));
}

namespace {

struct FinderHeard {
  std::vector<int32_t> events;
  std::vector<std::string> agents;
};

void OnFinder(int32_t event, ListNode*, const TNetAddr* ip, uint16_t port, void* owner) {
  auto* heard = static_cast<FinderHeard*>(owner);
  heard->events.push_back(event);
  if (ip != nullptr) {
    char text[KEX_NETADDR_TEXT_SIZE];
    TNetAddr_WriteText(ip, text);
    heard->agents.push_back(std::string(text) + ":" + std::to_string(port));
  }
}

}  // namespace

// The broadcast engine's reports as the finder turns them into its events (the
// queued broadcast is never driven, so nothing is sent).
class SnmpFinderTest : public SnmpTestBase {};

TEST_F(SnmpFinderTest, ReportsAgentsAndEndsOnlyWhenTheBroadcastEnds) {
  TDisSnmpFinder* finder = DisSnmpFinder_New(base_->netBroadcast);
  ASSERT_NE(finder, nullptr);
  EXPECT_EQ(finder->port, 161);
  EXPECT_EQ(finder->listenTimeMs, 30000u);
  FinderHeard heard;
  ListNode* request = TDisSnmpFinder_StartFind(finder, nullptr, OnFinder, &heard);
  ASSERT_NE(request, nullptr);
  ListNode* broadcast = TGenericList_Item<TDisSnmpFinderRequest>(request)->broadcast;
  auto* task = TGenericList_Item<TNetBroadcastTask>(broadcast);
  EXPECT_EQ(task->durationMs, 30000u);
  EXPECT_EQ(task->port, 161);

  const TNetAddr agent = TestIpv4(192, 168, 77, 21);
  const uint8_t answer[] = {0x30, 0x00};
  const TNetAddr second = TestIpv4(192, 168, 77, 1);
  // The probe goes out more than once, so agents answer each copy: each is told once.
  for (const TNetAddr* from : {&agent, &agent, &second, &agent, &second}) {
    DisSnmpFinder_BroadcastCallback(NET_BROADCAST_EVENT_RECEIVED, broadcast, from, 161, answer, 2, finder);
  }
  task->state = NET_BROADCAST_TASK_STAT_RECEIVED;  // a failed receive: collection goes on
  DisSnmpFinder_BroadcastCallback(NET_BROADCAST_EVENT_FAILED, broadcast, nullptr, 0, nullptr, 0, finder);
  EXPECT_EQ(finder->requests.count, 1);
  task->state = NET_BROADCAST_TASK_STAT_READY;  // a failed send ends it
  DisSnmpFinder_BroadcastCallback(NET_BROADCAST_EVENT_FAILED, broadcast, nullptr, 0, nullptr, 0, finder);
  EXPECT_EQ(finder->requests.count, 0);
  EXPECT_EQ(heard.events, (std::vector<int32_t>{DIS_SNMP_FINDER_EVENT_FOUND, DIS_SNMP_FINDER_EVENT_FOUND,
                                                DIS_SNMP_FINDER_EVENT_FAILED}));
  EXPECT_EQ(heard.agents, (std::vector<std::string>{"192.168.77.21:161", "192.168.77.1:161"}));
  TDisNetBroadcast_StopBroadcast(base_->netBroadcast, broadcast);  // the engine would have ended it

  // DONE ends a request; a cancelled one hears nothing more; deleting stops the rest.
  heard = FinderHeard{};
  request = TDisSnmpFinder_StartFind(finder, nullptr, OnFinder, &heard);
  broadcast = TGenericList_Item<TDisSnmpFinderRequest>(request)->broadcast;
  DisSnmpFinder_BroadcastCallback(NET_BROADCAST_EVENT_DONE, broadcast, nullptr, 0, nullptr, 0, finder);
  EXPECT_EQ(heard.events, std::vector<int32_t>{DIS_SNMP_FINDER_EVENT_DONE});
  TDisNetBroadcast_StopBroadcast(base_->netBroadcast, broadcast);
  request = TDisSnmpFinder_StartFind(finder, nullptr, OnFinder, &heard);
  broadcast = TGenericList_Item<TDisSnmpFinderRequest>(request)->broadcast;
  EXPECT_EQ(TDisSnmpFinder_CancelFind(finder, request), KEX_E_OK);
  DisSnmpFinder_BroadcastCallback(NET_BROADCAST_EVENT_RECEIVED, broadcast, &agent, 161, answer, 2, finder);
  EXPECT_EQ(heard.events.size(), 1u);
  ASSERT_NE(TDisSnmpFinder_StartFind(finder, nullptr, OnFinder, &heard), nullptr);
  TDisSnmpFinder_Delete(finder);
  EXPECT_EQ(base_->netBroadcast->broadcast->queue.tasks.count, 0);
}
