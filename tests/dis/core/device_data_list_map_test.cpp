// The device data list's map on the IP-keyed cache: a full map is logged under
// its own name, a known IP is refused quietly, entries keep their state.
#include "dis/core/device_data_list_map.h"

#include <gtest/gtest.h>

#include <string>

#include "dis/base/log_capture.h"
#include "dis/core/device_data_list_records.h"

namespace {

using namespace ddl_test;

TEST(DeviceDataListMap, AFullMapAndAKnownIpAreRefusedUnderItsOwnName) {
  LogCapture log;
  TDisDeviceDataListMap map;
  ASSERT_TRUE(TDisDeviceDataListMap_Initialize(&map));
  ASSERT_EQ(TDisDeviceDataListMap_SetLimit(&map, 1), KEX_E_OK);
  const TNetAddr a = Ip("192.168.1.2"), b = Ip("192.168.1.3");
  TDisDeviceDataListMapEntry* entry = TDisDeviceDataListMap_Insert(&map, &a, kMacNas);
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->changed);
  EXPECT_EQ(TDisDeviceDataListMap_Insert(&map, &a, kMacRouter), nullptr);
  EXPECT_EQ(TDisDeviceDataListMap_Insert(&map, &b, kMacRouter), nullptr);
  EXPECT_EQ(TDisDeviceDataListMap_Lookup(&map, &a), entry);
  EXPECT_EQ(TDisDeviceDataListMap_Next(&map, nullptr), entry);
  EXPECT_EQ(TDisDeviceDataListMap_Next(&map, entry), nullptr);
  EXPECT_EQ(entry->mac[5], kMacNas[5]);  // the known IP kept its MAC
  TDisDeviceDataListMap_Finalize(&map);

  EXPECT_TRUE(log.Has("WARN", "TDisDeviceDataListMap_Insert", "list is full; limit=[1]"));
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("already inserted"), std::string::npos) << line;
}

}  // namespace
