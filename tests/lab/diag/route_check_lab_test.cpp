// The route check inside the lab's pc: its configuration listing and the
// trace through the router to the service host; a hostile target stays a
// host name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "diag/route_check.h"
#include "support/lab_inventory.h"

using namespace vela;

namespace {

TEST(RouteCheckLab, TextShowsConfigurationAndTheRouteThroughTheRouter) {
  const LabInventory& lab = LabInventory::Get();
  ASSERT_TRUE(lab.Loaded()) << "run inside the lab's pc";
  const std::string target = lab.Value("lab", "traceroute_target");
  std::string last_view;
  std::string text = RouteCheck(target, [&](const std::string& shown) { last_view = shown; });

  EXPECT_NE(text.find("inet " + lab.Value("pc", "ip") + "/"), std::string::npos) << text;
  EXPECT_NE(text.find("default via " + lab.Value("lab", "gateway")), std::string::npos) << text;
  size_t trace = text.find("traceroute to " + target);
  ASSERT_NE(trace, std::string::npos) << text;
  size_t hop1 = text.find(" 1  ", trace);
  size_t hop2 = text.find(" 2  ", trace);
  ASSERT_NE(hop1, std::string::npos) << text;
  ASSERT_NE(hop2, std::string::npos) << text;
  EXPECT_NE(text.substr(hop1, hop2 - hop1).find("(" + lab.Value("router", "ip") + ")"), std::string::npos)
      << text;
  EXPECT_NE(text.find("(" + target + ")", hop2), std::string::npos) << text;
  EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "lines end with CR LF";
  EXPECT_EQ(last_view, text + "\r\n確認完了...");
}

TEST(RouteCheckLab, HostileTargetRunsNothing) {
  std::filesystem::path owned = std::filesystem::current_path() / "owned";
  std::string text = RouteCheck("x; touch " + owned.string(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(owned));
  EXPECT_EQ(text.find("traceroute to x"), std::string::npos) << text;
  EXPECT_NE(text.find("x; touch"), std::string::npos) << "the trace names the target as given: " << text;
}

TEST(RouteCheckLab, EmptyTargetGivesTheUsageText) {
  std::string text = RouteCheck("", nullptr);
  EXPECT_NE(text.find("Usage"), std::string::npos) << text;
}

}  // namespace
