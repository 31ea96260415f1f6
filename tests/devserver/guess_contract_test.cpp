// The answer as the survey merges it (ApplyGuessResponse): what the server says
// must land in the survey's device records.
#include <gtest/gtest.h>

#include "app/guess_response.h"
#include "devserver/guess_answer.h"
#include "devserver_test_util.h"

namespace {

vela::DeviceRecord Record(const std::string& mac) {
  vela::DeviceRecord r;
  r.mac = mac;
  return r;
}

TEST(GuessContractTest, SurveyMergesTheAnswer) {
  std::vector<vela::AnsweredDevice> answered;
  for (const char* file : {"winpc.xml", "printer.xml", "unknown.xml"}) {
    for (const vela::DeviceFacts& d : vela_test::FixtureDevices(file)) {
      answered.push_back({d.mac, d.ip, vela_test::ShippedClassifier().Classify(d)});
    }
  }
  // A name with markup and a byte that is no UTF-8 must not break the document.
  answered[1].guess.model = "KL <2200> & \"Pro\"\xff";
  const std::string answer = vela::MakeGuessAnswer(answered);

  vela::DeviceRecordList records = {Record("40:8D:5C:77:00:1C"), Record("00:80:77:77:00:15"),
                                    Record("00:00:0C:77:00:1F")};
  ASSERT_EQ(vela::ApplyGuessResponse(answer, records), 0) << answer;
  EXPECT_EQ(records[0].type, "PC(Windows 10/11)");
  EXPECT_EQ(records[0].platform, "Windows 10/11");
  EXPECT_EQ(records[0].name, "OFFICE-PC");
  EXPECT_EQ(records[0].ip, "192.168.77.28");
  EXPECT_EQ(records[1].type, "Printer");
  EXPECT_EQ(records[1].maker, "Brother");
  EXPECT_EQ(records[1].modelName, "KL <2200> & \"Pro\"\xEF\xBF\xBD");
  // Nothing known: the record keeps its own "Unknown" type, name and platform.
  EXPECT_EQ(records[2].type, vela::kDeviceUnknown);
  EXPECT_EQ(records[2].name, vela::kDeviceUnknown);
  EXPECT_EQ(records[2].platform, vela::kDeviceUnknown);
  EXPECT_EQ(records[2].maker, "Cisco Systems, Inc");
  EXPECT_EQ(records[2].modelName, vela::kDeviceUnknown);
}

}  // namespace
