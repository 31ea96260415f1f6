// The HTTP engine: header-line rules (status line without reason phrase,
// interim responses) and whole transfers against a tiny loopback server,
// including a body and a header block that never end.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dis/proto/http_engine.h"
#include "support/loopback_server.h"
#include "support/test_net.h"

namespace {

// A loopback server that reads each request before the test's answer.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::function<void(int fd)> answer)
      : server_([answer = std::move(answer)](int fd) {
          vela_test::ReadHttpRequest(fd);
          answer(fd);
        }) {}
  std::string Url(const std::string& path = "/") const { return server_.Url(path); }

 private:
  vela_test::LoopbackServer server_;
};

using vela_test::SendAll;

struct Done {
  int calls = 0;
  int32_t failure = -1;
  THttpRequest* request = nullptr;
};

void OnDone(THttpRequest* request, ListNode*, int32_t failure, void* data) {
  auto* d = static_cast<Done*>(data);
  ++d->calls;
  d->failure = failure;
  d->request = request;
}

void OnResume(void* data) { ++*static_cast<int*>(data); }

// Fetches url with a fresh engine and drives it to the end.
Done Fetch(const std::string& url, TDisHttp* engine) {
  Done done;
  THttpRequest* request = TDisHttp_MakeHttpRequest(engine);
  EXPECT_NE(TDisHttp_SendRequest(engine, request, url.c_str(), OnDone, &done), nullptr);
  for (int i = 0; i < 3000 && TDisHttp_Progress(engine) == KEX_E_WOULDBLOCK; ++i) usleep(2000);
  EXPECT_EQ(done.calls, 1);
  return done;
}

}  // namespace

TEST(HttpHeaderLine, StatusLinesAndHeaderLines) {
  struct Case {
    std::vector<std::string> lines;
    int32_t status;
    std::vector<std::string> headers;
  };
  const std::vector<Case> cases = {
      {{"HTTP/1.1 200 OK\r\n", "Content-Type: text/html\r\n", "\r\n"}, 200, {"Content-Type=text/html"}},
      {{"HTTP/1.1 200\r\n", "\r\n"}, 200, {}},  // no reason phrase
      {{"HTTP/1.1 100 Continue\r\n", "\r\n", "HTTP/1.1 401 Unauthorized\r\n",
        "WWW-Authenticate: Basic realm=\"router\"\r\n", "\r\n"},
       401,
       {"WWW-Authenticate=Basic realm=\"router\""}},
      {{"HTTP/1.0 302 Found\r\n", "Location:  http://x/  \r\n", "X-Empty:\r\n"}, 302, {"Location=http://x/", "X-Empty="}},
      {{"garbage\r\n", "HTTP/1.1 abc\r\n", "HTTP/1.1 2000 Big\r\n"}, 0, {}},
  };
  for (const auto& c : cases) {
    THttpRequest* request = HttpRequest_New();
    for (const auto& line : c.lines) EXPECT_TRUE(THttpRequest_ParseHeader(request, line));
    EXPECT_EQ(request->statusCode, c.status) << c.lines[0];
    std::vector<std::string> headers;
    for (const auto& h : request->headers->items) headers.push_back(h.name + "=" + h.value);
    EXPECT_EQ(headers, c.headers) << c.lines[0];
    EXPECT_EQ(request->stat, HTTP_REQ_STAT_RES_HEADER_RECEIVING);
    THttpRequest_Delete(request);
  }
}

TEST(HttpHeaderLine, SchemeIsCheckedWithCase) {
  THttpRequest* request = HttpRequest_New();
  EXPECT_EQ(THttpRequest_CreateRequest(request, "HTTP://127.0.0.1/"), KEX_E_INVAL);
  EXPECT_EQ(THttpRequest_CreateRequest(request, "ftp://127.0.0.1/"), KEX_E_INVAL);
  EXPECT_EQ(THttpRequest_CreateRequest(request, "https://127.0.0.1/"), KEX_E_OK);
  EXPECT_EQ(request->secure, 1);
  EXPECT_EQ(THttpRequest_CreateRequest(request, "http://127.0.0.1/"), KEX_E_ILLSTAT);
  THttpRequest_Delete(request);
}

