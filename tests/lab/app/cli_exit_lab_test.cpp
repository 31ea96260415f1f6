// vela-survey-cli as a script sees it, inside the lab's pc: the exit codes of
// real runs, refusals before any network work, quiet standard error, the JSON
// result, and Ctrl-C / SIGTERM leaving nothing behind.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "app/app_messages.h"
#include "app/instance_lock.h"
#include "cli/cli_exit.h"
#include "lab/app/lab_survey.h"

using namespace lab_survey;

namespace vela {
namespace {

class CliExitLab : public CliLab {
 protected:
  // Files in FOLDER (recursively), for "nothing was left behind".
  static std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec)) names.push_back(e.path().string());
    return names;
  }
  // Processes still carrying this test's temporary folder in their
  // environment: children of the CLI that outlived it.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> found;
    const std::string marker = "TMPDIR=" + dirs_.temp.string();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
      const std::string pid = e.path().filename();
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string env = vela_test::ReadFileText(e.path() / "environ");
      if (env.find(marker + '\0') != std::string::npos || env.find(marker) + marker.size() == env.size())
        found.push_back(pid + " " + vela_test::ReadFileText(e.path() / "cmdline"));
    }
    return found;
  }
  // What shows that a stage's work is under way: a capture open, a UDP probe
  // out, or a TCP connection held to a port of the service host.
  enum class Work { kCapture, kUdp, kTcpToService };

  // True when the CLI PID or one of its children holds a socket of WORK's
  // kind (for kTcpToService: connected to the service host's PORT_KEY).
  static bool WorkUnderWay(pid_t pid, Work work, const std::string& port_key = "") {
    const std::set<std::string> inodes = SocketInodes(pid);
    const std::string table = work == Work::kCapture ? "packet" : work == Work::kUdp ? "udp" : "tcp";
    std::istringstream lines(vela_test::ReadFileText("/proc/" + std::to_string(pid) + "/net/" + table));
    std::string line;
    std::getline(lines, line);  // the heading
    while (std::getline(lines, line)) {
      std::vector<std::string> fields;
      std::istringstream words(line);
      for (std::string word; words >> word;) fields.push_back(word);
      if (fields.size() < 9) continue;
      // packet: the inode is the last field; tcp and udp: the tenth.
      const std::string& inode = work == Work::kCapture ? fields.back() : fields.size() > 9 ? fields[9] : "";
      if (inodes.count(inode) == 0) continue;
      if (work != Work::kTcpToService) return true;
      if (fields[2] == ProcNetAddress(Service("ip"), Service(port_key)) && fields[3] == "01") return true;  // established
    }
    return false;
  }

 private:
  // The socket inodes of PID and of its children.
  static std::set<std::string> SocketInodes(pid_t pid) {
    std::vector<std::string> pids = {std::to_string(pid)};
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
      if (e.path().filename().string().find_first_not_of("0123456789") != std::string::npos) continue;
      const std::string stat = vela_test::ReadFileText(e.path() / "stat");
      const size_t close = stat.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(stat.substr(close + 1));
      std::string state, parent;
      rest >> state >> parent;
      if (parent == std::to_string(pid)) pids.push_back(e.path().filename());
    }
    std::set<std::string> inodes;
    for (const std::string& p : pids) {
      for (const auto& e : fs::directory_iterator("/proc/" + p + "/fd", ec)) {
        const std::string target = fs::read_symlink(e.path(), ec).string();
        if (target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
      }
    }
    return inodes;
  }
  // An IPv4 address and port as /proc/net/tcp shows them.
  static std::string ProcNetAddress(const std::string& ip, const std::string& port) {
    in_addr addr{};
    inet_pton(AF_INET, ip.c_str(), &addr);
    char text[16];
    snprintf(text, sizeof text, "%08X:%04X", addr.s_addr, static_cast<unsigned>(std::stoi(port)));
    return text;
  }
};

// Settings whose mail goes to PORT_KEY of the service host, without TLS.
std::string PlainMailSettings(const std::vector<std::pair<std::string, std::string>>& ports,
                              const std::string& port_key) {
  return std::regex_replace(SettingsXml(ports), std::regex("<smtpServerPort>[0-9]+</smtpServerPort>\\s*<ssl>on</ssl>"),
                            "<smtpServerPort>" + Service(port_key) + "</smtpServerPort><ssl>off</ssl>");
}

