// The managers' shared parts on a minimal manager record: the event slot (set,
// raise, the texts a manager names), the cache store (created, updated,
// unchanged, keep-first, the event's own IP copy), the task list's revoke and
// cancel (first match only, the follow-up after a revoke, the log lines) and
// the passive managers' listening.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dis/base/log_capture.h"
#include "dis/mgr/dis_data_nbns.h"
#include "dis/mgr/mgr_cache.h"
#include "dis/mgr/mgr_events.h"
#include "dis/mgr/mgr_listen.h"
#include "dis/mgr/mgr_tasks.h"
#include "mgr_test_util.h"

namespace {

using mgrtest::Ip;
using mgrtest::IpText;

typedef void (*TestCallback)(int32_t event, const TNetAddr* ip, const TDisNbnsData* data, void* context);

struct Task {
  TNetAddr ip;
  ListNode* node;
  int id;
  bool admits;  // its revoke asks for the follow-up
};

// The fields the shared parts use, as every manager has them.
struct TestMgr {
  TestCallback callback;
  void* context;
  TDisNetAddrMap cache;
  TList tasks;
  std::vector<std::string> seen;  // events, removals and follow-ups, in order
};

const char* EventName(int32_t event) { return event == 0 ? "CREATED" : event == 1 ? "UPDATED" : "FAILED"; }

const TDisMgrEventNames kQuiet = {"Test_SetEventCallback", "Invalid argument.", "Test_SendEvent",
                                  "event callback function is not set.", nullptr};
const TDisMgrEventNames kNamed = {"Test_SetEventCallback", "invalid argument.", "Test_RaiseEvent",
                                  "callback function is not set.", EventName};

void Record(int32_t event, const TNetAddr* ip, const TDisNbnsData* data, void* context) {
  auto* mgr = static_cast<TestMgr*>(context);
  std::string host = data != nullptr && data->hostName != nullptr ? data->hostName->data : "-";
  mgr->seen.push_back(std::string(EventName(event)) + " " + IpText(ip) + " " + host);
}

std::vector<std::string>* gChanges = nullptr;
void LogChange(const TDisData* cached, const TDisData* data) {
  gChanges->push_back(std::string(static_cast<const TDisNbnsData*>(cached)->hostName->data) + "->" +
                      static_cast<const TDisNbnsData*>(data)->hostName->data);
}

struct NbnsDeleter {
  void operator()(TDisNbnsData* d) const { TDisNbnsData_Delete(d); }
};
using Nbns = std::unique_ptr<TDisNbnsData, NbnsDeleter>;

Nbns MakeRecord(const char* ip, const char* host) {
  TNetAddr addr = Ip(ip);
  TString* name = String_NewCS(host);
  TString* group = String_NewCS("WORKGROUP");
  Nbns data(DisNbnsData_New(&addr, name, group));
  TString_Delete(name);
  TString_Delete(group);
  return data;
}

const TNetAddr* TaskIp(const void* task) { return &static_cast<const Task*>(task)->ip; }

bool RemoveTask(void* mgr, void* item) {
  auto* self = static_cast<TestMgr*>(mgr);
  auto* task = static_cast<Task*>(item);
  TList_Remove(&self->tasks, task->node);
  self->seen.push_back("removed " + std::to_string(task->id));
  const bool admits = task->admits;
  delete task;
  return admits;
}

void FollowUp(void* mgr) { static_cast<TestMgr*>(mgr)->seen.push_back("follow-up"); }

const TDisMgrTaskRule kTasks = {"Test_RevokeRequest", "Test_CancelAllRequest", "test tasks remain=[%d]", TaskIp,
                                RemoveTask, FollowUp};

class MgrSharedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TDisNetAddrMap_Initialize(&mgr.cache));
    ASSERT_TRUE(TList_Initialize(&mgr.tasks));
    gChanges = &changes;
  }
  void TearDown() override {
    DisMgrTasks_CancelAll(&mgr, &mgr.tasks, kTasks);
    TList_Finalize(&mgr.tasks);
    TDisNetAddrMap_Finalize(&mgr.cache);
    gChanges = nullptr;
  }
  void AddTask(const char* ip, int id, bool admits = false) {
    auto* task = new Task{Ip(ip), nullptr, id, admits};
    task->node = TList_InsertAfter(&mgr.tasks, task);
    ASSERT_NE(task->node, nullptr);
  }
  TestMgr mgr{};
  std::vector<std::string> changes;
};

