// The network broadcast without sending a broadcast: the probe bytes, argument
// checks, binding on 50000-50009, answers collected from loopback, and tasks
// ending one after another when their time is over (stepped clock).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dis/base/fake_clock.h"
#include "dis/base/log_capture.h"
#include "dis/proto/net_broadcast_engine.h"
#include "dis/proto/net_broadcast_probe.h"
#include "support/test_net.h"

namespace {

struct Event {
  int32_t event;
  std::string from;
  uint16_t port;
  std::string data;
};

void Record(int32_t event, ListNode*, const TNetAddr* from, uint16_t port, const uint8_t* data,
            int32_t length, void* userData) {
  Event e{event, "", port, ""};
  if (from != nullptr) {
    char text[32];
    snprintf(text, sizeof text, "%d.%d.%d.%d", from->address[0], from->address[1],
             from->address[2], from->address[3]);
    e.from = text;
  }
  if (data != nullptr) e.data.assign(reinterpret_cast<const char*>(data), length);
  static_cast<std::vector<Event>*>(userData)->push_back(e);
}

void CountResume(void* data) { ++*static_cast<int*>(data); }

// A UDP socket bound to 127.0.0.1:port (or any port for 0), -1 when taken.
int BoundSocket(uint16_t port) {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sin{};
  sin.sin_family = AF_INET;
  sin.sin_port = htons(port);
  sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<sockaddr*>(&sin), sizeof sin) != 0) {
    close(s);
    return -1;
  }
  return s;
}

uint16_t LocalPort(int sock) {
  sockaddr_in sin{};
  socklen_t len = sizeof sin;
  getsockname(sock, reinterpret_cast<sockaddr*>(&sin), &len);
  return ntohs(sin.sin_port);
}

TNetBroadcastTask* TaskOf(ListNode* handle) { return TDisTaskQueue_Task<TNetBroadcastTask>(handle); }

}  // namespace

TEST(BroadcastProbe, IsTheFortyTwoByteSnmpV1GetNextForSysObjectId) {
  const std::vector<uint8_t> expected = {
      0x30, 0x28, 0x02, 0x01, 0x00, 0x04, 0x06, 0x70, 0x75, 0x62, 0x6c, 0x69, 0x63, 0xa1,
      0x1b, 0x02, 0x04, 0x00, 0xb7, 0xa0, 0xec, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0x30,
      0x0d, 0x30, 0x0b, 0x06, 0x07, 0x2b, 0x06, 0x01, 0x02, 0x01, 0x01, 0x02, 0x05, 0x00,
  };
  ASSERT_EQ(NET_BROADCAST_PROBE_SIZE, 42);
  EXPECT_EQ(std::vector<uint8_t>(kNetBroadcastProbe, kNetBroadcastProbe + 42), expected);
  // Every BER length covers exactly the bytes after it.
  EXPECT_EQ(kNetBroadcastProbe[1], 42 - 2);
  EXPECT_EQ(kNetBroadcastProbe[14], 42 - 15);
  EXPECT_EQ(kNetBroadcastProbe[28], 42 - 29);
  EXPECT_EQ(kNetBroadcastProbe[30], 42 - 31);
}

TEST(BroadcastEngine, RefusesBadPortsDurationsAndCallbacks) {
  TDisNetBroadcast* engine = DisNetBroadcast_New();
  ASSERT_NE(engine, nullptr);
  std::vector<Event> events;
  struct Case {
    bool inner;
    int32_t port;
    uint32_t duration;
    TNetBroadcastCallback callback;
    const char* level;
    const char* function;
    const char* message;
  } cases[] = {
      {false, 0, 3000, Record, "WARN", "TDisNetBroadcast_StartBroadcast", "Invalid port"},
      {false, 65536, 3000, Record, "WARN", "TDisNetBroadcast_StartBroadcast", "Invalid port"},
      {true, 0, 3000, Record, "ERROR", "TNetBroadcast_StartBroadcast", "Invalid port."},
      {false, 161, 0, Record, "WARN", "TNetBroadcast_StartBroadcast", "Invalid argument."},
      {false, 161, 3000, nullptr, "WARN", "TNetBroadcast_StartBroadcast",
       "Invalid callback function."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    LogCapture log;
    ListNode* handle =
        c.inner ? TNetBroadcast_StartBroadcast(engine->broadcast, nullptr, c.port, c.duration,
                                               c.callback, &events)
                : TDisNetBroadcast_StartBroadcast(engine, nullptr, c.port, c.duration, c.callback,
                                                  &events);
    EXPECT_EQ(handle, nullptr);
    EXPECT_TRUE(log.Has(c.level, c.function, c.message));
  }
  LogCapture log;
  EXPECT_EQ(TDisNetBroadcast_Progress(engine), KEX_E_OK);
  EXPECT_TRUE(log.Has("INFO", "TNetBroadcast_Progress", "Task list is empty."));
  EXPECT_TRUE(events.empty());
  TDisNetBroadcast_Delete(engine);
}

// One test for both, so that no other test holds these ports meanwhile.
TEST(BroadcastEngine, BindsTheFirstFreePortFromFiftyThousandAndFailsWhenAllTenAreTaken) {
  std::vector<int> taken;
  for (uint16_t p = 50000; p < 50010; ++p) taken.push_back(BoundSocket(p));
  for (int s : taken) {
    if (s < 0) GTEST_SKIP() << "a port of 50000-50009 is used on this host";
  }
  TNetAddr local = TestLoopback();
  TDisNetBroadcast* engine = DisNetBroadcast_New();
  std::vector<Event> events;
  ASSERT_NE(TDisNetBroadcast_StartBroadcast(engine, &local, 161, 3000, Record, &events), nullptr);
  {
    LogCapture log;
    EXPECT_EQ(TDisNetBroadcast_Progress(engine), KEX_E_OK);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].event, NET_BROADCAST_EVENT_FAILED);
    EXPECT_TRUE(log.Has("ERROR", "TNetBroadcast_Progress", "IP broadcast failed. [KEX_E_GENERIC]"));
  }
  TDisNetBroadcast_Delete(engine);

  for (size_t i = 2; i < taken.size(); ++i) close(taken[i]);  // 50000 and 50001 stay taken
  TNetBroadcastTask task;
  ASSERT_TRUE(TNetBroadcastTask_Initialize(&task, &local, 161, 3000, Record, &events));
  LogCapture log;
  EXPECT_EQ(TNetBroadcastTask_StartBind(&task), 0);
  EXPECT_EQ(LocalPort(task.sock), 50002);
  EXPECT_TRUE(log.Has("INFO", "TNetBroadcastTask_StartBind", "Bind succeeded. port=[50002]"));
  TNetBroadcastTask_Finalize(&task);
  close(taken[0]);
  close(taken[1]);
}

