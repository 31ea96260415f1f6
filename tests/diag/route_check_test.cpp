// The route check's text layout and target handling, with stand-in commands;
// the real tools run only against the loopback address here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "diag/route_check.h"

using namespace vela;

namespace {

// A stand-in trace command that prints each argument in brackets, or a usage
// line when it gets none.
class RouteCheckFake : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::current_path();
    commands_.addressShow = {"echo", "ADDRESSES"};
    commands_.routeShow = {"echo", "ROUTES"};
    commands_.traceroute = (dir_ / "fake_trace.sh").string();
    std::ofstream(commands_.traceroute)
        << "#!/bin/sh\n[ $# -eq 0 ] && echo 'usage: trace host'\nfor a in \"$@\"; do echo \"[$a]\"; done\n";
    std::filesystem::permissions(commands_.traceroute, std::filesystem::perms::owner_all);
  }
  std::filesystem::path dir_;
  RouteCheckCommands commands_;
};

TEST_F(RouteCheckFake, TextIsConfigurationThenTraceAndTheViewEndsWithDone) {
  std::vector<std::string> shown;
  std::string text = RouteCheck("service.example", [&](const std::string& t) { shown.push_back(t); },
                                nullptr, commands_);
  EXPECT_EQ(text, "ADDRESSES\r\nROUTES\r\n\r\n[--]\r\n[service.example]\r\n");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), text + "\r\n確認完了...");
}

TEST_F(RouteCheckFake, EmptyTargetRunsTheTraceAloneAndKeepsItsUsage) {
  std::string text = RouteCheck("", nullptr, nullptr, commands_);
  EXPECT_EQ(text, "ADDRESSES\r\nROUTES\r\n\r\nusage: trace host\r\n");
}

// The target comes from a downloaded file: shell syntax in it must stay text.
TEST_F(RouteCheckFake, TargetWithShellSyntaxReachesTheTraceAsOneHostName) {
  std::filesystem::path owned = dir_ / "owned";
  const std::string targets[] = {
      "x; touch " + owned.string(),
      "$(touch " + owned.string() + ")",
      "`touch " + owned.string() + "`",
      "x && touch " + owned.string(),
      "-f 1 --help",
  };
  for (const std::string& target : targets) {
    std::string text = RouteCheck(target, nullptr, nullptr, commands_);
    EXPECT_NE(text.find("\r\n[--]\r\n[" + target + "]\r\n"), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(owned)) << target;
  }
}

TEST_F(RouteCheckFake, MissingTraceCommandStillCompletes) {
  commands_.traceroute = (dir_ / "no-such-trace").string();
  std::vector<std::string> shown;
  std::string text = RouteCheck("x", [&](const std::string& t) { shown.push_back(t); }, nullptr, commands_);
  EXPECT_EQ(text, "ADDRESSES\r\nROUTES\r\n\r\n");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), text + "\r\n確認完了...");
}

TEST_F(RouteCheckFake, CancelledBeforeItBeginsRunsNothing) {
  const std::filesystem::path spawned = dir_ / "spawned";
  commands_.addressShow = {"sh", "-c", "touch " + spawned.string() + "; echo ADDRESSES"};
  std::atomic<bool> cancel{true};
  EXPECT_EQ(RouteCheck("x", nullptr, &cancel, commands_), "\r\n");
  EXPECT_FALSE(std::filesystem::exists(spawned));
}

// The system's own tools, traced to the loopback address only.
TEST(RouteCheckSystem, RealToolsOnLoopback) {
  if (!std::filesystem::exists("/usr/sbin/traceroute") && !std::filesystem::exists("/usr/bin/traceroute")) {
    GTEST_SKIP() << "traceroute is not installed";
  }
  std::string text = RouteCheck("127.0.0.1", nullptr);
  EXPECT_NE(text.find("lo"), std::string::npos) << text;          // ip address show
  EXPECT_NE(text.find("127.0.0.1"), std::string::npos) << text;   // the trace
  EXPECT_NE(text.find("traceroute to 127.0.0.1"), std::string::npos) << text;
}

}  // namespace
