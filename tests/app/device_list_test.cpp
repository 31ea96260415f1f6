// The device list: rows and device records from Discovery data records (built
// with their real constructors), trusted names, all-zero MACs, the gateway,
// caution lists, the icon table and the refresh after classification.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/device_list.h"
#include "app/device_type_icons.h"
#include "dis/base/peer_init.h"
#include "dis/mgr/dis_data_all.h"
#include "dis/proto/snmp_mib_info.h"
#include "support/dis_records.h"
#include "support/test_net.h"

using namespace vela;

namespace {

const std::vector<CautionEntry> kTypes{{"ルーター", "ルーターの設定を確認"}, {"printer", "印刷機に注意"}};
const std::vector<CautionEntry> kNames{{"Danger-Cam", "カメラに注意"}, {"danger-cam", "second entry"}};

struct Str {
  TString* s;
  explicit Str(const std::string& text) : s(String_NewSS(text.data(), static_cast<int32_t>(text.size()))) {}
  ~Str() { TString_Delete(s); }
};

struct DataDeleter {
  void operator()(TDisData* d) const { TDisData_Delete(d); }
};
using Data = std::unique_ptr<TDisData, DataDeleter>;

const uint8_t kMacA[6] = {0x02, 0xaa, 0xbb, 0xcc, 0xdd, 0x01};
const uint8_t kMacB[6] = {0x02, 0xaa, 0xbb, 0xcc, 0xdd, 0x02};
const uint8_t kZero[6] = {0, 0, 0, 0, 0, 0};
constexpr char kTextA[] = "02:AA:BB:CC:DD:01";

Data Dhcp(const uint8_t* mac, const std::string& host) {
  Str h(host);
  return Data(DisDhcpData_New(mac, h.s, nullptr));
}
Data Nbns(const TNetAddr& ip, const std::string& host) {
  Str h(host), w("WORKGROUP");
  return Data(DisNbnsData_New(&ip, h.s, w.s));
}
Data Upnp(const TNetAddr& ip, std::vector<std::pair<std::string, std::string>> elements) {
  Str loc("http://192.168.1.30:8200/rootDesc.xml");
  TDisUpnpData* d = DisUpnpData_New(&ip, loc.s);
  for (const auto& [name, value] : elements) {
    Str n(name), v(value);
    TDisUpnpData_AddElementInfo(d, n.s, v.s);
  }
  return Data(d);
}
Data PortScan(const TNetAddr& ip) { return Data(DisPortScanData_New(&ip)); }

class DeviceListTest : public ::testing::Test {
 protected:
  DeviceListTest() : list_("192.168.1.1") {
    list_.onRowChanged = [this](size_t row, bool added) { changes_.emplace_back(row, added); };
  }
  void Notify(const Data& data, const uint8_t* mac, const TNetAddr* ip) {
    ASSERT_NE(data, nullptr);
    list_.OnDataNotified(data.get(), mac, ip, cautions_, records_);
  }
  const DeviceRow& Row(size_t i) { return list_.Rows().at(i); }

