// The HTTP manager against loopback servers through the real HTTP engine and
// markup parser: URLs, titles (case, charsets, bounds), realms, redirects
// (relative, endless), status codes, and the manager's task list and cache.
#include <net/if.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dis/base/log_capture.h"
#include "dis/base/poll_host.h"
#include "dis/base/peer_sockaddr.h"
#include "dis/mgr/http_mgr.h"
#include "dis/mgr/http_mgr_task.h"
#include "dis/proto/dis_base_drive.h"
#include "support/loopback_server.h"
#include "support/test_net.h"

namespace {

struct Event {
  int32_t event;
  std::string realm;
  bool basicAuth = false;
  std::vector<std::pair<std::string, std::string>> elements;
};

void OnEvent(int32_t event, const TNetAddr*, const TDisHttpData* data, void* context) {
  Event e{event, "", false, {}};
  if (data != nullptr) {
    if (data->realm != nullptr) e.realm = data->realm->data;
    e.basicAuth = data->hasBasicAuth != 0;
    for (ListNode* n = TList_First(&data->elements); n != nullptr; n = TList_Next(&data->elements, n)) {
      auto* el = TGenericList_Item<TDisHtmlElement>(n);
      e.elements.emplace_back(el->fName->data, el->fValue->data);
    }
  }
  static_cast<std::vector<Event>*>(context)->push_back(e);
}

// One manager on a real engine holder, driven by a poll host.
struct Fixture {
  TDisBase* base = DisBase_New();
  TPollHost host;
  TDisBaseDrive* drive = DisBaseDrive_New(base, &host);
  TDisHttpMgr* mgr = DisHttpMgr_New(base);
  std::vector<Event> events;
  Fixture() { TDisHttpMgr_SetEventCallback(mgr, OnEvent, &events); }
  ~Fixture() {
    TDisHttpMgr_Delete(mgr);
    TDisBaseDrive_Delete(drive);
    TDisBase_Delete(base);
  }
  bool Run(size_t count, uint32_t ms = 10000) {
    return host.RunUntil([&] { return events.size() >= count; }, ms);
  }
};

std::string Response(const std::string& status, const std::string& headers, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

std::string Hex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

// The lab's Japanese page: the title in a head and again in the body.
std::string JapanesePage(const std::string& title, const std::string& charset) {
  std::string meta = charset.empty() ? ""
                                     : "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset +
                                           "\">";
  return "<html><head>" + meta + "<title>" + title + "</title></head><body><p>" + title + "</p></body></html>\n";
}

const char kJapaneseTitle[] = "家庭用ルーター設定画面";

}  // namespace

TEST(HttpMgrUrl, MadeFromAddressAndPort) {
  TNetAddr v6{};
  ASSERT_TRUE(kex_net_parse_ipaddr("fe80::1", 7, &v6));
  const struct {
    TNetAddr ip;
    uint16_t port;
    const char* url;
  } cases[] = {
      {TestIpv4(192, 168, 1, 2), 80, "http://192.168.1.2"},
      {TestIpv4(192, 168, 1, 2), 0, "http://192.168.1.2"},
      {TestIpv4(192, 168, 1, 2), 8080, "http://192.168.1.2:8080"},
      {v6, 8080, "http://[fe80:0000:0000:0000:0000:0000:0000:0001]:8080"},
  };
  for (const auto& c : cases) {
    TString url{};
    ASSERT_TRUE(TString_Initialize(&url, nullptr, 0));
    ASSERT_TRUE(DisHttpMgrTask_MakeURL(&c.ip, c.port, &url));
    EXPECT_STREQ(url.data, c.url);
    TString_Finalize(&url);
  }
}

// A link-local address is reached through the surveyed interface: its zone is
// in the URL (and in the socket address of every other probe).
TEST(HttpMgrUrl, LinkLocalAddressesCarryTheSurveyedInterface) {
  TNetAddr linkLocal{}, global{};
  ASSERT_TRUE(kex_net_parse_ipaddr("fe80::1", 7, &linkLocal));
  ASSERT_TRUE(kex_net_parse_ipaddr("2001:db8::1", 11, &global));
  kexSetLinkLocalZonePeer("\\Device\\NPF_{lo}");
  TString url{};
  ASSERT_TRUE(TString_Initialize(&url, nullptr, 0));
  ASSERT_TRUE(DisHttpMgrTask_MakeURL(&linkLocal, 80, &url));
  EXPECT_STREQ(url.data, "http://[fe80:0000:0000:0000:0000:0000:0000:0001%25lo]");
  ASSERT_TRUE(DisHttpMgrTask_MakeURL(&global, 8080, &url));
  EXPECT_STREQ(url.data, "http://[2001:0db8:0000:0000:0000:0000:0000:0001]:8080");
  sockaddr_storage sa{};
  socklen_t length = 0;
  ASSERT_TRUE(kexSockAddrFromNetAddr(&linkLocal, 80, &sa, &length));
  EXPECT_EQ(reinterpret_cast<sockaddr_in6*>(&sa)->sin6_scope_id, if_nametoindex("lo"));
  ASSERT_TRUE(kexSockAddrFromNetAddr(&global, 80, &sa, &length));
  EXPECT_EQ(reinterpret_cast<sockaddr_in6*>(&sa)->sin6_scope_id, 0u);
  kexSetLinkLocalZonePeer(nullptr);
  ASSERT_TRUE(DisHttpMgrTask_MakeURL(&linkLocal, 80, &url));
  EXPECT_STREQ(url.data, "http://[fe80:0000:0000:0000:0000:0000:0000:0001]");
  TString_Finalize(&url);
}

TEST(HttpMgrUrl, LocationsResolvedAgainstTheRequestedUrl) {
  const struct {
    const char* base;
    const char* location;
    const char* url;
  } cases[] = {
      {"http://10.0.0.1", "/login.html", "http://10.0.0.1/login.html"},
      {"http://10.0.0.1:8080/", "/login.html", "http://10.0.0.1:8080/login.html"},
      {"http://10.0.0.1/cgi/index.html", "login.html", "http://10.0.0.1/cgi/login.html"},
      {"http://10.0.0.1/a/b", "../c?x=1", "http://10.0.0.1/c?x=1"},
      {"http://10.0.0.1/", "http://10.0.0.2:81/top", "http://10.0.0.2:81/top"},
  };
  for (const auto& c : cases) {
    TString url{};
    ASSERT_TRUE(TString_Initialize(&url, nullptr, 0));
    ASSERT_TRUE(DisHttpMgrTask_ResolveLocation(c.base, c.location, &url)) << c.location;
    EXPECT_STREQ(url.data, c.url);
    TString_Finalize(&url);
  }
  TString url{};
  ASSERT_TRUE(TString_Initialize(&url, nullptr, 0));
  EXPECT_FALSE(DisHttpMgrTask_ResolveLocation("http://10.0.0.1/", "", &url));
  TString_Finalize(&url);
}

// A device may send the survey elsewhere on itself, never to another host.
TEST(HttpMgrUrl, RedirectsOnlyToTheSameHost) {
  const struct {
    const char* next;
    bool followed;
  } cases[] = {
      {"http://10.0.0.1/login.html", true},
      {"http://10.0.0.1:8080/", true},
      {"https://10.0.0.1/", true},
      {"HTTP://10.0.0.1/x", true},
      {"http://10.0.0.2/", false},
      {"http://127.0.0.1/", false},
      {"http://localhost:8180/", false},
      {"http://10.0.0.1.evil.example/", false},
      {"http://user@10.0.0.2/", false},
      {"ftp://10.0.0.1/", false},
      {"file:///etc/passwd", false},
      {"not a url", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DisHttpMgrTask_IsSameHostRedirect("http://10.0.0.1", c.next), c.followed) << c.next;
  EXPECT_TRUE(DisHttpMgrTask_IsSameHostRedirect("http://[fe80::1]:81/", "http://[FE80::1]/a"));
}

// One device answer per case: what the manager reports for it.
TEST(HttpMgr, PageAnswersGiveTheirEvents) {
  const std::string sjis = Hex("89c692eb9770838b815b835e815b90dd92e889e696ca");
  const std::string eucjp = Hex("b2c8c4edcdd1a5eba1bca5bfa1bcc0dfc4eab2e8cccc");
  const struct {
    const char* what;
    std::string answer;
    int32_t event;
    std::vector<std::pair<std::string, std::string>> elements;
    std::string realm;
  } cases[] = {
      {"upper-case title", Response("200 OK", "", "<HTML><HEAD><TITLE>Printer</TITLE></HEAD></HTML>"),
       DIS_HTTP_MGR_EVENT_CREATED, {{"title", "Printer"}}, ""},
      {"no title", Response("200 OK", "", "<html><body><p>hello</p></body></html>"), DIS_HTTP_MGR_EVENT_CREATED,
       {}, ""},
      {"Shift_JIS with meta", Response("200 OK", "", JapanesePage(sjis, "Shift_JIS")), DIS_HTTP_MGR_EVENT_CREATED,
       {{"title", kJapaneseTitle}}, ""},
      {"Shift_JIS plain", Response("200 OK", "", JapanesePage(sjis, "")), DIS_HTTP_MGR_EVENT_CREATED,
       {{"title", kJapaneseTitle}}, ""},
      {"EUC-JP with meta", Response("200 OK", "", JapanesePage(eucjp, "EUC-JP")), DIS_HTTP_MGR_EVENT_CREATED,
       {{"title", kJapaneseTitle}}, ""},
      {"401 realm", Response("401 Unauthorized", "WWW-Authenticate: Basic realm=\"Home Router\"\r\n", ""),
       DIS_HTTP_MGR_EVENT_CREATED, {}, "Basic realm=\"Home Router\""},
      {"401 without header", Response("401 Unauthorized", "", ""), DIS_HTTP_MGR_EVENT_FAILED, {}, ""},
      {"404", Response("404 Not Found", "", "<title>x</title>"), DIS_HTTP_MGR_EVENT_FAILED, {}, ""},
      {"301 is not followed", Response("301 Moved", "Location: /a\r\n", ""), DIS_HTTP_MGR_EVENT_FAILED, {}, ""},
      {"302 without Location", Response("302 Found", "", ""), DIS_HTTP_MGR_EVENT_FAILED, {}, ""},
      {"200 without body", Response("200 OK", "", ""), DIS_HTTP_MGR_EVENT_FAILED, {}, ""},
      {"garbage", "\x01\x02 no http here\r\n\r\n", DIS_HTTP_MGR_EVENT_FAILED, {}, ""},
  };
  for (const auto& c : cases) {
    vela_test::LoopbackServer server([&](int fd) {
      vela_test::ReadHttpRequest(fd);
      vela_test::SendAll(fd, c.answer);
    });
    Fixture f;
    TNetAddr lo = TestLoopback();
    ASSERT_EQ(TDisHttpMgr_StartRequest(f.mgr, &lo, server.Port()), KEX_E_OK);
    ASSERT_TRUE(f.Run(1)) << c.what;
    ASSERT_EQ(f.events.size(), 1u) << c.what;
    const Event& e = f.events[0];
    EXPECT_EQ(e.event, c.event) << c.what;
    EXPECT_EQ(e.elements, c.elements) << c.what;
    EXPECT_EQ(e.realm, c.realm) << c.what;
    EXPECT_EQ(e.basicAuth, !c.realm.empty()) << c.what;
    EXPECT_EQ(f.mgr->tasks.count, 0) << c.what;
  }
}

TEST(HttpMgr, RelativeRedirectsAreFollowedToTheTitledPage) {
  std::vector<std::string> paths;
  vela_test::LoopbackServer server([&](int fd) {
    const std::string path = vela_test::RequestPath(vela_test::ReadHttpRequest(fd));
    paths.push_back(path);
    if (path == "/") vela_test::SendAll(fd, Response("302 Found", "Location: /cgi/start.html\r\n", ""));
    if (path == "/cgi/start.html") vela_test::SendAll(fd, Response("302 Found", "LOCATION: login.html\r\n", ""));
    if (path == "/cgi/login.html") vela_test::SendAll(fd, Response("200 OK", "", "<title>Camera</title>"));
  });
  Fixture f;
  TNetAddr lo = TestLoopback();
  ASSERT_EQ(TDisHttpMgr_StartRequest(f.mgr, &lo, server.Port()), KEX_E_OK);
  ASSERT_TRUE(f.Run(1));
  EXPECT_EQ(paths, (std::vector<std::string>{"/", "/cgi/start.html", "/cgi/login.html"}));
  ASSERT_EQ(f.events.size(), 1u);
  EXPECT_EQ(f.events[0].event, DIS_HTTP_MGR_EVENT_CREATED);
  EXPECT_EQ(f.events[0].elements, (std::vector<std::pair<std::string, std::string>>{{"title", "Camera"}}));
}

TEST(HttpMgr, RedirectToAnotherHostIsNotFollowed) {
  std::vector<std::string> paths;
  int port = 0;
  vela_test::LoopbackServer server([&](int fd) {
    paths.push_back(vela_test::RequestPath(vela_test::ReadHttpRequest(fd)));
    // 127.0.0.2 reaches this same server: only the manager's rule keeps it out.
    const std::string away = "Location: http://127.0.0.2:" + std::to_string(port) + "/private\r\n";
    vela_test::SendAll(fd, Response("302 Found", away, ""));
  });
  port = server.Port();
  Fixture f;
  TNetAddr lo = TestLoopback();
  ASSERT_EQ(TDisHttpMgr_StartRequest(f.mgr, &lo, server.Port()), KEX_E_OK);
  ASSERT_TRUE(f.Run(1));
  EXPECT_EQ(paths, (std::vector<std::string>{"/"}));
  ASSERT_EQ(f.events.size(), 1u);
  EXPECT_NE(f.events[0].event, DIS_HTTP_MGR_EVENT_CREATED);
  EXPECT_EQ(f.mgr->tasks.count, 0);
}

TEST(HttpMgr, EndlessRedirectsStopAtTheLimit) {
  vela_test::LoopbackServer server([&](int fd) {
    vela_test::ReadHttpRequest(fd);
    vela_test::SendAll(fd, Response("302 Found", "Location: /again\r\n", ""));
  });
  Fixture f;
  TNetAddr lo = TestLoopback();
  ASSERT_EQ(TDisHttpMgr_StartRequest(f.mgr, &lo, server.Port()), KEX_E_OK);
  ASSERT_TRUE(f.Run(1));
  ASSERT_EQ(f.events.size(), 1u);
  EXPECT_EQ(f.events[0].event, DIS_HTTP_MGR_EVENT_FAILED);
  EXPECT_EQ(server.Connections(), 1 + DIS_HTTP_MGR_REDIRECT_LIMIT);
  EXPECT_EQ(f.mgr->tasks.count, 0);
}

TEST(HttpMgr, TitlePiecesAndBytesAreBounded) {
  // Many entity references give many pieces; a long run gives many bytes.
  std::string title;
  for (int i = 0; i < 100; ++i) title += "a&amp;";
  std::string longTitle;
  for (int i = 0; i < 2000; ++i) longTitle += "日";  // 3 bytes each
  for (const std::string& t : {title, longTitle}) {
    vela_test::LoopbackServer server([&](int fd) {
      vela_test::ReadHttpRequest(fd);
      vela_test::SendAll(fd, Response("200 OK", "Content-Type: text/html; charset=utf-8\r\n",
                                    "<html><head><meta charset=\"utf-8\"><title>" + t + "</title></head></html>"));
    });
    Fixture f;
    TNetAddr lo = TestLoopback();
    ASSERT_EQ(TDisHttpMgr_StartRequest(f.mgr, &lo, server.Port()), KEX_E_OK);
    ASSERT_TRUE(f.Run(1));
    ASSERT_EQ(f.events[0].event, DIS_HTTP_MGR_EVENT_CREATED);
    const auto& elements = f.events[0].elements;
    EXPECT_GE(elements.size(), 1u);
    EXPECT_LE(elements.size(), static_cast<size_t>(DIS_HTTP_MGR_TITLE_PIECE_LIMIT));
    size_t bytes = 0;
    for (const auto& [name, value] : elements) {
      bytes += value.size();
      // Never cut inside a character.
      for (size_t i = 0; i < value.size(); ++i) {
        if (static_cast<uint8_t>(value[i]) == 0xE6) {
          EXPECT_LE(i + 3, value.size());
        }
      }
    }
    EXPECT_LE(bytes, static_cast<size_t>(DIS_HTTP_MGR_TITLE_BYTE_LIMIT));
  }
}

TEST(HttpMgr, EveryResultForAKnownAddressIsAnUpdate) {
  vela_test::LoopbackServer server([&](int fd) {
    vela_test::ReadHttpRequest(fd);
    vela_test::SendAll(fd, Response("200 OK", "", "<title>Printer</title>"));
  });
  Fixture f;
  TNetAddr lo = TestLoopback();
  ASSERT_EQ(TDisHttpMgr_StartRequest(f.mgr, &lo, server.Port()), KEX_E_OK);
  ASSERT_EQ(TDisHttpMgr_StartRequest(f.mgr, &lo, server.Port()), KEX_E_OK);  // a second task, not refused
  EXPECT_EQ(f.mgr->tasks.count, 2);
  ASSERT_TRUE(f.Run(2));
  EXPECT_EQ(f.events[0].event, DIS_HTTP_MGR_EVENT_CREATED);
  EXPECT_EQ(f.events[1].event, DIS_HTTP_MGR_EVENT_UPDATED);
  // After clearing, the next result is new again.
  EXPECT_EQ(TDisHttpMgr_ClearCache(f.mgr, &lo), KEX_E_OK);
  EXPECT_EQ(TDisHttpMgr_ClearCache(f.mgr, &lo), KEX_E_OK);
  ASSERT_EQ(TDisHttpMgr_StartRequest(f.mgr, &lo, server.Port()), KEX_E_OK);
  ASSERT_TRUE(f.Run(3));
  EXPECT_EQ(f.events[2].event, DIS_HTTP_MGR_EVENT_CREATED);
  EXPECT_EQ(TDisHttpMgr_ClearAllCache(f.mgr), KEX_E_OK);
  EXPECT_EQ(TDisNetAddrMap_Count(&f.mgr->cache), 0);
}

TEST(HttpMgr, RevokeAndCancelStopTasksWithoutEvents) {
  // A device that accepts and never answers.
  vela_test::LoopbackServer server([&](int fd) {
    vela_test::ReadHttpRequest(fd);
    vela_test::HoldOpen(fd, 10000);
  });
  LogCapture log;
  Fixture f;
  TNetAddr lo = TestLoopback(), other = TestIpv4(127, 0, 0, 2);
  ASSERT_EQ(TDisHttpMgr_StartRequest(f.mgr, &lo, server.Port()), KEX_E_OK);
  ASSERT_EQ(TDisHttpMgr_StartRequest(f.mgr, &lo, server.Port()), KEX_E_OK);
  f.host.RunUntil(nullptr, 200);
  EXPECT_EQ(TDisHttpMgr_RevokeRequest(f.mgr, &other), KEX_E_NOTFOUND);
  EXPECT_EQ(TDisHttpMgr_RevokeRequest(f.mgr, &lo), KEX_E_OK);
  EXPECT_EQ(f.mgr->tasks.count, 1);
  EXPECT_EQ(TDisHttpMgr_CancelAllRequest(f.mgr), KEX_E_OK);
  EXPECT_EQ(f.mgr->tasks.count, 0);
  f.host.RunUntil(nullptr, 200);
  EXPECT_TRUE(f.events.empty());
  EXPECT_EQ(f.base->http->tasks.count, 0);

  TNetAddr bad{};
  EXPECT_EQ(TDisHttpMgr_StartRequest(f.mgr, &bad, 80), KEX_E_INVAL);
  EXPECT_TRUE(log.Has("INFO", "TDisHttpMgrTask_Cancel", "HTTP request task canceled."));
  EXPECT_TRUE(log.Has("INFO", "TDisHttpMgrTask_Cancel", "HTTP request deleted."));
  EXPECT_TRUE(log.Has("INFO", "TDisHttpMgr_RevokeRequest", "not found."));
  EXPECT_TRUE(log.Has("WARN", "TDisHttpMgr_StartRequest", "invalid remote_addr"));
}

TEST(HttpMgr, EventWithoutCallbackIsDropped) {
  vela_test::LoopbackServer server([&](int fd) {
    vela_test::ReadHttpRequest(fd);
    vela_test::SendAll(fd, Response("404 Not Found", "", ""));
  });
  LogCapture log;
  {
    Fixture f;
    TDisHttpMgr_SetEventCallback(f.mgr, nullptr, nullptr);
    TNetAddr lo = TestLoopback();
    ASSERT_EQ(TDisHttpMgr_StartRequest(f.mgr, &lo, server.Port()), KEX_E_OK);
    f.host.RunUntil([&] { return f.mgr->tasks.count == 0; }, 10000);
    EXPECT_EQ(f.mgr->tasks.count, 0);
  }
  EXPECT_TRUE(log.Has("WARN", "TDisHttpMgr_RaiseEvent", "callback function is not set."));
  EXPECT_STREQ(DisHttpMgrEvent_Name(DIS_HTTP_MGR_EVENT_UPDATED), "DIS_HTTP_MGR_EVENT_UPDATED");
  EXPECT_STREQ(DisHttpMgrEvent_Name(7), "DIS_HTTP_MGR_EVENTS_<Unknown>");
}
