// The device server's manual page renders without a warning and has an entry
// for every option that --help lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "devserver/server_options.h"

namespace {

TEST(DeviceServerManPage, RendersCleanlyAndAgreesWithTheHelp) {
  if (std::system("command -v man > /dev/null && command -v col > /dev/null") != 0)
    GTEST_SKIP() << "man-db is not installed";
  const std::string page = std::string(VELA_SOURCE_DIR) + "/doc/man/vela-device-server.8";
  const std::string warnings = testing::TempDir() + "devserver-man-warnings.txt";
  const std::string cmd = "MANWIDTH=100 MAN_KEEP_FORMATTING= man --warnings -E UTF-8 -l '" + page + "' 2> '" +
                          warnings + "' | col -b";
  std::string text, warned;
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  if (FILE* w = fopen(warnings.c_str(), "r")) {
    while ((n = fread(buffer, 1, sizeof buffer, w)) > 0) warned.append(buffer, n);
    fclose(w);
  }
  EXPECT_EQ(warned, "");
  const std::string help = vela::ServerUsage();
  for (size_t at = help.find("  --"); at != std::string::npos; at = help.find("  --", at + 1)) {
    const size_t end = help.find_first_of("= \n", at + 2);
    const std::string option = help.substr(at + 2, end - at - 2);
    EXPECT_NE(text.find(option), std::string::npos) << option << " is missing from the manual page";
  }
  EXPECT_NE(text.find("vela-device-server.service"), std::string::npos);
}

}  // namespace