  DeviceList list_;
  CautionLists cautions_{&kTypes, &kNames};
  DeviceRecordList records_;
  std::vector<std::pair<size_t, bool>> changes_;
  TNetAddr ip30_ = TestIpv4(192, 168, 1, 30);
  TNetAddr gw_ = TestIpv4(192, 168, 1, 1);
};

TEST_F(DeviceListTest, DhcpThenPortScanIsOneRowWithTheIp) {
  Notify(Dhcp(kMacA, "kitchen-pi"), kMacA, &ip30_);  // DHCP passes no IP even when the event has one
  ASSERT_EQ(list_.Rows().size(), 1u);
  EXPECT_EQ(Row(0).mac, kTextA);
  EXPECT_EQ(Row(0).ip, "");
  EXPECT_EQ(Row(0).name, "kitchen-pi");
  EXPECT_EQ(Row(0).icon, kIconOther);
  Notify(PortScan(ip30_), kMacA, &ip30_);
  ASSERT_EQ(list_.Rows().size(), 1u);
  EXPECT_EQ(Row(0).ip, "192.168.1.30");
  EXPECT_EQ(Row(0).name, "kitchen-pi");
  ASSERT_EQ(records_.size(), 1u);
  // The record takes the IP of the later report too, so the exports show it.
  EXPECT_EQ(records_[0].ip, "192.168.1.30");
  EXPECT_EQ(records_[0].name, "kitchen-pi");
  EXPECT_EQ(records_[0].type, "Unknown");
  EXPECT_EQ(records_[0].maker, "Unknown");
  EXPECT_EQ(changes_, (std::vector<std::pair<size_t, bool>>{{0, true}, {0, false}}));
}

TEST_F(DeviceListTest, FriendlyNameReplacesNbnsNameButNotTheOtherWayRound) {
  Notify(Nbns(ip30_, "MEDIASRV"), kMacA, &ip30_);
  Notify(Upnp(ip30_, {{"deviceType", "urn:schemas-upnp-org:device:MediaServer:1"},
                      {"friendlyName", "Living Room Media"},
                      {"manufacturer", "Acme"},
                      {"modelName", "MS-1"},
                      {"modelNumber", "100"}}),
         kMacA, &ip30_);
  EXPECT_EQ(Row(0).name, "Living Room Media");
  Notify(Nbns(ip30_, "OTHERNAME"), kMacA, &ip30_);
  ASSERT_EQ(list_.Rows().size(), 1u);
  EXPECT_EQ(Row(0).name, "Living Room Media");
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0].name, "Living Room Media");
  EXPECT_EQ(records_[0].maker, "Acme");
  EXPECT_EQ(records_[0].modelName, "MS-1");
  EXPECT_EQ(records_[0].modelNumber, "100");
  // A trusted name that is itself unknown is not written over a known one.
  Notify(Upnp(ip30_, {{"FRIENDLYNAME", "Unknown device"}}), kMacA, &ip30_);
  EXPECT_EQ(Row(0).name, "Living Room Media");
  EXPECT_EQ(records_[0].name, "Living Room Media");
}

TEST_F(DeviceListTest, AllZeroMacRowTakesTheRealMacAtTheSameIp) {
  Notify(PortScan(ip30_), kZero, &ip30_);
  EXPECT_EQ(Row(0).mac, "00:00:00:00:00:00");
  Notify(Nbns(ip30_, "NAS01"), kMacA, &ip30_);
  ASSERT_EQ(list_.Rows().size(), 1u);
  EXPECT_EQ(Row(0).mac, kTextA);
  EXPECT_EQ(Row(0).name, "NAS01");
  // A later all-zero report of the same IP lands on the row and keeps its MAC.
  Notify(PortScan(ip30_), kZero, &ip30_);
  ASSERT_EQ(list_.Rows().size(), 1u);
  EXPECT_EQ(Row(0).mac, kTextA);
  // One device, one record: the first record moved to the real MAC.
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_EQ(records_[0].mac, kTextA);
  EXPECT_EQ(records_[0].name, "NAS01");
  // Two devices without MAC at different IPs stay two devices.
  const TNetAddr ip31 = TestIpv4(192, 168, 1, 31), ip32 = TestIpv4(192, 168, 1, 32);
  Notify(PortScan(ip31), kZero, &ip31);
  Notify(PortScan(ip32), kZero, &ip32);
  EXPECT_EQ(list_.Rows().size(), 3u);
  EXPECT_EQ(records_.size(), 3u);
}

TEST_F(DeviceListTest, GatewayIsARouterFromItsFirstRowOn) {
  Notify(PortScan(gw_), kMacB, &gw_);
  EXPECT_EQ(Row(0).type, "ルーター");
  EXPECT_EQ(Row(0).icon, kIconGateway);
  EXPECT_TRUE(Row(0).caution);  // the caution type list names the router
  EXPECT_EQ(Row(0).remarks, "ルーターの設定を確認");
  EXPECT_EQ(records_[0].type, "ルーター");
  EXPECT_TRUE(records_[0].caution);

  // Heard first by DHCP (no IP): once its IP arrives it is the router with its picture.
  DeviceList list("192.168.1.1");
  DeviceRecordList records;
  list.OnDataNotified(Dhcp(kMacB, "gw").get(), kMacB, nullptr, cautions_, records);
  EXPECT_EQ(list.Rows()[0].type, "Unknown");
  list.OnDataNotified(PortScan(gw_).get(), kMacB, &gw_, cautions_, records);
  EXPECT_EQ(list.Rows()[0].type, "ルーター");
  EXPECT_EQ(list.Rows()[0].icon, kIconGateway);
  EXPECT_EQ(records[0].type, "ルーター");

  // Without a gateway, devices without IP are not routers.
  DeviceList none("");
  none.OnDataNotified(Dhcp(kMacA, "pc").get(), kMacA, nullptr, cautions_, records);
  EXPECT_EQ(none.Rows()[0].type, "Unknown");
}

