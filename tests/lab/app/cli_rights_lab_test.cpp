// vela-survey-cli as different users of one machine, inside the lab's pc: a
// root run leaves nothing that refuses the next user's run; a user who may not
// capture runs the check alone and is told the remedy for detection; the
// settings' log switch decides whether a Discovery log is written; the files
// a run leaves are private and only in the program and state folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_messages.h"
#include "app/mode_choice.h"
#include "cli/cli_capture_rights.h"
#include "cli/cli_discover_options.h"
#include "cli/cli_exit.h"
#include "lab/app/lab_survey.h"

using namespace lab_survey;

namespace vela {
namespace {

// An ordinary user outside the group vela: nobody, without supplementary groups.
constexpr uid_t kUser = 65534;
constexpr gid_t kUserGroup = 65534;

class CliRightsLab : public CliLab {
 protected:
  void SetUp() override {
    CliLab::SetUp();
    // The lock folder is shared as /run/lock is: everyone writes, the sticky
    // bit keeps each one's files their own.
    fs::permissions(dirs_.lock, fs::perms(01777));
    // The user reaches the program and its folders through the test's own.
    fs::permissions(fs::current_path(), fs::perms(0711));
    fs::permissions(dirs_.program.parent_path(), fs::perms(0711));
  }

  // Files under FOLDER (recursively) with their modes, "path mode" each.
  static std::vector<std::string> Modes(const fs::path& folder) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec)) {
      struct stat st {};
      if (lstat(e.path().c_str(), &st) != 0) continue;
      char mode[8];
      snprintf(mode, sizeof mode, "%o", st.st_mode & 07777);
      found.push_back(e.path().string() + " " + mode);
    }
    return found;
  }

  static bool AnyNamed(const std::vector<std::string>& files, const std::string& part) {
    for (const std::string& f : files)
      if (f.find(part) != std::string::npos) return true;
    return false;
  }

  // Runs the CLI with ARGS as the ordinary user, in HOME (the user's own, its
  // working folder too); the survey's program and temporary folders are
  // handed over to the user first.
  CliRun RunAsUser(const fs::path& home, const std::string& args, const std::string& name,
                   const std::string& program = CliPath()) {
    fs::create_directories(home);
    for (const fs::path& p : {home, dirs_.program, dirs_.temp}) {
      if (chown(p.c_str(), kUser, kUserGroup) != 0) ADD_FAILURE() << "chown " << p;
      for (const auto& e : fs::recursive_directory_iterator(p))
        if (lchown(e.path().c_str(), kUser, kUserGroup) != 0) ADD_FAILURE() << "chown " << e.path();
    }
    const fs::path out = fs::current_path() / (name + ".out");
    const fs::path err = fs::current_path() / (name + ".err");
    const std::string cmd = "cd '" + home.string() + "' && setpriv --reuid=" + std::to_string(kUser) +
                            " --regid=" + std::to_string(kUserGroup) +
                            " --clear-groups env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME='" + home.string() +
                            "' VELA_PROGRAM_DIR='" + dirs_.program.string() + "' TMPDIR='" + dirs_.temp.string() +
                            "' VELA_LOCK_DIR='" + dirs_.lock.string() + "' '" + program + "' " + args + " > '" +
                            out.string() + "' 2> '" + err.string() + "'";
    CliRun r;
    const int raw = std::system(cmd.c_str());
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = vela_test::ReadFileText(out);
    r.err = vela_test::ReadFileText(err);
    return r;
  }
};

