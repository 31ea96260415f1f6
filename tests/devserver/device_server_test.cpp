// The device server over real HTTP(S) on 127.0.0.1 (libmicrohttpd), asked by a
// real libcurl client the way the survey asks it.
#include "devserver/device_server.h"

#include <curl/curl.h>
#include <poll.h>
#include <unistd.h>
#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "devserver_test_util.h"
#include "server/deployment_settings.h"
#include "support/temp_workdir.h"
#include "support/test_net.h"

namespace {

using vela::DeviceServer;
using vela::DeviceServerConfig;

struct Reply {
  long status = 0;
  std::string contentType;
  std::string body;
  std::string headers;
};

size_t Collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// One request; CHUNKED sends the body without a Content-Length.
Reply Request(const std::string& url, const std::string& method, const std::string& contentType,
              const std::string& body, const std::string& caFile = "", bool chunked = false) {
  Reply r;
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  if (!contentType.empty()) headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
  if (chunked) headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  if (method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    if (!chunked) curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &r.headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  if (!caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  const CURLcode code = curl_easy_perform(curl);
  EXPECT_EQ(code, CURLE_OK) << curl_easy_strerror(code);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
  char* type = nullptr;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type);
  if (type != nullptr) r.contentType = type;
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return r;
}

constexpr long kTls10To11 = static_cast<long>(CURL_SSLVERSION_TLSv1_0) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_1);
constexpr long kTls12Only = static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2);

// A GET over TLS with the client's protocol versions limited to VERSIONS.
CURLcode TlsHandshake(const std::string& url, const std::string& caFile, long versions) {
  CURL* curl = curl_easy_init();
  std::string ignored;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(curl, CURLOPT_SSLVERSION, versions);
  curl_easy_setopt(curl, CURLOPT_SSL_CIPHER_LIST, "DEFAULT:@SECLEVEL=0");
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ignored);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return code;
}

class DeviceServerTest : public testing::Test {
 protected:
  void Start(DeviceServerConfig config) {
    config.listen = "127.0.0.1";
    config.service.classifier = &vela_test::ShippedClassifier();
    config.service.keys = vela::CbcKeysForServerType(vela::BuiltInDeploymentSettings(), 0);
    config.log = [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      log_.push_back(line);
    };
    std::string error;
    ASSERT_TRUE(server_.Start(config, &error)) << error;
  }
  void StartHttp() {
    DeviceServerConfig config;
    config.httpPort = 0;
    Start(config);
  }
  std::string Url(const std::string& path = "/device-data-list/guess") const {
    return "http://127.0.0.1:" + std::to_string(server_.httpPort()) + path;
  }
  // Waits (5 s at most) until the server holds N connections: the pool's
  // threads accept side by side, so a test takes its connections one by one.
  bool WaitForOpen(size_t n) {
    for (int i = 0; i < 500 && server_.openConnections() != n; ++i) usleep(10 * 1000);
    return server_.openConnections() == n;
  }
  std::vector<std::string> Log() {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_;
  }
  static std::string Body(const std::string& xml, int serverType = 0) {
    return vela_test::SurveyBody(xml, vela::CbcKeysForServerType(vela::BuiltInDeploymentSettings(), serverType));
  }

  DeviceServer server_;
  std::mutex mutex_;
  std::vector<std::string> log_;
};

