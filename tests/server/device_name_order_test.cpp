// The human part of announced names: DNS-SD instances, mDNS host names and
// WS-Discovery computer names; machine identifiers are no one's name.
#include "server/device_name_order.h"

#include <gtest/gtest.h>

namespace {

TEST(DeviceNameParts, HumanPartsOfAnnouncedNames) {
  const struct {
    const char* instance;
    const char* human;
  } instances[] = {
      {"Taro’s iPhone", "Taro’s iPhone"},
      {"542A1B770021@Living Room", "Living Room"},    // AirPlay's RAOP instance
      {"Not@Hex name", "Not@Hex name"},               // an "@" without a MAC before it
      {"Chromecast-4f1d2a9c7b3e8f60a1b2c3d4e5f60718", ""},
      {"  EPSON ET-2850 Series ", "EPSON ET-2850 Series"},
      {"", ""},
  };
  for (const auto& c : instances) EXPECT_EQ(vela::HumanInstanceName(c.instance), c.human) << c.instance;

  const struct {
    const char* host;
    const char* label;
  } hosts[] = {
      {"Taros-iPhone.local", "Taros-iPhone"},
      {"Taros-iPhone.LOCAL.", "Taros-iPhone"},
      {"4f1d2a9c-7b3e-8f60-a1b2-c3d4e5f60718.local", ""},  // a UUID
      {"Sonos-542A1B770021.local", "Sonos-542A1B770021"},  // 12 digits: a name with the maker in it
      {"printer", "printer"},
  };
  for (const auto& c : hosts) EXPECT_EQ(vela::MdnsHostLabel(c.host), c.label) << c.host;

  EXPECT_EQ(vela::WsdComputerName("FAMILY-PC/Workgroup:WORKGROUP"), "FAMILY-PC");
  EXPECT_EQ(vela::WsdComputerName("OFFICE-7/Domain:corp.example"), "OFFICE-7");
  EXPECT_EQ(vela::WsdComputerName("LONE"), "LONE");
}

}  // namespace
