// Device data list: entries created by device-found, filled by data events and
// emptied by device-lost; bounds on what devices can make it hold; renderings
// that fail lose nothing.
#include <gtest/gtest.h>
#include <libxml/xmlmemory.h>

#include <cstdlib>
#include <string>

#include "dis/base/log_capture.h"
#include "dis/core/device_data_list.h"
#include "dis/core/device_data_list_records.h"

namespace {

using namespace ddl_test;

int32_t UpnpCount(TDisDeviceDataList* list, const char* ip) {
  TNetAddr a = Ip(ip);
  const TDisDeviceDataListMapEntry* entry = TDisDeviceDataListMap_Lookup(&list->map, &a);
  return entry != nullptr ? entry->upnpList.count : -1;
}

TEST(DeviceDataList, CreateEntryChecksItsArgumentsAndANewOwnerTakesTheEntryOver) {
  LogCapture log;
  List list = NewList();
  TNetAddr ip = Ip("192.168.1.30");
  EXPECT_EQ(KEX_E_INVAL, TDisDeviceDataList_CreateEntry(nullptr, &ip, kMacNas));
  EXPECT_EQ(KEX_E_INVAL, TDisDeviceDataList_CreateEntry(list.get(), nullptr, kMacNas));
  EXPECT_EQ(KEX_E_INVAL, TDisDeviceDataList_CreateEntry(list.get(), &ip, nullptr));
  TNetAddr bad = ip;
  bad.type = 5;
  EXPECT_EQ(KEX_E_GENERIC, TDisDeviceDataList_CreateEntry(list.get(), &bad, kMacNas));

  EXPECT_EQ(KEX_E_OK, TDisDeviceDataList_CreateEntry(list.get(), &ip, kMacNas));
  const std::string name = "nas-name";
  Put(list.get(), "192.168.1.30", kMacNas, Dhcp(kMacNas, &name, ""));
  EXPECT_EQ(KEX_E_OK, TDisDeviceDataList_CreateEntry(list.get(), &ip, kMacNas));  // the same owner: kept
  EXPECT_NE(Render(list.get()).find("nas-name"), std::string::npos);
  // Found again with another MAC: the entry is the new owner's, empty.
  EXPECT_EQ(KEX_E_OK, TDisDeviceDataList_CreateEntry(list.get(), &ip, kMacRouter));
  TNetAddr v6 = Ip("fe80::1");
  EXPECT_EQ(KEX_E_OK, TDisDeviceDataList_CreateEntry(list.get(), &v6, kMacRouter));
  EXPECT_EQ(2, TDisDeviceDataListMap_Count(&list->map));

  const std::string xml = Render(list.get());
  EXPECT_NE(xml.find("<entry ip=\"192.168.1.30\" mac=\"02:42:ac:10:00:01\"/>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("nas-name"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<entry ip=\"fe80:0000:0000:0000:0000:0000:0000:0001\""), std::string::npos) << xml;
  EXPECT_TRUE(log.Has("ERROR", "TDisDeviceDataList_CreateEntry", "TDisDeviceDataListKey_Init"));
}

TEST(DeviceDataList, SetEntryDataCreatesTheEntryAndReplacesItsSlot) {
  List list = NewList();
  const std::string first = "old-name", second = "new-name";
  Put(list.get(), "192.168.1.30", kMacNas, Dhcp(kMacNas, &first, ""));
  Put(list.get(), "192.168.1.30", kMacRouter, Dhcp(kMacNas, &second, ""));
  const std::string xml = Render(list.get());
  EXPECT_EQ(Texts(Parse(xml).get(), "option"), (std::vector<std::string>{"new-name", ""}));
  EXPECT_NE(xml.find("mac=\"02:42:ac:10:00:1e\""), std::string::npos);

  // Without an entry the MAC is needed to create one.
  TNetAddr other = Ip("192.168.1.31");
  Data dhcp = Dhcp(kMacNas, &first, "");
  EXPECT_EQ(KEX_E_INVAL, TDisDeviceDataList_SetEntryData(list.get(), &other, nullptr, dhcp.get()));
  EXPECT_EQ(KEX_E_INVAL, TDisDeviceDataList_SetEntryData(list.get(), &other, kMacNas, nullptr));
  EXPECT_EQ(1, TDisDeviceDataListMap_Count(&list->map));
}

TEST(DeviceDataList, DeleteEntryOfAnUnknownDeviceIsHarmless) {
  LogCapture log;
  List list = NewList();
  TNetAddr ip = Ip("192.168.1.99");
  EXPECT_EQ(KEX_E_OK, TDisDeviceDataList_DeleteEntry(list.get(), &ip));
  EXPECT_EQ(KEX_E_INVAL, TDisDeviceDataList_DeleteEntry(list.get(), nullptr));
  EXPECT_EQ(0, TDisDeviceDataListMap_Count(&list->map));
  EXPECT_TRUE(log.Has("INFO", "TDisDeviceDataList_DeleteEntry", "not found"));
}

// A device whose description differs on every fetch cannot grow its entry without end.
TEST(DeviceDataList, UpnpRecordsPerDeviceAreBounded) {
  LogCapture log;
  List list = NewList();
  TNetAddr ip = Ip("192.168.1.30");
  for (int i = 0; i < DIS_DEVICE_DATA_LIST_UPNP_LIMIT + 5; ++i) {
    Data upnp = Upnp("192.168.1.30", "http://192.168.1.30/d.xml", {{"serialNumber", std::to_string(i)}});
    const KEX_RESULT expected = i < DIS_DEVICE_DATA_LIST_UPNP_LIMIT ? KEX_E_OK : KEX_E_IGNORED;
    EXPECT_EQ(expected, TDisDeviceDataList_SetEntryData(list.get(), &ip, kMacNas, upnp.get())) << i;
  }
  EXPECT_EQ(DIS_DEVICE_DATA_LIST_UPNP_LIMIT, UpnpCount(list.get(), "192.168.1.30"));
  // An equal record is still recognised as known when the list is full.
  Data known = Upnp("192.168.1.30", "http://192.168.1.30/d.xml", {{"serialNumber", "0"}});
  EXPECT_EQ(KEX_E_OK, TDisDeviceDataList_SetEntryData(list.get(), &ip, kMacNas, known.get()));
  EXPECT_EQ(static_cast<size_t>(DIS_DEVICE_DATA_LIST_UPNP_LIMIT), Texts(Parse(Render(list.get())).get(), "element").size());
  EXPECT_TRUE(log.Has("WARN", "TDisDeviceDataListMapEntry_SetData", "UPnP list is full; limit=[64]"));
}

TEST(DeviceDataList, EntriesAreBounded) {
  List list = NewList();
  ASSERT_EQ(KEX_E_OK, TDisDeviceDataListMap_SetLimit(&list->map, 2));
  const char* ips[] = {"192.168.1.2", "192.168.1.3", "192.168.1.4"};
  TNetAddr a = Ip(ips[0]), b = Ip(ips[1]), c = Ip(ips[2]);
  EXPECT_EQ(KEX_E_OK, TDisDeviceDataList_CreateEntry(list.get(), &a, kMacNas));
  EXPECT_EQ(KEX_E_OK, TDisDeviceDataList_CreateEntry(list.get(), &b, kMacNas));
  EXPECT_EQ(KEX_E_GENERIC, TDisDeviceDataList_CreateEntry(list.get(), &c, kMacNas));
  Data nbns = Nbns(ips[2], "THIRD", "");
  EXPECT_EQ(KEX_E_GENERIC, TDisDeviceDataList_SetEntryData(list.get(), &c, kMacNas, nbns.get()));
  EXPECT_EQ(2, TDisDeviceDataListMap_Count(&list->map));
}

// libxml2 allocations that fail after a given count.
int gAllocationsLeft = -1;
void* FailingMalloc(size_t size) {
  if (gAllocationsLeft == 0) return nullptr;
  if (gAllocationsLeft > 0) --gAllocationsLeft;
  return std::malloc(size);
}
void* FailingRealloc(void* p, size_t size) {
  if (gAllocationsLeft == 0) return nullptr;
  if (gAllocationsLeft > 0) --gAllocationsLeft;
  return std::realloc(p, size);
}
char* FailingStrdup(const char* s) {
  const size_t n = std::strlen(s) + 1;
  auto* copy = static_cast<char*>(FailingMalloc(n));
  if (copy != nullptr) std::memcpy(copy, s, n);
  return copy;
}
void PlainFree(void* p) { std::free(p); }
void Quiet(void*, const char*, ...) {}

// Whatever allocation fails, a rendering either fails with no output and every
// changed entry still waiting for the next one, or gives a well-formed document.
TEST(DeviceDataList, RenderingThatFailsLosesNothing) {
  xmlFreeFunc oldFree;
  xmlMallocFunc oldMalloc;
  xmlReallocFunc oldRealloc;
  xmlStrdupFunc oldStrdup;
  ASSERT_EQ(0, xmlMemGet(&oldFree, &oldMalloc, &oldRealloc, &oldStrdup));
  xmlSetGenericErrorFunc(nullptr, Quiet);  // libxml2 reports each failed allocation
  int failures = 0;
  for (int allowed = 0;; ++allowed) {
    SCOPED_TRACE(allowed);
    List list = NewList();
    const std::string host = "router";
    Put(list.get(), "192.168.1.1", kMacRouter, Dhcp(kMacRouter, &host, ""));
    Put(list.get(), "192.168.1.30", kMacNas, Nbns("192.168.1.30", "HOMENAS", "WORKGROUP"));

    gAllocationsLeft = allowed;
    ASSERT_EQ(0, xmlMemSetup(PlainFree, FailingMalloc, FailingRealloc, FailingStrdup));
    TString* xml = nullptr;
    const KEX_RESULT result = TDisDeviceDataList_MakeXML(list.get(), &xml);
    const bool exhausted = gAllocationsLeft == 0;
    xmlMemSetup(oldFree, oldMalloc, oldRealloc, oldStrdup);
    gAllocationsLeft = -1;

    if (result == KEX_E_OK) {
      ASSERT_NE(xml, nullptr);
      Parse(std::string(xml->data, static_cast<size_t>(xml->length)));
      TString_Delete(xml);
      if (!exhausted) break;  // every allocation succeeded: the loop is done
      continue;
    }
    ++failures;
    EXPECT_EQ(xml, nullptr);
    const std::string next = Render(list.get());
    EXPECT_NE(next.find("ip=\"192.168.1.1\""), std::string::npos);
    EXPECT_NE(next.find("ip=\"192.168.1.30\""), std::string::npos);
    ASSERT_LT(allowed, 10000);
  }
  xmlSetGenericErrorFunc(nullptr, nullptr);
  EXPECT_GT(failures, 0);
}

}  // namespace
