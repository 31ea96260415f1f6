// The Telnet client against a small loopback server: negotiation through
// libtelnet (the empty terminal type answer), banner text as data events, the
// end of the collection window, refused connections and cancelling.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dis/base/kex_clock.h"
#include "dis/proto/telnet_engine.h"
#include "support/test_net.h"

namespace {

std::atomic<uint32_t> g_offset{0};
uint32_t ShiftedClock() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000) + g_offset.load();
}

// Reads what arrives on fd for up to ms milliseconds.
std::string ReadFor(int fd, int ms) {
  std::string got;
  pollfd pfd{fd, POLLIN, 0};
  char buf[256];
  while (poll(&pfd, 1, ms) > 0) {
    ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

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
  uint16_t port = 0;
  int listener = ListenOnLoopback(&port);
  std::string serverGot;
  std::thread server([&] {
    int fd = accept(listener, nullptr, nullptr);
    const unsigned char doTtype[] = {255, 253, 24};
    send(fd, doTtype, sizeof doTtype, 0);
    serverGot = ReadFor(fd, 300);  // our WILL TTYPE and DO/DONT answers
    const unsigned char sbSend[] = {255, 250, 24, 1, 255, 240};
    send(fd, sbSend, sizeof sbSend, 0);
    serverGot += ReadFor(fd, 300);
    const char banner[] = "\r\ncam login: ";
    send(fd, banner, sizeof banner - 1, 0);
    ReadFor(fd, 1500);
    close(fd);
  });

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
  server.join();
  close(listener);
  kexSetTickSourcePeer(nullptr);
  g_offset = 0;

  const std::string willTtype("\xff\xfb\x18", 3);
  const std::string emptyTtype("\xff\xfa\x18\x00\xff\xf0", 6);
  EXPECT_NE(serverGot.find(willTtype), std::string::npos);
  EXPECT_NE(serverGot.find(emptyTtype), std::string::npos);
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
  uint16_t port = 0;
  int listener = ListenOnLoopback(&port);
  std::atomic<bool> stop{false};
  std::thread server([&] {
    int fd = accept(listener, nullptr, nullptr);
    std::string junk(4096, 'x');
    while (!stop && send(fd, junk.data(), junk.size(), MSG_NOSIGNAL) > 0) {
    }
    close(fd);
  });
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
  stop = true;
  TTelnet_Delete(telnet);
  server.join();
  close(listener);
  kexSetTickSourcePeer(nullptr);
  g_offset = 0;
  TDisTelnet_Delete(client.engine);
}
