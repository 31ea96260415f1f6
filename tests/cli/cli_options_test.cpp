// The CLI's option parsing: the values each option takes, the defaults, and
// the errors for bad or missing values.
#include <gtest/gtest.h>

#include "cli/cli_options.h"

namespace vela {
namespace {

TEST(CliOptions, DefaultsAgreeToSendingLikeTheWizard) {
  CliOptions o;
  std::string error;
  ASSERT_TRUE(ParseCliOptions({}, &o, &error));
  EXPECT_EQ(o.mode, 0);
  EXPECT_EQ(o.minutes, 15);
  EXPECT_TRUE(o.send);
  EXPECT_FALSE(o.auto_exit);
  EXPECT_TRUE(o.save_path.empty());
  EXPECT_FALSE(o.help);
}

TEST(CliOptions, EveryOptionTakesItsValue) {
  CliOptions o;
  std::string error;
  ASSERT_TRUE(ParseCliOptions({"--mode", "1", "--adapter", "eth0", "--minutes", "5", "--customer", "山田 太郎",
                               "--licence", "AB12345678", "--no-send", "--auto-exit", "--save", "out.dat"},
                              &o, &error))
      << error;
  EXPECT_EQ(o.mode, 1);
  EXPECT_EQ(o.adapter, "eth0");
  EXPECT_EQ(o.minutes, 5);
  EXPECT_EQ(o.customer, "山田 太郎");
  EXPECT_EQ(o.licence, "AB12345678");
  EXPECT_FALSE(o.send);
  EXPECT_TRUE(o.auto_exit);
  EXPECT_EQ(o.save_path, "out.dat");

  CliOptions later;
  ASSERT_TRUE(ParseCliOptions({"--no-send", "--send", "-h"}, &later, &error));
  EXPECT_TRUE(later.send);  // the last of --send / --no-send wins
  EXPECT_TRUE(later.help);
  // A value that looks like an option is still the value.
  ASSERT_TRUE(ParseCliOptions({"--customer", "--send"}, &later, &error));
  EXPECT_EQ(later.customer, "--send");
}

TEST(CliOptions, BadOrMissingValuesAreRefusedWithAReason) {
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  } cases[] = {
      {{"--mode", "3"}, "--mode"},
      {{"--mode", "1x"}, "--mode"},
      {{"--mode", ""}, "--mode"},
      {{"--minutes", "20"}, "--minutes"},
      {{"--minutes", "05"}, "--minutes"},
      {{"--mode"}, "--mode"},
      {{"--save"}, "--save"},
      {{"--licence"}, "--licence"},
      {{"--verbose"}, "--verbose"},
      {{"extra"}, "extra"},
  };
  for (const Case& c : cases) {
    CliOptions o;
    std::string error;
    EXPECT_FALSE(ParseCliOptions(c.args, &o, &error)) << c.mentions;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
  EXPECT_NE(CliUsage().find("--mode 0|1|2"), std::string::npos);
}

}  // namespace
}  // namespace vela
