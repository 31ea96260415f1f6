// The FTP engine against a loopback server that refuses the login: response
// lines reach the hook, the transfer event is "login denied" and the session
// event follows from it; an idle engine is driven and deleted cleanly.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "dis/proto/ftp_engine.h"
#include "support/loopback_server.h"

namespace {

struct Seen {
  std::vector<std::pair<int32_t, std::string>> lines;
  std::vector<int32_t> events;
};

}  // namespace

TEST(FtpEngine, LoginDeniedBecomesSessionEventTwo) {
  vela_test::LoopbackServer server([](int c) {
    const char hello[] = "220-Welcome\r\n220 NAS FTP ready\r\n";
    send(c, hello, sizeof hello - 1, 0);
    char buf[256];
    if (vela_test::WaitReadable(c, 10000)) recv(c, buf, sizeof buf, 0);  // USER
    const char deny[] = "530 Login incorrect.\r\n";
    send(c, deny, sizeof deny - 1, 0);
    vela_test::HoldOpen(c, 10000);  // until the client hangs up
  });

  TDisFtp* engine = DisFtp_New();
  ASSERT_NE(engine, nullptr);
  Seen seen;
  const std::string url = "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/";
  ListNode* session = TDisFtp_OpenSession(
      engine, url.c_str(),
      [](int32_t event, TFtpSession*, void* data) { static_cast<Seen*>(data)->events.push_back(event); }, &seen,
      [](int32_t code, const char* text, int32_t length, void* data) {
        static_cast<Seen*>(data)->lines.push_back({code, std::string(text, static_cast<size_t>(length))});
      },
      &seen);
  ASSERT_NE(session, nullptr);
  for (int i = 0; i < 2500 && TDisFtp_Progress(engine) == KEX_E_WOULDBLOCK; ++i) usleep(2000);
  EXPECT_EQ(seen.events, (std::vector<int32_t>{FTP_SESSION_EVENT_LOGIN_DENIED}));
  ASSERT_GE(seen.lines.size(), 3u);
  EXPECT_EQ(seen.lines[0], (std::pair<int32_t, std::string>{220, "Welcome"}));
  EXPECT_EQ(seen.lines[1], (std::pair<int32_t, std::string>{220, "NAS FTP ready"}));
  EXPECT_EQ(seen.lines.back().first, 530);
  EXPECT_EQ(TDisFtp_ReleaseSession(engine, session), KEX_E_OK);
  TDisFtp_Delete(engine);
}

TEST(FtpEngine, IdleEngineProgressesAndDeletesWithPendingSession) {
  TDisFtp* engine = DisFtp_New();
  EXPECT_EQ(TDisFtp_Progress(engine), KEX_E_OK);
  EXPECT_STREQ(FtpSessionStat_Name(4), "FTP_SESSION_EVENT_<Unknown>");
  int resumes = 0;
  TDisFtp_SetResumeCallback(engine, [](void* d) { ++*static_cast<int*>(d); }, &resumes);
  // A session whose command never ran is dropped with the engine.
  ASSERT_NE(TDisFtp_OpenSession(engine, "ftp://127.0.0.1:9/", nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(resumes, 1);
  TDisFtp_Delete(engine);
}
