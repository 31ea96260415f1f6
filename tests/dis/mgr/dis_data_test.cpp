// Discovery data records: copies share nothing with their source, equality per
// kind, the generic base operations, and the iterate walks.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dis/base/log_capture.h"
#include "dis/base/peer_init.h"
#include "dis/mgr/dis_data_all.h"

namespace {

TNetAddr V4(uint8_t d) {
  TNetAddr a{};
  a.type = KEX_NETADDR_IPV4;
  a.address[0] = 192;
  a.address[1] = 168;
  a.address[2] = 77;
  a.address[3] = d;
  return a;
}
const uint8_t kMacA[6] = {2, 0x77, 0, 0, 0, 0x14};
const uint8_t kMacB[6] = {2, 0x77, 0, 0, 0, 0x15};

struct StrDel {
  void operator()(TString* s) const { TString_Delete(s); }
};
using Str = std::unique_ptr<TString, StrDel>;
Str S(const char* text) { return Str(String_NewCS(text)); }

struct DataDel {
  void operator()(TDisData* d) const { TDisData_Delete(d); }
};
using Data = std::unique_ptr<TDisData, DataDel>;

TSnmpMibInfo MibInfo(const char* oid, const char* value) {
  static const bool started = kexInitializePeer();  // Net-SNMP parses the OIDs
  EXPECT_TRUE(started);
  TSnmpMibInfo info{};
  EXPECT_TRUE(TSnmpMibInfo_Initialize(&info, oid, static_cast<int32_t>(strlen(oid)), value,
                                      static_cast<int32_t>(strlen(value))));
  return info;
}

// One factory per kind: builds a record with some content of its own, varied by `v`.
struct Kind {
  const char* name;
  int32_t type;
  std::function<TDisData*(int v)> make;
  bool equalToTwin;  // two records built from identical data are equal
};

std::vector<Kind> Kinds() {
  return {
      {"arp", DIS_DATA_TYPE_ARP, [](int v) { TNetAddr ip = V4(v); return DisArpData_New(kMacA, &ip); }, true},
      {"dhcp", DIS_DATA_TYPE_DHCP,
       [](int v) { Str h = S(v == 20 ? "lab-phone" : "other"), c = S("android-dhcp-13"); return DisDhcpData_New(kMacA, h.get(), c.get()); },
       true},
      {"ssdp", DIS_DATA_TYPE_SSDP,
       [](int v) { TNetAddr ip = V4(v); Str b = S("NOTIFY * HTTP/1.1\r\n"); return DisSsdpData_New(kMacA, &ip, b.get()); }, true},
      {"snmp", DIS_DATA_TYPE_SNMP,
       [](int v) {
         TNetAddr ip = V4(v);
         TDisSnmpData* d = DisSnmpData_New(&ip);
         TSnmpMibInfo info = MibInfo(".1.3.6.1.2.1.1.5.0", "STRING: router");
         TDisSnmpData_AddMibInfo(d, &info);
         TSnmpMibInfo_Finalize(&info);
         TDisSnmpData_SetMacAddr(d, kMacB);
         return d;
       },
       true},
      {"smb", DIS_DATA_TYPE_SMB,
       [](int v) { TNetAddr ip = V4(v); Str h = S("HOMENAS"); return DisSmbData_New(kMacA, &ip, h.get(), 6, 1, 0x51003); }, true},
      {"upnp", DIS_DATA_TYPE_UPNP,
       [](int v) {
         TNetAddr ip = V4(v);
         Str loc = S("http://192.168.77.22:8200/rootDesc.xml"), n = S("friendlyName"), val = S("Living Room TV");
         TDisUpnpData* d = DisUpnpData_New(&ip, loc.get());
         TDisUpnpData_AddElementInfo(d, n.get(), val.get());
         TDisUpnpData_SetMacAddr(d, kMacB);
         return d;
       },
       true},
      {"mdns", DIS_DATA_TYPE_MDNS,
       [](int v) {
         TNetAddr ip = V4(v);
         TDisMdnsData* d = DisMdnsData_New(&ip);
         TDisMdnsData_SetMacAddr(d, kMacB);
         TDisMdnsData_SetHostName(d, "KL2200.local", 12);
         TDisMdnsData_AddInstance(d, "Kestrel KL-2200", 15, "_ipp._tcp", 9);
         TDisMdnsData_AddServiceType(d, "_ipp._tcp", 9);
         TDisMdnsData_AddTxt(d, "ty", 2, "KL-2200", 7);
         return d;
       },
       true},
      {"wsd", DIS_DATA_TYPE_WSD,
       [](int v) {
         TNetAddr ip = V4(v);
         TDisWsdData* d = DisWsdData_New(&ip);
         TDisWsdData_SetMacAddr(d, kMacB);
         TDisWsdData_SetEndpoint(d, "urn:uuid:1", "wsdp:Device pub:Computer", "http://192.168.77.34:5357/1");
         TDisWsdData_AddField(d, "FriendlyName", "FAMILY-PC");
         return d;
       },
       true},
      {"http", DIS_DATA_TYPE_HTTP,
       [](int v) {
         TNetAddr ip = V4(v);
         Str realm = S("Kestrel Home Router"), n = S("title"), val = S("Status");
         TDisHttpData* d = DisHttpData_New(&ip);
         TDisHttpData_SetBasicAuthInfo(d, realm.get());
         TDisHttpData_AddElementInfo(d, n.get(), val.get());
         return d;
       },
       false},
      {"nbns", DIS_DATA_TYPE_NBNS,
       [](int v) {
         TNetAddr ip = V4(v);
         Str h = S("HOMENAS"), w = S("HOMENET");
         TDisNbnsData* d = DisNbnsData_New(&ip, h.get(), w.get());
         TDisNbnsData_SetMacAddr(d, kMacB);
         return d;
       },
       true},
      {"portscan", DIS_DATA_TYPE_PORTSCAN,
       [](int v) {
         TNetAddr ip = V4(v);
         TDisPortScanData* d = DisPortScanData_New(&ip);
         TDisPortState open{80, DIS_PORT_STATE_OPEN}, closed{23, DIS_PORT_STATE_CLOSED};
         TDisPortScanData_AddScanState(d, &open);
         TDisPortScanData_AddScanState(d, &closed);
         TDisPortScanData_SetMacAddr(d, kMacB);
         return d;
       },
       true},
      {"ftp", DIS_DATA_TYPE_FTP,
       [](int v) { TNetAddr ip = V4(v); TDisFtpData* d = DisFtpData_New(&ip); TDisFtpData_AddItem(d, "220 ready", 9); return d; },
       false},
      {"ssh", DIS_DATA_TYPE_SSH,
       [](int v) { TNetAddr ip = V4(v); TDisSshData* d = DisSshData_New(&ip); TDisSshData_AddItem(d, "SSH-2.0-dropbear", 16); return d; },
       false},
      {"telnet", DIS_DATA_TYPE_TELNET,
       [](int v) {
         TNetAddr ip = V4(v);
         TDisTelnetData* d = DisTelnetData_New(&ip);
         TDisTelnetData_AddItem(d, "Welcome", 7);
         TDisTelnetData_AddItem(d, "HC-200 login:", 13);
         return d;
       },
       false},
  };
}

TEST(DisData, CopyEqualityAndTypeForEveryKind) {
  for (const Kind& k : Kinds()) {
    SCOPED_TRACE(k.name);
    Data a(k.make(20)), twin(k.make(20)), other(k.make(21));
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(k.type, TDisData_Type(a.get()));
    EXPECT_EQ(k.equalToTwin, TDisData_IsEqual(a.get(), twin.get()));
    EXPECT_FALSE(TDisData_IsEqual(a.get(), other.get()));
    Data copy(DisData_NewCP(a.get()));
    ASSERT_NE(nullptr, copy);
    EXPECT_NE(a.get(), copy.get());
    EXPECT_EQ(k.type, TDisData_Type(copy.get()));
    EXPECT_EQ(k.equalToTwin, TDisData_IsEqual(a.get(), copy.get()));
    // The copy must outlive its source (nothing shared): free the source first.
    a.reset();
    Data copy2(DisData_NewCP(copy.get()));
    EXPECT_EQ(k.equalToTwin, TDisData_IsEqual(copy.get(), copy2.get()));
  }
}

TEST(DisData, DifferentKindsAreNeverEqual) {
  TNetAddr ip = V4(20);
  Data arp(DisArpData_New(kMacA, &ip));
  Str body = S("x");
  Data ssdp(DisSsdpData_New(kMacA, &ip, body.get()));
  EXPECT_FALSE(TDisData_IsEqual(arp.get(), ssdp.get()));
  EXPECT_FALSE(TDisData_IsEqual(arp.get(), nullptr));
  LogCapture log;
  EXPECT_FALSE(TDisData_IsEqual(nullptr, nullptr));
  EXPECT_TRUE(log.Has("ERROR", "TDisData_IsEqual", "invalid argument."));
}

TEST(DisData, NullRecordAndMissingOperations) {
  {
    LogCapture log;
    EXPECT_EQ(DIS_DATA_TYPE_COUNT, TDisData_Type(nullptr));
    EXPECT_TRUE(log.Has("WARN", "TDisData_Type", "Invalid argument."));
  }
  TDisData base{};
  EXPECT_FALSE(TDisData_Initialize(&base, 0, nullptr, nullptr, nullptr));
  EXPECT_STREQ("DIS_DATA_TYPE_PORTSCAN", DisDataType_Name(8));
  EXPECT_STREQ("DIS_DATA_TYPE_<Unknown>", DisDataType_Name(DIS_DATA_TYPE_COUNT));
}

TEST(DisData, DhcpWithoutNamesHasTwoEmptyStrings) {
  Data a(DisDhcpData_New(kMacA, nullptr, nullptr));
  Data b(DisDhcpData_New(kMacA, nullptr, nullptr));
  auto* d = static_cast<TDisDhcpData*>(a.get());
  ASSERT_NE(nullptr, TDisDhcpData_GetHostName(d));
  EXPECT_EQ(0, TDisDhcpData_GetHostName(d)->length);
  ASSERT_NE(nullptr, TDisDhcpData_GetVendorClassId(d));
  EXPECT_EQ(0, TDisDhcpData_GetVendorClassId(d)->length);
  EXPECT_TRUE(TDisData_IsEqual(a.get(), b.get()));
  Str vendor = S("android-dhcp-13");
  Data c(DisDhcpData_New(kMacA, nullptr, vendor.get()));
  EXPECT_FALSE(TDisData_IsEqual(a.get(), c.get()));
  LogCapture log;
  EXPECT_EQ(nullptr, DisDhcpData_New(nullptr, nullptr, nullptr));
  EXPECT_TRUE(log.Has("WARN", "DisDhcpData_New", "Invalid argument."));
}

TEST(DisData, DhcpFingerprintIsCopiedAndEmptyUntilSet) {
  Data a(DisDhcpData_New(kMacA, nullptr, nullptr));
  auto* d = static_cast<TDisDhcpData*>(a.get());
  ASSERT_NE(nullptr, TDisDhcpData_GetParamRequestList(d));
  EXPECT_EQ(0, TDisDhcpData_GetParamRequestList(d)->length);
  EXPECT_EQ(0, d->maxMessageSize);
  Str list = S("1,3,6,15,119,252");
  ASSERT_EQ(KEX_E_OK, TDisDhcpData_SetFingerprint(d, list.get(), 1500));
  Data copy(DisData_NewCP(a.get()));
  auto* c = static_cast<TDisDhcpData*>(copy.get());
  ASSERT_NE(nullptr, c);
  EXPECT_STREQ("1,3,6,15,119,252", TDisDhcpData_GetParamRequestList(c)->data);
  EXPECT_NE(TDisDhcpData_GetParamRequestList(d), TDisDhcpData_GetParamRequestList(c));
  EXPECT_EQ(1500, c->maxMessageSize);
  LogCapture log;
  EXPECT_EQ(KEX_E_INVAL, TDisDhcpData_SetFingerprint(nullptr, list.get(), 0));
}

TEST(DisData, MdnsMergeTellsWhetherTheFactsGrew) {
  TNetAddr ip = V4(21);
  std::unique_ptr<TDisMdnsData, void (*)(TDisMdnsData*)> a(DisMdnsData_New(&ip), TDisMdnsData_Delete);
  std::unique_ptr<TDisMdnsData, void (*)(TDisMdnsData*)> b(DisMdnsData_New(&ip), TDisMdnsData_Delete);
  TDisMdnsData_AddServiceType(a.get(), "_ipp._tcp", 9);
  TDisMdnsData_AddServiceType(b.get(), "_ipp._tcp", 9);
  bool changed = true;
  ASSERT_EQ(KEX_E_OK, TDisMdnsData_Merge(a.get(), b.get(), &changed));
  EXPECT_FALSE(changed);
  TDisMdnsData_AddInstance(b.get(), "Kestrel", 7, "_ipp._tcp", 9);
  TDisMdnsData_SetHostName(b.get(), "kl.local", 8);
  ASSERT_EQ(KEX_E_OK, TDisMdnsData_Merge(a.get(), b.get(), &changed));
  EXPECT_TRUE(changed);
  EXPECT_TRUE(TDisData_IsEqual(a.get(), b.get()));
  TNetAddr bad{};
  LogCapture log;
  EXPECT_EQ(nullptr, DisMdnsData_New(&bad));
  EXPECT_EQ(KEX_E_INVAL, TDisMdnsData_Merge(a.get(), nullptr, &changed));
}

TEST(DisData, SnmpNeedsAnIpv4OrIpv6Address) {
  TNetAddr bad = V4(1);
  bad.type = 5;
  LogCapture log;
  EXPECT_EQ(nullptr, DisSnmpData_New(&bad));
  EXPECT_TRUE(log.Has("WARN", "DisSnmpData_New", "Invalid argument."));
}

TEST(DisData, UpnpElementOrderAndCountMatter) {
  TNetAddr ip = V4(22);
  Str loc = S("http://192.168.77.22:8200/rootDesc.xml");
  Str n1 = S("friendlyName"), v1 = S("TV"), n2 = S("modelName"), v2 = S("AV-55");
  auto make = [&](bool swapped, bool extra) {
    TDisUpnpData* d = DisUpnpData_New(&ip, loc.get());
    if (!swapped) {
      TDisUpnpData_AddElementInfo(d, n1.get(), v1.get());
      TDisUpnpData_AddElementInfo(d, n2.get(), v2.get());
    } else {
      TDisUpnpData_AddElementInfo(d, n2.get(), v2.get());
      TDisUpnpData_AddElementInfo(d, n1.get(), v1.get());
    }
    if (extra) TDisUpnpData_AddElementInfo(d, n1.get(), v1.get());
    return Data(d);
  };
  Data base = make(false, false);
  EXPECT_TRUE(TDisData_IsEqual(base.get(), make(false, false).get()));
  EXPECT_FALSE(TDisData_IsEqual(base.get(), make(true, false).get()));
  EXPECT_FALSE(TDisData_IsEqual(base.get(), make(false, true).get()));
  EXPECT_FALSE(TDisData_IsEqual(make(false, true).get(), base.get()));
  EXPECT_EQ(KEX_E_INVAL, TDisUpnpData_AddElementInfo(static_cast<TDisUpnpData*>(base.get()), n1.get(), nullptr));
}

struct Visit {
  std::vector<std::string> seen;
  int stopAt = -1;
};

TEST(DisData, IterateVisitsInOrderAndStopsOnNonZero) {
  TNetAddr ip = V4(21);
  Data scan(DisPortScanData_New(&ip));
  auto* ps = static_cast<TDisPortScanData*>(scan.get());
  for (int port : {80, 23, 22}) {
    TDisPortState st{port, port == 80 ? DIS_PORT_STATE_OPEN : DIS_PORT_STATE_CLOSED};
    TDisPortScanData_AddScanState(ps, &st);
  }
  TDisPortScanData_SetMacAddr(ps, kMacB);
  Data copy(DisData_NewCP(scan.get()));
  auto portVisitor = [](const TNetAddr* ip, const uint8_t* mac, int32_t port, int32_t state, void* ctx) -> int32_t {
    auto* v = static_cast<Visit*>(ctx);
    v->seen.push_back(std::to_string(ip->address[3]) + ":" + std::to_string(mac[5]) + ":" + std::to_string(port) +
                      "=" + std::to_string(state));
    return static_cast<int>(v->seen.size()) == v->stopAt ? 7 : 0;
  };
  Visit all;
  EXPECT_EQ(0, TDisPortScanData_Iterate(static_cast<TDisPortScanData*>(copy.get()), portVisitor, &all));
  EXPECT_EQ((std::vector<std::string>{"21:21:80=0", "21:21:23=1", "21:21:22=1"}), all.seen);
  Visit stop;
  stop.stopAt = 2;
  EXPECT_EQ(7, TDisPortScanData_Iterate(ps, portVisitor, &stop));
  EXPECT_EQ(2u, stop.seen.size());

  Data http(DisHttpData_New(&ip));
  Visit none;
  auto httpVisitor = [](const TNetAddr*, const TString*, const TString*, void* ctx) -> int32_t {
    static_cast<Visit*>(ctx)->seen.push_back("x");
    return 0;
  };
  EXPECT_EQ(0, TDisHttpData_Iterate(static_cast<TDisHttpData*>(http.get()), httpVisitor, &none));
  EXPECT_TRUE(none.seen.empty());
  LogCapture log;
  EXPECT_EQ(0, TDisHttpData_Iterate(nullptr, httpVisitor, &none));
  EXPECT_TRUE(log.Has("WARN", "TDisHttpData_Iterate", "Invalid argument."));
}

TEST(DisData, SnmpCopyKeepsEveryObject) {
  TNetAddr ip = V4(1);
  Data snmp(DisSnmpData_New(&ip));
  auto* d = static_cast<TDisSnmpData*>(snmp.get());
  const char* oids[] = {".1.3.6.1.2.1.1.1.0", ".1.3.6.1.2.1.1.5.0"};
  for (const char* oid : oids) {
    TSnmpMibInfo info = MibInfo(oid, "STRING: x");
    EXPECT_EQ(KEX_E_OK, TDisSnmpData_AddMibInfo(d, &info));
    TSnmpMibInfo_Finalize(&info);
  }
  Data copy(DisData_NewCP(snmp.get()));
  snmp.reset();
  std::vector<std::string> seen;
  auto visitor = [](const TNetAddr*, const uint8_t*, const TSnmpOid* oid, const TString* value, void* ctx) -> int32_t {
    static_cast<std::vector<std::string>*>(ctx)->push_back(std::string(oid->text->data) + "=" + value->data);
    return 0;
  };
  TDisSnmpData_Iterate(static_cast<TDisSnmpData*>(copy.get()), visitor, &seen);
  EXPECT_EQ((std::vector<std::string>{".1.3.6.1.2.1.1.1.0=STRING: x", ".1.3.6.1.2.1.1.5.0=STRING: x"}), seen);
}

TEST(DisData, HttpRealmAndBanners) {
  TNetAddr ip = V4(1);
  Data http(DisHttpData_New(&ip));
  auto* h = static_cast<TDisHttpData*>(http.get());
  EXPECT_EQ(nullptr, TDisHttpData_GetBasicAuthInfo(h));
  Str realm = S("Kestrel Home Router");
  EXPECT_EQ(KEX_E_OK, TDisHttpData_SetBasicAuthInfo(h, realm.get()));
  EXPECT_EQ(1, h->hasBasicAuth);
  Data copy(DisData_NewCP(http.get()));
  EXPECT_STREQ("Kestrel Home Router", TDisHttpData_GetBasicAuthInfo(static_cast<TDisHttpData*>(copy.get()))->data);

  Data ftp(DisFtpData_New(&ip));
  EXPECT_EQ(nullptr, TDisFtpData_GetData(static_cast<TDisFtpData*>(ftp.get())));
  TDisFtpData_AddItem(static_cast<TDisFtpData*>(ftp.get()), "220 a", 5);
  TDisFtpData_AddItem(static_cast<TDisFtpData*>(ftp.get()), "220 b", 5);
  EXPECT_STREQ("220 a", TDisFtpData_GetData(static_cast<TDisFtpData*>(ftp.get()))->data);

  // Banner lines keep exactly their bytes.
  Data telnet(DisTelnetData_New(&ip));
  auto* t = static_cast<TDisTelnetData*>(telnet.get());
  EXPECT_EQ(KEX_E_OK, TDisTelnetData_AddItem(t, "a\0b", 3));
  Data tcopy(DisData_NewCP(telnet.get()));
  const TStringList* lines = TDisTelnetData_GetBannerList(static_cast<TDisTelnetData*>(tcopy.get()));
  ASSERT_EQ(1, lines->count);
  EXPECT_EQ(3, TStringList_GetItem(lines, TList_First(lines))->length);
  EXPECT_EQ(KEX_E_OK, TDisTelnetData_TidyItemList(t));
  EXPECT_EQ(0, TDisTelnetData_GetBannerList(t)->count);
}

TEST(DisData, HtmlElementWithMissingPartsIsFreedWithAWarning) {
  TDisHtmlElement e{String_NewCS("title"), nullptr};
  LogCapture log;
  TDisHtmlElement_Finalize(&e);
  EXPECT_EQ(nullptr, e.fName);
  EXPECT_TRUE(log.Has("WARN", "TDisHtmlElement_Finalize", "!self->fValue"));
}

}  // namespace