TEST_F(DeviceListTest, CautionNameInAnotherLetterCase) {
  Notify(Dhcp(kMacA, "DANGER-CAM"), kMacA, nullptr);
  EXPECT_TRUE(Row(0).caution);
  EXPECT_EQ(Row(0).remarks, "カメラに注意");  // the first matching entry
  ASSERT_EQ(records_.size(), 1u);
  EXPECT_TRUE(records_[0].caution);
  EXPECT_EQ(records_[0].remarks, "カメラに注意");
  // Untrusted names and nameless updates keep the mark.
  Notify(PortScan(ip30_), kMacA, &ip30_);
  EXPECT_TRUE(Row(0).caution);
  // A trusted name that is not on the list clears the row's mark; the record keeps its own.
  Notify(Upnp(ip30_, {{"friendlyName", "Garden camera"}}), kMacA, &ip30_);
  EXPECT_FALSE(Row(0).caution);
  EXPECT_EQ(Row(0).remarks, "");
  EXPECT_TRUE(records_[0].caution);
}

TEST_F(DeviceListTest, HexStringSystemDescriptionIsATrustedName) {
  ASSERT_TRUE(kexInitializePeer());
  auto snmp = [&](std::vector<std::pair<const char*, const char*>> objects) {
    TDisSnmpData* d = DisSnmpData_New(&ip30_);
    for (const auto& [oid, value] : objects) {
      TSnmpMibInfo info{};
      EXPECT_TRUE(TSnmpMibInfo_Initialize(&info, oid, static_cast<int32_t>(strlen(oid)), value,
                                          static_cast<int32_t>(strlen(value))));
      TDisSnmpData_AddMibInfo(d, &info);
      TSnmpMibInfo_Finalize(&info);
    }
    return Data(d);
  };
  Notify(Nbns(ip30_, "PRN-NBNS"), kMacA, &ip30_);
  // A plain-text description changes nothing.
  Notify(snmp({{".1.3.6.1.2.1.1.1.0", "STRING: \"Printer, v2\""}, {".1.3.6.1.2.1.1.5.0", "STRING: prn"}}), kMacA,
         &ip30_);
  EXPECT_EQ(Row(0).name, "PRN-NBNS");
  // The octet form gives the bytes before the first comma, over the known name.
  Notify(snmp({{".1.3.6.1.2.1.1.1.0", "Hex-STRING: 4B 4C 32 32 30 30 2C 20 76 32 0A "}}), kMacA, &ip30_);
  EXPECT_EQ(Row(0).name, "KL2200");
  EXPECT_EQ(records_[0].name, "KL2200");
  // The identifier without Net-SNMP's leading dot means the same object.
  Notify(snmp({{"1.3.6.1.2.1.1.1.0", "Hex-STRING: 41 42 0D 0A 43 "}}), kMacA, &ip30_);
  EXPECT_EQ(Row(0).name, "AB  C");  // line breaks of a device name become spaces
  EXPECT_EQ(list_.Rows().size(), 1u);
  kexFinalizePeer();
}

TEST_F(DeviceListTest, KindsWithoutNamesChangeNothingOrAreIgnored) {
  Str body("NOTIFY * HTTP/1.1\r\n\r\n");
  Data ssdp(DisSsdpData_New(kMacA, &ip30_, body.s));
  Notify(ssdp, kMacA, &ip30_);
  Data arp(DisArpData_New(kMacA, &ip30_));
  Notify(arp, kMacA, &ip30_);
  EXPECT_TRUE(list_.Rows().empty());
  EXPECT_TRUE(records_.empty());
  list_.OnDataNotified(nullptr, kMacA, &ip30_, cautions_, records_);
  EXPECT_TRUE(list_.Rows().empty());
}