TEST(BroadcastEngine, ReportsEveryAnswerWithItsSender) {
  TDisNetBroadcast* engine = DisNetBroadcast_New();
  TNetAddr local = TestLoopback();
  local.address[3] = 2;  // 127.0.0.2: clear of the port test on 127.0.0.1
  std::vector<Event> events;
  ListNode* handle = TDisNetBroadcast_StartBroadcast(engine, &local, 161, 60000, Record, &events);
  ASSERT_NE(handle, nullptr);
  ASSERT_EQ(TDisNetBroadcast_Progress(engine), KEX_E_WOULDBLOCK);  // bind
  ASSERT_EQ(TaskOf(handle)->state, NET_BROADCAST_TASK_STAT_READY);
  TaskOf(handle)->state = NET_BROADCAST_TASK_STAT_SENT;  // as if the probe went out
  const uint16_t port = LocalPort(TaskOf(handle)->sock);

  int agent = BoundSocket(0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1);
  for (const char* answer : {"first", "second"}) {
    sendto(agent, answer, strlen(answer), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  EXPECT_EQ(TDisNetBroadcast_Progress(engine), KEX_E_WOULDBLOCK);
  EXPECT_EQ(TDisNetBroadcast_Progress(engine), KEX_E_WOULDBLOCK);
  EXPECT_EQ(TDisNetBroadcast_Progress(engine), KEX_E_WOULDBLOCK);  // nothing more waiting
  ASSERT_EQ(events.size(), 2u) << "one answer per progress call";
  EXPECT_EQ(events[0].event, NET_BROADCAST_EVENT_RECEIVED);
  EXPECT_EQ(events[0].from, "127.0.0.1");
  EXPECT_EQ(events[0].port, LocalPort(agent));
  EXPECT_EQ(events[0].data, "first");
  EXPECT_EQ(events[1].data, "second");
  EXPECT_EQ(TaskOf(handle)->state, NET_BROADCAST_TASK_STAT_RECEIVED);
  EXPECT_EQ(TDisNetBroadcast_StopBroadcast(engine, handle), KEX_E_OK);
  EXPECT_EQ(events.size(), 2u) << "stopping calls nothing back";
  EXPECT_EQ(TDisNetBroadcast_Progress(engine), KEX_E_OK);
  close(agent);
  TDisNetBroadcast_Delete(engine);
}

TEST(BroadcastEngine, RunsTasksOneAfterAnotherAndEndsEachWhenItsTimeIsOver) {
  FakeClock clock(5000);
  TDisNetBroadcast* engine = DisNetBroadcast_New();
  int resumes = 0;
  TDisNetBroadcast_SetResumeCallback(engine, CountResume, &resumes);
  std::vector<Event> first;
  std::vector<Event> second;
  ListNode* a = TDisNetBroadcast_StartBroadcast(engine, nullptr, 161, 3000, Record, &first);
  ListNode* b = TDisNetBroadcast_StartBroadcast(engine, nullptr, 161, 3000, Record, &second);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(resumes, 1);

  clock.Advance(3001);  // the time is over before anything is sent
  EXPECT_EQ(TDisNetBroadcast_Progress(engine), KEX_E_WOULDBLOCK);
  EXPECT_EQ(TaskOf(a)->state, NET_BROADCAST_TASK_STAT_DONE);
  EXPECT_EQ(TaskOf(b)->state, NET_BROADCAST_TASK_STAT_INIT) << "the second task waits";
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(TDisNetBroadcast_Progress(engine), KEX_E_WOULDBLOCK);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].event, NET_BROADCAST_EVENT_DONE);
  EXPECT_TRUE(second.empty());
  EXPECT_EQ(TDisNetBroadcast_StopBroadcast(engine, b), KEX_E_OK);
  EXPECT_EQ(TDisNetBroadcast_Progress(engine), KEX_E_OK);
  EXPECT_TRUE(second.empty());
  TDisNetBroadcast_Delete(engine);
}