TEST_F(CliExitLab, AUsableRunIsQuietOnStandardErrorAndItsJsonHoldsTheWholeResult) {
  dirs_.WriteSettings({{"TCP", "tcp_open"}, {"UDP", "udp_answer"}});
  CliRun r = RunCli(dirs_, "--mode=1 --send --customer 'ラボ 静' --licence LAB0054321 --json result.json", "quiet");
  ASSERT_EQ(r.status, kExitUsable) << r.err;
  EXPECT_EQ(r.err, "") << "a run that went well says nothing on standard error";
  // Not a terminal: no live line, no escape sequence; each stage once; the
  // verdict and the summary last.
  EXPECT_EQ(r.out.find('\r'), std::string::npos);
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  for (const char* stage : {"== 設定ファイルの取得 ==", "== 通信の確認", "== 報告書の作成と送信 ==", "== 結果 =="}) {
    const size_t at = r.out.find(stage);
    EXPECT_NE(at, std::string::npos) << stage << "\n" << r.out;
    EXPECT_EQ(r.out.find(stage, at + 1), std::string::npos) << stage << " twice";
  }
  const std::string tail = r.out.substr(r.out.find("== 結果 =="));
  EXPECT_NE(tail.find("判定: 通信の確認が完了しました Velaが使用可能です。"), std::string::npos) << tail;
  EXPECT_NE(tail.find("送信: 送信しました"), std::string::npos) << tail;
  EXPECT_NE(tail.find("送信先: support@vela.example  ("), std::string::npos) << "to whom and when\n" << tail;
  // The route output appears once: the router's address is in it.
  const std::string router = Fact("router", "ip");
  const size_t first = r.out.find(router);
  ASSERT_NE(first, std::string::npos) << r.out;

  const std::string check =
      "/usr/bin/python3 -c 'import json, sys; d = json.load(open(\"result.json\", encoding=\"utf-8\")); "
      "c = d[\"check\"]; "
      "assert d[\"exit_code\"] == 0 and d[\"mode\"] == 1 and c[\"usable\"] is True, d; "
      "assert [(p[\"protocol\"], p[\"port\"], p[\"reachable\"]) for p in c[\"ports\"]] == "
      "[(\"TCP\", " + Service("tcp_open") + ", True), (\"UDP\", " + Service("udp_answer") + ", True)], c; "
      "assert \"" + router + "\" in c[\"route\"]; "
      "assert d[\"detection\"] is None and d[\"delivery\"][\"mail_delivered\"] is True, d; "
      "assert d[\"delivery\"][\"sent_to\"] == [\"support@vela.example\"] and len(d[\"delivery\"][\"sent_at\"]) == 19, d'";
  EXPECT_EQ(std::system(check.c_str()), 0) << vela_test::ReadFileText("result.json");
}

