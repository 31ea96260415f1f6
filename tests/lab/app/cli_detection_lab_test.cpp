// The survey with device detection through vela-survey-cli inside the lab's
// pc: every LAN device of the inventory found, the device server on the
// service host classifying them, the report and the mail carrying the
// detection, with provisional types from an early call while detecting; and a
// device server that cannot be reached, which leaves the names and types found
// locally and says so in the result log.
#include <gtest/gtest.h>

#include <cctype>
#include <regex>

#include "cli/cli_text_cells.h"
#include "lab/app/lab_survey.h"

using namespace lab_survey;

namespace {

// The LAN devices with an IPv4 address, besides the pc itself and the phone
// (a DHCP client that renews its lease every few seconds, so it may be away
// when the sweep asks; the discovery lab checks report it).
std::vector<std::string> LanDevices() {
  std::vector<std::string> nodes;
  const std::string prefix = Fact("lab", "gateway").substr(0, Fact("lab", "gateway").rfind('.') + 1);
  for (const std::string& node : LabInventory::Get().Nodes()) {
    const std::string ip = Fact(node, "ip");
    if (node != "pc" && node != "phone" && ip.rfind(prefix, 0) == 0) nodes.push_back(node);
  }
  return nodes;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The device table's type column holds TYPE (its label).
bool HasType(const std::string& line, const std::string& pattern) {
  return std::regex_search(line, std::regex("\\s(" + pattern + ")(\\s|$)"));
}

// The table's lines about the device at IP: its row and the facts indented
// under it ("" when none).
std::string TableLine(const std::string& out, const std::string& ip) {
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(ip + " ", 0) != 0) continue;
    std::string block = line;
    while (std::getline(in, line) && line.rfind("    ", 0) == 0) block += "\n" + line;
    return block;
  }
  return "";
}

// The device table of OUT, from its heading to its count.
std::vector<std::string> TableLines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    inside = inside || line.rfind("IPアドレス", 0) == 0;
    if (!inside) continue;
    lines.push_back(line);
    if (std::regex_match(line, std::regex("[0-9]+ 台"))) break;
  }
  return lines;
}

// The device-server settings and a caution entry for the router's type.
std::string DeviceServerXml(const std::string& url) {
  return "  <okapiServer><url>" + url + "</url><type>0</type></okapiServer>\n"
         "  <cautionList><deviceTypes><entry><name>ルーター</name><message>設定を確認</message></entry>"
         "</deviceTypes></cautionList>\n";
}

std::string ResultLog(const SurveyDirs& dirs) {
  for (const auto& e : fs::directory_iterator(dirs.program))
    if (e.path().filename().string().rfind("result_log_", 0) == 0) return vela_test::ReadFileText(e.path());
  return "";
}

// Short detections: the ports the lab's devices answer on.
const char kDetect[] = "--detect-seconds 75 --scan-ports 21,22,23,80,139,445,515,554,631,9100";

class CliDetectionLab : public CliLab {};

