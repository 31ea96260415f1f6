// Reading the device-data-list document: a document vela-discover wrote in the
// household lab, and the documents a server must refuse or survive.
#include "devserver/device_data_list_reader.h"

#include <gtest/gtest.h>

#include "devserver_test_util.h"
#include "dis/core/device_data_list_records.h"

namespace {

using vela::DeviceFacts;
using vela::ReadStatus;

const DeviceFacts* ByMac(const std::vector<DeviceFacts>& devices, const std::string& mac) {
  for (const DeviceFacts& d : devices)
    if (d.mac == mac) return &d;
  return nullptr;
}

TEST(DeviceDataListReaderTest, ReadsEveryKindOfDataOfARecordedDocument) {
  const std::vector<DeviceFacts> devices = vela_test::FixtureDevices("household_recorded.xml");
  ASSERT_EQ(devices.size(), 13u);
  EXPECT_EQ(devices[0].ip, "192.168.77.1");

  const DeviceFacts* router = ByMac(devices, "98:9b:cb:77:00:01");
  ASSERT_NE(router, nullptr);
  ASSERT_FALSE(router->snmp.empty());
  EXPECT_EQ(router->snmp[0].first, "1.3.6.1.2.1.1.1.0");  // without the leading dot
  EXPECT_EQ(router->upnp.size(), 18u);
  EXPECT_EQ(router->httpRealm, "Basic realm=\"Kestrel Home Router\"");

  const DeviceFacts* nas = ByMac(devices, "00:11:32:77:00:14");
  ASSERT_NE(nas, nullptr);
  EXPECT_EQ(nas->nbnsName, "HOMENAS");
  EXPECT_EQ(nas->nbnsWorkgroup, "HOMENET");
  EXPECT_TRUE(nas->hasSmb);
  EXPECT_EQ(nas->smbMajor, 6);
  EXPECT_EQ(nas->smbMinor, 1);
  EXPECT_EQ(nas->smbServerType, 8690179u);
  EXPECT_EQ(nas->sshBanners, std::vector<std::string>{"SSH-2.0-dropbear_2022.83"});

  const DeviceFacts* phone = ByMac(devices, "72:71:84:0a:2a:3a");
  ASSERT_NE(phone, nullptr);
  EXPECT_EQ(phone->dhcpHostName, "lab-phone");
  EXPECT_EQ(phone->dhcpVendorClass, "android-dhcp-13");

  const DeviceFacts* cam = ByMac(devices, "44:47:cc:77:00:18");
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->telnetBanners.size(), 3u);
  ASSERT_EQ(cam->http.size(), 1u);
  EXPECT_EQ(cam->http[0], (vela::NamedText{"title", "HomeCam HC-200 Login"}));

  const DeviceFacts* jp = ByMac(devices, "34:3d:c4:77:00:1b");
  ASSERT_NE(jp, nullptr);
  EXPECT_EQ(jp->http[0].second, "家庭用ルーター設定画面");
}

TEST(DeviceDataListReaderTest, PortsFtpAndOddNumbers) {
  std::vector<DeviceFacts> devices = vela_test::FixtureDevices("nas.xml");
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].openPorts, (std::vector<int>{21, 22, 139, 445}));
  EXPECT_EQ(devices[0].ftpBanner, "220 Family NAS FTP service ready");

  const std::string xml =
      "<device-data-list><entries>"
      "<entry ip=\"10.0.0.1\" mac=\"00:00:00:00:00:01\"><portscan><unbinded_ports>"
      "<port>0</port><port>70000</port><port>x</port><port>-1</port><port>8080</port></unbinded_ports></portscan>"
      "<smb><hostname>H</hostname><platform><majorver>300</majorver><minorver>2</minorver>"
      "<servertype>-2147483648</servertype></platform></smb></entry>"
      "<entry ip=\"10.0.0.2\"/>"  // no MAC: cannot be answered
      "</entries></device-data-list>";
  ASSERT_EQ(vela::ReadDeviceDataList(xml.data(), xml.size(), 10, &devices).status, ReadStatus::kOk);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_EQ(devices[0].openPorts, std::vector<int>{8080});
  EXPECT_EQ(devices[0].smbMajor, 0);
  EXPECT_EQ(devices[0].smbMinor, 2);
  EXPECT_EQ(devices[0].smbServerType, 0x80000000u);
}

