// The request to the device server against a scripted loopback server: the
// URL rules, the enciphered body and its header, send.dat / receive.dat only
// with the log flag, no request for an empty document, failures and time-out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "dis/base/peer_init.h"
#include "dis/mgr/dis_data_all.h"
#include "loopback_servers.h"
#include "server/deployment_settings.h"
#include "server/device_server_exchange.h"
#include "server/text_cipher.h"
#include "support/test_net.h"
#include "support/file_text.h"

namespace fs = std::filesystem;
using namespace vela;
using vela_test::CannedReply;
using vela_test::HttpAnswer;
using vela_test::ScopedEnv;
using vela_test::ScriptedHttpServer;

namespace {

TEST(DeviceServerUrl, Cases) {
  struct Case {
    const char* base;
    const char* url;
  } cases[] = {
      {"http://okapi.example/api/", "http://okapi.example/api/device-data-list/guess"},
      {"http://okapi.example/api", "http://okapi.example/device-data-list/guess"},
      {"https://okapi.example:8543/", "https://okapi.example:8543/device-data-list/guess"},
      {"", "https://default.example/okapi/device-data-list/guess"},
      {"okapi/", "okapi/device-data-list/guess"},  // not a URL: plain concatenation
  };
  for (const Case& c : cases) EXPECT_EQ(DeviceServerUrl(c.base, "https://default.example/okapi/"), c.url) << c.base;
}

const char kKey[] = "0123456789abcdef";
const char kIv[] = "fedcba9876543210";

class PostDeviceDataListTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(kexInitializePeer()); }
  static void TearDownTestSuite() { kexFinalizePeer(); }

  void SetUp() override {
    dir_ = fs::current_path() / ("exchange-" + std::to_string(counter_++));
    fs::create_directories(dir_);
    list_ = DisDeviceDataList_New();
    ASSERT_NE(list_, nullptr);
    const TNetAddr local = TestIpv4(192, 168, 1, 20), mask = TestIpv4(255, 255, 255, 0);
    TDisDeviceDataList_SetLocalAddr(list_, &local);
    TDisDeviceDataList_SetSubnetMask(list_, &mask);
  }
  void TearDown() override { TDisDeviceDataList_Delete(list_); }

  // One device with a DHCP host name: the list renders a document again.
  void AddDevice() {
    const uint8_t mac[6] = {0x02, 0xaa, 0xbb, 0xcc, 0xdd, 0x01};
    const TNetAddr ip = TestIpv4(192, 168, 1, 30);
    TString* host = String_NewCS("kitchen-pi");
    TDisDhcpData* dhcp = DisDhcpData_New(mac, host, nullptr);
    ASSERT_EQ(TDisDeviceDataList_SetEntryData(list_, &ip, mac, dhcp), KEX_E_OK);
    TDisDhcpData_Delete(dhcp);
    TString_Delete(host);
  }

  DeviceServerRequest Request(const std::string& base, bool log = false) {
    DeviceServerRequest r;
    r.baseUrl = base;
    r.serverType = 1;
    r.log = log;
    r.programDir = dir_.string();
    r.timeoutSeconds = 2;
    return r;
  }

  static inline int counter_ = 0;
  fs::path dir_;
  TDisDeviceDataList* list_ = nullptr;
  ScopedEnv noProxy_{"no_proxy", "*"};
  ScopedEnv key_{"VELA_CBC_KEY_1", kKey};
  ScopedEnv iv_{"VELA_CBC_IV_1", kIv};
};

