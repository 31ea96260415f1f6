// HTTP client against servers on loopback: a real http.server for the ordinary
// answers and a scripted socket server for stalls, short bodies, early closes and
// a proxy that wants credentials.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>

#include "loopback_servers.h"
#include "server/proxy_discovery.h"
#include "server/http_client.h"
#include "server/http_request.h"
#include "support/file_text.h"

namespace fs = std::filesystem;
using namespace vela;
using vela_test::CannedReply;
using vela_test::HttpAnswer;
using vela_test::PythonHttpServer;
using vela_test::ScopedEnv;
using vela_test::ScriptedHttpServer;

namespace {

class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::current_path() / ("http-" + std::to_string(counter_++));
    fs::create_directories(root_ / "www");
    fs::create_directories(root_ / "tmp");
    tmp_ = std::make_unique<ScopedEnv>("TMPDIR", (root_ / "tmp").string());
    std::ofstream(root_ / "www" / "hello.txt") << "hello, survey";
  }
  PropertyMap Get(const std::string& url, bool noSave, int64_t timeout = 5) {
    PropertyMap p;
    p.Set("url", url);
    p.Set("noSave", noSave);
    p.Set("timeout", timeout);
    p.Set("proxy", false);
    p.Set("fileName", "out.bin");
    return HttpRequest::Perform(p);
  }
  std::string TmpFile() const { return (root_ / "tmp" / "out.bin").string(); }

  static inline int counter_ = 0;
  fs::path root_;
  std::unique_ptr<ScopedEnv> tmp_;
};

void ExpectError(const PropertyMap& r, int64_t number, const std::string& msg) {
  EXPECT_EQ(r.GetInt64("ErrorNumber", -99), number);
  EXPECT_EQ(r.GetText("Msg"), msg);
  ASSERT_TRUE(r.Holds<int32_t>("value"));
  EXPECT_EQ(r.GetInt("value", -1), 0);
}

TEST_F(HttpClientTest, OkInMemoryAndToAFile) {
  PythonHttpServer www((root_ / "www").string());
  ASSERT_GT(www.port(), 0);

  PropertyMap mem = Get(www.url("/hello.txt"), true);
  EXPECT_EQ(mem.GetInt64("ErrorNumber", -1), 0);
  ASSERT_TRUE(mem.Holds<int32_t>("Msg"));
  EXPECT_EQ(mem.GetInt("Msg", -1), 0);
  EXPECT_EQ(mem.GetText("value"), "hello, survey");

  // An existing file and an empty directory of the same name are both replaced.
  std::ofstream(TmpFile()) << "old contents that are longer";
  PropertyMap file = Get(www.url("/hello.txt"), false);
  EXPECT_EQ(file.GetInt64("ErrorNumber", -1), 0);
  EXPECT_EQ(file.GetText("value"), TmpFile());
  EXPECT_EQ(vela_test::ReadFileText(TmpFile()), "hello, survey");

  fs::remove(TmpFile());
  fs::create_directory(TmpFile());
  file = Get(www.url("/hello.txt"), false);
  EXPECT_EQ(file.GetInt64("ErrorNumber", -1), 0);
  EXPECT_EQ(vela_test::ReadFileText(TmpFile()), "hello, survey");
}

TEST_F(HttpClientTest, DownloadReplacesALinkInsteadOfWritingThroughIt) {
  PythonHttpServer www((root_ / "www").string());
  std::string victim = (root_ / "victim.txt").string();
  std::ofstream(victim) << "must stay";
  fs::create_symlink(victim, TmpFile());
  PropertyMap r = Get(www.url("/hello.txt"), false);
  EXPECT_EQ(r.GetInt64("ErrorNumber", -1), 0);
  EXPECT_EQ(vela_test::ReadFileText(victim), "must stay");
  EXPECT_FALSE(fs::is_symlink(TmpFile()));
  EXPECT_EQ(vela_test::ReadFileText(TmpFile()), "hello, survey");
}

TEST_F(HttpClientTest, NotFoundInMemoryGivesTheStatusAndThePage) {
  PythonHttpServer www((root_ / "www").string());
  std::string url = www.url("/missing.xml");
  PropertyMap r = Get(url, true);
  EXPECT_EQ(r.GetInt64("ErrorNumber", -1), 404);
  EXPECT_EQ(r.GetText("Msg"), "DownLoad Timeout. \"" + url + "\"");
  EXPECT_NE(r.GetText("value").find("404"), std::string::npos);
}

TEST_F(HttpClientTest, NotFoundToAFileIsASequentialError) {
  PythonHttpServer www((root_ / "www").string());
  ExpectError(Get(www.url("/missing.xml"), false), 12, "Sequential error");
}