TEST_F(MgrSharedTest, EventSlotSetsClearsAndSaysWhatItWasNamed) {
  LogCapture log;
  EXPECT_EQ(DisMgrEvents_Set(static_cast<TestMgr*>(nullptr), kQuiet, Record, &mgr), KEX_E_INVAL);
  TNetAddr ip = Ip("192.168.1.5");
  Nbns data = MakeRecord("192.168.1.5", "NAS");
  DisMgrEvents_Raise(&mgr, kQuiet, 0, &ip, data.get());  // no callback yet: dropped

  ASSERT_EQ(DisMgrEvents_Set(&mgr, kNamed, Record, &mgr), KEX_E_OK);
  DisMgrEvents_Raise(&mgr, kNamed, 2, &ip, static_cast<const TDisNbnsData*>(nullptr));
  ASSERT_EQ(DisMgrEvents_Set(&mgr, kNamed, nullptr, nullptr), KEX_E_OK);
  DisMgrEvents_Raise(&mgr, kNamed, 0, &ip, data.get());

  EXPECT_EQ(mgr.seen, (std::vector<std::string>{"FAILED 192.168.1.5 -"}));
  EXPECT_TRUE(log.Has("WARN", "Test_SetEventCallback", "Invalid argument."));
  EXPECT_TRUE(log.Has("WARN", "Test_SendEvent", "event callback function is not set."));
  EXPECT_TRUE(log.Has("INFO", "Test_RaiseEvent", "event=[FAILED]"));
  EXPECT_TRUE(log.Has("WARN", "Test_RaiseEvent", "callback function is not set."));
}