TEST_F(CliRightsLab, ARootRunThenAnOrdinaryUserRunsTheCheckAndIsToldWhyDetectionIsRefused) {
  if (std::system("command -v setpriv > /dev/null") != 0) GTEST_SKIP() << "setpriv (util-linux) is missing";
  dirs_.WriteSettings({{"TCP", "tcp_open"}});

  // Root first: it leaves the lock file behind, root's own.
  CliRun root = RunCli(dirs_, "--mode 1 --no-send", "root");
  ASSERT_EQ(root.status, kExitUsable) << root.err;
  const fs::path lock_file = dirs_.lock / "Global_QRZ_VELA_SURVEY_TOOL.lock";
  struct stat st {};
  ASSERT_EQ(stat(lock_file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);

  // The user runs the check: no false "already running", the report saved
  // private, nothing in the working folder, no Discovery log with <log>off</log>.
  const fs::path home = fs::current_path() / "home";
  CliRun check = RunAsUser(home, "--mode 1 --no-send --save " + (home / "report").string(), "user-check");
  EXPECT_EQ(check.status, kExitUsable) << check.err;
  EXPECT_EQ(check.err.find(AppMessageText(kMsgAlreadyRunning)), std::string::npos) << check.err;
  EXPECT_NE(check.out.find("Velaが使用可能です。"), std::string::npos) << check.out;
  const std::vector<std::string> files = Modes(home);
  EXPECT_TRUE(AnyNamed(files, "/report.txt 600")) << testing::PrintToString(files);
  EXPECT_FALSE(AnyNamed(files, "libdis_")) << testing::PrintToString(files);
  for (const std::string& f : files)
    EXPECT_TRUE(f.find("/report.txt ") != std::string::npos || f.find("/.local") != std::string::npos) << f;

  // Detection is refused before any work, with the reason and the remedy.
  for (const char* mode : {"0", "2"}) {
    CliRun detect = RunAsUser(home, std::string("--mode ") + mode + " --no-send", std::string("user-detect-") + mode);
    EXPECT_EQ(detect.status, kExitNoPrivilege) << mode << ": " << detect.err;
    EXPECT_NE(detect.err.find("グループ vela への追加を依頼し"), std::string::npos) << detect.err;
    EXPECT_NE(detect.err.find("vela-netcap"), std::string::npos) << detect.err;
    EXPECT_NE(detect.err.find(kCaptureRemedyText), std::string::npos) << detect.err;
    EXPECT_EQ(detect.out, "") << mode;
  }
  // vela-discover refuses the same user in the same words.
  const std::string discover = (fs::path(CliPath()).parent_path() / "vela-discover").string();
  CliRun found = RunAsUser(home, "-t 1 -q", "user-discover", discover);
  EXPECT_EQ(found.status, kDiscoverNoPrivilege) << found.err;
  EXPECT_NE(found.err.find(CaptureRightsRefusal()), std::string::npos) << found.err;

  // And the lock file the user's runs found stays usable by root again.
  EXPECT_EQ(RunCli(dirs_, "--mode 1 --no-send", "root-again").status, kExitUsable);
}

// The settings' "log" switch, with a short detection so that every file of a
// run is written: on, the Discovery log and the diagnostic log in the state
// folder and the exchange files in the program folder; off, none of them. Either way every file is
// private and the working folder stays empty.
TEST_F(CliRightsLab, TheLogSwitchDecidesAndEveryFileIsPrivate) {
  struct Case {
    const char* name;
    const char* log;
    bool written;
  } cases[] = {{"log-on", "on", true}, {"log-off", "off", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SurveyDirs dirs;
    std::string xml = SettingsXml({{"TCP", "tcp_open"}});
    xml.replace(xml.find("<log>off</log>"), 14, std::string("<log>") + c.log + "</log>");
    dirs.WriteServedSettings(xml);
    const fs::path& state = dirs.state;  // XDG_STATE_HOME of dirs.Env()
    const fs::path work = fs::current_path() / (std::string(c.name) + "-work");
    fs::create_directories(work);
    const fs::path err = fs::current_path() / (std::string(c.name) + ".err");
    const std::string cmd = "cd '" + work.string() + "' && env " + dirs.Env() + " '" + CliPath() +
                            "' --mode 2 --detect-seconds 3 --no-send > /dev/null 2> '" + err.string() + "'";
    const int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), kExitUsable) << vela_test::ReadFileText(err);

    EXPECT_TRUE(fs::is_empty(work)) << testing::PrintToString(Modes(work));
    const std::vector<std::string> logs = Modes(state);
    EXPECT_EQ(AnyNamed(logs, "libdis_"), c.written) << testing::PrintToString(logs);
    EXPECT_EQ(AnyNamed(logs, "vela-survey.log"), c.written) << testing::PrintToString(logs);
    const std::vector<std::string> program = Modes(dirs.program);
    EXPECT_EQ(AnyNamed(program, "send.dat 600"), c.written) << testing::PrintToString(program);
    EXPECT_TRUE(AnyNamed(program, "result_log_")) << testing::PrintToString(program);
    for (const std::vector<std::string>* files : {&logs, &program}) {
      for (const std::string& f : *files) {
        if (f.find("settings.xml") != std::string::npos) continue;  // the test's own
        const std::string mode = f.substr(f.rfind(' ') + 1);
        EXPECT_TRUE(mode == "600" || (fs::is_directory(f.substr(0, f.rfind(' '))) && mode == "700")) << f;
      }
    }
  }
}

}  // namespace
}  // namespace vela
