// Start-up settings loading: the local file in the program directory, the download
// of the current copy from a loopback http.server, the fallback and the version rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "loopback_servers.h"
#include "server/app_constants.h"
#include "server/settings_loader.h"

namespace fs = std::filesystem;
using namespace vela;
using vela_test::PythonHttpServer;
using vela_test::ScopedEnv;

namespace {

TEST(IsSupportedSettingsVersion, FirstNumberMustBeOne) {
  struct {
    const char* version;
    bool ok;
  } cases[] = {{"1.2.0", true}, {"1", true}, {"1.", true}, {"01.9", true}, {"2.0.0", false},
               {"0.9", false},  {"", false}, {"abc", false}, {"x.1", false}, {"11.0", false}};
  for (const auto& c : cases) EXPECT_EQ(IsSupportedSettingsVersion(c.version), c.ok) << c.version;
}

std::string Settings(const std::string& version, const std::string& downloadUrl, const std::string& target) {
  return "<settings><version>" + version + "</version>" + downloadUrl + "<tracert><target>" + target +
         "</target></tracert></settings>\n";
}

class LoadSurveySettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::current_path() / ("load-" + std::to_string(counter_++));
    for (const char* d : {"program", "tmp", "www", "www/dir"}) fs::create_directories(root_ / d);
    program_ = std::make_unique<ScopedEnv>(kProgramDirEnv, (root_ / "program").string());
    tmp_ = std::make_unique<ScopedEnv>("TMPDIR", (root_ / "tmp").string());
    noProxy_ = std::make_unique<ScopedEnv>("no_proxy", "*");
  }
  void Write(const std::string& rel, const std::string& text) { std::ofstream(root_ / rel) << text; }
  std::string DownloadTag(const std::string& url) { return "<downloadUrl>" + url + "</downloadUrl>"; }
  static std::string RefusedUrl() {
    int port;
    {
      vela_test::ScriptedHttpServer gone([](const std::string&) { return vela_test::CannedReply{}; });
      port = gone.port();
    }
    return "http://127.0.0.1:" + std::to_string(port) + "/";
  }

  static inline int counter_ = 0;
  fs::path root_;
  std::unique_ptr<ScopedEnv> program_, tmp_, noProxy_;
};

TEST_F(LoadSurveySettingsTest, ReachableRemoteCopyIsParsedAndKept) {
  PythonHttpServer www((root_ / "www").string());
  Write("program/settings.xml", Settings("1.0.0", DownloadTag(www.url("/")), "local.example"));
  Write("www/settings.xml", Settings("1.1.0", "", "remote.example"));
  SurveySettings s;
  EXPECT_TRUE(LoadSurveySettings(&s));
  EXPECT_EQ(s.version, "1.1.0");
  EXPECT_EQ(s.tracertTarget, "remote.example");
  EXPECT_TRUE(fs::exists(root_ / "tmp" / "settings.xml"));  // left in the temporary directory
}

TEST_F(LoadSurveySettingsTest, RemoteVersionTwoFails) {
  PythonHttpServer www((root_ / "www").string());
  Write("program/settings.xml", Settings("1.0.0", DownloadTag(www.url("/")), "local.example"));
  Write("www/settings.xml", Settings("2.0.0", "", "remote.example"));
  SurveySettings s;
  EXPECT_FALSE(LoadSurveySettings(&s));
}

TEST_F(LoadSurveySettingsTest, FailedDownloadFallsBackToTheLocalFile) {
  PythonHttpServer www((root_ / "www").string());
  for (const std::string& url : {RefusedUrl(), www.url("/absent/")}) {
    SCOPED_TRACE(url);
    Write("program/settings.xml", Settings("1.0.0", DownloadTag(url), "local.example"));
    SurveySettings s;
    EXPECT_TRUE(LoadSurveySettings(&s));
    EXPECT_EQ(s.tracertTarget, "local.example");
  }
}

TEST_F(LoadSurveySettingsTest, UrlWithoutSlashGluesTheFileNameToTheLastSegment) {
  PythonHttpServer www((root_ / "www").string());
  Write("program/settings.xml", Settings("1.0.0", DownloadTag(www.url("/dir")), "local.example"));
  Write("www/dirsettings.xml", Settings("1.0.1", "", "glued.example"));
  Write("www/dir/settings.xml", Settings("1.0.2", "", "inside.example"));
  SurveySettings s;
  EXPECT_TRUE(LoadSurveySettings(&s));
  EXPECT_EQ(s.tracertTarget, "glued.example");
}

TEST_F(LoadSurveySettingsTest, LocalFileProblemsFail) {
  struct {
    const char* name;
    const char* content;  // null: no local file
  } cases[] = {
      {"missing local file", nullptr},
      {"no downloadUrl", "<settings><version>1.0.0</version></settings>"},
      {"empty downloadUrl", "<settings><version>1.0.0</version><downloadUrl/></settings>"},
      {"not XML", "garbage"},
      {"truncated", "<settings><version>1.0.0</version><downloadUrl>http://127.0.0.1:1/</down"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(root_ / "program" / "settings.xml");
    if (c.content) Write("program/settings.xml", c.content);
    SurveySettings s;
    EXPECT_FALSE(LoadSurveySettings(&s));
  }
}

TEST_F(LoadSurveySettingsTest, BrokenRemoteCopyFailsWithoutFallback) {
  PythonHttpServer www((root_ / "www").string());
  Write("program/settings.xml", Settings("1.0.0", DownloadTag(www.url("/")), "local.example"));
  Write("www/settings.xml", "<settings><version>1.0.0</version><mailInfo>");
  SurveySettings s;
  EXPECT_FALSE(LoadSurveySettings(&s));
}

TEST(ProgramDirectory, ExecutableFolderUnlessOverridden) {
  unsetenv(kProgramDirEnv);
  std::string dir = ProgramDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  EXPECT_TRUE(fs::exists(dir + "test_server"));
  ScopedEnv env(kProgramDirEnv, "/opt/vela");
  EXPECT_EQ(ProgramDirectory(), "/opt/vela/");
  ScopedEnv tmp("TMPDIR", "");
  EXPECT_EQ(TempDirectory(), "/tmp/");
}

}  // namespace