TEST_F(MgrSharedTest, StoreRaisesCreatedUpdatedOrNothingByRule) {
  struct Case {
    const char* name;
    bool keepFirst;
    std::vector<std::string> events;
    std::vector<std::string> changes;
    const char* cachedHost;
  };
  const Case cases[] = {
      {"replace on change", false,
       {"CREATED 192.168.1.5 NAS", "UPDATED 192.168.1.5 NAS2"}, {"NAS->NAS2"}, "NAS2"},
      {"keep the first", true, {"CREATED 192.168.1.5 NAS"}, {}, "NAS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TDisNetAddrMap_RemoveAll(&mgr.cache);
    mgr.seen.clear();
    changes.clear();
    ASSERT_EQ(DisMgrEvents_Set(&mgr, kNamed, Record, &mgr), KEX_E_OK);
    const TDisMgrStoreRule rule = {"Test_StoreData", "test entry created.", c.keepFirst, LogChange, 0, 1};
    Nbns first = MakeRecord("192.168.1.5", "NAS");
    Nbns same = MakeRecord("192.168.1.5", "NAS");
    Nbns changed = MakeRecord("192.168.1.5", "NAS2");
    for (const Nbns* data : {&first, &same, &changed, &changed}) {
      EXPECT_EQ(DisMgrCache_StoreData(&mgr, rule, kNamed, &(*data)->ip, data->get()), KEX_E_OK);
    }
    EXPECT_EQ(mgr.seen, c.events);
    EXPECT_EQ(changes, c.changes);
    TNetAddr ip = Ip("192.168.1.5");
    auto* cached =
        static_cast<const TDisNbnsData*>(TDisNetAddrMapEntry_GetData(TDisNetAddrMap_Lookup(&mgr.cache, &ip)));
    ASSERT_NE(cached, nullptr);
    EXPECT_NE(cached, changed.get());  // a copy, not the caller's record
    EXPECT_STREQ(cached->hostName->data, c.cachedHost);
  }
}

TEST_F(MgrSharedTest, StoreRefusesNullsAndLogsTheNewEntry) {
  LogCapture log;
  const TDisMgrStoreRule rule = {"Test_StoreData", "test entry created.", false, nullptr, 0, 1};
  Nbns data = MakeRecord("10.0.0.7", "PC");
  EXPECT_EQ(DisMgrCache_StoreData(static_cast<TestMgr*>(nullptr), rule, kQuiet, &data->ip, data.get()), KEX_E_INVAL);
  EXPECT_EQ(DisMgrCache_StoreData(&mgr, rule, kQuiet, nullptr, data.get()), KEX_E_INVAL);
  EXPECT_EQ(DisMgrCache_StoreData(&mgr, rule, kQuiet, &data->ip, static_cast<const TDisNbnsData*>(nullptr)),
            KEX_E_INVAL);
  EXPECT_EQ(mgr.cache.list.count, 0);
  // Stored without a callback: cached all the same, the event dropped.
  EXPECT_EQ(DisMgrCache_StoreData(&mgr, rule, kQuiet, &data->ip, data.get()), KEX_E_OK);
  EXPECT_EQ(mgr.cache.list.count, 1);
  EXPECT_TRUE(log.Has("WARN", "Test_StoreData", "invalid argument."));
  EXPECT_TRUE(log.Has("INFO", "Test_StoreData", "test entry created."));
  EXPECT_TRUE(log.Has("WARN", "Test_SendEvent", "event callback function is not set."));
}

// The event carries the manager's copy of the IP: a callback that frees or
// changes the record it was handed an address inside of still reads the IP.
TEST_F(MgrSharedTest, StoreEventIpIsACopyOfTheCallersAddress) {
  struct Seen {
    const TNetAddr* ip;
    std::string text;
  } seen{};
  mgr.context = &seen;
  mgr.callback = [](int32_t, const TNetAddr* ip, const TDisNbnsData*, void* context) {
    auto* s = static_cast<Seen*>(context);
    s->ip = ip;
    s->text = IpText(ip);
  };
  const TDisMgrStoreRule rule = {"Test_StoreData", nullptr, false, nullptr, 0, 1};
  Nbns data = MakeRecord("172.16.0.9", "TV");
  ASSERT_EQ(DisMgrCache_StoreData(&mgr, rule, kQuiet, &data->ip, data.get()), KEX_E_OK);
  EXPECT_NE(seen.ip, &data->ip);
  EXPECT_EQ(seen.text, "172.16.0.9");
}

TEST_F(MgrSharedTest, RevokeRemovesTheFirstTaskOfTheIpOnly) {
  LogCapture log;
  AddTask("192.168.1.5", 1);
  AddTask("192.168.1.6", 2, true);
  AddTask("192.168.1.5", 3);
  TNetAddr five = Ip("192.168.1.5"), six = Ip("192.168.1.6"), other = Ip("192.168.1.99");

  EXPECT_EQ(DisMgrTasks_Revoke(&mgr, &mgr.tasks, kTasks, &five), KEX_E_OK);
  EXPECT_EQ(mgr.tasks.count, 2);
  EXPECT_EQ(DisMgrTasks_Revoke(&mgr, &mgr.tasks, kTasks, &other), KEX_E_NOTFOUND);
  EXPECT_EQ(DisMgrTasks_Revoke(&mgr, &mgr.tasks, kTasks, &six), KEX_E_OK);  // asks for the follow-up
  EXPECT_EQ(DisMgrTasks_Revoke(nullptr, &mgr.tasks, kTasks, &six), KEX_E_INVAL);
  EXPECT_EQ(DisMgrTasks_Revoke(&mgr, nullptr, kTasks, &six), KEX_E_INVAL);
  EXPECT_EQ(DisMgrTasks_Revoke(&mgr, &mgr.tasks, kTasks, nullptr), KEX_E_INVAL);

  EXPECT_EQ(mgr.seen, (std::vector<std::string>{"removed 1", "removed 2", "follow-up"}));
  ASSERT_EQ(mgr.tasks.count, 1);
  EXPECT_EQ(static_cast<Task*>(TList_First(&mgr.tasks)->item)->id, 3);
  EXPECT_TRUE(log.Has("INFO", "Test_RevokeRequest", "test tasks remain=[2]"));
  EXPECT_TRUE(log.Has("INFO", "Test_RevokeRequest", "test tasks remain=[1]"));
  EXPECT_TRUE(log.Has("INFO", "Test_RevokeRequest", "not found."));
  EXPECT_TRUE(log.Has("WARN", "Test_RevokeRequest", "invalid argument."));
}

TEST_F(MgrSharedTest, CancelAllRemovesEveryTaskInOrderWithoutFollowUp) {
  LogCapture log;
  AddTask("192.168.1.5", 1, true);
  AddTask("192.168.1.6", 2);
  AddTask("192.168.1.5", 3, true);
  EXPECT_EQ(DisMgrTasks_CancelAll(&mgr, &mgr.tasks, kTasks), KEX_E_OK);
  EXPECT_EQ(mgr.seen, (std::vector<std::string>{"removed 1", "removed 2", "removed 3"}));
  EXPECT_EQ(mgr.tasks.count, 0);
  EXPECT_EQ(DisMgrTasks_CancelAll(&mgr, &mgr.tasks, kTasks), KEX_E_OK);  // empty: nothing to do
  EXPECT_EQ(DisMgrTasks_CancelAll(nullptr, &mgr.tasks, kTasks), KEX_E_INVAL);
  EXPECT_TRUE(log.Has("WARN", "Test_CancelAllRequest", "invalid argument."));
}

struct ListeningMgr {
  TDisPacketListener* listener;
  ListNode* listenHandle;
};

void Ignore(const TDisData*, void*) {}

const TDisMgrListenNames kListen = {"Test_StartListenPacket", "Test_StopListenPacket", "invalid argument.",
                                    "test already listening.", "test not listening.", "Test_Delete",
                                    "test listening. force quit."};

class MgrListenTest : public mgrtest::MgrFixture {};

TEST_F(MgrListenTest, StartStopAndTheDeleteOfAListeningManager) {
  LogCapture log;
  ListeningMgr mgr{listener, nullptr};
  ListeningMgr orphan{nullptr, nullptr};
  EXPECT_EQ(DisMgrListen_Start(static_cast<ListeningMgr*>(nullptr), kListen, DIS_PACKET_LISTENER_TYPE_SMB, Ignore),
            KEX_E_INVAL);
  EXPECT_EQ(DisMgrListen_Start(&orphan, kListen, DIS_PACKET_LISTENER_TYPE_SMB, Ignore), KEX_E_INVAL);
  EXPECT_EQ(DisMgrListen_Stop(&mgr, kListen), KEX_E_ILLSTAT);

  ASSERT_EQ(DisMgrListen_Start(&mgr, kListen, DIS_PACKET_LISTENER_TYPE_SMB, Ignore), KEX_E_OK);
  EXPECT_EQ(DisMgrListen_Start(&mgr, kListen, DIS_PACKET_LISTENER_TYPE_SMB, Ignore), KEX_E_ILLSTAT);
  EXPECT_EQ(listener->entries.count, 1);
  EXPECT_EQ(DisMgrListen_Stop(&mgr, kListen), KEX_E_OK);
  EXPECT_EQ(listener->entries.count, 0);

  ASSERT_EQ(DisMgrListen_Start(&mgr, kListen, DIS_PACKET_LISTENER_TYPE_SMB, Ignore), KEX_E_OK);
  DisMgrListen_EndForDelete(&mgr, kListen);
  EXPECT_EQ(mgr.listenHandle, nullptr);
  EXPECT_EQ(listener->entries.count, 0);
  DisMgrListen_EndForDelete(&mgr, kListen);  // not listening: quiet

  const std::vector<std::string> lines = log.Lines();
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("test listening. force quit.") != l.npos; }),
            1);
  EXPECT_TRUE(log.Has("WARN", "Test_StartListenPacket", "invalid argument."));
  EXPECT_TRUE(log.Has("WARN", "Test_StartListenPacket", "test already listening."));
  EXPECT_TRUE(log.Has("WARN", "Test_StopListenPacket", "test not listening."));
  EXPECT_TRUE(log.Has("WARN", "Test_Delete", "test listening. force quit."));
}

}  // namespace
