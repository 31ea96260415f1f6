// The CLI's option parsing: the GNU forms, the values each option takes, the
// one-line errors for bad values, and the exit code table.
#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <set>

#include "app/app_messages.h"
#include "cli/cli_exit.h"

namespace vela {
namespace {

TEST(CliOptions, DefaultsAgreeToSendingLikeTheWizard) {
  CliOptions o;
  std::string error;
  ASSERT_TRUE(ParseCliOptions({}, &o, &error));
  EXPECT_EQ(o.mode, 0);
  EXPECT_EQ(o.minutes, 15);
  EXPECT_TRUE(o.send);
  EXPECT_FALSE(o.autoExit);
  EXPECT_FALSE(o.verbose);
  EXPECT_TRUE(o.savePath.empty());
  EXPECT_FALSE(o.help);
}

TEST(CliOptions, LongOptionsTakeTheirValueAttachedOrSeparate) {
  CliOptions o;
  std::string error;
  ASSERT_TRUE(ParseCliOptions({"--mode=1", "--adapter", "eth0", "--minutes=5", "--customer", "山田 太郎",
                               "--licence=AB12345678", "--no-send", "--auto-exit", "--save", "out.dat",
                               "--json=r.json", "--log-dir", "logs", "-v", "--print-report", "--detect-seconds=30",
                               "--scan-ports", "22,80", "--no-ping-sweep"},
                              &o, &error))
      << error;
  EXPECT_EQ(o.mode, 1);
  EXPECT_EQ(o.adapter, "eth0");
  EXPECT_EQ(o.minutes, 5);
  EXPECT_EQ(o.customer, "山田 太郎");
  EXPECT_EQ(o.licence, "AB12345678");
  EXPECT_FALSE(o.send);
  EXPECT_TRUE(o.autoExit);
  EXPECT_EQ(o.savePath, "out.dat");
  EXPECT_EQ(o.jsonPath, "r.json");
  EXPECT_EQ(o.logDir, "logs");
  EXPECT_TRUE(o.verbose);
  EXPECT_TRUE(o.printReport);
  EXPECT_EQ(o.detectSeconds, 30);
  EXPECT_EQ(o.scanPorts, (std::vector<int>{22, 80}));
  EXPECT_FALSE(o.pingSweep);

  CliOptions later;
  ASSERT_TRUE(ParseCliOptions({"--no-send", "--send", "-hv", "--verb", "--version"}, &later, &error)) << error;
  EXPECT_TRUE(later.send);  // the last of --send / --no-send wins
  EXPECT_TRUE(later.help);
  EXPECT_TRUE(later.verbose);  // -hv bundles; "--verb" is an unambiguous prefix
  EXPECT_TRUE(later.version);
  // A value that looks like an option is still the value; "--" ends the options.
  ASSERT_TRUE(ParseCliOptions({"--customer", "--send"}, &later, &error));
  EXPECT_EQ(later.customer, "--send");
  EXPECT_FALSE(ParseCliOptions({"--", "--mode=1"}, &later, &error));
  // The parser starts afresh on each call (getopt keeps its place in globals).
  CliOptions again;
  ASSERT_TRUE(ParseCliOptions({"--mode", "2"}, &again, &error)) << error;
  EXPECT_EQ(again.mode, 2);
}

TEST(CliOptions, BadValuesAreRefusedInOneLineThatShowsTheValueSafely) {
  struct Case {
    std::vector<std::string> args;
    const char* mentions;
  } cases[] = {
      {{"--mode", "3"}, "--mode takes 0, 1 or 2, not '3'"},
      {{"--mode=1x"}, "not '1x'"},
      {{"--mode="}, "--mode"},
      {{"--minutes", "20"}, "--minutes"},
      {{"--minutes", "05"}, "--minutes"},
      {{"--detect-seconds", " 5"}, "--detect-seconds"},
      {{"--detect-seconds", "+5"}, "--detect-seconds"},
      {{"--detect-seconds", "99999999999999999999"}, "--detect-seconds"},
      {{"--scan-ports", "22,,80"}, "--scan-ports"},
      {{"--scan-ports", "0"}, "--scan-ports"},
      {{"--mode"}, "option --mode needs a value"},
      {{"--save"}, "option --save needs a value"},
      {{"--send=yes"}, "option --send takes no value"},
      {{"--s"}, "ambiguous option '--s'"},
      {{"--colour"}, "unknown or ambiguous option '--colour'"},
      {{"-x"}, "unknown option -x"},
      {{"extra"}, "unexpected argument 'extra'"},
      {{"--adapter", ""}, "--adapter"},
      {{"--adapter", "a-very-long-interface-name"}, "--adapter"},
      {{"--adapter", "../eth0"}, "--adapter"},
      {{"--adapter", "eth\x1b[2J"}, "eth\\x1b[2J"},  // no escape sequence reaches the terminal
      {{"--save", ""}, "--save needs a file name"},
      {{"--json", ""}, "--json needs a file name"},
      {{"--log-dir", ""}, "--log-dir needs a file name"},
      {{"--save", "a\nb.txt"}, "a\\x0ab.txt"},
      {{"--json", std::string(5000, 'j')}, "--json takes a path of at most"},
      {{"--customer", std::string(5000, 'c')}, "--customer is too long"},
      {{"--mode", "\xff\xfe"}, "\\xff\\xfe"},
  };
  for (const Case& c : cases) {
    CliOptions o;
    std::string error;
    EXPECT_FALSE(ParseCliOptions(c.args, &o, &error)) << c.mentions;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_LT(error.size(), 300u) << error;
  }
}

// --send-again takes an optional kept folder and only the options that fit
// the sending of a kept survey.
TEST(CliOptions, SendAgainTakesAFolderAndNoSurveyOption) {
  struct Case {
    std::vector<std::string> args;
    std::string folder;  // when accepted
    std::string refused; // else: what the one line says
  } cases[] = {
      {{"--send-again"}, "", ""},
      {{"--send-again", "/s/survey-20261218-080000"}, "/s/survey-20261218-080000", ""},
      {{"kept", "--send-again", "-v", "--log-dir", "logs", "--print-report"}, "kept", ""},
      {{"--send-again", "a", "b"}, "", "takes one folder, not 'b'"},
      {{"--send-again", "--mode", "1"}, "", "--mode belongs to a new survey"},
      {{"--no-send", "--send-again"}, "", "--no-send belongs to a new survey"},
      {{"--send-again", "a\x1b[2J"}, "", "no control characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    CliOptions o;
    std::string error;
    const bool parsed = ParseCliOptions(c.args, &o, &error);
    EXPECT_EQ(parsed, c.refused.empty()) << error;
    if (parsed) {
      EXPECT_TRUE(o.sendAgain);
      EXPECT_EQ(o.keptFolder, c.folder);
    } else {
      EXPECT_NE(error.find(c.refused), std::string::npos) << error;
    }
  }
}

TEST(CliOptions, HelpNamesEveryOptionEveryVariableAndEveryExitCode) {
  const std::string help = CliUsage();
  for (const char* option : {"--mode", "--adapter", "--minutes", "--customer", "--licence", "--send", "--no-send",
                             "--auto-exit", "--save", "--json", "--print-report", "--log-dir", "--detect-seconds",
                             "--scan-ports", "--no-ping-sweep", "--send-again", "--verbose", "--help", "--version"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  for (const char* variable : {"VELA_PROGRAM_DIR", "VELA_DEPLOY_CONF", "VELA_LOCK_DIR", "VELA_NETCAP", "TMPDIR",
                               "VELA_CA_FILE", "VELA_DEVICE_SERVER_URL"})
    EXPECT_NE(help.find(variable), std::string::npos) << variable;
  EXPECT_NE(help.find("Standard output:"), std::string::npos);
  EXPECT_NE(help.find("Standard error:"), std::string::npos);

  std::set<int> codes;
  for (const CliExitRow& row : kCliExitTable) {
    EXPECT_TRUE(codes.insert(row.code).second) << "code " << row.code << " used twice";
    EXPECT_NE(help.find(std::to_string(row.code) + "  " + row.meaning), std::string::npos) << row.code;
  }
  // Each start-up refusal has its own code.
  std::set<int> refusals;
  for (int message : {kMsgUnsupportedOs, kMsgNoPrivilege, kMsgAlreadyRunning, kMsgNoSettings, kMsgNoAdapter,
                      kMsgInitFailed})
    refusals.insert(CliExitForMessage(message));
  EXPECT_EQ(refusals.size(), 6u);
  EXPECT_EQ(refusals.count(kExitUsable) + refusals.count(kExitUnusable) + refusals.count(kExitUsage), 0u);
}

TEST(CliExit, AFailureOutranksTheVerdictInTheDocumentedOrder) {
  struct Case {
    CliOutcome outcome;
    CliExit code;
  } cases[] = {
      {{false, false, false, true, true}, kExitUsable},
      {{false, false, false, false, false}, kExitUsable},  // mode 2: no verdict
      {{false, false, false, true, false}, kExitUnusable},
      {{false, false, true, true, false}, kExitOutputFailed},
      {{false, true, true, true, false}, kExitMailFailed},
      {{true, true, true, true, false}, kExitDetectionFailed},
      {{true, false, false, true, true}, kExitDetectionFailed},
  };
  for (const Case& c : cases) {
    const CliOutcome& o = c.outcome;
    EXPECT_EQ(CliExitForOutcome(o), c.code)
        << o.detectionFailed << o.mailFailed << o.outputFailed << o.checked << o.usable;
  }
}

}  // namespace
}  // namespace vela
