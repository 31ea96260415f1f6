// The settings' "log" switch decides whether a front-end leaves log files:
// until the settings are read the lines wait; off leaves no file at all, with
// the errors on standard error; on writes both files, private, with what was
// held.
#include "app/app_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dis/base/kex_log.h"
#include "support/file_text.h"

namespace fs = std::filesystem;

namespace vela {
namespace {

class AppLog : public testing::Test {
 protected:
  void TearDown() override {
    // Back to what the other tests of the process expect.
    CloseDiagFile();
    SetDiagThreshold(DiagLevel::kWarning);
    KexLog_Close();
    KexLog_SetFileChoice(KEX_LOG_FILE_ON);
    kexLogSetFolder(nullptr);
    KexLog_SetDebuggerChannel(true);
  }
};

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(folder)) files.push_back(e.path());
  return files;
}

unsigned Mode(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST_F(AppLog, NoFileUnlessTheSettingsTurnTheLogOn) {
  for (const bool on : {false, true}) {
    SCOPED_TRACE(on ? "log on" : "log off");
    const fs::path folder = fs::current_path() / (on ? "app-log-on" : "app-log-off");
    fs::remove_all(folder);
    fs::create_directories(folder);
    SetDiagThreshold(DiagLevel::kWarning);
    RouteLibraryLog(folder.string(), LogFileChoice::kBySettings);
    ASSERT_TRUE(KexLog_Open());
    std::string error;
    ASSERT_TRUE(RouteDiagnostics((folder / "vela-survey.log").string(), LogFileChoice::kBySettings, &error)) << error;

    testing::internal::CaptureStderr();
    KEX_LOG(KEX_LOG_INFO, "AppLogTest", "library line before the settings");
    Diag(DiagLevel::kWarning, "warning before the settings");
    Diag(DiagLevel::kError, "error before the settings");
    EXPECT_TRUE(FilesIn(folder).empty()) << "nothing is written while the settings are unread";
    FollowSettingsLogSwitch(on);
    Diag(DiagLevel::kWarning, "warning after the settings");
    Diag(DiagLevel::kError, "error after the settings");
    KEX_LOG(KEX_LOG_INFO, "AppLogTest", "library line after the settings");
    const std::string err = testing::internal::GetCapturedStderr();
    KexLog_Close();
    CloseDiagFile();

    // The error that came before the choice reached the terminal at once;
    // warnings and the library's lines never do.
    EXPECT_NE(err.find("error before the settings"), std::string::npos) << err;
    EXPECT_EQ(err.find("warning"), std::string::npos) << err;
    EXPECT_EQ(err.find("library line"), std::string::npos) << err;
    EXPECT_EQ(err.find("error after the settings") != std::string::npos, !on) << err;

    const std::vector<fs::path> files = FilesIn(folder);
    if (!on) {
      EXPECT_TRUE(files.empty()) << testing::PrintToString(files);
      continue;
    }
    ASSERT_EQ(files.size(), 2u) << testing::PrintToString(files);
    const fs::path diag = folder / "vela-survey.log";
    const std::string text = vela_test::ReadFileText(diag);
    for (const char* line : {"warning before the settings", "error before the settings", "warning after the settings",
                             "error after the settings"})
      EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_LT(text.find("warning before"), text.find("warning after")) << text;
    for (const fs::path& file : files) {
      EXPECT_EQ(Mode(file), 0600u) << file;
      if (file == diag) continue;
      EXPECT_EQ(file.filename().string().rfind("libdis_", 0), 0u) << file;
      const std::string library = vela_test::ReadFileText(file);
      EXPECT_NE(library.find("library line before the settings"), std::string::npos) << library;
      EXPECT_NE(library.find("library line after the settings"), std::string::npos) << library;
    }
  }
}

}  // namespace
}  // namespace vela