TEST_F(DeviceServerTest, AnswersTheSurveysRequestWithTheGuesses) {
  StartHttp();
  const Reply r = Request(Url(), "POST", vela::kOkapiContentType, Body(vela_test::ReadFixture("household_recorded.xml")));
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(r.contentType, "text/xml; charset=utf-8");

  // What the survey's merge reads: root (any name) -> "devices" -> "device".
  tinyxml2::XMLDocument doc;
  ASSERT_EQ(doc.Parse(r.body.c_str(), r.body.size()), tinyxml2::XML_SUCCESS) << r.body;
  const tinyxml2::XMLElement* devices = doc.RootElement()->FirstChildElement("devices");
  ASSERT_NE(devices, nullptr);
  int count = 0;
  const tinyxml2::XMLElement* winpc = nullptr;
  for (const auto* d = devices->FirstChildElement("device"); d != nullptr; d = d->NextSiblingElement("device")) {
    ++count;
    const char* mac = d->FirstChildElement("mac")->GetText();
    if (std::string(mac) == "40:8D:5C:77:00:1C") winpc = d;
    const auto* assumption = d->FirstChildElement("assumptions")->FirstChildElement();
    ASSERT_NE(assumption, nullptr);
    EXPECT_STREQ(assumption->Name(), "assumption");
    ASSERT_NE(assumption->FirstChildElement("device-type"), nullptr);
    ASSERT_NE(d->FirstChildElement("name"), nullptr);
  }
  EXPECT_EQ(count, 13);
  ASSERT_NE(winpc, nullptr);
  EXPECT_STREQ(winpc->FirstChildElement("ip")->GetText(), "192.168.77.28");
  EXPECT_STREQ(winpc->FirstChildElement("name")->GetText(), "DESKTOP-7HQ2K9P");
  EXPECT_STREQ(winpc->FirstChildElement("platform")->GetText(), "Windows 7");
  EXPECT_STREQ(winpc->FirstChildElement("assumptions")->FirstChildElement("assumption")
                   ->FirstChildElement("device-type")->GetText(),
               "PC");

  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("127.0.0.1 POST /device-data-list/guess size "), std::string::npos) << log[0];
  EXPECT_NE(log[0].find(" devices 13 status 200 time "), std::string::npos) << log[0];
  const vela::CbcKeyPair keys = vela::CbcKeysForServerType(vela::BuiltInDeploymentSettings(), 0);
  EXPECT_EQ(log[0].find(keys.key), std::string::npos);
}

TEST_F(DeviceServerTest, RefusesBadRequestsWithAShortText) {
  DeviceServerConfig config;
  config.httpPort = 0;
  config.service.maxBodyBytes = 64 * 1024;
  config.service.maxDevices = 5;
  Start(config);
  const std::string ok = vela_test::ReadFixture("printer.xml");
  const std::string big(64 * 1024 + 1, 'A');
  const struct {
    const char* what;
    std::string path;
    std::string method;
    std::string type;
    std::string body;
    bool chunked;
    long status;
  } cases[] = {
      {"wrong path", "/device-data-list/guesses", "POST", vela::kOkapiContentType, Body(ok), false, 404},
      {"root", "/", "GET", "", "", false, 404},
      {"wrong method", "/device-data-list/guess", "GET", "", "", false, 405},
      {"wrong method with body", "/device-data-list/guess", "PUT", vela::kOkapiContentType, Body(ok), false, 405},
      {"wrong type", "/device-data-list/guess", "POST", "text/xml", Body(ok), false, 415},
      {"no type", "/device-data-list/guess", "POST", "", Body(ok), false, 415},
      {"oversize", "/device-data-list/guess", "POST", vela::kOkapiContentType, big, false, 413},
      {"oversize, chunked", "/device-data-list/guess", "POST", vela::kOkapiContentType, big, true, 413},
      {"not Base64", "/device-data-list/guess", "POST", vela::kOkapiContentType, "%%%% not base64 %%%%", false, 400},
      {"empty body", "/device-data-list/guess", "POST", vela::kOkapiContentType, "", false, 400},
      {"not whole blocks", "/device-data-list/guess", "POST", vela::kOkapiContentType, "QUJDREVGRw==\n", false, 400},
      {"key of server type 1", "/device-data-list/guess", "POST", vela::kOkapiContentType, Body(ok, 1), false, 400},
      {"not XML", "/device-data-list/guess", "POST", vela::kOkapiContentType, Body("hello, server"), false, 400},
      {"other document", "/device-data-list/guess", "POST", vela::kOkapiContentType, Body("<okapi/>"), false, 400},
      {"too many devices", "/device-data-list/guess", "POST", vela::kOkapiContentType,
       Body(vela_test::ReadFixture("household_recorded.xml")), false, 413},
      {"media type with parameter", "/device-data-list/guess", "POST",
       std::string(vela::kOkapiContentType) + "; charset=us-ascii", Body(ok), false, 200},
  };
  for (const auto& c : cases) {
    const Reply r = Request(Url(c.path), c.method, c.type, c.body, "", c.chunked);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
    if (c.status != 200) {
      EXPECT_EQ(r.contentType, "text/plain; charset=utf-8") << c.what;
      EXPECT_FALSE(r.body.empty()) << c.what;
      EXPECT_LT(r.body.size(), 200u) << c.what;
    }
    if (c.status == 405) {
      EXPECT_NE(r.headers.find("Allow: POST"), std::string::npos) << c.what;
    }
    // Every unreadable body gets the same answer, whichever step failed.
    if (c.status == 400) {
      EXPECT_EQ(r.body, std::string(vela::kUnreadableBodyText) + "\n") << c.what;
    }
  }
  // A body without length that goes on and on: the connection is closed.
  std::string endless(5 * 64 * 1024, 'A');
  CURL* curl = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-kexis-okapi");
  headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
  curl_easy_setopt(curl, CURLOPT_URL, Url().c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, endless.data());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
  std::string ignored;
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ignored);
  EXPECT_NE(curl_easy_perform(curl), CURLE_OK);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  size_t requests = 0, closed = 0;
  for (const std::string& line : Log()) {
    requests += line.find(" status ") != std::string::npos;
    closed += line.find(" status 413 (closed unanswered) ") != std::string::npos;
  }
  EXPECT_EQ(closed, 1u);

  // The server is still there after all of it.
  EXPECT_EQ(Request(Url(), "POST", vela::kOkapiContentType, Body(ok)).status, 200);
  EXPECT_EQ(requests, std::size(cases) + 1);
}