TEST_F(PostDeviceDataListTest, BodyIsTheEncipheredDocument) {
  const std::string answer = "<okapi><devices/></okapi>";
  ScriptedHttpServer server([&](const std::string&) { return CannedReply{HttpAnswer(200, "OK", answer)}; });
  AddDevice();
  std::string response = "stale";
  ASSERT_EQ(PostDeviceDataList(Request(server.url("/api/"), true), list_, &response), 0);
  EXPECT_EQ(response, answer);
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string request = server.requests()[0];
  EXPECT_EQ(request.rfind("POST /api/device-data-list/guess HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("\r\nContent-Type: application/x-kexis-okapi\r\n"), std::string::npos) << request;
  const std::string body = request.substr(request.find("\r\n\r\n") + 4);
  for (size_t at = 0; at < body.size(); at += 73) {  // Base64 lines of 72 characters
    const size_t end = body.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - at, 72u);
    if (end + 1 < body.size()) {
      EXPECT_EQ(end - at, 72u);
    }
  }
  // The server type's key deciphers it to the document plus one NUL; send.dat holds the document.
  const std::string sent = vela_test::ReadFileText(dir_ / "send.dat");
  EXPECT_NE(sent.find("<device-data-list version=\"2\">"), std::string::npos) << sent;
  EXPECT_NE(sent.find("kitchen-pi"), std::string::npos);
  EXPECT_EQ(TextCipher(kKey, kIv).Decrypt(body), sent + std::string(1, '\0'));
  EXPECT_NE(TextCipher(BuiltInDeploymentSettings().cbc[0].key, BuiltInDeploymentSettings().cbc[0].iv).Decrypt(body),
            sent + std::string(1, '\0'));
  EXPECT_EQ(vela_test::ReadFileText(dir_ / "receive.dat"), answer);
}

TEST_F(PostDeviceDataListTest, NoLogFlagNoFilesAndTheDefaultBase) {
  ScriptedHttpServer server([](const std::string&) { return CannedReply{HttpAnswer(200, "OK", "<r/>")}; });
  ScopedEnv base("VELA_DEVICE_SERVER_URL", server.url("/default/"));
  AddDevice();
  std::string response;
  ASSERT_EQ(PostDeviceDataList(Request(""), list_, &response), 0);
  EXPECT_EQ(response, "<r/>");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].rfind("POST /default/device-data-list/guess ", 0), 0u);
  EXPECT_FALSE(fs::exists(dir_ / "send.dat"));
  EXPECT_FALSE(fs::exists(dir_ / "receive.dat"));
}

TEST_F(PostDeviceDataListTest, NothingToRenderMakesNoRequest) {
  ScriptedHttpServer server([](const std::string&) { return CannedReply{HttpAnswer(200, "OK", "<r/>")}; });
  std::string response = "stale";
  EXPECT_EQ(PostDeviceDataList(Request(server.url("/"), true), list_, &response), 0);  // no entry
  EXPECT_EQ(PostDeviceDataList(Request(server.url("/"), true), nullptr, &response), 0);
  AddDevice();
  ASSERT_EQ(PostDeviceDataList(Request(server.url("/")), list_, &response), 0);
  EXPECT_EQ(PostDeviceDataList(Request(server.url("/")), list_, &response), 0);  // the document is a delta
  EXPECT_EQ(response, "");
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_FALSE(fs::exists(dir_ / "send.dat"));
}

TEST_F(PostDeviceDataListTest, FailuresAnswerTheClientsNumber) {
  ScriptedHttpServer failing([](const std::string&) { return CannedReply{HttpAnswer(500, "Oops", "<r/>")}; });
  ScriptedHttpServer silent([](const std::string&) { return CannedReply{"", 10000}; });
  int refused;
  {
    ScriptedHttpServer gone([](const std::string&) { return CannedReply{}; });
    refused = gone.port();
  }
  struct Case {
    std::string url;
    int error;
  } cases[] = {
      {failing.url("/"), 500},
      {silent.url("/"), 10},  // never answers: the time-out, not a hang
      {"http://127.0.0.1:" + std::to_string(refused) + "/", 4},
  };
  for (const Case& c : cases) {
    AddDevice();
    std::string response = "stale";
    DeviceServerRequest request = Request(c.url, true);
    request.timeoutSeconds = 1;
    EXPECT_EQ(PostDeviceDataList(request, list_, &response), c.error) << c.url;
    EXPECT_EQ(response, "");
    EXPECT_FALSE(fs::exists(dir_ / "receive.dat"));
  }
}

}  // namespace
