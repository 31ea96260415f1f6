// What the survey's lab tests share: a program folder whose settings.xml names
// the lab's HTTP server as download location (and the current copy written
// into the server's folder), the environment the survey runs with, and the
// mail that reaches the lab's SMTP server with its archive opened again.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/lab_inventory.h"
#include "support/file_text.h"

namespace lab_survey {

namespace fs = std::filesystem;

inline std::string Fact(const std::string& node, const std::string& key) {
  return LabInventory::Get().Value(node, key);
}
inline std::string Service(const std::string& key) { return Fact("service", key); }

inline bool LabPresent() { return LabInventory::Get().Loaded() && !Service("www_dir").empty(); }

inline const char kZipPass[] = "k7q2x9";

// A settings file for the lab. PORTS are (protocol, inventory key of the
// service host's port); the body template asks for the route and port sections.
// EXTRA (elements such as okapiServer and cautionList) goes in before the end;
// BODY is the mail's body template.
inline const char kBodyRoutePorts[] = "調査結果\n%T\n%P";
inline std::string SettingsXml(const std::vector<std::pair<std::string, std::string>>& ports,
                               const std::string& version = "1.0.0", const std::string& extra = "",
                               const std::string& body = kBodyRoutePorts) {
  std::ostringstream x;
  x << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n"
    << "  <version>" << version << "</version>\n  <log>off</log>\n"
    << "  <tracert><target>" << Fact("lab", "traceroute_target") << "</target></tracert>\n"
    << "  <mailInfo>\n"
    << "    <smtpServerAddress>" << Service("smtp_host") << "</smtpServerAddress>\n"
    << "    <smtpServerPort>" << Service("smtps_port") << "</smtpServerPort>\n"
    << "    <ssl>on</ssl>\n"
    << "    <userId>" << Service("smtp_user") << "</userId>\n"
    << "    <password2>" << Service("smtp_password") << "</password2>\n"
    << "    <zippass>" << kZipPass << "</zippass>\n"
    << "    <sendFrom>survey-tool@home.lan</sendFrom>\n"
    << "    <sendTo><to>support@vela.example</to></sendTo>\n"
    << "    <subject>Vela調査 Ver.%V</subject>\n"
    << "    <text>" << body << "</text>\n"
    << "  </mailInfo>\n"
    << "  <downloadUrl>http://" << Service("ip") << "/</downloadUrl>\n"
    << "  <portList>\n";
  for (const auto& [protocol, key] : ports)
    x << "    <" << protocol << "><Port>" << Service(key) << "</Port><Host>" << Service("ip") << "</Host></"
      << protocol << ">\n";
  x << "  </portList>\n" << extra << "</settings>\n";
  return x.str();
}

// A program folder, a temporary folder and a lock folder, new for each
// object, under the test's working directory, and the environment that points
// the survey at them.
struct SurveyDirs {
  fs::path program, temp, lock, state;

