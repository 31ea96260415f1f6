// The NBNS engine over loopback: the steps of a query, a silent host asked
// three times a second apart before it times out (stepped clock), a late answer
// to an earlier request, and the engine contract (resume once, completion
// removes the task).
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "dis/base/kex_clock.h"
#include "dis/proto/nbns_engine.h"
#include "support/test_net.h"

namespace {

uint32_t g_now = 1000;
uint32_t FakeClock() { return g_now; }

struct Outcome {
  int calls = 0;
  int32_t failure = -1;
};

void OnDone(TNbnsMessage*, ListNode*, int32_t failure, void* data) {
  auto* o = static_cast<Outcome*>(data);
  ++o->calls;
  o->failure = failure;
}

void OnResume(void* data) { ++*static_cast<int*>(data); }

}  // namespace

TEST(NbnsEngine, ASilentHostIsAskedThreeTimesASecondApartThenTimesOut) {
  kexSetTickSourcePeer(FakeClock);
  TNetAddr remote = TestLoopback();
  TNbnsMessage* msg = NbnsMessage_New(&remote, nullptr);
  ASSERT_NE(msg, nullptr);
  TDisNbns* engine = DisNbns_New();
  int resumes = 0;
  TDisNbns_SetResumeCallback(engine, OnResume, &resumes);
  Outcome outcome;
  ASSERT_NE(TDisNbns_SendRequest(engine, msg, OnDone, &outcome), nullptr);
  EXPECT_EQ(resumes, 1);

  EXPECT_EQ(TDisNbns_Progress(engine), KEX_E_WOULDBLOCK);
  EXPECT_EQ(msg->stat, NBNS_MESSAGE_STAT_OPENED);
  EXPECT_EQ(TDisNbns_Progress(engine), KEX_E_WOULDBLOCK);
  EXPECT_EQ(msg->stat, NBNS_MESSAGE_STAT_NEED_RECV);
  EXPECT_EQ(msg->tries, 1);
  for (int retry = 2; retry <= NBNS_TRIES; ++retry) {
    SCOPED_TRACE(retry);
    g_now += 1000;  // not yet
    EXPECT_EQ(TDisNbns_Progress(engine), KEX_E_WOULDBLOCK);
    EXPECT_EQ(msg->stat, NBNS_MESSAGE_STAT_RECEIVING);
    g_now += 1;
    EXPECT_EQ(TDisNbns_Progress(engine), KEX_E_WOULDBLOCK);
    EXPECT_EQ(msg->stat, NBNS_MESSAGE_STAT_NEED_SEND);
    EXPECT_EQ(TDisNbns_Progress(engine), KEX_E_WOULDBLOCK);
    EXPECT_EQ(msg->stat, NBNS_MESSAGE_STAT_NEED_RECV);
    EXPECT_EQ(msg->tries, retry);
    EXPECT_EQ(msg->sentIds[retry - 1], msg->transactionId) << "each request its own id";
  }
  g_now += 1001;
  EXPECT_EQ(TDisNbns_Progress(engine), KEX_E_WOULDBLOCK);
  EXPECT_EQ(msg->stat, NBNS_MESSAGE_STAT_TIMEOUT);
  EXPECT_EQ(outcome.calls, 0);
  EXPECT_EQ(TDisNbns_Progress(engine), KEX_E_OK);
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.failure, 1);
  EXPECT_EQ(msg->stat, NBNS_MESSAGE_STAT_CLOSED);
  EXPECT_EQ(msg->sock, -1);
  EXPECT_EQ(msg->tries, NBNS_TRIES);
  kexSetTickSourcePeer(nullptr);
  TNbnsMessage_Delete(msg);
  TDisNbns_Delete(engine);
}

TEST(NbnsEngine, LocalAddressAddsTheBindStep) {
  TNetAddr remote = TestLoopback();
  TNbnsMessage* msg = NbnsMessage_New(&remote, &remote);
  TDisNbns* engine = DisNbns_New();
  Outcome outcome;
  TDisNbns_SendRequest(engine, msg, OnDone, &outcome);
  std::vector<int32_t> states;
  for (int i = 0; i < 4; ++i) {
    TDisNbns_Progress(engine);
    states.push_back(msg->stat);
  }
  EXPECT_EQ(states, (std::vector<int32_t>{NBNS_MESSAGE_STAT_NEED_BIND, NBNS_MESSAGE_STAT_NEED_SEND,
                                          NBNS_MESSAGE_STAT_NEED_RECV, NBNS_MESSAGE_STAT_RECEIVING}));
  EXPECT_EQ(outcome.calls, 0);
  EXPECT_EQ(TNbnsMessage_Open(msg), KEX_E_ILLSTAT);
  TNbnsMessage_Delete(msg);
  TDisNbns_Delete(engine);
}

