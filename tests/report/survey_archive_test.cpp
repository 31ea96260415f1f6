// The password archive opens with Info-ZIP's unzip and the password only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "report/survey_archive.h"
#include "support/file_text.h"

using namespace vela;

namespace {

TEST(SurveyArchive, UnzipOpensItWithThePassword) {
  const std::string text = "お客様名： 佐藤\r\n--- 機器検出 [未実行] ---\r\n\r\n";
  std::ofstream("survey.txt", std::ios::binary) << text;
  ASSERT_TRUE(CreateSurveyArchive("survey.zip", "survey.txt", "survey.txt", "4711"));
  std::filesystem::create_directory("out");
  EXPECT_NE(std::system("unzip -qq -o -P 0000 survey.zip -d out >/dev/null 2>&1"), 0);
  ASSERT_EQ(std::system("unzip -qq -o -P 4711 survey.zip -d out"), 0);
  EXPECT_EQ(vela_test::ReadFileText("out/survey.txt"), text);
  // Traditional PKWARE encryption, as zipinfo reports it.
  EXPECT_EQ(std::system("zipinfo -v survey.zip | grep -q 'file security status:.*encrypted'"), 0);
}

TEST(SurveyArchive, MissingSourceLeavesNoArchive) {
  std::string why;
  EXPECT_FALSE(CreateSurveyArchive("none.zip", "missing.txt", "survey.txt", "4711", &why));
  EXPECT_FALSE(std::filesystem::exists("none.zip"));
  EXPECT_FALSE(why.empty());
}

}  // namespace
