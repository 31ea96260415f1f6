// The manual pages: they render without a warning and say what --help says
// (every option, every exit code of the table).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/mode_choice.h"
#include "cli/cli_capture_rights.h"
#include "cli/cli_discover_options.h"
#include "cli/cli_exit.h"
#include "cli/cli_options.h"

namespace vela {
namespace {

struct Rendered {
  std::string text, warnings;
  bool ran = false;
};

Rendered Render(const std::string& page) {
  Rendered r;
  const std::string path = std::string(VELA_SOURCE_DIR) + "/doc/man/" + page;
  const std::string warnings = testing::TempDir() + "man-warnings.txt";
  const std::string cmd = "MANWIDTH=100 MAN_KEEP_FORMATTING= man --warnings -E UTF-8 -l '" + path + "' 2> '" +
                          warnings + "' | col -b";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.text.append(buffer, n);
  r.ran = pclose(pipe) == 0;
  if (FILE* w = fopen(warnings.c_str(), "r")) {
    while ((n = fread(buffer, 1, sizeof buffer, w)) > 0) r.warnings.append(buffer, n);
    fclose(w);
  }
  return r;
}

TEST(ManPages, RenderCleanlyAndAgreeWithTheHelp) {
  if (std::system("command -v man > /dev/null && command -v col > /dev/null") != 0)
    GTEST_SKIP() << "man-db is not installed";
  const Rendered discover = Render("vela-discover.1");
  ASSERT_TRUE(discover.ran) << discover.warnings;
  EXPECT_EQ(discover.warnings, "");
  EXPECT_NE(discover.text.find("--log-dir"), std::string::npos);

  const Rendered survey = Render("vela-survey-cli.1");
  ASSERT_TRUE(survey.ran) << survey.warnings;
  EXPECT_EQ(survey.warnings, "");
  // Every long option of --help has its entry.
  const std::string help = CliUsage();
  for (size_t at = help.find("  --"); at != std::string::npos; at = help.find("  --", at + 1)) {
    const size_t end = help.find_first_of("= \n", at + 2);
    const std::string option = help.substr(at + 2, end - at - 2);
    EXPECT_NE(survey.text.find(option), std::string::npos) << option << " is missing from the manual page";
  }
  const std::string exits = survey.text.substr(survey.text.find("EXIT STATUS"));
  for (const CliExitRow& row : kCliExitTable)
    EXPECT_NE(exits.find("\n       " + std::to_string(row.code) + " "), std::string::npos) << row.code;
  EXPECT_NE(survey.text.find("VELA_NETCAP"), std::string::npos);
}

// Words wrapped by man or by --help's columns, as one line.
std::string OneSpaced(const std::string& text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (blank && (out.empty() || out.back() == ' ')) continue;
    out.push_back(blank ? ' ' : c);
  }
  return out;
}

// Whoever is refused detection finds the same remedy in every place a user
// looks: the programs' --help and the pages of the wizard and both CLIs.
TEST(ManPages, EveryPlaceAUserLooksNamesTheGroupRemedy) {
  if (std::system("command -v man > /dev/null && command -v col > /dev/null") != 0)
    GTEST_SKIP() << "man-db is not installed";
  EXPECT_NE(OneSpaced(CliUsage()).find(kCaptureRemedyText), std::string::npos) << CliUsage();
  EXPECT_NE(OneSpaced(DiscoverUsage()).find(CaptureRightsRefusal()), std::string::npos) << DiscoverUsage();
  for (const char* page : {"vela-survey.1", "vela-survey-cli.1", "vela-discover.1"}) {
    const Rendered r = Render(page);
    ASSERT_TRUE(r.ran) << page << ": " << r.warnings;
    EXPECT_EQ(r.warnings, "") << page;
    EXPECT_NE(OneSpaced(r.text).find(kCaptureRemedyText), std::string::npos) << page << ":\n" << r.text;
  }
}

}  // namespace
}  // namespace vela