TEST(NbnsEngine, CancelRemovesWithoutCompletionAndInvalidArguments) {
  TNetAddr remote = TestLoopback();
  TNetAddr bad{};
  EXPECT_EQ(NbnsMessage_New(&bad, nullptr), nullptr);
  EXPECT_STREQ(NbnsMessageStat_Name(11), "NBNS_MESSAGE_STAT_<Unknown>");
  TNbnsMessage* msg = NbnsMessage_New(&remote, nullptr);
  TDisNbns* engine = DisNbns_New();
  Outcome outcome;
  ListNode* task = TDisNbns_SendRequest(engine, msg, OnDone, &outcome);
  EXPECT_EQ(TDisNbns_Progress(engine), KEX_E_WOULDBLOCK);
  EXPECT_EQ(TDisNbns_CancelRequest(engine, task), KEX_E_OK);
  EXPECT_EQ(TDisNbns_Progress(engine), KEX_E_OK);
  EXPECT_EQ(outcome.calls, 0);
  EXPECT_EQ(TDisNbns_Progress(nullptr), KEX_E_INVAL);
  TNbnsMessage_Delete(msg);
  TDisNbns_Delete(engine);
}

namespace {

// A positive node status answer naming host "PRINTER" with the given id.
std::vector<uint8_t> NodeStatusAnswer(uint16_t id) {
  std::vector<uint8_t> out = {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id), 0x84, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  out.insert(out.end(), 44, 0x20);
  out.push_back(1);
  std::string name = "PRINTER        ";
  out.insert(out.end(), name.begin(), name.end());
  for (uint8_t b : {0x00, 0x04, 0x00}) out.push_back(b);
  return out;
}

// Sends bytes from a socket bound to `from` to the message's own socket.
void SendFrom(const char* from, int toSock, const std::vector<uint8_t>& bytes) {
  sockaddr_in to{};
  socklen_t len = sizeof to;
  ASSERT_EQ(0, getsockname(toSock, reinterpret_cast<sockaddr*>(&to), &len));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  inet_pton(AF_INET, from, &sa.sin_addr);
  ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa));
  ASSERT_EQ(static_cast<ssize_t>(bytes.size()),
            sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to));
  close(fd);
  usleep(2000);  // loopback delivery
}

}  // namespace

TEST(NbnsEngine, OnlyTheQueriedHostWithTheRequestIdAnswers) {
  TNetAddr remote = TestLoopback();
  TNbnsMessage* msg = NbnsMessage_New(&remote, nullptr);
  ASSERT_NE(msg, nullptr);
  ASSERT_EQ(TNbnsMessage_Open(msg), KEX_E_OK);
  ASSERT_EQ(TNbnsMessage_SendRequest(msg), KEX_E_OK);
  const uint16_t id = msg->transactionId;

  SendFrom("127.0.0.2", msg->sock, NodeStatusAnswer(id));  // a stranger with the right id
  SendFrom("127.0.0.1", msg->sock, NodeStatusAnswer(static_cast<uint16_t>(id + 1)));  // the host, a stale id
  EXPECT_EQ(TNbnsMessage_RecvResponse(msg), KEX_E_WOULDBLOCK);
  EXPECT_EQ(msg->stat, NBNS_MESSAGE_STAT_RECEIVING);
  EXPECT_EQ(msg->received.size, 0);

  SendFrom("127.0.0.1", msg->sock, NodeStatusAnswer(id));
  EXPECT_EQ(TNbnsMessage_RecvResponse(msg), KEX_E_OK);
  EXPECT_EQ(msg->stat, NBNS_MESSAGE_STAT_RECEIVED);
  EXPECT_EQ(std::string(msg->hostName.data, msg->hostName.length), "PRINTER");
  TNbnsMessage_Delete(msg);
}

TEST(NbnsEngine, AnAnswerToTheFirstRequestStillCountsAfterTheRetry) {
  kexSetTickSourcePeer(FakeClock);
  TNetAddr remote = TestLoopback();
  TNbnsMessage* msg = NbnsMessage_New(&remote, nullptr);
  ASSERT_EQ(TNbnsMessage_Open(msg), KEX_E_OK);
  ASSERT_EQ(TNbnsMessage_SendRequest(msg), KEX_E_OK);
  const uint16_t first = msg->transactionId;
  g_now += 1001;
  EXPECT_EQ(TNbnsMessage_RecvResponse(msg), KEX_E_WOULDBLOCK);
  ASSERT_EQ(msg->stat, NBNS_MESSAGE_STAT_NEED_SEND);
  ASSERT_EQ(TNbnsMessage_SendRequest(msg), KEX_E_OK);
  SendFrom("127.0.0.1", msg->sock, NodeStatusAnswer(first));  // the slow line's answer
  EXPECT_EQ(TNbnsMessage_RecvResponse(msg), KEX_E_OK);
  EXPECT_EQ(std::string(msg->hostName.data, msg->hostName.length), "PRINTER");
  kexSetTickSourcePeer(nullptr);
  TNbnsMessage_Delete(msg);
}