TEST_F(DeviceServerTest, PrefixAndHttps) {
  char dir[] = "/tmp/vela-devsrv-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string cmd = std::string("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes ") +
                          "-days 2 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout " + dir +
                          "/s.key -out " + dir + "/s.crt >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  DeviceServerConfig config;
  config.httpPort = 0;
  config.httpsPort = 0;
  config.service.prefix = "okapi";
  config.certPem = vela_test::ReadFileText(std::string(dir) + "/s.crt");
  config.keyPem = vela_test::ReadFileText(std::string(dir) + "/s.key");
  Start(config);
  const std::string body = Body(vela_test::ReadFixture("tv.xml"));
  EXPECT_EQ(Request(Url("/okapi/device-data-list/guess"), "POST", vela::kOkapiContentType, body).status, 200);
  EXPECT_EQ(Request(Url("/device-data-list/guess"), "POST", vela::kOkapiContentType, body).status, 404);
  const Reply tls = Request("https://127.0.0.1:" + std::to_string(server_.httpsPort()) + "/okapi/device-data-list/guess",
                            "POST", vela::kOkapiContentType, body, std::string(dir) + "/s.crt");
  EXPECT_EQ(tls.status, 200);
  EXPECT_NE(tls.body.find("<device-type>TV</device-type>"), std::string::npos) << tls.body;
  // A client that offers at most TLS 1.1 (and would take any cipher) gets no
  // connection; one that offers 1.2 only does.
  const std::string httpsRoot = "https://127.0.0.1:" + std::to_string(server_.httpsPort()) + "/";
  EXPECT_EQ(TlsHandshake(httpsRoot, std::string(dir) + "/s.crt", kTls10To11),
            CURLE_SSL_CONNECT_ERROR);
  EXPECT_EQ(TlsHandshake(httpsRoot, std::string(dir) + "/s.crt", kTls12Only),
            CURLE_OK);
  std::filesystem::remove_all(dir);
}

TEST_F(DeviceServerTest, StartFailuresAreReported) {
  DeviceServer other;
  std::string error;
  DeviceServerConfig config;
  config.listen = "not-an-address";
  config.httpPort = 0;
  EXPECT_FALSE(other.Start(config, &error));
  EXPECT_NE(error.find("not an IP address"), std::string::npos);
  config.listen = "127.0.0.1";
  config.httpPort = -1;
  config.httpsPort = 0;  // without certificate
  EXPECT_FALSE(other.Start(config, &error));
  EXPECT_NE(error.find("certificate"), std::string::npos);
  StartHttp();
  config.httpPort = server_.httpPort();  // taken
  config.httpsPort = -1;
  EXPECT_FALSE(other.Start(config, &error));
  EXPECT_EQ(other.httpPort(), -1);
}

// A connection to 127.0.0.1:PORT from 127.0.0.FROM.
int ConnectLoopback(int port, int from = 1) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK - 1 + static_cast<uint32_t>(from));
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
  return fd;
}

// True when the server closes FD within MS milliseconds.
bool ClosedWithin(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  char c;
  return poll(&p, 1, ms) == 1 && recv(fd, &c, 1, 0) <= 0;
}