// mDNS, WS-Discovery and DHCP options 55 and 57: the newer elements of an entry.
TEST(DeviceDataListReaderTest, MdnsWsdAndDhcpFingerprints) {
  const std::string xml =
      "<device-data-list><entries><entry ip=\"192.168.77.35\" mac=\"50:57:9c:77:00:23\">"
      "<dhcp><options type=\"array\"><option number=\"55\">1, 3 6,15</option><option number=\"57\">1500</option>"
      "</options></dhcp>"
      "<mdns><hostname>EPSON770023.local</hostname><services type=\"array\">"
      "<service type=\"_ipp._tcp\" name=\"EPSON ET-2850\"><txt key=\"ty\">EPSON ET-2850</txt><txt key=\"rp\">ipp/print</txt></service>"
      "<service type=\"_http._tcp\"/></services></mdns>"
      "<wsd><types>wsdp:Device  wprt:PrintDeviceType</types><elements type=\"array\">"
      "<element name=\"Manufacturer\">EPSON</element></elements></wsd>"
      "</entry></entries></device-data-list>";
  std::vector<DeviceFacts> devices;
  ASSERT_EQ(vela::ReadDeviceDataList(xml.data(), xml.size(), 10, &devices).status, ReadStatus::kOk);
  ASSERT_EQ(devices.size(), 1u);
  const DeviceFacts& d = devices[0];
  EXPECT_EQ(d.dhcpParamList, "1,3,6,15");
  EXPECT_EQ(d.dhcpMaxSize, "1500");
  EXPECT_EQ(d.mdnsHost, "EPSON770023.local");
  EXPECT_EQ(d.mdnsServices, (std::vector<std::string>{"_ipp._tcp", "_http._tcp"}));
  EXPECT_EQ(d.mdnsNames, std::vector<std::string>{"EPSON ET-2850"});
  ASSERT_EQ(d.mdnsTxt.size(), 2u);
  EXPECT_EQ(d.mdnsTxt[0], (vela::NamedText{"ty", "EPSON ET-2850"}));
  EXPECT_EQ(d.wsdTypes, (std::vector<std::string>{"wsdp:Device", "wprt:PrintDeviceType"}));
  EXPECT_EQ(d.wsd, (std::vector<vela::NamedText>{{"Manufacturer", "EPSON"}}));

  // A parameter list with a code that is no byte, or a size below 576, is no fingerprint.
  const struct {
    const char* option;
    const char* list;
    const char* size;
  } odd[] = {{"<option number=\"55\">1,3,256</option>", "", ""},
             {"<option number=\"55\">1,x</option>", "", ""},
             {"<option number=\"55\">12345</option>", "", ""},
             {"<option number=\"57\">100</option>", "", ""},
             {"<option number=\"57\">576</option>", "", "576"}};
  for (const auto& c : odd) {
    const std::string doc = std::string("<device-data-list><entries><entry mac=\"00:00:00:00:00:01\"><dhcp><options>") +
                            c.option + "</options></dhcp></entry></entries></device-data-list>";
    ASSERT_EQ(vela::ReadDeviceDataList(doc.data(), doc.size(), 10, &devices).status, ReadStatus::kOk);
    EXPECT_EQ(devices[0].dhcpParamList, c.list) << c.option;
    EXPECT_EQ(devices[0].dhcpMaxSize, c.size) << c.option;
  }
}

