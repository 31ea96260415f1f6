// The Telnet client against a small loopback server: negotiation through
// libtelnet (the empty terminal type answer), banner text as data events, the
// end of the collection window, refused connections and cancelling.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

#include "dis/base/kex_clock.h"
#include "dis/proto/telnet_engine.h"
#include "support/loopback_server.h"
#include "support/test_net.h"

namespace {

std::atomic<uint32_t> g_offset{0};
uint32_t ShiftedClock() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000) + g_offset.load();
}

// Reads from fd until what arrived holds NEEDLE, the peer closes or nothing
// more comes for a generous while.
std::string ReadUntil(int fd, const std::string& needle) {
  std::string got;
  char buf[256];
  while (got.find(needle) == std::string::npos && vela_test::WaitReadable(fd, 10000)) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

const std::string kWillTtype("\xff\xfb\x18", 3);
const std::string kEmptyTtype("\xff\xfa\x18\x00\xff\xf0", 6);

struct Client {
  int sock = -1;
  std::string text;
  std::vector<int32_t> kinds;
  TDisTelnet* engine = nullptr;
  bool cancelOnDone = true;
};

void OnEvent(int32_t event, TTelnet* telnet, const uint8_t* bytes, int32_t length, void* data) {
  auto* c = static_cast<Client*>(data);
  if (event == TELNET_EVENT_RECV_DATA) c->text.append(reinterpret_cast<const char*>(bytes), length);
  if (event == TELNET_EVENT_NEED_SEND) {
    ssize_t ignored = send(telnet->sock, bytes, static_cast<size_t>(length), MSG_NOSIGNAL);
    (void)ignored;
  }
}

void OnDone(int32_t kind, ListNode* task, TTelnet*, void* data) {
  auto* c = static_cast<Client*>(data);
  c->kinds.push_back(kind);
  if (c->cancelOnDone) TDisTelnet_CancelConnect(c->engine, task);
}

}  // namespace

TEST(TelnetEngine, NegotiatesEmptyTerminalTypeAndCollectsBannerUntilWindowEnds) {
  kexSetTickSourcePeer(ShiftedClock);
  std::string serverGot;
  vela_test::LoopbackServer server([&](int fd) {
    const unsigned char doTtype[] = {255, 253, 24};
    send(fd, doTtype, sizeof doTtype, 0);
    serverGot = ReadUntil(fd, kWillTtype);  // our answer, with any DO/DONT before it
    const unsigned char sbSend[] = {255, 250, 24, 1, 255, 240};
    send(fd, sbSend, sizeof sbSend, 0);
    serverGot += ReadUntil(fd, kEmptyTtype);
    const char banner[] = "\r\ncam login: ";
    send(fd, banner, sizeof banner - 1, 0);
    vela_test::HoldOpen(fd, 10000);  // until the client hangs up
  });
  const uint16_t port = server.Port();

  Client client;
  client.engine = DisTelnet_New();
  TNetAddr lo = TestLoopback();
  TTelnet* telnet = Telnet_New(&lo, port, OnEvent, &client);
  ASSERT_NE(TDisTelnet_StartConnect(client.engine, telnet, OnDone, &client), nullptr);
  for (int i = 0; i < 400 && client.text.find("login: ") == std::string::npos; ++i) {
    TDisTelnet_Progress(client.engine);
    usleep(5000);
  }
  EXPECT_EQ(client.text, "\r\ncam login: ");
  EXPECT_TRUE(client.kinds.empty());
  g_offset += 15001;
  TDisTelnet_Progress(client.engine);
  EXPECT_EQ(client.kinds, (std::vector<int32_t>{TELNET_DONE_WINDOW_ENDED}));
  EXPECT_EQ(TDisTelnet_Progress(client.engine), KEX_E_OK);
  EXPECT_EQ(telnet->stat, TELNET_STAT_CLOSED);
  ASSERT_TRUE(server.WaitIdle());
  kexSetTickSourcePeer(nullptr);
  g_offset = 0;

  EXPECT_NE(serverGot.find(kWillTtype), std::string::npos);
  EXPECT_NE(serverGot.find(kEmptyTtype), std::string::npos);
  TTelnet_Delete(telnet);
  TDisTelnet_Delete(client.engine);
}

TEST(TelnetEngine, RefusedConnectionFailsAndIsReportedUntilCancelled) {
  uint16_t port = 0;
  close(ListenOnLoopback(&port));
  Client client;
  client.cancelOnDone = false;
  client.engine = DisTelnet_New();
  TNetAddr lo = TestLoopback();
  TTelnet* telnet = Telnet_New(&lo, port, OnEvent, &client);
  ListNode* task = TDisTelnet_StartConnect(client.engine, telnet, OnDone, &client);
  for (int i = 0; i < 100 && client.kinds.size() < 2; ++i) TDisTelnet_Progress(client.engine);
  ASSERT_GE(client.kinds.size(), 2u);  // called again while the caller keeps the task
  EXPECT_EQ(client.kinds[0], TELNET_DONE_FAILURE);
  EXPECT_EQ(TDisTelnet_CancelConnect(client.engine, task), KEX_E_OK);
  EXPECT_EQ(TDisTelnet_Progress(client.engine), KEX_E_OK);
  TTelnet_Delete(telnet);
  TDisTelnet_Delete(client.engine);
}

TEST(TelnetEngine, PeerThatNeverStopsSendingIsReadInBoundedSlices) {
  kexSetTickSourcePeer(ShiftedClock);
  // Sends until the client hangs up.
  vela_test::LoopbackServer server([](int fd) {
    const std::string junk(4096, 'x');
    while (vela_test::SendAll(fd, junk)) {
    }
  });
  const uint16_t port = server.Port();
  Client client;
  client.engine = DisTelnet_New();
  TNetAddr lo = TestLoopback();
  TTelnet* telnet = Telnet_New(&lo, port, OnEvent, &client);
  TDisTelnet_StartConnect(client.engine, telnet, OnDone, &client);
  size_t before = 0;
  for (int i = 0; i < 50; ++i) {
    before = client.text.size();
    TDisTelnet_Progress(client.engine);
    EXPECT_LE(client.text.size() - before, 512u);
  }
  g_offset += 15001;
  TDisTelnet_Progress(client.engine);
  EXPECT_EQ(client.kinds, (std::vector<int32_t>{TELNET_DONE_WINDOW_ENDED}));
  TTelnet_Delete(telnet);
  kexSetTickSourcePeer(nullptr);
  g_offset = 0;
  TDisTelnet_Delete(client.engine);
}
