// Property map: typed reads with defaults and the redacting description.
#include <gtest/gtest.h>

#include "server/property_map.h"

using namespace vela;

TEST(PropertyMap, TypedReadsAndDefaults) {
  PropertyMap m{{"timeout", int64_t{20}}, {"noSave", false}, {"url", std::string("http://x/")}};
  m.Set("port", 465);
  EXPECT_EQ(m.GetInt64("timeout", 600), 20);
  EXPECT_EQ(m.GetInt64("port"), 465);  // a 32-bit value read as 64-bit
  EXPECT_EQ(m.GetInt("timeout"), 20);
  EXPECT_FALSE(m.GetBool("noSave", true));
  EXPECT_TRUE(m.GetBool("absent", true));
  EXPECT_EQ(m.GetText("url"), "http://x/");
  EXPECT_EQ(m.GetInt("url", -7), -7);  // a text is not a number
  EXPECT_EQ(m.GetText("timeout", "d"), "d");
  m.Set("fileName", "settings.xml");  // a C string stays a text
  EXPECT_TRUE(m.Holds<std::string>("fileName"));
  EXPECT_TRUE(m.Holds<int64_t>("timeout"));
  EXPECT_FALSE(m.Holds<int32_t>("timeout"));
}

TEST(PropertyMap, DescribeHidesPasswords) {
  PropertyMap m;
  m.Set("smtpPassword", "hunter2");
  m.Set("zippass", "1234");
  m.Set("smtpServer", "smtp.example");
  std::string d = m.Describe();
  EXPECT_EQ(d.find("hunter2"), std::string::npos);
  EXPECT_EQ(d.find("1234"), std::string::npos);
  EXPECT_NE(d.find("smtpServer=smtp.example\n"), std::string::npos);
  EXPECT_NE(d.find("smtpPassword=***\n"), std::string::npos);
}
