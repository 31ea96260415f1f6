// The device server's answer merged into the device records: PC with its
// platform, "unknown", MAC case, repeated MACs, known names kept, answers that
// are not XML, have no root or carry garbage.
#include <gtest/gtest.h>

#include "app/device_text.h"
#include "app/guess_response.h"

using namespace vela;

namespace {

DeviceRecord Record(const std::string& mac, const std::string& name = kDeviceUnknown) {
  DeviceRecord r;
  r.mac = mac;
  r.ip = "192.168.1.9";
  r.name = name;
  return r;
}

std::string Answer(const std::string& devices) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><okapi><devices>" + devices + "</devices></okapi>";
}

TEST(ApplyGuessResponse, MergeRules) {
  DeviceRecordList records{Record("02:AA:00:00:00:01"), Record("02:AA:00:00:00:02", "my-nas"),
                           Record("02:AA:00:00:00:01"), Record("02:AA:00:00:00:03")};
  records[3].type = "ルーター";
  records[3].maker = "Old maker";
  const std::string answer = Answer(
      // A lower-case MAC matches; PC with a platform; two records share the MAC.
      "<device><mac>02:aa:00:00:00:01</mac><ip>192.168.1.21</ip><name>DESKTOP-1</name>"
      "<platform>Windows 7</platform><assumptions><assumption><device-type>PC</device-type>"
      "<Maker-Name>Contoso</Maker-Name><model-name>T100</model-name><model-number>T100-J</model-number>"
      "</assumption></assumptions></device>"
      // A known name is kept; "unknown" means none.
      "<device><mac>02:AA:00:00:00:02</mac><name>SERVER-NAS</name><assumptions><assumption>"
      "<device-type>unknown</device-type></assumption></assumptions></device>"
      // A type is set only over "Unknown"; maker and model always; empty children are ignored.
      "<device><macaddress>02:AA:00:00:00:03</macaddress><name>unknown</name><platform/><assumptions>"
      "<assumption><device-type>COM_IGD</device-type><maker-name>Acme</maker-name></assumption>"
      "</assumptions></device>"
      // Devices the records do not know, and devices without MAC, change nothing.
      "<device><mac>02:FF:00:00:00:09</mac><name>stranger</name></device><device><name>x</name></device>");
  EXPECT_EQ(ApplyGuessResponse(answer, records), 0);
  for (size_t i : {0u, 2u}) {
    EXPECT_EQ(records[i].ip, "192.168.1.21");
    EXPECT_EQ(records[i].name, "DESKTOP-1");
    EXPECT_EQ(records[i].platform, "Windows 7");
    EXPECT_EQ(records[i].type, "PC(Windows 7)");
    EXPECT_EQ(records[i].maker, "Contoso");
    EXPECT_EQ(records[i].modelName, "T100");
    EXPECT_EQ(records[i].modelNumber, "T100-J");
  }
  EXPECT_EQ(records[1].name, "my-nas");
  EXPECT_EQ(records[1].type, "Unknown");
  EXPECT_EQ(records[3].name, "Unknown");
  EXPECT_EQ(records[3].type, "ルーター");
  EXPECT_EQ(records[3].maker, "Acme");
  EXPECT_EQ(records[3].platform, "Unknown");
  EXPECT_EQ(records.size(), 4u);
}

TEST(ApplyGuessResponse, PcWithoutPlatformAndAssumptionRules) {
  DeviceRecordList records{Record("02:AA:00:00:00:01"), Record("02:AA:00:00:00:02")};
  EXPECT_EQ(ApplyGuessResponse(
                Answer("<device><mac>02:AA:00:00:00:01</mac><assumptions><assumption><device-type>PC</device-type>"
                       "</assumption></assumptions></device>"
                       // The first child of "assumptions" must be "assumption".
                       "<device><mac>02:AA:00:00:00:02</mac><assumptions><other/><assumption>"
                       "<device-type>TV</device-type></assumption></assumptions></device>"),
                records),
            0);
  EXPECT_EQ(records[0].type, "PC");
  EXPECT_EQ(records[1].type, "Unknown");
}

