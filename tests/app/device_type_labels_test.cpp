// Device type labels: every type the device server's rules can answer reads in
// Japanese; PCs keep their platform; unknown keys pass unchanged.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>

#include "app/device_type_labels.h"

using namespace vela;

namespace {

TEST(DeviceTypeLabels, EveryTypeTheRulesAnswerHasAJapaneseLabel) {
  std::ifstream rules(VELA_SOURCE_DIR "/src/devserver/rules/classify.rules");
  ASSERT_TRUE(rules.is_open());
  std::set<std::string> keys;
  const std::regex type_key(R"(\btype=([A-Za-z_]+))");
  for (std::string line; std::getline(rules, line);) {
    if (line.empty() || line[0] == '#') continue;
    for (std::sregex_iterator it(line.begin(), line.end(), type_key), end; it != end; ++it) keys.insert((*it)[1]);
  }
  ASSERT_FALSE(keys.empty());
  for (const std::string& key : keys) EXPECT_TRUE(HasDeviceTypeLabel(key)) << key;
}

TEST(DeviceTypeLabels, Cases) {
  const struct {
    const char* type;
    const char* label;
  } cases[] = {
      {"Printer", "プリンター"},
      {"AV_STB", "セットトップボックス"},
      {"LIFE_WebCamera", "ネットワークカメラ"},
      {"Router", "ルーター"},
      {"ルーター", "ルーター"},
      {"Unknown", "不明"},
      {"unknown", "不明"},
      {"PC", "パソコン"},
      {"PC(Windows 10)", "パソコン(Windows 10)"},
      {"PC(macOS)", "パソコン(macOS)"},
      {"PC(", "PC("},                    // no platform: not a PC text
      {"printer", "printer"},            // keys are exact
      {"Robot_Vacuum", "Robot_Vacuum"},  // a key the table does not know stays readable
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DeviceTypeLabel(c.type), c.label) << c.type;
}

}  // namespace