TEST(HttpEngine, RedirectWithoutBodyCompletesWithItsHeaders) {
  LoopbackServer server([](int fd) {
    SendAll(fd, "HTTP/1.1 301 Moved Permanently\r\nLocation: /index.html\r\nContent-Length: 0\r\n\r\n");
  });
  TDisHttp* engine = DisHttp_New();
  int resumes = 0;
  TDisHttp_SetResumeCallback(engine, OnResume, &resumes);
  Done done = Fetch(server.Url("/"), engine);
  EXPECT_EQ(resumes, 1);
  EXPECT_EQ(done.failure, 0);
  EXPECT_EQ(done.request->statusCode, 301);
  const std::string* location = THttpHeaderList_FindNoCase(done.request->headers, "location");
  ASSERT_NE(location, nullptr);
  EXPECT_EQ(*location, "/index.html");
  EXPECT_EQ(done.request->body.size, 0);
  TDisHttp_TidyHttpRequest(engine, done.request);
  TDisHttp_Delete(engine);
}

TEST(HttpEngine, PageBodyAndConcurrentTransfers) {
  const std::string page = "<html><head><title>Printer</title></head><body>ok</body></html>";
  LoopbackServer server([&](int fd) {
    SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + std::to_string(page.size()) +
                    "\r\nConnection: close\r\n\r\n" + page);
  });
  TDisHttp* engine = DisHttp_New();
  std::vector<Done> done(8);
  for (auto& d : done) {
    THttpRequest* request = TDisHttp_MakeHttpRequest(engine);
    ASSERT_NE(TDisHttp_SendRequest(engine, request, server.Url().c_str(), OnDone, &d), nullptr);
  }
  for (int i = 0; i < 3000 && TDisHttp_Progress(engine) == KEX_E_WOULDBLOCK; ++i) usleep(2000);
  for (auto& d : done) {
    ASSERT_EQ(d.calls, 1);
    EXPECT_EQ(d.failure, 0);
    EXPECT_EQ(d.request->statusCode, 200);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d.request->body.data), d.request->body.size), page);
    TDisHttp_TidyHttpRequest(engine, d.request);
  }
  TDisHttp_Delete(engine);
}

TEST(HttpEngine, EndlessBodyIsCutAtTheLimitAndStillCompletes) {
  LoopbackServer server([&](int fd) {
    SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<html><title>big</title>");
    std::string chunk(64 * 1024, 'a');
    // ~12 MiB, far past the cap, or until the client hangs up.
    for (int i = 0; i < 200 && SendAll(fd, chunk); ++i) {
    }
  });
  TDisHttp* engine = DisHttp_New();
  Done done = Fetch(server.Url(), engine);
  EXPECT_EQ(done.failure, 0);
  EXPECT_EQ(done.request->body.size, HTTP_BODY_LIMIT);
  EXPECT_EQ(done.request->bodyTruncated, 1);
  TDisHttp_TidyHttpRequest(engine, done.request);
  TDisHttp_Delete(engine);
}

TEST(HttpEngine, EndlessHeadersFailTheTransfer) {
  LoopbackServer server([&](int fd) {
    SendAll(fd, "HTTP/1.1 200 OK\r\n");
    for (int i = 0; i < 100000 && SendAll(fd, "X-Filler-" + std::to_string(i) + ": yes\r\n"); ++i) {
    }
  });
  TDisHttp* engine = DisHttp_New();
  Done done = Fetch(server.Url(), engine);
  EXPECT_EQ(done.failure, 1);
  EXPECT_LE(done.request->headerBytes, HTTP_HEADER_LIMIT + 64);
  TDisHttp_TidyHttpRequest(engine, done.request);
  TDisHttp_Delete(engine);
}

TEST(HttpEngine, RefusedConnectionAndCancel) {
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(probe, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  socklen_t len = sizeof sa;
  getsockname(probe, reinterpret_cast<sockaddr*>(&sa), &len);
  close(probe);  // nothing listens on this port now
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(sa.sin_port)) + "/";
  TDisHttp* engine = DisHttp_New();
  Done done = Fetch(url, engine);
  EXPECT_EQ(done.failure, 1);
  TDisHttp_TidyHttpRequest(engine, done.request);

  Done cancelled;
  THttpRequest* request = TDisHttp_MakeHttpRequest(engine);
  ListNode* task = TDisHttp_SendRequest(engine, request, url.c_str(), OnDone, &cancelled);
  EXPECT_EQ(TDisHttp_CancelRequest(engine, task), KEX_E_OK);
  EXPECT_EQ(TDisHttp_Progress(engine), KEX_E_OK);
  EXPECT_EQ(cancelled.calls, 0);
  TDisHttp_TidyHttpRequest(engine, request);
  TDisHttp_Delete(engine);
}