TEST_F(CliDetectionLab, AFullSurveyListsClassifiesReportsAndMailsEveryDevice) {
  ASSERT_FALSE(Service("devserver_url").empty()) << "the lab runs no device server";
  dirs_.WriteSettings({{"TCP", "tcp_open"}}, DeviceServerXml(Service("devserver_url")), "調査結果\n%T\n%P\n%R");
  const auto before = Mails();
  CliRun r = RunCli(dirs_,
                    std::string("-v --mode 0 --send --customer 'ラボ 検出' --licence LAB0099999 --save report "
                                "--json result.json ") + kDetect,
                    "full");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Velaが使用可能です。"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("機器の分類: サーバーアクセス成功"), std::string::npos) << r.out;

  for (const std::string& node : LanDevices())
    EXPECT_FALSE(TableLine(r.out, Fact(node, "ip")).empty()) << node << " is not listed:\n" << r.out;
  // Not a terminal: the narrow table, every line within 80 columns.
  const std::vector<std::string> table = TableLines(r.out);
  EXPECT_GT(table.size(), LanDevices().size()) << r.out;
  for (const std::string& line : table) EXPECT_LE(vela::TextCells(line), 80u) << line;
  const std::string router = TableLine(r.out, Fact("router", "ip"));
  EXPECT_TRUE(HasType(router, "ルーター")) << router;
  EXPECT_NE(router.find("! 設定を確認"), std::string::npos) << router;
  const std::string printer = TableLine(r.out, Fact("printer", "ip"));
  EXPECT_TRUE(HasType(printer, "プリンター")) << printer;
  const std::string tv = TableLine(r.out, Fact("tv", "ip"));
  EXPECT_TRUE(HasType(tv, "テレビ")) << tv;
  const std::string nas = TableLine(r.out, Fact("nas", "ip"));
  EXPECT_NE(nas.find(Fact("nas", "netbios_name")), std::string::npos) << nas;
  EXPECT_TRUE(HasType(nas, "NAS")) << nas;

  // Devices that announce a human name are listed by it: over mDNS alone (the phone
  // that sends no DHCP host name), as a cast device's TXT fn, as a speaker's
  // instance; the Windows desktop by its WS-Discovery computer name.
  const std::string json = vela_test::ReadFileText("result.json");
  for (const auto& [node, name] : std::vector<std::pair<std::string, std::string>>{
           {"iphone", Fact("iphone", "mdns_name")},
           {"cast", Fact("cast", "mdns_fn")},
           {"speaker", Fact("speaker", "mdns_name")},
           {"win11", Fact("win11", "dhcp_hostname")}}) {
    EXPECT_NE(json.find("\"name\": \"" + name + "\""), std::string::npos) << node << ": " << name << "\n" << json;
  }
  // The JSON carries the announced facts.
  EXPECT_NE(json.find("\"name_source\": \"mdns\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"mdns_host\": \"" + Fact("iphone", "mdns_host") + ".local\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"_googlecast._tcp\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"wsd_types\": \"" + Fact("win11", "wsd_types") + "\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"dhcp_params\": \"" + Fact("win11", "dhcp_param_list") + "\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"type\": \"PC(Windows 10/11)\""), std::string::npos) << json;
  // The device server was asked early too, and its answer shown while detecting
  // (an answer after the end is never shown). The final types replace it; the
  // survey's own PC, which the server never hears of, stays a provisional PC.
  EXPECT_TRUE(std::regex_search(r.err, std::regex("EarlyClassification: call 1: [0-9]+ types answered, [1-9][0-9]* "
                                                  "shown as provisional")))
      << r.err;
  EXPECT_TRUE(std::regex_search(json, std::regex("\"type\": \"PC\\(Linux\\)\",\\s*\"type_provisional\": true")))
      << json;
  EXPECT_TRUE(std::regex_search(json, std::regex("\"type\": \"PC\\(Windows 10/11\\)\",\\s*\"type_provisional\": false")))
      << json;

  EXPECT_EQ(ResultLog(dirs_).rfind("サーバーアクセス成功！！\n", 0), 0u) << ResultLog(dirs_);
  const std::string report = vela_test::ReadFileText("report.txt");
  EXPECT_NE(report.find("--- 機器検出結果 [成功] ---"), std::string::npos) << report;
  EXPECT_NE(report.find(Fact("router", "ip") + "," + Upper(Fact("router", "mac")) + ","), std::string::npos) << report;

  const std::string eml = NewMail(before);
  ASSERT_FALSE(eml.empty()) << "no mail reached " << Service("smtp_maildir");
  const std::string survey = SurveyTextOfMail(eml);
  EXPECT_NE(survey.find("--- 機器検出結果 [成功] ---"), std::string::npos) << survey;
  EXPECT_NE(survey.find(Fact("printer", "ip") + "," + Upper(Fact("printer", "mac")) + ","), std::string::npos)
      << survey;
}

TEST_F(CliDetectionLab, AnUnreachableDeviceServerKeepsWhatDetectionFound) {
  // The service host's refused port stands for a device server that is down.
  dirs_.WriteSettings({{"TCP", "tcp_open"}},
                      DeviceServerXml("http://" + Service("ip") + ":" + Service("tcp_refused") + "/"));
  CliRun r = RunCli(dirs_, "--mode 2 --no-send --detect-seconds 40 --scan-ports 80,139", "down");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("Velaが使用"), std::string::npos) << "mode 2 runs no check";
  EXPECT_NE(r.out.find("機器の分類: サーバーアクセス失敗 ErrorCode:"), std::string::npos) << r.out;
  const std::string router = TableLine(r.out, Fact("router", "ip"));
  EXPECT_TRUE(HasType(router, "ルーター")) << router;
  const std::string log = ResultLog(dirs_);
  EXPECT_TRUE(std::regex_search(log, std::regex("^サーバーアクセス失敗 ErrorCode:-?[0-9]+\n"))) << log;
  EXPECT_NE(log.find("\nルーター,"), std::string::npos) << log;
}

}  // namespace
