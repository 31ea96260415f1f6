// What the CLI writes for scripts: JSON strings that survive any device text,
// and output files checked before the survey and written whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/device_list.h"
#include "cli/cli_device_table.h"
#include "cli/cli_json.h"
#include "cli/cli_output_file.h"
#include "cli/cli_result.h"
#include "server/oui_registry.h"
#include "support/temp_workdir.h"
#include "support/file_text.h"

namespace vela {
namespace {

namespace fs = std::filesystem;

TEST(CliJson, StringsAreEscapedAndBrokenUtf8IsReplaced) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line\r\n\tend", "\"line\\r\\n\\tend\""},
      {std::string("nul\0esc\x1b del\x7f", 13), "\"nul\\u0000esc\\u001b del\\u007f\""},
      {"ルーター", "\"ルーター\""},
      {"\x83" "ex", "\"\xEF\xBF\xBD" "ex\""},                  // a Shift_JIS lead byte
      {"\xed\xa0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
      {"\xe3\x83", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},          // cut short at the end
      {"\xf4\x90\x80\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // above U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(JsonString(c.in), c.out) << c.in;
}

TEST(CliJson, TheResultDocumentParsesWithEveryFact) {
  CliSurveyResult r;
  r.mode = 0;
  r.adapter.connectionName = "eth0";
  r.checked = true;
  r.usable = false;
  r.verdict = "通信の確認が完了しました\nVelaが使用できません。";
  r.ports = {{"TCP", 443, 1, "https", 0, "203.0.113.5"}, {"UDP", 5060, 0, "", 0, "203.0.113.5"}};
  r.detectionRan = r.detectionStarted = true;
  DeviceRecord d;
  d.mac = "02:00:00:00:00:01";
  d.name = "bad\"name\x1b\xff";
  d.caution = true;
  d.vendor = "Synology Incorporated";
  DeviceRecord pc;
  pc.mac = "02:00:00:00:00:0A";
  pc.thisPc = true;
  pc.lost = true;
  r.devices = {d, pc};
  r.send = true;
  r.mailFailure = "no connection to the mail server mail.example:465";
  r.keptReport = "/home/u/.local/state/vela/survey-1.txt";
  r.exitCode = 3;
  TempWorkingDirectory dir("cli-json-");
  ASSERT_TRUE(dir.ok());
  std::ofstream("r.json") << CliResultJson(r, "9.9");
  // Python's parser is strict: any escaping fault fails it.
  const std::string check =
      "/usr/bin/python3 -c 'import json; d = json.load(open(\"r.json\", encoding=\"utf-8\")); "
      "assert d[\"exit_code\"] == 3 and d[\"check\"][\"usable\"] is False; "
      "assert [p[\"reachable\"] for p in d[\"check\"][\"ports\"]] == [True, False]; "
      "assert d[\"detection\"][\"devices\"][0][\"name\"] == \"bad\\\"name\\x1b\\ufffd\"; "
      "assert d[\"detection\"][\"devices\"][0][\"caution\"] is True; "
      "assert d[\"detection\"][\"devices\"][0][\"vendor\"] == \"Synology Incorporated\"; "
      "assert [(x[\"this_pc\"], x[\"lost\"]) for x in d[\"detection\"][\"devices\"]] == [(False, False), (True, True)]; "
      "assert d[\"delivery\"] == {\"mail_requested\": True, \"mail_delivered\": False, "
      "\"mail_failure\": \"no connection to the mail server mail.example:465\", "
      "\"kept_report\": \"/home/u/.local/state/vela/survey-1.txt\", \"kept_archive\": None, \"saved_to\": None}'";
  EXPECT_EQ(std::system(check.c_str()), 0) << vela_test::ReadFileText("r.json");
}

TEST(CliDeviceTable, EveryRowWithItsVendorAndNotes) {
  DeviceList list("192.168.1.1");
  OuiRegistry vendors;
  vendors.Add(0x001132, "Synology Incorporated");
  list.SetVendors(&vendors);
  const std::vector<CautionEntry> types{{"ルーター", "設定を確認"}}, names;
  const CautionLists cautions{&types, &names};
  DeviceRecordList records;
  list.AddThisPc("02:00:00:00:00:0a", "192.168.1.10", cautions, records);
  list.AddThisPc("", "", cautions, records);  // nothing to list it by: still one row per device
  DeviceUpdate gateway;
  gateway.mac = "3C:A6:2F:00:00:01";
  gateway.ip = "192.168.1.1";
  list.Apply(gateway, cautions, records);
  const uint8_t nas[6] = {0x00, 0x11, 0x32, 0x77, 0x00, 0x14};
  TNetAddr ip{};
  ip.type = KEX_NETADDR_IPV4;
  const uint8_t ip20[4] = {192, 168, 1, 20};
  std::copy(ip20, ip20 + 4, ip.address);
  list.OnDeviceFound(nas, &ip, cautions, records);
  list.OnDeviceLost(nas, &ip, records);

  const std::string table = CliDeviceTable(list, records, 0);  // the wide layout
  std::istringstream in(table);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 5u) << table;
  EXPECT_EQ(lines[0].rfind("IPアドレス", 0), 0u);
  EXPECT_NE(lines[0].find("ベンダー"), std::string::npos);
  EXPECT_EQ(lines[1].rfind("192.168.1.10 ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("このPC"), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("ルーター"), std::string::npos) << lines[2];
  EXPECT_NE(lines[2].find("! 設定を確認"), std::string::npos) << lines[2];
  EXPECT_EQ(lines[3].rfind("192.168.1.20 ", 0), 0u) << lines[3];
  EXPECT_NE(lines[3].find("Synology Incorporated"), std::string::npos) << lines[3];
  EXPECT_NE(lines[3].find("不明"), std::string::npos) << lines[3];
  EXPECT_NE(lines[3].find("離脱"), std::string::npos) << lines[3];
  EXPECT_EQ(lines[4], "3 台");
}

TEST(CliOutputFile, FoldersLinksAndMissingFoldersAreRefusedWithTheSystemsReason) {
  TempWorkingDirectory dir("cli-out-");
  ASSERT_TRUE(dir.ok());
  fs::create_directory("folder");
  std::ofstream("target.txt") << "keep";
  fs::create_symlink("target.txt", "link.txt");
  struct Case {
    const char* path;
    const char* reason;
  } cases[] = {
      {"folder", "Is a directory"},
      {"folder/", "Is a directory"},
      {"link.txt", "symbolic link"},
      {"missing/report.txt", "No such file or directory"},
      {"target.txt/report.txt", "Not a directory"},
      {"/dev/null", "Not a regular file"},
  };
  for (const Case& c : cases) {
    std::string reason;
    EXPECT_FALSE(CheckOutputFile(c.path, &reason)) << c.path;
    EXPECT_NE(reason.find(c.reason), std::string::npos) << c.path << ": " << reason;
  }
  std::string reason;
  // sysfs takes no new file even from root, while access() says it would:
  // only making a file shows it.
  EXPECT_FALSE(CheckOutputFile("/sys/report.txt", &reason));
  EXPECT_TRUE(reason == "Permission denied" || reason == "Read-only file system") << reason;
  EXPECT_TRUE(CheckOutputFile("new.txt", &reason)) << reason;
  EXPECT_TRUE(CheckOutputFile("target.txt", &reason)) << reason;
  EXPECT_FALSE(fs::exists("new.txt")) << "the check leaves no file";
  EXPECT_EQ(vela_test::ReadFileText("target.txt"), "keep");
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 3) << "no probe file is left";
  EXPECT_FALSE(CheckWritableFolder("target.txt", &reason));
  EXPECT_NE(reason.find("Not a directory"), std::string::npos) << reason;
}

TEST(CliOutputFile, AtomicWriteReplacesWholeKeepsTheModeAndLeavesNothingOnFailure) {
  TempWorkingDirectory dir("cli-write-");
  ASSERT_TRUE(dir.ok());
  std::string reason;
  ASSERT_TRUE(WriteFileAtomically("new.txt", "first", &reason)) << reason;
  struct stat st {};
  ASSERT_EQ(stat("new.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "a new report stays private";
  chmod("new.txt", 0640);
  ASSERT_TRUE(WriteFileAtomically("new.txt", std::string(1 << 20, 'x'), &reason)) << reason;
  ASSERT_EQ(stat("new.txt", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(st.st_size, 1 << 20);

  EXPECT_FALSE(WriteFileAtomically("missing/new.txt", "x", &reason));
  EXPECT_NE(reason.find("No such file"), std::string::npos) << reason;
  fs::create_directory("folder");
  EXPECT_FALSE(WriteFileAtomically("folder", "x", &reason)) << "a folder is not replaced";
  EXPECT_TRUE(fs::is_directory("folder"));
  EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator()), 2) << "no temporary file is left";
}

}  // namespace
}  // namespace vela
