// Sweep ranges and addresses from address and mask, and the paced sweep run
// with a stand-in ping that records its arguments.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "diag/ping_sweep.h"

using namespace vela;

namespace {

struct RangeCase {
  const char* address;
  const char* mask;
  std::array<OctetRange, 4> expected;
};

TEST(SweepRanges, BlocksFollowTheMask) {
  const RangeCase cases[] = {
      {"192.168.1.100", "255.255.255.0", {{{192, 192}, {168, 168}, {1, 1}, {0, 255}}}},
      {"10.0.16.5", "255.255.240.0", {{{10, 10}, {0, 0}, {16, 31}, {0, 255}}}},
      {"10.0.31.5", "255.255.240.0", {{{10, 10}, {0, 0}, {16, 31}, {0, 255}}}},
      {"192.168.1.5", "255.255.255.252", {{{192, 192}, {168, 168}, {1, 1}, {4, 7}}}},
      {"172.16.5.9", "255.255.0.0", {{{172, 172}, {16, 16}, {0, 255}, {0, 255}}}},
      {"10.1.2.3", "255.0.0.0", {{{10, 10}, {0, 255}, {0, 255}, {0, 255}}}},
  };
  for (const RangeCase& c : cases) {
    std::array<OctetRange, 4> ranges;
    ASSERT_TRUE(SweepRanges(c.address, c.mask, ranges)) << c.address;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(ranges[i].first, c.expected[i].first) << c.address << " octet " << i;
      EXPECT_EQ(ranges[i].last, c.expected[i].last) << c.address << " octet " << i;
    }
  }
}

TEST(SweepRanges, RefusesTextsThatAreNotFourOctets) {
  std::array<OctetRange, 4> ranges;
  for (const char* bad : {"", "192.168.1", "192.168.1.1.1", "192.168.1.x", "192.168.1.256",
                          "192.168..1", "fe80::1"}) {
    EXPECT_FALSE(SweepRanges(bad, "255.255.255.0", ranges)) << bad;
    EXPECT_FALSE(SweepRanges("192.168.1.1", bad, ranges)) << bad;
  }
  EXPECT_TRUE(SweepAddresses("192.168.1.1", "255.255.255").empty());
}

TEST(SweepAddresses, SlashTwentyFourSweepsOneToTwoFiftyFour) {
  std::vector<std::string> all = SweepAddresses("192.168.1.100", "255.255.255.0");
  ASSERT_EQ(all.size(), 254u);
  EXPECT_EQ(all.front(), "192.168.1.1");
  EXPECT_EQ(all.back(), "192.168.1.254");
}

TEST(SweepAddresses, SlashTwentyWalksThirdOctetsOuterAndSkipsZeroAnd255) {
  std::vector<std::string> all = SweepAddresses("10.0.16.5", "255.255.240.0");
  ASSERT_EQ(all.size(), 16u * 254u);
  EXPECT_EQ(all[0], "10.0.16.1");
  EXPECT_EQ(all[253], "10.0.16.254");
  EXPECT_EQ(all[254], "10.0.17.1");
  EXPECT_EQ(all.back(), "10.0.31.254");
}

TEST(SweepAddresses, SlashThirtyKeepsItsBlockWithinOneTo254) {
  EXPECT_EQ(SweepAddresses("192.168.1.5", "255.255.255.252"),
            (std::vector<std::string>{"192.168.1.4", "192.168.1.5", "192.168.1.6", "192.168.1.7"}));
  EXPECT_EQ(SweepAddresses("192.168.1.1", "255.255.255.252"),
            (std::vector<std::string>{"192.168.1.1", "192.168.1.2", "192.168.1.3"}));
  EXPECT_EQ(SweepAddresses("192.168.1.254", "255.255.255.252"),
            (std::vector<std::string>{"192.168.1.252", "192.168.1.253", "192.168.1.254"}));
}

TEST(SweepAddresses, SlashSixteenEdgesAndCount) {
  std::array<OctetRange, 4> ranges;
  ASSERT_TRUE(SweepRanges("172.16.255.254", "255.255.0.0", ranges));
  size_t count = 0;
  std::string first, last;
  ForEachSweepAddress(ranges, [&](const std::string& address) {
    if (count++ == 0) first = address;
    last = address;
    return true;
  });
  EXPECT_EQ(count, 256u * 254u);
  EXPECT_EQ(first, "172.16.0.1");
  EXPECT_EQ(last, "172.16.255.254");
}

// A stand-in for ping that appends its arguments to a file in the test's
// working directory.
class SweepRun : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::current_path();
    script_ = (dir_ / "fake_ping.sh").string();
    log_ = (dir_ / "pings.log").string();
    std::ofstream(script_) << "#!/bin/sh\necho \"$*\" >> '" << log_ << "'\n";
    std::filesystem::permissions(script_, std::filesystem::perms::owner_all);
    std::filesystem::remove(log_);
  }
  std::vector<std::string> Logged() const {
    std::vector<std::string> lines;
    std::ifstream file(log_);
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }
  std::filesystem::path dir_;
  std::string script_, log_;
};

TEST_F(SweepRun, StartsOnePingPerAddressInOrderAndWaitsForThem) {
  PingSweepOptions options;
  options.ping = {script_, "-c", "2", "-W", "1"};
  options.pacing = std::chrono::milliseconds(20);
  SubnetPingSweep("192.168.1.5", "255.255.255.252", nullptr, options);
  std::vector<std::string> lines = Logged();
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"-c 2 -W 1 192.168.1.4", "-c 2 -W 1 192.168.1.5",
                                             "-c 2 -W 1 192.168.1.6", "-c 2 -W 1 192.168.1.7"}));
}

TEST_F(SweepRun, CancelStopsFurtherPings) {
  PingSweepOptions options;
  options.ping = {script_};
  options.pacing = std::chrono::seconds(30);
  std::atomic<bool> cancel{false};
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    cancel = true;
  });
  SubnetPingSweep("192.168.1.100", "255.255.255.0", &cancel, options);
  canceller.join();
  EXPECT_LE(Logged().size(), 1u);
}

TEST_F(SweepRun, MissingPingCommandIsSkipped) {
  PingSweepOptions options;
  options.ping = {(dir_ / "no-such-ping").string()};
  options.pacing = std::chrono::milliseconds(1);
  SubnetPingSweep("192.168.1.5", "255.255.255.252", nullptr, options);  // returns, nothing run
  EXPECT_TRUE(Logged().empty());
}

}  // namespace