TEST_F(CliExitLab, ARefusedPortExitsUnusableAndARefusedMailExitsMailFailed) {
  dirs_.WriteSettings({{"TCP", "tcp_open"}, {"TCP", "tcp_refused"}});
  CliRun unusable = RunCli(dirs_, "--mode 1 --no-send", "unusable");
  EXPECT_EQ(unusable.status, kExitUnusable) << unusable.err;
  EXPECT_NE(unusable.out.find("TCP " + Service("ip") + ":" + Service("tcp_refused") + " 通信不可"),
            std::string::npos)
      << unusable.out;

  // The lab's busy server greets with 554: every attempt fails. A failed mail
  // outranks the verdict.
  const std::string xml = PlainMailSettings({{"TCP", "tcp_open"}}, "smtp_busy_port");
  ASSERT_NE(xml.find(Service("smtp_busy_port")), std::string::npos);
  dirs_.WriteServedSettings(xml);
  CliRun refused = RunCli(dirs_, "--mode 1 --send --customer 'ラボ 拒否' --licence LAB0055555", "refused");
  EXPECT_EQ(refused.status, kExitMailFailed) << refused.err;
  EXPECT_NE(refused.out.find("送信: 送信できませんでした"), std::string::npos) << refused.out;
  EXPECT_TRUE(FilesIn(dirs_.temp).empty()) << "the report folder and archive are removed";

  // ... but the survey is not lost: one line on stderr, with the program's
  // name, the reason and where the report and its archive are kept.
  ASSERT_EQ(refused.err.rfind("vela-survey-cli: ", 0), 0u) << refused.err;
  ASSERT_EQ(refused.err.find('\n'), refused.err.size() - 1) << "one line\n" << refused.err;
  EXPECT_NE(refused.err.find(AppMessageText(kMsgMailFailed)), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("no connection to the mail server " + Service("smtp_host")), std::string::npos)
      << refused.err;
  std::smatch kept;
  ASSERT_TRUE(std::regex_search(refused.err, kept,
                                std::regex("kept in (/\\S+\\.txt) and its archive in (/\\S+\\.zip); "
                                           "vela-survey-cli --send-again (/\\S+) sends it again")))
      << refused.err;
  const fs::path report = kept[1].str(), archive = kept[2].str(), folder = kept[3].str();
  EXPECT_EQ(report.parent_path(), folder);
  EXPECT_EQ(folder.parent_path(), dirs_.state / "vela");
  for (const fs::path& f : {dirs_.state / "vela", folder})
    EXPECT_EQ(fs::status(f).permissions() & fs::perms::all, fs::perms::owner_all) << f;
  for (const fs::path& file : {report, archive}) {
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << file;
  }
  EXPECT_NE(vela_test::ReadFileText(report).find("LAB0055555"), std::string::npos);
  const std::string opened = "unzip -qq -o -P " + std::string(kZipPass) + " '" + archive.string() + "' -d opened";
  ASSERT_EQ(std::system(opened.c_str()), 0);
  EXPECT_NE(vela_test::ReadFileText("opened/survey.txt").find("LAB0055555"), std::string::npos);
  EXPECT_NE(refused.out.find("保管: " + report.string()), std::string::npos) << refused.out;

  // Sending it again while the server still refuses keeps it where it is, in
  // the same words; once the mail goes out, the kept folder goes.
  CliRun still = RunCli(dirs_, "--send-again", "still-refused");
  EXPECT_EQ(still.status, kExitMailFailed) << still.err;
  EXPECT_NE(still.err.find("; the report is kept in " + report.string()), std::string::npos) << still.err;
  EXPECT_TRUE(std::regex_search(still.err, std::regex("^vela-survey-cli: [^\n]*\n$"))) << still.err;
  EXPECT_TRUE(fs::exists(report));
  EXPECT_EQ(std::distance(fs::directory_iterator(dirs_.state / "vela"), fs::directory_iterator()), 1);

  dirs_.WriteSettings({{"TCP", "tcp_open"}});
  const auto before = Mails();
  CliRun sent = RunCli(dirs_, "--send-again " + folder.string(), "sent-again");
  EXPECT_EQ(sent.status, kExitUsable) << sent.err;
  EXPECT_EQ(sent.err, "");
  EXPECT_NE(sent.out.find("送信: 送信しました"), std::string::npos) << sent.out;
  EXPECT_NE(sent.out.find("送信先: support@vela.example"), std::string::npos) << sent.out;
  const std::string eml = NewMail(before);
  ASSERT_FALSE(eml.empty()) << "no mail reached " << Service("smtp_maildir");
  const std::string survey = SurveyTextOfMail(eml);
  EXPECT_NE(survey.find("お客様名： ラボ 拒否\r\nライセンスNo.： LAB0055555\r\n"), std::string::npos) << survey;
  EXPECT_NE(survey.find("TCP," + Service("tcp_open") + ",通信可"), std::string::npos) << survey;
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(FilesIn(dirs_.temp).empty());

  // Nothing is left to send.
  CliRun nothing = RunCli(dirs_, "--send-again", "nothing-kept");
  EXPECT_EQ(nothing.status, kExitUsage) << nothing.err;
  EXPECT_NE(nothing.err.find("no kept survey to send again"), std::string::npos) << nothing.err;
}