// What the server sends on FD until it closes it, waiting at most MS milliseconds.
std::string ReadToClose(int fd, int ms) {
  std::string text;
  char buffer[4096];
  pollfd p{fd, POLLIN, 0};
  while (poll(&p, 1, ms) == 1) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// Connections beyond the cap are closed at once; a request path with a line
// break is logged on one line. The first connection holds its slot with
// unfinished headers: once answered, the server closes it (an answer given
// before any body ends the connection), which would free the slot again.
TEST_F(DeviceServerTest, ConnectionCapAndOneLogLinePerRequest) {
  DeviceServerConfig config;
  config.httpPort = 0;
  config.limits.maxConnections = 1;
  Start(config);
  const int first = ConnectLoopback(server_.httpPort());
  const std::string start = "GET /a%0aforged HTTP/1.1\r\nHost: x\r\n";
  ASSERT_EQ(send(first, start.data(), start.size(), 0), static_cast<ssize_t>(start.size()));
  ASSERT_TRUE(WaitForOpen(1));
  const int second = ConnectLoopback(server_.httpPort());
  EXPECT_TRUE(ClosedWithin(second, 5000));
  const std::string end = "\r\n";
  ASSERT_EQ(send(first, end.data(), end.size(), 0), static_cast<ssize_t>(end.size()));
  EXPECT_EQ(ReadToClose(first, 5000).rfind("HTTP/1.1 404 ", 0), 0u);
  close(first);
  close(second);
  // The request's line, and the word on the refused connection.
  std::vector<std::string> requests;
  for (const std::string& line : Log()) {
    if (line.find(" status ") != std::string::npos) requests.push_back(line);
  }
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].find("GET /a?forged size 0 devices 0 status 404"), std::string::npos) << requests[0];
  EXPECT_EQ(Log().size(), 2u);
}

// A client that connects and says nothing is dropped after the idle time.
TEST_F(DeviceServerTest, IdleConnectionIsClosed) {
  DeviceServerConfig config;
  config.httpPort = 0;
  config.timeoutSeconds = 1;
  Start(config);
  const int fd = ConnectLoopback(server_.httpPort());
  const std::string start = "POST /device-data-list/guess HTTP/1.1\r\n";
  ASSERT_EQ(send(fd, start.data(), start.size(), 0), static_cast<ssize_t>(start.size()));
  EXPECT_TRUE(ClosedWithin(fd, 5000));  // well before 5 s
  close(fd);
}

// One address may hold only so many connections; another address still gets in.
TEST_F(DeviceServerTest, PerAddressLimit) {
  DeviceServerConfig config;
  config.httpPort = 0;
  config.limits.maxPerAddress = 2;
  Start(config);
  const int a = ConnectLoopback(server_.httpPort(), 2);
  ASSERT_TRUE(WaitForOpen(1));
  const int b = ConnectLoopback(server_.httpPort(), 2);
  ASSERT_TRUE(WaitForOpen(2));
  const int c = ConnectLoopback(server_.httpPort(), 2);
  EXPECT_TRUE(ClosedWithin(c, 5000));
  const Reply other = Request(Url(), "POST", vela::kOkapiContentType, Body(vela_test::ReadFixture("tv.xml")));
  EXPECT_EQ(other.status, 200);
  EXPECT_FALSE(ClosedWithin(a, 100));
  const std::vector<std::string> log = Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "127.0.0.2 connection refused: this address holds its most connections (2)");
  for (int fd : {a, b, c}) close(fd);
}

