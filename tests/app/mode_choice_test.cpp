// The mode page's rules: the check alone is always offered; the detection
// modes only where this process can capture, else greyed with the reason and
// the remedy that a user outside the group vela can act on.
#include "app/mode_choice.h"

#include <gtest/gtest.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/wizard_flow.h"

namespace {

TEST(ModeChoice, OnlyTheCheckIsOfferedWithoutCapture) {
  const std::string refused = vela::kNoCaptureRightsText;
  struct Case {
    int mode;
    bool withCapture, withoutCapture;
  } cases[] = {
      {vela::kModeCheckAndDetect, true, false},
      {vela::kModeCheckOnly, true, true},
      {vela::kModeDetectOnly, true, false},
      {3, false, false},
      {-1, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vela::SurveyModeAvailable(c.mode, ""), c.withCapture) << c.mode;
    EXPECT_EQ(vela::SurveyModeAvailable(c.mode, refused), c.withoutCapture) << c.mode;
  }
  EXPECT_EQ(vela::ModeRefusalText(""), "");
  const std::string text = vela::ModeRefusalText(refused);
  EXPECT_NE(text.find(refused), std::string::npos) << text;
  EXPECT_NE(text.find("ネットワーク診断のみ実施できます"), std::string::npos) << text;
}

// A process of an ordinary user with no helper to run: what the mode page
// would ask shows the reason and who to ask for what.
TEST(ModeChoice, AUserWhoCannotCaptureIsToldTheRemedy) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_fds[0]);
    setenv("VELA_NETCAP", "/nonexistent/vela-netcap", 1);
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    const std::string refusal = vela::DetectionRefusal();
    if (write(pipe_fds[1], refusal.data(), refusal.size()) != static_cast<ssize_t>(refusal.size())) _exit(4);
    _exit(0);
  }
  close(pipe_fds[1]);
  std::string refusal;
  char buffer[512];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) refusal.append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_NE(refusal.find("パケットキャプチャの権限がありません"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("管理者にグループ vela への追加を依頼し"), std::string::npos) << refusal;
}

}  // namespace