TEST_F(CliExitLab, BadOutputsCustomersAndAdaptersAreRefusedBeforeAnyNetworkWork) {
  dirs_.WriteSettings({{"TCP", "tcp_open"}});
  fs::create_directories("a-folder");
  std::ofstream("target.txt") << "keep";
  fs::remove("link.txt");
  fs::create_symlink("target.txt", "link.txt");
  struct Case {
    std::string args;
    int status;
    std::string says;
  } cases[] = {
      {"--no-send --save a-folder", kExitOutputFailed, "a-folder: Is a directory"},
      {"--no-send --save link.txt", kExitOutputFailed, "link.txt: Is a symbolic link"},
      {"--no-send --save no-such-folder/report", kExitOutputFailed, "no-such-folder/report.txt: No such file or directory"},
      {"--no-send --json /proc/version/x", kExitOutputFailed, "Not a directory"},
      {"--no-send --save /sys/report", kExitOutputFailed, "/sys/report.txt: "},
      {"--no-send --log-dir target.txt", kExitOutputFailed, "Not a directory"},
      {"--send --licence LAB0012345 --customer \"$(printf 'a\\rb')\"", kExitUsage, AppMessageText(kMsgBadCustomerName)},
      {"--send --customer ok --licence \"$(printf 'LAB\\033[2J12')\"", kExitUsage, AppMessageText(kMsgBadLicence)},
      {"--send --customer \"$(printf '\\377\\376')\" --licence LAB0012345", kExitUsage, AppMessageText(kMsgBadCustomerName)},
      {"--send", kExitUsage, AppMessageText(kMsgNoCustomer)},
      {"--mode=4 --no-send", kExitUsage, "try --help"},
      {"--no-send --adapter nosuch0", kExitNoAdapter, "no Ethernet-type adapter named nosuch0"},
      {"--no-send --adapter lo", kExitNoAdapter, "lo is the loopback interface"},
  };
  int serial = 0;
  for (const Case& c : cases) {
    CliRun r = RunCli(dirs_, c.args, "refuse" + std::to_string(++serial));
    EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    EXPECT_EQ(r.out.find("== 設定ファイルの取得"), std::string::npos) << c.args << ": the survey started\n" << r.out;
    EXPECT_TRUE(std::regex_search(r.err, std::regex("^vela-survey-cli: [^\n]*\n(vela-survey-cli: [^\n]*\n)*$")))
        << c.args << ": every line with the program's name\n" << r.err;
  }
  EXPECT_EQ(vela_test::ReadFileText("target.txt"), "keep");
  // An adapter that cannot be used lists those that can.
  CliRun r = RunCli(dirs_, "--no-send --adapter nosuch0", "adapters");
  EXPECT_NE(r.err.find("adapters that can be surveyed"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(Fact("pc", "ip")), std::string::npos) << r.err;
  EXPECT_TRUE(std::regex_search(r.err, std::regex("^(vela-survey-cli: [^\n]*\n)+$"))) << r.err;
  // Nothing reached the network: no result log, no downloaded settings.
  for (const std::string& name : FilesIn(dirs_.program))
    EXPECT_EQ(fs::path(name).filename(), "settings.xml") << name << " was written";
}

// Ctrl-C or SIGTERM in the middle of a stage: the code for "interrupted", and
// no temporary file, no child process and no lock are left.
TEST_F(CliExitLab, ASignalInTheMiddleOfAStageEndsTheSurveyCleanly) {
  ASSERT_FALSE(Service("devserver_url").empty()) << "the lab runs no device server";
  // The silent UDP port keeps the check busy for its three attempts; the open
  // TCP port never greets, so the mail waits for its greeting with the
  // report's folder and archive in place.
  const std::string busy = SettingsXml({{"TCP", "tcp_open"}, {"UDP", "udp_silent"}});
  const std::string mute_mail = PlainMailSettings({{"TCP", "tcp_open"}}, "tcp_open");
  struct Case {
    const char* name;
    int signal;
    std::string args;
    const std::string& settings;
    const char* stage;  // sent once this stage is announced
    Work work;          // and its work is seen under way
  } cases[] = {
      {"detect-term", SIGTERM, "--mode 2 --no-send --detect-seconds 60 --scan-ports 22,80", busy, "== 機器の検出",
       Work::kCapture},
      {"check-int", SIGINT, "--mode 1 --no-send", busy, "== 通信の確認", Work::kUdp},
      {"mail-term", SIGTERM, "--mode 1 --send --customer 'ラボ 中断' --licence LAB0077777", mute_mail,
       "== 報告書の作成と送信", Work::kTcpToService},
  };
  for (const Case& c : cases) {
    dirs_.WriteServedSettings(c.settings);
    const pid_t pid = StartCli(dirs_, c.args, c.name);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitForStage(pid, c.name, c.stage)) << c.name << ": " << vela_test::ReadFileText(std::string(c.name) + ".out");
    EXPECT_TRUE(WaitWhileCliRuns(pid, [&] { return WorkUnderWay(pid, c.work, "tcp_open"); }))
        << c.name << ": the stage's work was never seen";
    EXPECT_FALSE(FilesIn(dirs_.temp).empty()) << c.name << ": the run's temporary folder is missing";
    kill(pid, c.signal);
    EXPECT_EQ(WaitCliEnds(pid), kExitInterrupted) << c.name << ": " << vela_test::ReadFileText(std::string(c.name) + ".err");
    // The stage was cut short: nothing after it was announced.
    const std::string out = vela_test::ReadFileText(std::string(c.name) + ".out");
    EXPECT_EQ(out.find("\n== ", out.find(c.stage) + 1), std::string::npos) << c.name << ": " << out;
    EXPECT_NE(vela_test::ReadFileText(std::string(c.name) + ".err").find("interrupted"), std::string::npos) << c.name;
    EXPECT_TRUE(FilesIn(dirs_.temp).empty()) << c.name << ": " << FilesIn(dirs_.temp).front();
    EXPECT_TRUE(Leftovers().empty()) << c.name << ": " << Leftovers().front();
    InstanceLock next;
    EXPECT_TRUE(next.Acquire(dirs_.lock.string())) << c.name << ": the lock is still held";
  }
}

}  // namespace
}  // namespace vela
