// Device data list: rendering the XML document of 250 devices that each hold
// every kind of record (documents per second, bytes of XML per second), compact
// and indented.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "dis/base/peer_init.h"
#include "dis/core/device_data_list.h"
#include "dis/mgr/dis_data_all.h"

namespace {

constexpr int kDevices = 250;

TString* S(const std::string& text) { return String_NewSS(text.data(), static_cast<int32_t>(text.size())); }

TNetAddr Ip(int host) {
  TNetAddr ip{};
  ip.type = KEX_NETADDR_IPV4;
  ip.address[0] = 10;
  ip.address[1] = 0;
  ip.address[2] = static_cast<uint8_t>(host >> 8);
  ip.address[3] = static_cast<uint8_t>(host);
  return ip;
}

// Stores a copy of the record in the device's entry and frees the original.
void Put(TDisDeviceDataList* list, const TNetAddr* ip, const uint8_t* mac, TDisData* data) {
  if (data == nullptr || TDisDeviceDataList_SetEntryData(list, ip, mac, data) != KEX_E_OK) std::abort();
  TDisData_Delete(data);
}

void AddDevice(TDisDeviceDataList* list, int n) {
  const TNetAddr ip = Ip(n + 2);
  const uint8_t mac[6] = {0x02, 0x42, 0xac, 0x10, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
  const std::string id = std::to_string(n);
  TString *host = S("device-" + id), *vendor = S("udhcp 1.36.1"), *group = S("WORKGROUP");
  Put(list, &ip, mac, DisDhcpData_New(mac, host, vendor));
  Put(list, &ip, mac, DisNbnsData_New(&ip, host, group));
  Put(list, &ip, mac, DisSmbData_New(mac, &ip, host, 6, 1, 0x00049a03));

  auto* scan = DisPortScanData_New(&ip);
  for (int port : {21, 22, 23, 25, 53, 80, 139, 443, 445, 8080}) {
    TDisPortState s{port, port % 2 == 0 ? DIS_PORT_STATE_CLOSED : DIS_PORT_STATE_OPEN};
    TDisPortScanData_AddScanState(scan, &s);
  }
  Put(list, &ip, mac, scan);

  auto* snmp = DisSnmpData_New(&ip);
  const char* objects[][2] = {{".1.3.6.1.2.1.1.1.0", "STRING: Linux device 6.1.0-13-amd64 #1 SMP x86_64"},
                              {".1.3.6.1.2.1.1.2.0", "OID: .1.3.6.1.4.1.8072.3.2.10"},
                              {".1.3.6.1.2.1.1.5.0", "STRING: device"},
                              {".1.3.6.1.2.1.25.3.2.1.3.1", "STRING: Office Printer (Caf\xC3\xA9)"}};
  for (const auto& o : objects) {
    TSnmpMibInfo info{};
    if (!TSnmpMibInfo_Initialize(&info, o[0], static_cast<int32_t>(std::strlen(o[0])), o[1],
                                 static_cast<int32_t>(std::strlen(o[1])))) {
      std::abort();
    }
    TDisSnmpData_AddMibInfo(snmp, &info);
    TSnmpMibInfo_Finalize(&info);
  }
  Put(list, &ip, mac, snmp);

  TString* location = S("http://10.0.0." + id + ":8200/rootDesc.xml");
  auto* upnp = DisUpnpData_New(&ip, location);
  const char* elements[][2] = {{"friendlyName", "Living Room Media Server"},
                               {"manufacturer", "Example & Sons"},
                               {"modelName", "MediaBox <2>"},
                               {"modelNumber", "MB-2000"},
                               {"serialNumber", "SN-000123"}};
  for (const auto& e : elements) {
    TString *name = S(e[0]), *value = S(e[1]);
    TDisUpnpData_AddElementInfo(upnp, name, value);
    TString_Delete(name);
    TString_Delete(value);
  }
  Put(list, &ip, mac, upnp);

  auto* http = DisHttpData_New(&ip);
  TString *realm = S("Router Admin"), *title = S("title"), *page = S("Status - Home Router");
  TDisHttpData_SetBasicAuthInfo(http, realm);
  TDisHttpData_AddElementInfo(http, title, page);
  Put(list, &ip, mac, http);

  auto* telnet = DisTelnetData_New(&ip);
  TDisTelnetData_AddItem(telnet, "Welcome to the device", 21);
  TDisTelnetData_AddItem(telnet, "device login:", 13);
  Put(list, &ip, mac, telnet);
  auto* ssh = DisSshData_New(&ip);
  TDisSshData_AddItem(ssh, "SSH-2.0-dropbear_2022.83", 24);
  Put(list, &ip, mac, ssh);
  auto* ftp = DisFtpData_New(&ip);
  TDisFtpData_AddItem(ftp, "220 (vsFTPd 3.0.3)", 18);
  Put(list, &ip, mac, ftp);

  for (TString* s : {host, vendor, group, location, realm, title, page}) TString_Delete(s);
}

void BM_DeviceDataListMakeXML(benchmark::State& state) {
  static const bool started = kexInitializePeer();  // Net-SNMP parses the OIDs of the records
  if (!started) {
    state.SkipWithError("kexInitializePeer failed");
    return;
  }
  TDisDeviceDataList* list = DisDeviceDataList_New();
  TNetAddr local = Ip(1), mask{};
  mask.type = KEX_NETADDR_IPV4;
  std::memset(mask.address, 255, 3);
  TDisDeviceDataList_SetLocalAddr(list, &local);
  TDisDeviceDataList_SetSubnetMask(list, &mask);
  TDisDeviceDataList_SetEnableFormat(list, state.range(0) != 0);
  for (int n = 0; n < kDevices; ++n) AddDevice(list, n);

  int64_t bytes = 0;
  for (auto _ : state) {
    // Every device changed since the last document: each rendering is complete.
    for (TDisDeviceDataListMapEntry* e = TDisDeviceDataListMap_Next(&list->map, nullptr); e != nullptr;
         e = TDisDeviceDataListMap_Next(&list->map, e)) {
      e->changed = true;
    }
    TString* xml = nullptr;
    if (TDisDeviceDataList_MakeXML(list, &xml) != KEX_E_OK) {
      state.SkipWithError("TDisDeviceDataList_MakeXML failed");
      break;
    }
    bytes += xml->length;
    benchmark::DoNotOptimize(xml->data);
    TString_Delete(xml);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));  // documents
  state.SetBytesProcessed(bytes);
  state.counters["doc_bytes"] = state.iterations() > 0 ? static_cast<double>(bytes) / static_cast<double>(state.iterations()) : 0;
  TDisDeviceDataList_Delete(list);
}
BENCHMARK(BM_DeviceDataListMakeXML)->ArgName("formatted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