// 200 clients that send their headers a byte at a time hold connections; a
// normal request is still answered at once, and the slow ones are closed when
// their time for the headers is up, whatever they keep sending.
TEST_F(DeviceServerTest, SlowClientsDoNotLockOutANormalRequest) {
  DeviceServerConfig config;
  config.httpPort = 0;
  config.limits.headerSeconds = 2;
  Start(config);
  std::vector<int> slow;
  for (int i = 0; i < 200; ++i) {
    slow.push_back(ConnectLoopback(server_.httpPort(), 2 + i / 10));
    const std::string start = "POST /device-data-list/guess HTTP/1.1\r\nHost: x\r\n";
    ASSERT_EQ(send(slow.back(), start.data(), start.size(), MSG_NOSIGNAL), static_cast<ssize_t>(start.size()));
  }
  const Reply r = Request(Url(), "POST", vela::kOkapiContentType, Body(vela_test::ReadFixture("printer.xml")));
  EXPECT_EQ(r.status, 200);
  // A byte every 100 ms from each: every one is closed all the same.
  size_t closed = 0;
  std::vector<bool> open(slow.size(), true);
  for (int round = 0; round < 150 && closed < slow.size(); ++round) {
    for (size_t i = 0; i < slow.size(); ++i) {
      if (!open[i]) continue;
      if (ClosedWithin(slow[i], 0) || send(slow[i], "X", 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
        open[i] = false;
        ++closed;
      }
    }
    usleep(100 * 1000);
  }
  EXPECT_EQ(closed, slow.size());
  for (int fd : slow) close(fd);
  size_t overdue = 0;
  for (const std::string& line : Log())
    overdue += line.find(" connection closed: headers not complete within 2 s") != std::string::npos;
  EXPECT_EQ(overdue, slow.size());
}

// A body sent a byte at a time is cut off when the request's time is up.
TEST_F(DeviceServerTest, SlowBodyIsCutOffAtTheRequestDeadline) {
  DeviceServerConfig config;
  config.httpPort = 0;
  config.limits.requestSeconds = 2;
  Start(config);
  const int fd = ConnectLoopback(server_.httpPort());
  const std::string head = std::string("POST /device-data-list/guess HTTP/1.1\r\nHost: x\r\nContent-Type: ") +
                           vela::kOkapiContentType + "\r\nContent-Length: 100000\r\n\r\n";
  ASSERT_EQ(send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
  bool closed = false;
  for (int round = 0; round < 150 && !closed; ++round) {
    closed = ClosedWithin(fd, 0) || send(fd, "A", 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0;
    usleep(100 * 1000);
  }
  EXPECT_TRUE(closed);
  close(fd);
  const std::vector<std::string> log = Log();
  EXPECT_NE(std::find(log.begin(), log.end(), "127.0.0.1 connection closed: request not complete within 2 s"),
            log.end());
}

// The bodies held at once are bounded in all: of two half-sent bodies that do
// not fit together, one connection is closed; the memory comes back after.
TEST_F(DeviceServerTest, BodiesInMemoryAreBoundedInAll) {
  DeviceServerConfig config;
  config.httpPort = 0;
  config.maxBodyBytesInAll = 48 * 1024;
  Start(config);
  const std::string head = std::string("POST /device-data-list/guess HTTP/1.1\r\nHost: x\r\nContent-Type: ") +
                           vela::kOkapiContentType + "\r\nContent-Length: 40000\r\n\r\n" + std::string(30000, 'A');
  int fds[2];
  for (int& fd : fds) {
    fd = ConnectLoopback(server_.httpPort());
    ASSERT_EQ(send(fd, head.data(), head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(head.size()));
  }
  bool closed[2] = {false, false};
  for (int round = 0; round < 100 && !closed[0] && !closed[1]; ++round) {
    for (int i = 0; i < 2; ++i) closed[i] = ClosedWithin(fds[i], 50);
  }
  EXPECT_NE(closed[0], closed[1]);
  for (int fd : fds) close(fd);
  size_t refused = 0;
  for (const std::string& line : Log())
    refused += line.find(" status 503 (closed: bodies in memory at their limit) ") != std::string::npos;
  EXPECT_EQ(refused, 1u);
  ASSERT_TRUE(WaitForOpen(0));
  EXPECT_EQ(Request(Url(), "POST", vela::kOkapiContentType, Body(vela_test::ReadFixture("printer.xml"))).status, 200);
}

// A large valid document (one device in two entries with 90,000 ports) is
// answered, and answered once.
TEST_F(DeviceServerTest, LargeDocumentIsAnswered) {
  StartHttp();
  std::string xml = "<device-data-list><entries>";
  for (int e = 0; e < 2; ++e) {
    xml += "<entry ip=\"192.168.77.5\" mac=\"00:11:32:77:00:05\"><portscan><unbinded_ports type=\"array\">";
    for (int p = 1; p <= 45000; ++p) xml += "<port>" + std::to_string(e * 20000 + p) + "</port>";
    xml += "</unbinded_ports></portscan></entry>";
  }
  xml += "</entries></device-data-list>";
  const std::string body = Body(xml);
  ASSERT_LT(body.size(), vela::kDefaultMaxBodyBytes);
  const Reply r = Request(Url(), "POST", vela::kOkapiContentType, body);
  EXPECT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("<mac>00:11:32:77:00:05</mac>"), std::string::npos) << r.body.substr(0, 300);
  EXPECT_NE(Log().back().find(" devices 1 status 200 "), std::string::npos) << Log().back();
}

}  // namespace
