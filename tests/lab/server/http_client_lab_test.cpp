// HTTP client against the lab's service host (run inside the pc node): files from
// its web folder, 404s, an unknown name, a refused and a silent port, and HTTPS
// with the lab CA trusted or not; a short body and a proxy that wants credentials.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/lab_inventory.h"
#include "server/http_request.h"

namespace fs = std::filesystem;
using namespace vela;

namespace {

class Env {
 public:
  Env(const char* name, const std::string& value) : name_(name) {
    const char* old = getenv(name);
    if (old) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~Env() { had_ ? (void)setenv(name_, old_.c_str(), 1) : (void)unsetenv(name_); }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

class LabHttp : public ::testing::Test {
 protected:
  void SetUp() override {
    const LabInventory& inv = LabInventory::Get();
    if (!inv.Loaded()) GTEST_FAIL() << "no lab inventory: run inside the household lab";
    ip_ = inv.Value("service", "ip");
    httpUrl_ = inv.Value("service", "http_url");
    httpsUrl_ = inv.Value("service", "https_url");
    www_ = inv.Value("service", "www_dir");
    ca_ = inv.Value("service", "ca_cert");
    ASSERT_FALSE(ip_.empty() || httpUrl_.empty() || www_.empty());
    name_ = "server-lab-" + std::to_string(getpid()) + ".txt";
    std::ofstream(www_ + "/" + name_) << "lab body";
    fs::create_directories("tmp");
    tmp_ = std::make_unique<Env>("TMPDIR", fs::absolute("tmp").string());
  }
  void TearDown() override {
    if (!name_.empty()) fs::remove(www_ + "/" + name_);
  }
  PropertyMap Get(const std::string& url, bool noSave, int64_t timeout = 10) {
    PropertyMap p;
    p.Set("url", url);
    p.Set("noSave", noSave);
    p.Set("timeout", timeout);
    p.Set("fileName", "lab.out");
    return HttpRequest::Perform(p);
  }
  std::string Port(const char* key) { return LabInventory::Get().Value("service", key); }

  std::string ip_, httpUrl_, httpsUrl_, www_, ca_, name_;
  std::unique_ptr<Env> tmp_;
};

TEST_F(LabHttp, OkInMemoryAndToAFile) {
  PropertyMap mem = Get(httpUrl_ + name_, true);
  EXPECT_EQ(mem.GetInt64("ErrorNumber", -1), 0);
  EXPECT_EQ(mem.GetText("value"), "lab body");
  PropertyMap file = Get(httpUrl_ + name_, false);
  EXPECT_EQ(file.GetInt64("ErrorNumber", -1), 0);
  std::ifstream in(file.GetText("value"));
  std::string got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, "lab body");
}

TEST_F(LabHttp, NotFoundBothWays) {
  std::string url = httpUrl_ + "no-such-file-" + name_;
  PropertyMap mem = Get(url, true);
  EXPECT_EQ(mem.GetInt64("ErrorNumber", -1), 404);
  EXPECT_EQ(mem.GetText("Msg"), "DownLoad Timeout. \"" + url + "\"");
  PropertyMap file = Get(url, false);
  EXPECT_EQ(file.GetInt64("ErrorNumber", -1), 12);
  EXPECT_EQ(file.GetText("Msg"), "Sequential error");
}

TEST_F(LabHttp, NetworkFailuresGiveTheirCodes) {
  std::string domain = LabInventory::Get().Value("lab", "domain");
  struct {
    std::string url;
    int64_t number;
    const char* msg;
  } cases[] = {
      {"http://no-such-host." + domain + "/settings.xml", 2, "Name not resolved"},
      {"http://" + ip_ + ":" + Port("tcp_refused") + "/", 4, "Cannot connect"},
      // Accepts the connection and never answers.
      {"http://" + ip_ + ":" + Port("tcp_open") + "/", 10, "Receive timeout"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    PropertyMap r = Get(c.url, true, 2);
    EXPECT_EQ(r.GetInt64("ErrorNumber", -1), c.number);
    EXPECT_EQ(r.GetText("Msg"), c.msg);
  }
}

TEST_F(LabHttp, ShortBodyGivesCode11BothWays) {
  std::string url = Port("short_body_url");
  if (url.empty()) GTEST_SKIP() << "no short-body endpoint in this lab";
  for (bool noSave : {true, false}) {
    SCOPED_TRACE(noSave ? "in memory" : "to a file");
    PropertyMap r = Get(url, noSave);
    EXPECT_EQ(r.GetInt64("ErrorNumber", -1), 11);
    EXPECT_EQ(r.GetText("Msg"), "Incomplete file size");
  }
}

TEST_F(LabHttp, ProxyAnswering407GivesCode6) {
  std::string proxy = Port("proxy_407_url");
  if (proxy.empty()) GTEST_SKIP() << "no proxy in this lab";
  Env http("http_proxy", proxy);
  Env noProxy("no_proxy", "");
  PropertyMap r = Get(httpUrl_ + name_, true);
  EXPECT_EQ(r.GetInt64("ErrorNumber", -1), 6);
  EXPECT_EQ(r.GetText("Msg"), "Proxy no user id or password");
}

TEST_F(LabHttp, TlsWithTheLabCa) {
  if (httpsUrl_.empty() || ca_.empty()) GTEST_SKIP() << "no HTTPS endpoint in this lab";
  {
    Env noCa("VELA_CA_FILE", "");
    PropertyMap r = Get(httpsUrl_ + name_, true);
    EXPECT_EQ(r.GetInt64("ErrorNumber", -1), 3);
    EXPECT_EQ(r.GetText("Msg"), "Secure failure");
  }
  Env ca("VELA_CA_FILE", ca_);
  PropertyMap r = Get(httpsUrl_ + name_, true);
  EXPECT_EQ(r.GetInt64("ErrorNumber", -1), 0);
  EXPECT_EQ(r.GetText("value"), "lab body");
}

}  // namespace
