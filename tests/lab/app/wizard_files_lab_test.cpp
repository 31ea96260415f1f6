// The wizard's own program inside the lab's pc: with <log>off</log> it writes
// no file in the state folder, and a signal that ends it (a logout, Ctrl-C)
// takes its temporary folder, with the downloaded settings and their mail
// password, along.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "lab/app/lab_survey.h"

using namespace lab_survey;

namespace vela {
namespace {

class WizardFilesLab : public CliLab {};

TEST_F(WizardFilesLab, ASignalEndsItWithoutTheTemporaryFolderAndLogOffWritesNoFile) {
  const fs::path wizard = fs::path(CliPath()).parent_path().parent_path() / "app" / "qt" / "vela-survey";
  if (!fs::exists(wizard)) GTEST_SKIP() << "the wizard is not built: " << wizard;
  dirs_.WriteSettings({{"TCP", "tcp_open"}});  // <log>off</log>
  const std::string cmd = "exec env QT_QPA_PLATFORM=offscreen " + dirs_.Env() + " '" + wizard.string() +
                          "' -nologo > wizard.out 2> wizard.err";
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(pid, 0);

  // The terms page has read the settings: the downloaded copy is in the
  // wizard's own temporary folder.
  fs::path downloaded;
  const bool read = WaitWhileCliRuns(pid, [&] {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dirs_.temp, ec)) {
      if (e.path().filename().string().rfind("vela-survey.", 0) == 0 && fs::exists(e.path() / "settings.xml")) {
        downloaded = e.path() / "settings.xml";
        return true;
      }
    }
    return false;
  });
  kill(pid, SIGTERM);
  int raw = 0;
  ASSERT_EQ(waitpid(pid, &raw, 0), pid);
  ASSERT_TRUE(read) << vela_test::ReadFileText("wizard.err");
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 128 + SIGTERM) << raw;
  EXPECT_FALSE(fs::exists(downloaded.parent_path())) << "the temporary folder is left behind";

  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dirs_.state, ec))
    if (!e.is_directory()) files.push_back(e.path().string());
  EXPECT_TRUE(files.empty()) << "<log>off</log>: " << testing::PrintToString(files);
}

}  // namespace
}  // namespace vela