// The document the survey writes reads back into the same facts: the writer and
// the reader agree on every element of version 2; a document without a
// version is version 1.
TEST(DeviceDataListReaderTest, ReadsWhatTheSurveyWrites) {
  using namespace ddl_test;
  List list = NewList();
  const uint8_t mac[6] = {0x50, 0x57, 0x9c, 0x77, 0x00, 0x23};
  constexpr const char* kIp = "192.168.1.35";
  Put(list.get(), kIp, mac, DhcpPrint(mac, "EPSON770023", "", "1,3,6,15,44,46", 1500));
  Put(list.get(), kIp, mac,
      Mdns(kIp, "EPSON770023.local", {"_ipp._tcp", "_printer._tcp", "_http._tcp"},
           {{"EPSON ET-2850 Series", "_ipp._tcp"}, {"EPSON ET-2850 Series", "_printer._tcp"}},
           {{"ty", "EPSON ET-2850 Series"}, {"usb_MFG", "EPSON"}}));
  Put(list.get(), kIp, mac,
      Wsd(kIp, "wsdp:Device wprt:PrintDeviceType", {{"FriendlyName", "EPSON ET-2850"}, {"Manufacturer", "EPSON"}}));
  const std::string xml = Render(list.get());

  std::vector<DeviceFacts> devices;
  const vela::ReadResult read = vela::ReadDeviceDataList(xml.data(), xml.size(), 10, &devices);
  ASSERT_EQ(read.status, ReadStatus::kOk) << xml;
  EXPECT_EQ(read.version, 2);
  ASSERT_EQ(devices.size(), 1u);
  const DeviceFacts& d = devices[0];
  EXPECT_EQ(d.mac, "50:57:9c:77:00:23");
  EXPECT_EQ(d.dhcpHostName, "EPSON770023");
  EXPECT_EQ(d.dhcpParamList, "1,3,6,15,44,46");
  EXPECT_EQ(d.dhcpMaxSize, "1500");
  EXPECT_EQ(d.mdnsHost, "EPSON770023.local");
  EXPECT_EQ(d.mdnsServices, (std::vector<std::string>{"_ipp._tcp", "_printer._tcp", "_http._tcp"}));
  EXPECT_EQ(d.mdnsNames, (std::vector<std::string>{"EPSON ET-2850 Series", "EPSON ET-2850 Series"}));
  EXPECT_EQ(d.mdnsTxt, (std::vector<vela::NamedText>{{"ty", "EPSON ET-2850 Series"}, {"usb_MFG", "EPSON"}}));
  EXPECT_EQ(d.wsdTypes, (std::vector<std::string>{"wsdp:Device", "wprt:PrintDeviceType"}));
  EXPECT_EQ(d.wsd, (std::vector<vela::NamedText>{{"FriendlyName", "EPSON ET-2850"}, {"Manufacturer", "EPSON"}}));

  const std::string old = "<device-data-list><entries><entry mac=\"00:00:00:00:00:01\"/></entries></device-data-list>";
  EXPECT_EQ(vela::ReadDeviceDataList(old.data(), old.size(), 10, &devices).version, 1);
}

TEST(DeviceDataListReaderTest, RefusesWhatIsNoDocumentOrTooLarge) {
  std::string nested;
  for (int i = 0; i < 500; ++i) nested += "<a>";
  const struct {
    std::string text;
    ReadStatus status;
  } cases[] = {
      {"", ReadStatus::kNotXml},
      {"not xml at all", ReadStatus::kNotXml},
      {"<device-data-list><entries>", ReadStatus::kNotXml},
      {"<okapi><entries/></okapi>", ReadStatus::kNotDeviceDataList},
      {"<device-data-list>" + nested, ReadStatus::kNotXml},  // deeper than the reader goes
      {"<device-data-list><entries><entry mac=\"a\"/><entry mac=\"b\"/><entry mac=\"c\"/></entries>"
       "</device-data-list>",
       ReadStatus::kTooManyDevices},
      {"<device-data-list><entries/></device-data-list>", ReadStatus::kOk},
  };
  for (const auto& c : cases) {
    std::vector<DeviceFacts> devices(1);
    EXPECT_EQ(vela::ReadDeviceDataList(c.text.data(), c.text.size(), 2, &devices).status, c.status) << c.text.substr(0, 60);
    if (c.status != ReadStatus::kOk) {
      EXPECT_TRUE(devices.empty());
    }
  }
}

// An entity bomb in the DTD is not expanded: the entity reference stays text.
TEST(DeviceDataListReaderTest, ExpandsNoEntities) {
  std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">";
  for (int i = 1; i < 10; ++i) {
    xml += "<!ENTITY " + std::string(1, static_cast<char>('a' + i)) + " \"";
    for (int k = 0; k < 10; ++k) xml += "&" + std::string(1, static_cast<char>('a' + i - 1)) + ";";
    xml += "\">";
  }
  xml += "]><device-data-list><entries><entry mac=\"00:00:00:00:00:01\"><nbns><hostname>&j;</hostname>"
         "</nbns></entry></entries></device-data-list>";
  std::vector<DeviceFacts> devices;
  ASSERT_EQ(vela::ReadDeviceDataList(xml.data(), xml.size(), 10, &devices).status, ReadStatus::kOk);
  ASSERT_EQ(devices.size(), 1u);
  EXPECT_LT(devices[0].nbnsName.size(), 10u);
}

}  // namespace
