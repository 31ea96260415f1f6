// The IP-keyed cache as the base of other maps: payloads freed on every path,
// the owner's bound, and insertion log lines under the owner's names; the UPnP
// cache built on it.
#include "dis/mgr/net_addr_map.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dis/base/log_capture.h"
#include "dis/base/tstring.h"
#include "dis/mgr/upnp_cache_map.h"
#include "support/test_net.h"

namespace {

int gFreed = 0;

void FreeCounted(void* payload) {
  ++gFreed;
  std::free(payload);
}

void* NewPayload() { return std::malloc(8); }

int CountLines(LogCapture& log, const std::string& text) {
  int count = 0;
  for (const std::string& line : log.Lines()) count += line.find(text) != std::string::npos;
  return count;
}

TEST(NetAddrMapOwner, PayloadsAreFreedOnEveryPathAndLinesCarryTheOwnersNames) {
  LogCapture log;
  gFreed = 0;
  TDisNetAddrMap map;
  ASSERT_TRUE(TDisNetAddrMap_InitializeFor(&map, FreeCounted, 2, "Owner_Store", "list"));
  const TNetAddr a = TestIpv4(10, 0, 0, 1), b = TestIpv4(10, 0, 0, 2), c = TestIpv4(10, 0, 0, 3);
  TDisNetAddrMapEntry* ea = TDisNetAddrMap_InsertPayload(&map, &a, NewPayload());
  ASSERT_NE(ea, nullptr);
  ASSERT_NE(ea->payload, nullptr);
  ASSERT_NE(TDisNetAddrMap_InsertPayload(&map, &b, NewPayload()), nullptr);

  // Refused insertions free the payload they were handed: duplicate, full, bad key.
  EXPECT_EQ(TDisNetAddrMap_InsertPayload(&map, &a, NewPayload()), nullptr);
  EXPECT_EQ(TDisNetAddrMap_InsertPayload(&map, &c, NewPayload()), nullptr);
  EXPECT_EQ(TDisNetAddrMap_InsertPayload(&map, &c, NewPayload()), nullptr);
  TNetAddr bad{};
  EXPECT_EQ(TDisNetAddrMap_InsertPayload(&map, &bad, NewPayload()), nullptr);
  EXPECT_EQ(gFreed, 4);
  EXPECT_EQ(TDisNetAddrMap_Count(&map), 2);

  TDisNetAddrMap_RemoveEntry(&map, ea);
  EXPECT_EQ(gFreed, 5);
  EXPECT_NE(TDisNetAddrMap_InsertPayload(&map, &c, NewPayload()), nullptr);  // room again
  TDisNetAddrMap_Finalize(&map);
  EXPECT_EQ(gFreed, 7);

  EXPECT_TRUE(log.Has("WARN", "Owner_Store", "already inserted"));
  EXPECT_TRUE(log.Has("WARN", "Owner_Store", "invalid IP address."));
  EXPECT_EQ(CountLines(log, "Owner_Store:("), 3);  // the full map warned once
  EXPECT_TRUE(log.Has("WARN", "Owner_Store", "list is full; limit=[2]"));
  EXPECT_EQ(CountLines(log, "TDisNetAddrMap_Insert"), 0);
}

TEST(NetAddrMapOwner, InitializeForRefusesBadArguments) {
  TDisNetAddrMap map;
  EXPECT_FALSE(TDisNetAddrMap_InitializeFor(nullptr, FreeCounted, 1, "F", "cache"));
  EXPECT_FALSE(TDisNetAddrMap_InitializeFor(&map, nullptr, 1, "F", "cache"));
  EXPECT_FALSE(TDisNetAddrMap_InitializeFor(&map, FreeCounted, 0, "F", "cache"));
  EXPECT_FALSE(TDisNetAddrMap_InitializeFor(&map, FreeCounted, 1, nullptr, "cache"));
  EXPECT_FALSE(TDisNetAddrMap_InitializeFor(&map, FreeCounted, 1, "F", nullptr));
}

TEST(UpnpCacheMap, AFullCacheRefusesNewAddressesUnderItsOwnName) {
  LogCapture log;
  TDisUpnpCacheMap* map = DisUpnpCacheMap_New();
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(TDisNetAddrMap_SetLimit(&map->map, 1), KEX_E_OK);
  int32_t outcomes[2];
  for (uint8_t i = 0; i < 2; ++i) {
    const TNetAddr ip = TestIpv4(192, 168, 77, static_cast<uint8_t>(30 + i));
    TString* location = String_NewCS("http://192.168.77.30/d.xml");
    TDisUpnpData* record = DisUpnpData_New(&ip, location);
    outcomes[i] = TDisUpnpCacheMap_Store(map, record);
    TDisUpnpData_Delete(record);
    TString_Delete(location);
  }
  EXPECT_EQ(outcomes[0], DIS_UPNP_CACHE_STORED_NEW_ENTRY);
  EXPECT_EQ(outcomes[1], DIS_UPNP_CACHE_STORE_REFUSED);
  EXPECT_EQ(TDisUpnpCacheMap_Count(map), 1);
  const TDisUpnpCacheEntry* entry = TDisUpnpCacheMap_Next(map, nullptr);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->ip.address[3], 30);
  EXPECT_EQ(TDisUpnpCacheMap_Next(map, entry), nullptr);
  EXPECT_TRUE(log.Has("WARN", "TDisUpnpCacheMap_Store", "cache is full; limit=[1]"));
  TDisUpnpCacheMap_Delete(map);
}

}  // namespace
