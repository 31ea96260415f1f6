// Device-data-list XML: golden documents for each shape of entry, the delta
// between renderings, escaping of device texts and their conversion to UTF-8.
// Every document must also parse strictly with libxml2, as the device server's does.
#include <gtest/gtest.h>

#include <string>

#include "dis/base/log_capture.h"
#include "dis/core/device_data_list.h"
#include "dis/core/device_data_list_records.h"

namespace {

using namespace ddl_test;

constexpr const char* kRouter = "192.168.1.1";
constexpr const char* kNas = "192.168.1.30";

void Found(TDisDeviceDataList* list, const char* ip, const uint8_t* mac) {
  TNetAddr a = Ip(ip);
  ASSERT_EQ(KEX_E_OK, TDisDeviceDataList_CreateEntry(list, &a, mac));
}

// Every kind of data a device can report, for the NAS.
void FillNas(TDisDeviceDataList* list) {
  const std::string host = "nas-01";
  Put(list, kNas, kMacNas, Dhcp(kMacNas, &host, "udhcp 1.36.1"));
  Put(list, kNas, kMacNas, Nbns(kNas, "HOMENAS", "WORKGROUP"));
  Put(list, kNas, kMacNas, PortScan(kNas, {{21, 0}, {22, 0}, {23, 0}, {25, 1}, {80, 0}, {443, 1}}));
  Put(list, kNas, kMacNas, Smb(kMacNas, kNas, "HOMENAS", 6, 1, 0x80049a03));
  Put(list, kNas, kMacNas,
      Snmp(kNas, {{".1.3.6.1.2.1.1.1.0", "STRING: Linux homenas 6.1.0"}, {".1.3.6.1.2.1.1.5.0", "STRING: homenas"}}));
  Put(list, kNas, kMacNas,
      Upnp(kNas, "http://192.168.1.30:8200/rootDesc.xml",
           {{"friendlyName", "homenas: minidlna"}, {"manufacturer", "Justin Maggard"}, {"modelName", "Windows Media Connect compatible (MiniDLNA)"}}));
  Put(list, kNas, kMacNas, Telnet(kNas, {"homenas login:"}));
  Put(list, kNas, kMacNas, Ssh(kNas, {"SSH-2.0-dropbear_2022.83"}));
  Put(list, kNas, kMacNas, Ftp(kNas, {"220 (vsFTPd 3.0.3)", "220 second"}));
  const std::string realm = "NAS Admin";
  Put(list, kNas, kMacNas, Http(kNas, &realm, {{"title", "HomeNAS"}}));
}

TEST(DeviceDataListXml, NetworkInfoOfTheSegment) {
  List list = NewList();
  Found(list.get(), kRouter, kMacRouter);
  const std::string xml = Render(list.get());
  ExpectGolden(xml, "nwinfo.xml");
  EXPECT_NE(xml.find("<nwinfo nwaddr=\"192.168.1.0\" prefix=\"24\"/>"), std::string::npos);
  Parse(xml);
}

TEST(DeviceDataListXml, EveryKindOfDataFormatted) {
  List list = NewList(true);
  FillNas(list.get());
  const std::string xml = Render(list.get());
  ExpectGolden(xml, "every_kind.xml");
  Doc doc = Parse(xml);
  EXPECT_EQ(Texts(doc.get(), "port"), (std::vector<std::string>{"21", "22", "23", "80"}));
  EXPECT_EQ(Texts(doc.get(), "banner"), (std::vector<std::string>{"homenas login:", "SSH-2.0-dropbear_2022.83",
                                                                   "220 (vsFTPd 3.0.3)"}));
}

// What today's devices announce: the DHCP fingerprint, mDNS/DNS-SD (an
// instance per service, a service type without instance, TXT pairs) and
// WS-Discovery, under a version-2 root; device texts in attributes stay XML.
TEST(DeviceDataListXml, ModernFactsUnderVersionTwo) {
  List list = NewList(true);
  constexpr const char* kPhone = "192.168.1.31";
  constexpr const char* kPc = "192.168.1.34";
  const uint8_t kMacPhone[6] = {0x5a, 0x11, 0x22, 0x33, 0x44, 0x55};
  const uint8_t kMacPc[6] = {0x00, 0xd8, 0x61, 0x12, 0x34, 0x56};
  Put(list.get(), kPhone, kMacPhone, DhcpPrint(kMacPhone, "", "", "1,121,3,6,15,108,114,119,252", 1500));
  Put(list.get(), kPhone, kMacPhone,
      Mdns(kPhone, "Taros-iPhone.local", {"_companion-link._tcp", "_device-info._tcp"},
           {{"Taro's \"iPhone\" <&>", "_companion-link._tcp"}}, {{"model", "iPhone14,2"}}));
  Put(list.get(), kPc, kMacPc,
      DhcpPrint(kMacPc, "DESKTOP-7Q2L", "MSFT 5.0", "1,3,6,15,31,33,43,44,46,47,119,121,249,252", 0));
  Put(list.get(), kPc, kMacPc,
      Wsd(kPc, "wsdp:Device pub:Computer",
          {{"FriendlyName", "WSD Device DESKTOP-7Q2L"}, {"Manufacturer", "Microsoft"}}));
  const std::string xml = Render(list.get());
  ExpectGolden(xml, "modern.xml");
  Doc doc = Parse(xml);
  EXPECT_EQ(Attrs(doc.get(), "device-data-list", "version"), (std::vector<std::string>{"2"}));
  EXPECT_EQ(Attrs(doc.get(), "option", "number"), (std::vector<std::string>{"12", "60", "55", "57", "12", "60", "55"}));
  EXPECT_EQ(Attrs(doc.get(), "service", "name"), (std::vector<std::string>{"Taro's \"iPhone\" <&>", ""}));
  EXPECT_EQ(Attrs(doc.get(), "service", "type"),
            (std::vector<std::string>{"_companion-link._tcp", "_device-info._tcp"}));
  EXPECT_EQ(Texts(doc.get(), "txt"), (std::vector<std::string>{"iPhone14,2"}));
  EXPECT_EQ(Texts(doc.get(), "types"), (std::vector<std::string>{"wsdp:Device pub:Computer"}));
  EXPECT_EQ(Attrs(doc.get(), "element", "name"), (std::vector<std::string>{"FriendlyName", "Manufacturer"}));
}

// Records that hold nothing yet (an mDNS address heard before any answer, a
// WS-Discovery endpoint without types) add no empty containers.
TEST(DeviceDataListXml, EmptyModernRecordsAreLeftOut) {
  List list = NewList();
  Put(list.get(), kNas, kMacNas, Mdns(kNas, "", {}, {}, {}));
  Put(list.get(), kNas, kMacNas, Wsd(kNas, nullptr, {}));
  const std::string xml = Render(list.get());
  EXPECT_EQ(xml.find("<mdns"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("<wsd"), std::string::npos) << xml;
}

TEST(DeviceDataListXml, SecondRenderingIsTheDeltaOnly) {
  List list = NewList();
  Found(list.get(), kRouter, kMacRouter);
  FillNas(list.get());
  Render(list.get());

  TString* xml = nullptr;
  EXPECT_EQ(KEX_E_NOTFOUND, TDisDeviceDataList_MakeXML(list.get(), &xml));
  EXPECT_EQ(xml, nullptr);

  // One new answer of the router: only the router goes out again.
  Put(list.get(), kRouter, kMacRouter, Nbns(kRouter, "ROUTER", "WORKGROUP"));
  const std::string delta = Render(list.get());
  ExpectGolden(delta, "delta.xml");
  Parse(delta);
  EXPECT_EQ(KEX_E_NOTFOUND, TDisDeviceDataList_MakeXML(list.get(), &xml));
}

TEST(DeviceDataListXml, LostDeviceKeepsOnlyItsAddressesAndUpnp) {
  List list = NewList();
  FillNas(list.get());
  Render(list.get());
  TNetAddr nas = Ip(kNas);
  ASSERT_EQ(KEX_E_OK, TDisDeviceDataList_DeleteEntry(list.get(), &nas));
  const std::string xml = Render(list.get());
  ExpectGolden(xml, "lost.xml");
  Parse(xml);
}

TEST(DeviceDataListXml, IdenticalUpnpRecordsGiveOneSetOfElements) {
  List list = NewList();
  for (int i = 0; i < 2; ++i) {
    Put(list.get(), kNas, kMacNas,
        Upnp(kNas, "http://192.168.1.30:8200/rootDesc.xml", {{"friendlyName", "homenas"}, {"modelName", "MiniDLNA"}}));
  }
  // A second description of the same device adds its own elements to the one "upnp".
  Put(list.get(), kNas, kMacNas, Upnp(kNas, "http://192.168.1.30:49152/igd.xml", {{"friendlyName", "homenas IGD"}}));
  const std::string xml = Render(list.get());
  ExpectGolden(xml, "upnp_twice.xml");
  EXPECT_EQ(Texts(Parse(xml).get(), "element"), (std::vector<std::string>{"homenas", "MiniDLNA", "homenas IGD"}));
}

TEST(DeviceDataListXml, ChildrenThatHoldNothingAreLeftOut) {
  List list = NewList();
  // All ports closed, an SNMP agent without objects, UPnP without elements,
  // banner records without lines, HTTP without realm or elements.
  Put(list.get(), kNas, kMacNas, PortScan(kNas, {{22, DIS_PORT_STATE_CLOSED}, {80, DIS_PORT_STATE_CLOSED}}));
  Put(list.get(), kNas, kMacNas, Snmp(kNas, {}));
  Put(list.get(), kNas, kMacNas, Upnp(kNas, "http://192.168.1.30:8200/rootDesc.xml", {}));
  Put(list.get(), kNas, kMacNas, Telnet(kNas, {}));
  Put(list.get(), kNas, kMacNas, Ssh(kNas, {}));
  Put(list.get(), kNas, kMacNas, Ftp(kNas, {}));
  Put(list.get(), kNas, kMacNas, Http(kNas, nullptr, {}));
  const std::string xml = Render(list.get());
  ExpectGolden(xml, "nothing_held.xml");
  Parse(xml);
}

TEST(DeviceDataListXml, DhcpWithoutHostNameHasAnEmptyOption12) {
  List list = NewList();
  Put(list.get(), kNas, kMacNas, Dhcp(kMacNas, nullptr, "MSFT 5.0"));
  const std::string xml = Render(list.get());
  ExpectGolden(xml, "dhcp_no_hostname.xml");
  EXPECT_EQ(Texts(Parse(xml).get(), "option"), (std::vector<std::string>{"", "MSFT 5.0"}));
}

// Device texts keep every character: "&", "<", ">" and quotes are escaped on
// output, never read as markup or entity references.
TEST(DeviceDataListXml, DeviceTextsAreEscaped) {
  List list = NewList();
  const std::string host = "AT&T Box";
  Put(list.get(), kNas, kMacNas, Dhcp(kMacNas, &host, "<Office>"));
  Put(list.get(), kNas, kMacNas, Nbns(kNas, "Bob's \"NAS\"", "A&amp;B"));
  Put(list.get(), kNas, kMacNas, Snmp(kNas, {{".1.3.6.1.2.1.1.5.0", "STRING: \"R&D\" <lab>"}}));
  Put(list.get(), kNas, kMacNas, Upnp(kNas, "http://192.168.1.30/d.xml", {{"a&b<c\"", "Tom & Jerry's <TV>"}}));
  const std::string realm = "Realm \"A&B\"";
  Put(list.get(), kNas, kMacNas, Http(kNas, &realm, {{"title", "<b>Status</b> & more"}}));
  const std::string xml = Render(list.get());
  ExpectGolden(xml, "escaped.xml");

  Doc doc = Parse(xml);
  EXPECT_EQ(Texts(doc.get(), "option"), (std::vector<std::string>{"AT&T Box", "<Office>"}));
  EXPECT_EQ(Texts(doc.get(), "hostname"), std::vector<std::string>{"Bob's \"NAS\""});
  EXPECT_EQ(Texts(doc.get(), "workgroup"), std::vector<std::string>{"A&amp;B"});
  EXPECT_EQ(Texts(doc.get(), "object"), std::vector<std::string>{"STRING: \"R&D\" <lab>"});
  EXPECT_EQ(Texts(doc.get(), "element"), std::vector<std::string>{"Tom & Jerry's <TV>"});
  EXPECT_EQ(Texts(doc.get(), "header"), std::vector<std::string>{"Realm \"A&B\""});
  EXPECT_EQ(Texts(doc.get(), "body"), std::vector<std::string>{"<b>Status</b> & more"});
  EXPECT_EQ(Attrs(doc.get(), "element", "name"), std::vector<std::string>{"a&b<c\""});
}

// Values passed as received that are not valid UTF-8 are converted like other
// device texts; valid UTF-8 passes unchanged; characters XML 1.0 forbids (and
// bad bytes that no conversion takes) become U+FFFD, in every kind of text.
TEST(DeviceDataListXml, BadUtf8AndControlCharactersStayParseable) {
  List list = NewList();
  const std::string latin1 = "STRING: Caf\xE9 Cr\xE8me Imprimante couleur, r\xE9seau du bureau";
  Put(list.get(), kNas, kMacNas,
      Snmp(kNas, {{".1.3.6.1.2.1.1.1.0", latin1},
                  {".1.3.6.1.2.1.1.4.0", "STRING: admin\x01\x1b[0m\x7f"},
                  {".1.3.6.1.2.1.1.5.0", "STRING: caf\xC3\xA9 \xE6\x9D\xB1\xE8\x8A\x9D"}}));
  Put(list.get(), kNas, kMacNas,
      Upnp(kNas, "http://192.168.1.30/d.xml", {{"friendlyName", "TV\x1fx"}, {"model\x02", "X\xEF\xBF\xBE"}}));
  const std::string realm = "Login\x07\tRealm\r\n";
  Put(list.get(), kNas, kMacNas, Http(kNas, &realm, {{"title", "Status\x0c page"}}));
  Put(list.get(), kNas, kMacNas, Telnet(kNas, {"\x1b[1;32mWelcome\x1b[0m", "login:"}));
  const std::string xml = Render(list.get());
  ExpectGolden(xml, "bad_utf8_controls.xml");

  Doc doc = Parse(xml);
  EXPECT_EQ(Texts(doc.get(), "object"),
            (std::vector<std::string>{"STRING: Caf\xC3\xA9 Cr\xC3\xA8me Imprimante couleur, r\xC3\xA9seau du bureau",
                                      "STRING: admin\xEF\xBF\xBD\xEF\xBF\xBD[0m\x7f",
                                      "STRING: caf\xC3\xA9 \xE6\x9D\xB1\xE8\x8A\x9D"}));
  EXPECT_EQ(Texts(doc.get(), "element"), (std::vector<std::string>{"TV\xEF\xBF\xBDx", "X\xEF\xBF\xBD"}));
  EXPECT_EQ(Attrs(doc.get(), "element", "name"), (std::vector<std::string>{"friendlyName", "model\xEF\xBF\xBD"}));
  EXPECT_EQ(Texts(doc.get(), "header"), std::vector<std::string>{"Login\xEF\xBF\xBD\tRealm\r\n"});
  EXPECT_EQ(Texts(doc.get(), "body"), std::vector<std::string>{"Status\xEF\xBF\xBD page"});
  EXPECT_EQ(Texts(doc.get(), "banner"),
            (std::vector<std::string>{"\xEF\xBF\xBD[1;32mWelcome\xEF\xBF\xBD[0m", "login:"}));
}

TEST(DeviceDataListXml, ShiftJisNamesAreConvertedToUtf8) {
  List list = NewList();
  const std::string host = "\x8E\x96\x96\xB1\x8F\x8A\x82\xCC\x83\x76\x83\x8A\x83\x93\x83\x5E";  // 事務所のプリンタ
  Put(list.get(), kNas, kMacNas, Dhcp(kMacNas, &host, "MSFT 5.0"));
  Put(list.get(), kNas, kMacNas,
      Smb(kMacNas, kNas, "\x83\x6C\x83\x62\x83\x67\x83\x8F\x81\x5B\x83\x4E\x8B\x40\x8A\xED", 10, 0, 0x1003));  // ネットワーク機器
  const std::string xml = Render(list.get());
  ExpectGolden(xml, "shift_jis.xml");
  Doc doc = Parse(xml);
  EXPECT_EQ(Texts(doc.get(), "option")[0], "事務所のプリンタ");
  EXPECT_EQ(Texts(doc.get(), "hostname"), std::vector<std::string>{"ネットワーク機器"});
}

// A short text is repeated for the detector only: the result holds it once.
TEST(DeviceDataListXml, ShortTextIsDetectedOnRepeatsAndRenderedOnce) {
  List list = NewList();
  const struct {
    std::string in, out;
  } cases[] = {{"abc", "abc"}, {"\x93\x8C\x8E\xC5\x82\xCC\x95\xA1\x8D\x87\x8B\x40", "東芝の複合機"}, {"caf\xC3\xA9", "café"}};
  for (const auto& c : cases) {
    TString* once = TDisDeviceDataList_MakeUTF8String0(list.get(), c.in.data(), static_cast<int32_t>(c.in.size()));
    ASSERT_NE(once, nullptr) << c.out;
    EXPECT_EQ(std::string(once->data, static_cast<size_t>(once->length)), c.out);
    TString_Delete(once);
  }
  Put(list.get(), kNas, kMacNas, Nbns(kNas, "NAS", "\x93\x8C\x8E\xC5\x82\xCC\x95\xA1\x8D\x87\x8B\x40"));
  Doc doc = Parse(Render(list.get()));
  EXPECT_EQ(Texts(doc.get(), "hostname"), std::vector<std::string>{"NAS"});
  EXPECT_EQ(Texts(doc.get(), "workgroup"), std::vector<std::string>{"東芝の複合機"});
}

TEST(DeviceDataListXml, RefusedWithoutAddressInfo) {
  LogCapture log;
  List list(DisDeviceDataList_New());
  Found(list.get(), kRouter, kMacRouter);
  TString* xml = nullptr;
  EXPECT_EQ(KEX_E_INVAL, TDisDeviceDataList_MakeXML(list.get(), &xml));
  TNetAddr local = Ip("192.168.1.20");
  TDisDeviceDataList_SetLocalAddr(list.get(), &local);
  EXPECT_EQ(KEX_E_INVAL, TDisDeviceDataList_MakeXML(list.get(), &xml));
  EXPECT_EQ(xml, nullptr);
  EXPECT_TRUE(log.Has("WARN", "TDisDeviceDataList_MakeXML", "address info is not set."));

  // The refusal loses nothing: with the mask set the entry goes out.
  TNetAddr mask = Ip("255.255.255.0");
  TDisDeviceDataList_SetSubnetMask(list.get(), &mask);
  EXPECT_NE(Render(list.get()).find("ip=\"192.168.1.1\""), std::string::npos);
}

}  // namespace
