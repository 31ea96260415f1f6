// Start-up settings loading inside the lab: the current copy from the service
// host's web folder, the fallback when the download URL does not answer, and a
// remote copy of an unsupported version.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/lab_inventory.h"
#include "server/app_constants.h"
#include "server/settings_loader.h"

namespace fs = std::filesystem;
using namespace vela;

namespace {

std::string Settings(const std::string& version, const std::string& url, const std::string& target) {
  std::string download = url.empty() ? "" : "<downloadUrl>" + url + "</downloadUrl>";
  return "<settings><version>" + version + "</version>" + download + "<tracert><target>" + target +
         "</target></tracert><portList><TCP><Port>443</Port><Host>svc.example</Host></TCP></portList>"
         "</settings>\n";
}

class LabSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    const LabInventory& inv = LabInventory::Get();
    if (!inv.Loaded()) GTEST_FAIL() << "no lab inventory: run inside the household lab";
    www_ = inv.Value("service", "www_dir");
    httpUrl_ = inv.Value("service", "http_url");
    ASSERT_FALSE(www_.empty() || httpUrl_.empty());
    sub_ = "server-lab-" + std::to_string(getpid());
    fs::create_directories(www_ + "/" + sub_);
    fs::create_directories("program");
    fs::create_directories("tmp");
    setenv(kProgramDirEnv, fs::absolute("program").c_str(), 1);
    setenv("TMPDIR", fs::absolute("tmp").c_str(), 1);
  }
  void TearDown() override {
    if (!sub_.empty()) fs::remove_all(www_ + "/" + sub_);
    unsetenv(kProgramDirEnv);
    unsetenv("TMPDIR");
  }
  void Local(const std::string& text) { std::ofstream("program/settings.xml") << text; }
  void Remote(const std::string& text) { std::ofstream(www_ + "/" + sub_ + "/settings.xml") << text; }
  std::string RemoteDir() const { return httpUrl_ + sub_ + "/"; }

  std::string www_, httpUrl_, sub_;
};

TEST_F(LabSettings, ReachableDownloadUrl) {
  Local(Settings("1.0.0", RemoteDir(), "local.example"));
  Remote(Settings("1.3.0", "", "remote.example"));
  SurveySettings s;
  EXPECT_TRUE(LoadSurveySettings(&s));
  EXPECT_EQ(s.version, "1.3.0");
  EXPECT_EQ(s.tracertTarget, "remote.example");
  ASSERT_EQ(s.portList.size(), 1u);
}

TEST_F(LabSettings, UnreachableDownloadUrlFallsBackToTheLocalFile) {
  const LabInventory& inv = LabInventory::Get();
  std::string refused = "http://" + inv.Value("service", "ip") + ":" + inv.Value("service", "tcp_refused") + "/";
  std::string unknown = "http://no-such-host." + inv.Value("lab", "domain") + "/";
  for (const std::string& url : {refused, unknown}) {
    SCOPED_TRACE(url);
    Local(Settings("1.0.0", url, "local.example"));
    SurveySettings s;
    EXPECT_TRUE(LoadSurveySettings(&s));
    EXPECT_EQ(s.tracertTarget, "local.example");
  }
}

TEST_F(LabSettings, RemoteVersionTwoIsRefused) {
  Local(Settings("1.0.0", RemoteDir(), "local.example"));
  Remote(Settings("2.0.0", "", "remote.example"));
  SurveySettings s;
  EXPECT_FALSE(LoadSurveySettings(&s));
}

}  // namespace