TEST(DeviceTypeIcons, TableAndFallbacks) {
  struct Case {
    const char* type;
    int icon;
  } cases[] = {{"AudioVisuals", 0}, {"AV_AMP", 1},         {"COM_Switch", 4},    {"DVDRecorder", 7},
               {"IPPhone", 11},     {"NAS", 15},           {"PC", 17},           {"PC_DeskTop", 18},
               {"Printer", 24},     {"COM_IGD", 25},       {"LIFE_Gateway", 25}, {"STB", 29},
               {"TV", 30},          {"unknown", 31},       {"LIFE_WebCamera", 32}, {"WlanAccessPoint", 43},
               {"PC(Windows 7)", 17}, {"tv", 31} /* keys are case-sensitive */, {"Fridge", 31}, {"", 31}};
  for (const Case& c : cases) EXPECT_EQ(DeviceTypeIcon(c.type), c.icon) << c.type;
  EXPECT_EQ(DeviceTypeIconIndexes(),
            (std::vector<int>{0, 1, 2, 3, 4, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 20, 22, 23, 24, 25, 26, 27, 29,
                              30, 31, 32, 43}));
}

TEST(LookupCaution, FirstEntryIgnoringCase) {
  std::string message = "untouched";
  EXPECT_TRUE(LookupCaution("PRINTER", &kTypes, &message));
  EXPECT_EQ(message, "印刷機に注意");
  EXPECT_TRUE(LookupCaution("danger-cam", &kNames, &message));
  EXPECT_EQ(message, "カメラに注意");
  message = "untouched";
  EXPECT_FALSE(LookupCaution("print", &kTypes, &message));
  EXPECT_FALSE(LookupCaution("Printer", nullptr, &message));
  EXPECT_EQ(message, "untouched");
}

TEST_F(DeviceListTest, RefreshAfterClassification) {
  const uint8_t kMacC[6] = {0x02, 0xaa, 0xbb, 0xcc, 0xdd, 0x03};
  Notify(PortScan(gw_), kMacB, &gw_);
  Notify(PortScan(ip30_), kMacA, &ip30_);
  const TNetAddr ip40 = TestIpv4(192, 168, 1, 40);
  Notify(PortScan(ip40), kMacC, &ip40);
  ASSERT_EQ(records_.size(), 3u);
  // What the device server's answer sets (records are in discovery order).
  records_[0].type = "COM_IGD";  // not taken: the gateway's row is typed already
  records_[1].type = "Printer";
  records_[1].name = "Office printer";
  records_[1].ip = "192.168.1.33";
  records_[2].type = "PC(Windows 7)";
  DeviceRecord stranger;
  stranger.mac = "02:00:00:00:00:99";
  stranger.type = "TV";
  records_.push_back(stranger);
  changes_.clear();

  list_.RefreshFromRecords(records_, cautions_);
  ASSERT_EQ(list_.Rows().size(), 3u);  // no row for a record without one
  EXPECT_EQ(Row(0).type, "ルーター");
  EXPECT_EQ(Row(0).icon, kIconGateway);
  EXPECT_TRUE(Row(0).caution);
  EXPECT_EQ(Row(1).name, "Office printer");
  EXPECT_EQ(Row(1).ip, "192.168.1.33");
  EXPECT_EQ(Row(1).type, "Printer");
  EXPECT_EQ(Row(1).icon, 24);
  EXPECT_TRUE(Row(1).caution);  // the caution type list names it in lower case
  EXPECT_EQ(Row(1).remarks, "印刷機に注意");
  EXPECT_TRUE(records_[1].caution);
  EXPECT_EQ(records_[1].remarks, "印刷機に注意");
  EXPECT_EQ(Row(2).type, "PC(Windows 7)");
  EXPECT_EQ(Row(2).icon, kIconPcPlatform);
  EXPECT_FALSE(Row(2).caution);
  EXPECT_EQ(changes_, (std::vector<std::pair<size_t, bool>>{{0, false}, {1, false}, {2, false}}));
}

}  // namespace

// What today's devices announce, built with the records' real constructors.
Data Mdns(const TNetAddr& ip, const std::string& host, std::vector<std::pair<std::string, std::string>> instances,
          std::vector<std::pair<std::string, std::string>> txt = {}) {
  std::vector<std::string> types;
  for (const auto& instance : instances) types.push_back(instance.second);
  return Data(vela_test::NewMdnsRecord(ip, host, types, instances, txt));
}
Data Wsd(const TNetAddr& ip, const char* types, std::vector<std::pair<std::string, std::string>> fields) {
  return Data(vela_test::NewWsdRecord(ip, "urn:uuid:8f3c1e52-77a0-4d2b-9c11-d8cb8a770022", types, fields));
}
Data DhcpPrint(const uint8_t* mac, const std::string& host, const std::string& vendor, const std::string& params) {
  Str h(host), v(vendor), p(params);
  TDisDhcpData* d = DisDhcpData_New(mac, h.s, v.s);
  TDisDhcpData_SetFingerprint(d, p.s, 1500);
  return Data(d);
}