  SurveyDirs() {
    static int serial = 0;
    fs::path base = fs::current_path() / ("survey-" + std::to_string(++serial));
    program = base / "program";
    temp = base / "tmp";
    lock = base / "lock";
    state = base / "state";  // XDG_STATE_HOME: the log and any kept report
    for (const fs::path& p : {program, temp, lock}) fs::create_directories(p);
  }
  // The local copy names the download location but would give another
  // verdict: an ignored download shows in the result. The current copy goes
  // to the lab's HTTP server.
  void WriteSettings(const std::vector<std::pair<std::string, std::string>>& ports, const std::string& extra = "",
                     const std::string& body = kBodyRoutePorts) const {
    std::ofstream(program / "settings.xml") << SettingsXml({{"TCP", "tcp_refused"}, {"TCP", "tcp_open"}});
    std::ofstream(fs::path(Service("www_dir")) / "settings.xml") << SettingsXml(ports, "1.0.0", extra, body);
  }
  // The same with a served copy of the caller's own making.
  void WriteServedSettings(const std::string& xml) const {
    std::ofstream(program / "settings.xml") << SettingsXml({{"TCP", "tcp_refused"}, {"TCP", "tcp_open"}});
    std::ofstream(fs::path(Service("www_dir")) / "settings.xml") << xml;
  }
  // "VAR=value ..." for a child process. The deployment file holds the keys
  // of the lab's device server.
  std::string Env() const {
    return "VELA_PROGRAM_DIR='" + program.string() + "' TMPDIR='" + temp.string() + "' VELA_LOCK_DIR='" +
           lock.string() + "' XDG_STATE_HOME='" + state.string() + "' VELA_CA_FILE='" + Service("ca_cert") +
           "' VELA_DEPLOY_CONF='" + Service("devserver_deploy_conf") + "'";
  }
  // The same for this process.
  void SetEnv() const {
    setenv("VELA_PROGRAM_DIR", program.c_str(), 1);
    setenv("TMPDIR", temp.c_str(), 1);
    setenv("VELA_LOCK_DIR", lock.c_str(), 1);
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    setenv("VELA_CA_FILE", Service("ca_cert").c_str(), 1);
    setenv("VELA_DEPLOY_CONF", Service("devserver_deploy_conf").c_str(), 1);
  }
};

// vela-survey-cli of the same build: $VELA_SURVEY_CLI, else next to the test
// in the build tree (tests/lab/lab_app → src/cli/vela-survey-cli).
inline std::string CliPath() {
  const char* env = std::getenv("VELA_SURVEY_CLI");
  if (env != nullptr && *env != '\0') return env;
  fs::path build = fs::canonical("/proc/self/exe").parent_path().parent_path().parent_path();
  return (build / "src" / "cli" / "vela-survey-cli").string();
}

struct CliRun {
  int status = -1;
  std::string out, err;
};

// Runs the CLI with ARGS in the environment of DIRS to its end; NAME tells
// apart the output files of runs that overlap.
inline CliRun RunCli(const SurveyDirs& dirs, const std::string& args, const std::string& name = "cli") {
  CliRun r;
  std::string cmd = "env " + dirs.Env() + " '" + CliPath() + "' " + args + " > " + name + ".out 2> " + name + ".err";
  int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = vela_test::ReadFileText(name + ".out");
  r.err = vela_test::ReadFileText(name + ".err");
  return r;
}

// Starts the CLI like RunCli without waiting for it; the pid is the CLI's own
// (the shell execs it). -1 when it cannot be started.
inline pid_t StartCli(const SurveyDirs& dirs, const std::string& args, const std::string& name) {
  const std::string cmd = "exec env " + dirs.Env() + " '" + CliPath() + "' " + args + " > " + name + ".out 2> " +
                          name + ".err";
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

// True while a started CLI runs (it has not ended, not even as a zombie).
inline bool CliRunning(pid_t pid) {
  const std::string stat = vela_test::ReadFileText("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');  // the command name may hold anything
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Waits while the started CLI runs until CONDITION holds; false when the CLI
// ended first or the generous bound passed.
template <typename Condition>
bool WaitWhileCliRuns(pid_t pid, Condition condition, std::chrono::seconds bound = std::chrono::seconds(60)) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (!CliRunning(pid) || std::chrono::steady_clock::now() > until) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Waits until the standard output of the CLI started as NAME announces STAGE.
inline bool WaitForStage(pid_t pid, const std::string& name, const std::string& stage) {
  return WaitWhileCliRuns(pid, [&] { return vela_test::ReadFileText(name + ".out").find(stage) != std::string::npos; });
}

// The exit status of a started CLI that is expected to end by itself; one
// still running after a generous while is killed and counts as -1.
inline int WaitCliEnds(pid_t pid, std::chrono::seconds bound = std::chrono::seconds(120)) {
  if (!WaitWhileCliRuns(pid, [] { return false; }, bound) && CliRunning(pid)) kill(pid, SIGKILL);
  int raw = 0;
  if (waitpid(pid, &raw, 0) != pid) return -1;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// A test of the CLI in the lab: the lab and the program present, fresh folders.
class CliLab : public testing::Test {
 protected:
  void SetUp() override {
    if (!LabPresent()) GTEST_FAIL() << "no lab inventory: run inside the household lab";
    if (!fs::exists(CliPath())) GTEST_FAIL() << "vela-survey-cli not built: " << CliPath();
  }
  SurveyDirs dirs_;
};

inline std::set<std::string> Mails() {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(Service("smtp_maildir"), ec))
    if (e.is_regular_file()) names.insert(e.path().string());
  return names;
}

// The first message stored since BEFORE; waits up to 10 s for the server to
// write it. Empty when none came.
inline std::string NewMail(const std::set<std::string>& before) {
  for (int i = 0; i < 100; ++i) {
    for (const std::string& name : Mails())
      if (!before.count(name)) return name;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return std::string();
}

// The "survey.txt" of the mail's ZIP attachment, opened with `unzip -P` and
// the archive password; a text starting with "ERROR" when that fails.
inline std::string SurveyTextOfMail(const std::string& eml, const std::string& zippass = kZipPass) {
  fs::path work = fs::current_path() / "attachment";
  fs::remove_all(work);
  fs::create_directories(work);
  std::ofstream(work / "extract.py") << "import email, sys\n"
                                        "m = email.message_from_binary_file(open(sys.argv[1], 'rb'))\n"
                                        "for part in m.walk():\n"
                                        "    if part.get_content_maintype() not in ('multipart', 'text'):\n"
                                        "        open(sys.argv[2], 'wb').write(part.get_payload(decode=True))\n"
                                        "        sys.exit(0)\n"
                                        "sys.exit(1)\n";
  std::string cmd = "/usr/bin/python3 '" + (work / "extract.py").string() + "' '" + eml + "' '" +
                    (work / "survey.zip").string() + "'";
  if (std::system(cmd.c_str()) != 0) return "ERROR: no attachment in " + eml;
  cmd = "cd '" + work.string() + "' && unzip -q -P '" + zippass + "' survey.zip > unzip.log 2>&1";
  if (std::system(cmd.c_str()) != 0) return "ERROR: unzip: " + vela_test::ReadFileText(work / "unzip.log");
  if (!fs::exists(work / "survey.txt")) return "ERROR: no survey.txt in the archive";
  return vela_test::ReadFileText(work / "survey.txt");
}

}  // namespace lab_survey
