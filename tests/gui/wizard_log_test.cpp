// The wizard's log file: its own lines from info level up and Qt's warnings,
// in a private file under the XDG state folder, the Discovery log beside it;
// only when the settings turn the log on.
#include <gtest/gtest.h>

#include <QtGlobal>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "app/app_log.h"
#include "app/qt/wizard_log.h"
#include "diag/diag_log.h"
#include "dis/base/kex_log.h"
#include "support/file_text.h"

using namespace vela;

namespace fs = std::filesystem;

namespace {

class WizardLog : public testing::Test {
 protected:
  void SetUp() override {
    const char* old = std::getenv("XDG_STATE_HOME");
    hadState_ = old != nullptr;
    if (hadState_) oldState_ = old;
    state_ = fs::current_path() / "state";
    fs::remove_all(state_);
    setenv("XDG_STATE_HOME", state_.c_str(), 1);
  }
  void TearDown() override {
    // Back to what the other tests expect of the process.
    qInstallMessageHandler(nullptr);
    CloseDiagFile();
    KexLog_SetFileChoice(KEX_LOG_FILE_ON);
    SetDiagThreshold(DiagLevel::kWarning);
    kexLogSetFolder(nullptr);
    KexLog_SetDebuggerChannel(true);
    if (hadState_) {
      setenv("XDG_STATE_HOME", oldState_.c_str(), 1);
    } else {
      unsetenv("XDG_STATE_HOME");
    }
  }
  fs::path state_;
  bool hadState_ = false;
  std::string oldState_;
};

TEST_F(WizardLog, LinesAndQtWarningsGoToAPrivateFileUnderTheStateFolder) {
  std::string path, error;
  ASSERT_TRUE(StartWizardLog(&path, &error)) << error;
  EXPECT_EQ(path, (state_ / "vela" / "vela-survey.log").string());
  Diag(DiagLevel::kInfo, "settings loaded");
  Diag(DiagLevel::kVerbose, "SMTP dialogue line");
  qWarning("a widget complained");
  // Nothing is written until the settings say <log>on</log>.
  EXPECT_FALSE(fs::exists(state_));
  FollowSettingsLogSwitch(true);

  const std::string text = vela_test::ReadFileText(path);
  EXPECT_NE(text.find("settings loaded"), std::string::npos) << text;
  EXPECT_NE(text.find("Qt: a widget complained"), std::string::npos) << text;
  EXPECT_EQ(text.find("SMTP dialogue line"), std::string::npos) << text;
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((state_ / "vela").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // The Discovery log goes beside it, whatever the working folder.
  ASSERT_TRUE(KexLog_Open());
  ASSERT_NE(KexLog_FileName(), nullptr);
  EXPECT_EQ(fs::path(KexLog_FileName()).parent_path(), state_ / "vela");
  KexLog_Close();
}

TEST_F(WizardLog, LogOffLeavesNoFile) {
  std::string path, error;
  ASSERT_TRUE(StartWizardLog(&path, &error)) << error;
  // The Discovery platform starts before the settings are read, state folder or not.
  ASSERT_TRUE(KexLog_Open());
  KEX_LOG(KEX_LOG_INFO, "WizardLogTest", "library line");
  Diag(DiagLevel::kInfo, "settings loaded");
  qWarning("a widget complained");
  FollowSettingsLogSwitch(false);
  Diag(DiagLevel::kWarning, "after the settings");
  KEX_LOG(KEX_LOG_INFO, "WizardLogTest", "library line after the settings");
  KexLog_Close();
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(state_, ec))
    if (!e.is_directory()) files.push_back(e.path().string());
  EXPECT_TRUE(files.empty()) << testing::PrintToString(files);
}

TEST_F(WizardLog, AStateFolderThatIsAFileLeavesTheErrorsOnStandardError) {
  const fs::path file = fs::current_path() / "state-file";
  std::ofstream(file) << "not a folder";
  setenv("XDG_STATE_HOME", file.c_str(), 1);
  std::string path, error;
  ASSERT_TRUE(StartWizardLog(&path, &error)) << error;
  testing::internal::CaptureStderr();
  FollowSettingsLogSwitch(true);
  Diag(DiagLevel::kError, "still seen");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("the log file cannot be written"), std::string::npos) << err;
  EXPECT_NE(err.find("still seen"), std::string::npos) << err;
}

}  // namespace