TEST(ApplyGuessResponse, AnswersThatAreNotDocuments) {
  const DeviceRecordList before{Record("02:AA:00:00:00:01")};
  struct Case {
    std::string answer;
    int result;
  } cases[] = {
      {"", 0},                                          // no request was made
      {"Internal Server Error", 0},                     // not XML
      {"<okapi><devices><device><mac>02:AA", 0},        // cut off
      {"<?xml version=\"1.0\"?>", -1},                  // no root element
      {"<!-- nothing -->", -1},
      {"<okapi/>", 0},
      {"<okapi><device><mac>02:AA:00:00:00:01</mac><name>x</name></device></okapi>", 0},  // not under "devices"
      {std::string(200, '<') + std::string(200, '>'), 0},
  };
  for (const Case& c : cases) {
    DeviceRecordList records = before;
    EXPECT_EQ(ApplyGuessResponse(c.answer, records), c.result) << c.answer;
    EXPECT_EQ(records[0].name, "Unknown") << c.answer;
  }
  // An entity of a DTD is never expanded; the text stays as it was sent.
  DeviceRecordList withDtd = before;
  EXPECT_EQ(ApplyGuessResponse("<!DOCTYPE a [<!ENTITY e \"boom\">]><okapi><devices><device><mac>02:AA:00:00:00:01"
                               "</mac><name>&e;</name></device></devices></okapi>",
                               withDtd),
            0);
  EXPECT_EQ(withDtd[0].name, "&e;");
  // Deep nesting is refused by the reader, not followed.
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<a>";
  DeviceRecordList records = before;
  EXPECT_EQ(ApplyGuessResponse(deep, records), 0);
}

TEST(ApplyGuessResponse, GarbageTextsBecomeRecordTexts) {
  DeviceRecordList records{Record("02:AA:00:00:00:01")};
  const std::string longName(5000, 'n');
  EXPECT_EQ(ApplyGuessResponse(Answer("<device><mac>02:AA:00:00:00:01</mac><name>" + longName +
                                      "</name><platform>Win&#10;dows&#27;[2J</platform><assumptions><assumption>"
                                      "<device-type>PC</device-type><maker-name>\x83\x65\x83\x58\x83\x67</maker-name>"
                                      "</assumption></assumptions></device>"),
                               records),
            0);
  EXPECT_EQ(records[0].name, std::string(kDeviceTextMaxBytes, 'n'));
  EXPECT_EQ(records[0].platform, "Win dows [2J");
  EXPECT_EQ(records[0].type, "PC(Win dows [2J)");
  EXPECT_TRUE(IsValidUtf8(records[0].maker));
  // A huge answer is not read at all.
  DeviceRecordList big{Record("02:AA:00:00:00:01")};
  std::string huge = Answer("<device><mac>02:AA:00:00:00:01</mac><name>huge</name></device>");
  huge.insert(huge.size() - 8, std::string(17 * 1024 * 1024, ' '));
  EXPECT_EQ(ApplyGuessResponse(huge, big), 0);
  EXPECT_EQ(big[0].name, "Unknown");
}

}  // namespace

// Answers of several classifications of one run: a version stays against an
// answer that names only the family, a later version replaces an earlier one,
// and a PC typed by an earlier answer follows its platform.
TEST(ApplyGuessResponse, PlatformAcrossAnswers) {
  auto pc = [](const char* platform) {
    return Answer(std::string("<device><mac>02:AA:00:00:00:01</mac><platform>") + platform +
                  "</platform><assumptions><assumption><device-type>PC</device-type></assumption>"
                  "</assumptions></device>");
  };
  const struct {
    const char* first;
    const char* second;
    const char* platform;
    const char* type;
  } cases[] = {
      {"Windows", "Windows 10/11", "Windows 10/11", "PC(Windows 10/11)"},
      {"Windows 10/11", "Windows", "Windows 10/11", "PC(Windows 10/11)"},
      {"Windows 7", "Windows 10/11", "Windows 10/11", "PC(Windows 10/11)"},
      {"Windows 10/11", "Linux", "Linux", "PC(Linux)"},
      {"Windows", "WindowsCE", "WindowsCE", "PC(WindowsCE)"},
  };
  for (const auto& c : cases) {
    DeviceRecordList records{Record("02:AA:00:00:00:01")};
    ASSERT_EQ(ApplyGuessResponse(pc(c.first), records), 0);
    ASSERT_EQ(ApplyGuessResponse(pc(c.second), records), 0);
    EXPECT_EQ(records[0].platform, c.platform) << c.first << " then " << c.second;
    EXPECT_EQ(records[0].type, c.type) << c.first << " then " << c.second;
  }
  // A type the record had before any answer is not touched.
  DeviceRecordList records{Record("02:AA:00:00:00:01")};
  records[0].type = "ルーター";
  ASSERT_EQ(ApplyGuessResponse(pc("Windows 7"), records), 0);
  EXPECT_EQ(records[0].type, "ルーター");
}