// The order of names: whichever arrives first, the row and the record end
// with the name of the better source, and a name of the same source replaces
// an older one of it.
TEST(DeviceNameOrder, TheBestSourceWinsInEitherOrder) {
  const TNetAddr ip = TestIpv4(192, 168, 1, 30);
  using Make = std::function<Data()>;
  // Weakest first.
  const std::vector<std::pair<const char*, Make>> sources = {
      {"living-dhcp", [&] { return Dhcp(kMacA, "living-dhcp"); }},
      {"WSD Device", [&] { return Wsd(ip, "wsdp:Device", {{"FriendlyName", "WSD Device"}}); }},
      {"LIVING-NB", [&] { return Nbns(ip, "LIVING-NB"); }},
      {"Living UPnP", [&] { return Upnp(ip, {{"friendlyName", "Living UPnP"}}); }},
      {"Living-Host", [&] { return Mdns(ip, "Living-Host.local", {}); }},
      {"Living Room", [&] { return Mdns(ip, "", {{"Living Room", "_airplay._tcp"}}); }},
  };
  const std::vector<CautionEntry> none;
  for (size_t lo = 0; lo < sources.size(); ++lo) {
    for (size_t hi = lo + 1; hi < sources.size(); ++hi) {
      for (bool bestFirst : {false, true}) {
        DeviceList list("");
        DeviceRecordList records;
        const CautionLists cautions{&none, &none};
        const Data first = bestFirst ? sources[hi].second() : sources[lo].second();
        const Data second = bestFirst ? sources[lo].second() : sources[hi].second();
        list.OnDataNotified(first.get(), kMacA, &ip, cautions, records);
        list.OnDataNotified(second.get(), kMacA, &ip, cautions, records);
        ASSERT_EQ(list.Rows().size(), 1u);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(list.Rows()[0].name, sources[hi].first) << sources[lo].first << (bestFirst ? " after " : " before ");
        EXPECT_EQ(records[0].name, sources[hi].first) << sources[lo].first << (bestFirst ? " after " : " before ");
      }
    }
  }
  // The same source: the newer name.
  DeviceList list("");
  DeviceRecordList records;
  const CautionLists cautions{&none, &none};
  list.OnDataNotified(Dhcp(kMacA, "old-name").get(), kMacA, &ip, cautions, records);
  list.OnDataNotified(Dhcp(kMacA, "new-name").get(), kMacA, &ip, cautions, records);
  EXPECT_EQ(list.Rows()[0].name, "new-name");
  EXPECT_EQ(records[0].name, "new-name");
  EXPECT_EQ(records[0].nameSource, NameSource::kDhcp);
}

