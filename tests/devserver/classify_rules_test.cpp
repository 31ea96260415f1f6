// The rules file: its line format, every error reported with its line, the
// shipped file loading clean.
#include "devserver/classify_rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "devserver_test_util.h"

namespace {

using vela::ClassifyRules;

TEST(ClassifyRulesTest, ParsesPatternsQuotesAndComments) {
  ClassifyRules rules;
  std::vector<std::string> errors;
  ASSERT_TRUE(rules.Parse("# comment\n"
                          "\n"
                          "snmp.sysDescr   Kestrel LaserWriter*  => type=Printer, maker=\"Kestrel, Inc.\", weight=40\n"
                          "  http.title \" Router \" => model=\"say \\\"hi\\\"\", number=$\n"
                          "upnp.deviceType *:device:MediaServer:* => type=PC, platform=Windows 7\n",
                          "rules", &errors))
      << errors[0];
  ASSERT_EQ(rules.rules().size(), 3u);
  const vela::ClassifyRule& a = rules.rules()[0];
  EXPECT_EQ(a.line, 3);
  EXPECT_EQ(a.field, "snmp.sysDescr");
  EXPECT_EQ(a.pattern, "Kestrel LaserWriter*");
  EXPECT_EQ(a.type, "Printer");
  EXPECT_EQ(a.maker, "Kestrel, Inc.");
  EXPECT_EQ(a.weight, 40);
  const vela::ClassifyRule& b = rules.rules()[1];
  EXPECT_EQ(b.pattern, " Router ");
  EXPECT_EQ(b.model, "say \"hi\"");
  EXPECT_EQ(b.number, "$");
  EXPECT_EQ(b.weight, 10);
  EXPECT_EQ(rules.rules()[2].platform, "Windows 7");
}

TEST(ClassifyRulesTest, BadLinesAreReportedWithTheirNumbers) {
  const struct {
    const char* line;
    const char* error;
  } cases[] = {
      {"port 9100 type=Printer", "missing \"=>\""},
      {"=> type=Printer", "missing field"},
      {"colour red => type=Printer", "unknown field \"colour\""},
      {"snmp.1..3 x => type=Printer", "unknown field"},
      {"upnp. x => type=Printer", "unknown field"},
      {"port => type=Printer", "missing pattern"},
      {"port \"9100 => type=Printer", "unterminated quote in the pattern"},
      {"port 9100 =>", "nothing after \"=>\""},
      {"port 9100 => Printer", "expected KEY=VALUE"},
      {"port 9100 => type=Toaster", "type \"Toaster\" is not a device type key"},
      {"port 9100 => type=printer", "is not a device type key"},  // keys are case-sensitive
      {"port 9100 => type=PC", "type=PC needs platform="},
      {"port 9100 => colour=red", "unknown key \"colour\""},
      {"port 9100 => maker=", "empty value for \"maker\""},
      {"port 9100 => maker=\"A", "unterminated quote in the value"},
      {"port 9100 => maker=\"A\" B", "text after the quoted value"},
      {"port 9100 => maker=A, maker=B", "\"maker\" given twice"},
      {"port 9100 => type=Printer, weight=0", "weight must be a number from 1 to 1000"},
      {"port 9100 => type=Printer, weight=12x", "weight must be"},
      {"port 9100 => type=Printer, weight=5, weight=6", "weight given twice"},
      {"port 9100 => weight=5", "the rule sets nothing"},
  };
  for (const auto& c : cases) {
    ClassifyRules rules;
    std::vector<std::string> errors;
    EXPECT_FALSE(rules.Parse(std::string("# first\n") + c.line + "\n", "my.rules", &errors)) << c.line;
    ASSERT_EQ(errors.size(), 1u) << c.line;
    EXPECT_EQ(errors[0].rfind("my.rules:2: ", 0), 0u) << errors[0];
    EXPECT_NE(errors[0].find(c.error), std::string::npos) << c.line << " -> " << errors[0];
  }
}

TEST(ClassifyRulesTest, EveryBadLineIsReportedAndNoRulesIsAnError) {
  ClassifyRules rules;
  std::vector<std::string> errors;
  EXPECT_FALSE(rules.Parse("port 1 => type=TV\nbad\nport 2 => type=TV\nworse\n", "f", &errors));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].rfind("f:2: ", 0), 0u);
  EXPECT_EQ(errors[1].rfind("f:4: ", 0), 0u);

  errors.clear();
  EXPECT_FALSE(rules.Parse("# only comments\n\n", "empty", &errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "empty: no rule");

  errors.clear();
  EXPECT_FALSE(rules.Load("/nonexistent/classify.rules", &errors));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("cannot read"), std::string::npos);
}

TEST(ClassifyRulesTest, ShippedFileLoadsClean) {
  ClassifyRules rules;
  std::vector<std::string> errors;
  EXPECT_TRUE(rules.Load(vela_test::ShippedRulesPath(), &errors)) << (errors.empty() ? "" : errors[0]);
  EXPECT_FALSE(rules.rules().empty());
}

}  // namespace