TEST_F(HttpClientTest, ScriptedAnswersGiveTheirCodes) {
  struct Case {
    const char* name;
    CannedReply reply;
    bool noSave;
    int64_t number;
    const char* msg;  // null: the "DownLoad Timeout." text
  };
  const Case cases[] = {
      {"server error", {HttpAnswer(500, "Internal Server Error", "oops")}, true, 500, nullptr},
      {"short body in memory",
       {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly ten.."}, true, 11,
       "Incomplete file size"},
      {"short body to a file",
       {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\nConnection: close\r\n\r\nonly ten.."}, false, 11,
       "Incomplete file size"},
      {"announced length over the limit",
       {"HTTP/1.1 200 OK\r\nContent-Length: 134217729\r\nConnection: close\r\n\r\nxx"}, true, 5,
       "Out of memory"},
      {"no answer at all", {"", 5000}, true, 10, "Receive timeout"},
      {"closed without an answer", {""}, true, 15,
       "Win32Error=12152 The server returned an invalid or unrecognized response.(15)"},
      {"stall inside the body", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", 5000}, true, 15,
       "WinHTTP Win32Error :ERROR_WINHTTP_TIMEOUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHttpServer server([&](const std::string&) { return c.reply; });
    std::string url = server.url("/x");
    PropertyMap r = Get(url, c.noSave, 1);
    EXPECT_EQ(r.GetInt64("ErrorNumber", -99), c.number);
    EXPECT_EQ(r.GetText("Msg"), c.msg ? c.msg : "DownLoad Timeout. \"" + url + "\"");
    if (!c.noSave) {
      EXPECT_FALSE(fs::exists(TmpFile()));
    }
  }
}

TEST_F(HttpClientTest, TricklingServerMeetsTheTransferDeadline) {
  // A byte every 50 ms keeps the low-speed limit happy for ever.
  std::string body(100000, 'x');
  ScriptedHttpServer server([&](const std::string&) {
    return CannedReply{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + body, 0, 50};
  });
  HttpClient http(server.url("/settings.xml"));
  http.settings().proxyMode = kProxyDirect;
  http.settings().outputPath = TmpFile();
  http.settings().totalTimeoutMs = 1500;
  http.Open();
  try {
    http.ReadBody();
    ADD_FAILURE() << "the trickle was read to its end";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.Code(), kHttpSystemError);
    EXPECT_STREQ(e.what(), "WinHTTP Win32Error :ERROR_WINHTTP_TIMEOUT");  // cut by the deadline
  }
  EXPECT_FALSE(fs::exists(TmpFile()));
}

TEST_F(HttpClientTest, DownloadToAFileStopsAtItsSizeLimit) {
  const std::string big(64 * 1024, 'x');
  struct Case {
    const char* name;
    std::string reply;
  } cases[] = {
      {"announced", "HTTP/1.1 200 OK\r\nContent-Length: 65536\r\nConnection: close\r\n\r\n" + big},
      {"not announced", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHttpServer server([&](const std::string&) { return CannedReply{c.reply}; });
    PropertyMap p;
    p.Set("url", server.url("/settings.xml"));
    p.Set("noSave", false);
    p.Set("timeout", int64_t{5});
    p.Set("proxy", false);
    p.Set("fileName", "out.bin");
    p.Set("maxSize", int64_t{4096});
    ExpectError(HttpRequest::Perform(p), 5, "Out of memory");
    EXPECT_FALSE(fs::exists(TmpFile()));
    EXPECT_TRUE(fs::is_empty(root_ / "tmp"));  // no partial file left beside it
  }
}

TEST_F(HttpClientTest, BadUrlsFailBeforeAnythingIsSent) {
  for (const char* url : {"", "http//no-scheme", "ftp://127.0.0.1/x", "http://", "not a url"}) {
    SCOPED_TRACE(url);
    ExpectError(Get(url, true), 1, "Invalid url");
  }
}

TEST_F(HttpClientTest, RefusedPortCannotConnect) {
  int port;
  { ScriptedHttpServer gone([](const std::string&) { return CannedReply{}; }); port = gone.port(); }
  ExpectError(Get("http://127.0.0.1:" + std::to_string(port) + "/", true), 4, "Cannot connect");
}

TEST_F(HttpClientTest, ProxyAskingForCredentialsEndsWithCode6) {
  ScriptedHttpServer proxy([](const std::string&) {
    return CannedReply{HttpAnswer(407, "Proxy Authentication Required", "auth",
                                  "Proxy-Authenticate: Basic realm=\"lab\"\r\n")};
  });
  ScopedEnv http("http_proxy", proxy.url(""));
  ScopedEnv noProxy("no_proxy", "");
  PropertyMap p;
  p.Set("url", std::string("http://settings.example/settings.xml"));
  p.Set("timeout", int64_t{5});
  ExpectError(HttpRequest::Perform(p), 6, "Proxy no user id or password");
  ASSERT_EQ(proxy.requests().size(), 1u);
  EXPECT_EQ(proxy.requests()[0].rfind("GET http://settings.example/settings.xml HTTP/1.1\r\n", 0), 0u);

  // An HTTPS request asks the proxy for a tunnel; a 407 there ends the same way.
  ScopedEnv https("https_proxy", proxy.url(""));
  p.Set("url", std::string("https://settings.example/settings.xml"));
  ExpectError(HttpRequest::Perform(p), 6, "Proxy no user id or password");
  ASSERT_EQ(proxy.requests().size(), 2u);
  EXPECT_EQ(proxy.requests()[1].rfind("CONNECT settings.example:443 HTTP/1.1\r\n", 0), 0u);

  // Going direct, a 407 from the server itself is just another status.
  ScriptedHttpServer origin([](const std::string&) { return CannedReply{HttpAnswer(407, "Proxy", "x")}; });
  EXPECT_EQ(Get(origin.url("/"), true).GetInt64("ErrorNumber", -1), 407);
}

TEST_F(HttpClientTest, PostCarriesTheBodyAndOnlyTheGivenHeader) {
  ScriptedHttpServer server([](const std::string&) { return CannedReply{HttpAnswer(200, "OK", "<answer/>")}; });
  std::string body(3000, 'B');
  PropertyMap p;
  p.Set("url", server.url("/okapi/device-data-list/guess"));
  p.Set("postString", body);
  p.Set("requestHeaderF", "Content-Type");
  p.Set("requestHeaderS", "application/x-kexis-okapi");
  p.Set("proxy", false);
  PropertyMap r = HttpRequest::Perform(p);
  EXPECT_EQ(r.GetInt64("ErrorNumber", -1), 0);
  EXPECT_EQ(r.GetText("value"), "<answer/>");
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string req = server.requests()[0];
  EXPECT_EQ(req.rfind("POST /okapi/device-data-list/guess HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(req.find("\r\nContent-Type: application/x-kexis-okapi\r\n"), std::string::npos);
  EXPECT_NE(req.find("\r\nUser-Agent: kxnet\r\n"), std::string::npos);
  EXPECT_NE(req.find("\r\nContent-Length: 3000\r\n"), std::string::npos);
  EXPECT_EQ(req.find("Expect:"), std::string::npos);
  EXPECT_EQ(req.find("Accept:"), std::string::npos);
  EXPECT_EQ(req.substr(req.size() - body.size()), body);
}

TEST_F(HttpClientTest, RedirectIsFollowedAndOnlyTheFinalBodyKept) {
  ScriptedHttpServer server([](const std::string& req) {
    if (req.rfind("GET /old ", 0) == 0)
      return CannedReply{HttpAnswer(302, "Found", "moved away", "Location: /new\r\n")};
    return CannedReply{HttpAnswer(200, "OK", "final")};
  });
  PropertyMap r = Get(server.url("/old"), true);
  EXPECT_EQ(r.GetInt64("ErrorNumber", -1), 0);
  EXPECT_EQ(r.GetText("value"), "final");
}

TEST_F(HttpClientTest, ObjectRulesOfStateAndThread) {
  ScriptedHttpServer server([](const std::string&) {
    return CannedReply{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10\r\n0123456789abcdef\r\n0\r\n\r\n"};
  });
  HttpClient http(server.url("/"));
  EXPECT_EQ(http.host(), "127.0.0.1");
  EXPECT_EQ(http.port(), server.port());
  http.settings().proxyMode = 1;
  http.settings().memoryLimit = 8;  // the limit holds for a body without a length too
  try {
    http.StatusCode();
    FAIL() << "status before the response";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.Code(), 12);
  }
  auto other = std::async(std::launch::async, [&] {
    try {
      http.Open();
    } catch (const HttpError& e) {
      return e.Code();
    }
    return 0;
  });
  EXPECT_EQ(other.get(), 13);
  EXPECT_EQ(http.state(), HttpClient::kCreated);
  http.Open();
  try {
    http.ReadBody();
    FAIL() << "body over the limit";
  } catch (const HttpError& e) {
    EXPECT_EQ(e.Code(), 5);
    EXPECT_STREQ(e.what(), "Out of memory");
  }
  EXPECT_EQ(http.state(), HttpClient::kFailed);
  EXPECT_EQ(http.errorCode(), 5);
}

TEST(HttpErrorText, CodesAndSystemErrors) {
  EXPECT_STREQ(HttpErrorText(0), "No error");
  EXPECT_STREQ(HttpErrorText(13), "Called by other thread");
  EXPECT_STREQ(HttpErrorText(14), "Unknown");
  EXPECT_STREQ(HttpSystemError(12150).what(), "WinHTTP Win32Error :ERROR_WINHTTP_HEADER_NOT_FOUND");
  EXPECT_STREQ(HttpSystemError(12175).what(), "WinHTTP Win32Error :ERROR_WINHTTP_SECURE_FAILURE");
  EXPECT_STREQ(HttpSystemError(99999).what(), "Win32Error=99999 Unknown(15)");
  EXPECT_EQ(HttpSystemError(99999).Code(), 15);
}

}  // namespace