// mDNS, WS-Discovery and DHCP facts reach the record: the human name of each
// kind of announcement, maker and model from TXT keys and WS-Discovery
// metadata, the host, services, types and the DHCP fingerprint.
TEST_F(DeviceListTest, ModernFactsReachTheRecord) {
  const struct {
    const char* what;
    std::function<Data()> make;
    const char* name;
    NameSource source;
    const char* maker;
    const char* model;
  } cases[] = {
      {"cast: the TXT fn, not the hex instance or host",
       [&] {
         return Mdns(ip30_, "4f1d2a9c-7b3e-8f60-a1b2-c3d4e5f60718.local",
                     {{"Chromecast-4f1d2a9c7b3e8f60a1b2c3d4e5f60718", "_googlecast._tcp"}},
                     {{"md", "Chromecast"}, {"fn", "Kitchen TV"}});
       },
       "Kitchen TV", NameSource::kMdnsInstance, "Unknown", "Chromecast"},
      {"speaker: AirPlay's MAC@name",
       [&] { return Mdns(ip30_, "Sonos-542A1B770021.local", {{"542A1B770021@Living Room", "_raop._tcp"}},
                         {{"manufacturer", "Sonos"}, {"model", "One"}}); },
       "Living Room", NameSource::kMdnsInstance, "Sonos", "One"},
      {"phone: the host name alone",
       [&] { return Mdns(ip30_, "Taros-iPhone.local", {}); }, "Taros-iPhone", NameSource::kMdnsHost, "Unknown",
       "Unknown"},
      {"printer: usb_MDL over ty",
       [&] { return Mdns(ip30_, "EPSON770023.local", {{"EPSON ET-2850 Series", "_ipp._tcp"}},
                         {{"ty", "EPSON ET-2850 Series"}, {"usb_MFG", "EPSON"}, {"usb_MDL", "ET-2850 Series"}}); },
       "EPSON ET-2850 Series", NameSource::kMdnsInstance, "EPSON", "ET-2850 Series"},
      {"Windows PC: the host's computer name over the FriendlyName",
       [&] { return Wsd(ip30_, "wsdp:Device pub:Computer",
                        {{"FriendlyName", "WSD Device FAMILY-PC"}, {"Manufacturer", "Microsoft"},
                         {"Computer", "FAMILY-PC/Workgroup:WORKGROUP"}}); },
       "FAMILY-PC", NameSource::kComputer, "Microsoft", "Unknown"},
      {"WS-Discovery printer: its FriendlyName",
       [&] { return Wsd(ip30_, "wsdp:Device wprt:PrintDeviceType",
                        {{"FriendlyName", "Brother HL-L2350DW"}, {"ModelName", "HL-L2350DW"}}); },
       "Brother HL-L2350DW", NameSource::kWsdFriendly, "Unknown", "HL-L2350DW"},
  };
  for (const auto& c : cases) {
    DeviceList list("");
    DeviceRecordList records;
    list.OnDataNotified(c.make().get(), kMacA, &ip30_, cautions_, records);
    ASSERT_EQ(records.size(), 1u) << c.what;
    EXPECT_EQ(list.Rows()[0].name, c.name) << c.what;
    EXPECT_EQ(records[0].name, c.name) << c.what;
    EXPECT_EQ(records[0].nameSource, c.source) << c.what;
    EXPECT_EQ(records[0].maker, c.maker) << c.what;
    EXPECT_EQ(records[0].modelName, c.model) << c.what;
  }

  Notify(Mdns(ip30_, "EPSON770023.local", {{"EPSON ET-2850", "_ipp._tcp"}, {"EPSON ET-2850", "_printer._tcp"}}),
         kMacA, &ip30_);
  Notify(Mdns(ip30_, "EPSON770023.local", {{"EPSON ET-2850", "_ipp._tcp"}, {"EPSON ET-2850", "_http._tcp"}}),
         kMacA, &ip30_);
  Notify(Wsd(ip30_, "wsdp:Device wprt:PrintDeviceType", {}), kMacA, &ip30_);
  Notify(DhcpPrint(kMacA, "EPSON770023", "", "1,3,6,15,44,46"), kMacA, &ip30_);
  ASSERT_EQ(records_.size(), 1u);
  const DeviceRecord& r = records_[0];
  EXPECT_EQ(r.name, "EPSON ET-2850");
  EXPECT_EQ(r.mdnsHost, "EPSON770023.local");
  EXPECT_EQ(r.services, (std::vector<std::string>{"_ipp._tcp", "_printer._tcp", "_http._tcp"}));
  EXPECT_EQ(r.wsdTypes, "wsdp:Device wprt:PrintDeviceType");
  EXPECT_EQ(r.dhcpParams, "1,3,6,15,44,46");
  EXPECT_EQ(r.dhcpVendorClass, "");
}

// The row's address as people write it: dotted IPv4, short IPv6.
TEST(DeviceListEventUpdate, AddressesInTheirUsualTextForm) {
  const struct {
    const char* parsed;
    const char* shown;
  } cases[] = {
      {"192.168.77.5", "192.168.77.5"},
      {"2001:db8:77:1:7ed9:5cff:fe77:1f", "2001:db8:77:1:7ed9:5cff:fe77:1f"},
      {"fe80::7ed9:5cff:fe77:1f", "fe80::7ed9:5cff:fe77:1f"},
      {"2001:db8::1", "2001:db8::1"},
  };
  for (const auto& c : cases) {
    TNetAddr ip{};
    ASSERT_TRUE(kex_net_parse_ipaddr(c.parsed, static_cast<int32_t>(strlen(c.parsed)), &ip)) << c.parsed;
    EXPECT_EQ(EventUpdate(nullptr, &ip).ip, c.shown);
  }
}
