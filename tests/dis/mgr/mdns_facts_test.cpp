// The facts of mDNS responses: avahi's captured answers of a printer, human
// instance names, the model and maker keys of TXT records, the follow-up
// questions an answer calls for, and the bounds of the record.
#include "dis/mgr/mdns_facts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "dis/mgr/mdns_test_messages.h"
#include "dis/mgr/mgr_test_util.h"

namespace {

using mdnstest::Fixture;
using mdnstest::Response;

struct DataDel {
  void operator()(TDisMdnsData* d) const { TDisMdnsData_Delete(d); }
};
using Mdns = std::unique_ptr<TDisMdnsData, DataDel>;

const uint8_t kPrinterIp[4] = {192, 168, 77, 21};

Mdns NewRecord(const char* ip = "192.168.77.21") {
  TNetAddr addr = mgrtest::Ip(ip);
  return Mdns(DisMdnsData_New(&addr));
}

// The record as lines: "host ...", "type ...", "instance name (type)", "txt key=value".
std::vector<std::string> Lines(const TDisMdnsData* d) {
  std::vector<std::string> lines;
  if (d->hostName->length > 0) lines.push_back("host " + std::string(d->hostName->data, d->hostName->length));
  for (ListNode* n = TList_First(&d->serviceTypes); n != nullptr; n = TList_Next(&d->serviceTypes, n)) {
    const TString* t = TStringList_GetItem(&d->serviceTypes, n);
    lines.push_back("type " + std::string(t->data, t->length));
  }
  TDisMdnsData_IterateInstances(d, [](const TString* a, const TString* b, void* c) -> int32_t {
    static_cast<std::vector<std::string>*>(c)->push_back("instance " + std::string(a->data, a->length) + " (" +
                                                         std::string(b->data, b->length) + ")");
    return 0;
  }, &lines);
  TDisMdnsData_IterateTxt(d, [](const TString* a, const TString* b, void* c) -> int32_t {
    static_cast<std::vector<std::string>*>(c)->push_back("txt " + std::string(a->data, a->length) + "=" +
                                                         std::string(b->data, b->length));
    return 0;
  }, &lines);
  return lines;
}

// The questions an answer asks for: "PTR _ipp._tcp.local", "SRV <instance>", ...
struct Asked {
  std::vector<std::string> lines;
};
void OnAsk(const TDnsName* name, uint16_t type, void* context) {
  char text[KEX_DNS_NAME_MAX + 1];
  int32_t len = 0;
  const uint8_t* first = TDnsName_Label(name, 0, &len);
  std::string shown = TDnsName_Text(name, 0, text, sizeof text) ? text : std::string(reinterpret_cast<const char*>(first), len) + "...";
  const char* kind = type == KEX_DNS_TYPE_PTR ? "PTR " : type == KEX_DNS_TYPE_SRV ? "SRV " : type == KEX_DNS_TYPE_TXT ? "TXT " : "? ";
  static_cast<Asked*>(context)->lines.push_back(kind + shown);
}

TEST(MdnsFacts, CapturedAnswersOfThePrinter) {
  struct Case {
    const char* fixture;
    KEX_RESULT result;
    std::vector<std::string> facts;
    std::vector<std::string> asked;
  } cases[] = {
      {"mdns_services_answer.bin", KEX_E_OK,
       {"type _http._tcp", "type _pdl-datastream._tcp", "type _printer._tcp", "type _ipp._tcp"},
       {"PTR _http._tcp.local", "PTR _pdl-datastream._tcp.local", "PTR _printer._tcp.local", "PTR _ipp._tcp.local"}},
      // SRV and TXT came along with the instance: nothing left to ask.
      {"mdns_ipp_answer.bin", KEX_E_OK,
       {"host KL2200-1A2B3C.local", "type _ipp._tcp", "instance Kestrel KL-2200 (_ipp._tcp)",
        "txt ty=Kestrel LaserWriter KL-2200"},
       {}},
      {"mdns_goodbye.bin", KEX_E_OK, {}, {}},           // records going away teach nothing
      {"mdns_probe.bin", KEX_E_IGNORED, {}, {}},        // a query's records are not its sender's facts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    Mdns record = NewRecord();
    const std::vector<uint8_t> msg = Fixture(c.fixture);
    Asked asked;
    EXPECT_EQ(c.result, DisMdnsData_AddMessage(record.get(), msg.data(), static_cast<int32_t>(msg.size()), OnAsk, &asked));
    EXPECT_EQ(c.facts, Lines(record.get()));
    EXPECT_EQ(c.asked, asked.lines);
  }
  // The full announcement: every service of the printer with its instance.
  Mdns record = NewRecord();
  const std::vector<uint8_t> msg = Fixture("mdns_announcement.bin");
  ASSERT_EQ(KEX_E_OK, DisMdnsData_AddMessage(record.get(), msg.data(), static_cast<int32_t>(msg.size()), nullptr, nullptr));
  const std::vector<std::string> lines = Lines(record.get());
  for (const char* expected : {"host KL2200-1A2B3C.local", "instance Kestrel KL-2200 (_pdl-datastream._tcp)",
                               "instance Kestrel KL-2200 (_printer._tcp)", "txt ty=Kestrel LaserWriter KL-2200"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
  }
}

TEST(MdnsFacts, HumanNamesModelKeysAndFollowUps) {
  const std::string phone = "Taro's phone";
  const std::string room = "Living Room 2.0";  // a dot inside the instance label
  Response r;
  r.Ptr({"_companion-link", "_tcp", "local"}, {phone, "_companion-link", "_tcp", "local"})
      .Ptr({"_googlecast", "_tcp", "local"}, {room, "_googlecast", "_tcp", "local"})
      .Txt({room, "_googlecast", "_tcp", "local"},
           {"id=4f0e", "md=Chromecast", "fn=Living Room", "txtvers=1", "ty=", "noequals", "USB_MFG=Acme"})
      .Ptr({"_sub", "_ipp", "_tcp", "local"}, {"Other", "_ipp", "_tcp", "local"})   // not a service type's PTR
      .Ptr({"_ipp", "_tcp", "local"}, {"Elsewhere", "_ipp", "_tcp", "example"})     // not under its type
      .A({"taros-phone", "local"}, kPrinterIp);
  Mdns record = NewRecord();
  Asked asked;
  ASSERT_EQ(KEX_E_OK, DisMdnsData_AddMessage(record.get(), r.Bytes().data(), static_cast<int32_t>(r.Bytes().size()),
                                            OnAsk, &asked));
  EXPECT_EQ((std::vector<std::string>{"host taros-phone.local", "type _companion-link._tcp", "type _googlecast._tcp",
                                      "instance Taro's phone (_companion-link._tcp)",
                                      "instance Living Room 2.0 (_googlecast._tcp)", "txt md=Chromecast",
                                      "txt fn=Living Room", "txt USB_MFG=Acme"}),
            Lines(record.get()));
  // The phone's instance came without SRV and TXT; the cast dongle's TXT is here.
  EXPECT_EQ((std::vector<std::string>{"SRV Taro's phone._companion-link._tcp.local",
                                      "TXT Taro's phone._companion-link._tcp.local"}),
            asked.lines);
}

TEST(MdnsFacts, AnAddressRecordNamesTheHostOnlyForItsOwnAddress) {
  const uint8_t other[4] = {192, 168, 77, 99};
  Response r;
  r.A({"someone-else", "local"}, other).A({"KL2200", "local"}, kPrinterIp);
  Mdns record = NewRecord();
  ASSERT_EQ(KEX_E_OK, DisMdnsData_AddMessage(record.get(), r.Bytes().data(), static_cast<int32_t>(r.Bytes().size()),
                                            nullptr, nullptr));
  EXPECT_EQ(std::vector<std::string>{"host KL2200.local"}, Lines(record.get()));
}

TEST(MdnsFacts, ListsAreBoundedAndKeepEachValueOnce) {
  Response r;
  for (int i = 0; i < DIS_MDNS_INSTANCE_LIMIT + 8; ++i) {
    r.Ptr({"_http", "_tcp", "local"}, {"Camera " + std::to_string(i), "_http", "_tcp", "local"});
  }
  r.Ptr({"_http", "_tcp", "local"}, {"Camera 0", "_http", "_tcp", "local"});
  Mdns record = NewRecord();
  ASSERT_EQ(KEX_E_OK, DisMdnsData_AddMessage(record.get(), r.Bytes().data(), static_cast<int32_t>(r.Bytes().size()),
                                            nullptr, nullptr));
  EXPECT_EQ(DIS_MDNS_INSTANCE_LIMIT, record->instances.count);
  EXPECT_EQ(1, record->serviceTypes.count);
  const std::string longValue(400, 'v');
  EXPECT_EQ(KEX_E_OK, TDisMdnsData_AddTxt(record.get(), "md", 2, longValue.data(), 400));
  EXPECT_EQ(KEX_E_FOUND, TDisMdnsData_AddTxt(record.get(), "md", 2, longValue.data(), 300));  // the same once cut
  auto* first = TGenericList_Item<TDisMdnsTxt>(TList_First(&record->txt));
  EXPECT_EQ(DIS_MDNS_TEXT_LIMIT, first->value->length);
  EXPECT_EQ(KEX_E_IGNORED, TDisMdnsData_AddServiceType(record.get(), "", 0));
  EXPECT_EQ(KEX_E_INVAL, TDisMdnsData_AddInstance(record.get(), nullptr, 0, "_x._tcp", 7));
}

TEST(MdnsFacts, BytesThatAreNoDnsMessage) {
  Mdns record = NewRecord();
  const uint8_t garbage[] = {0x12, 0x34, 0x84, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00};
  EXPECT_EQ(KEX_E_INVAL, DisMdnsData_AddMessage(record.get(), garbage, sizeof garbage, nullptr, nullptr));
  EXPECT_TRUE(Lines(record.get()).empty());
}

TEST(MdnsFacts, ModelKeys) {
  for (const char* key : {"md", "MODEL", "ty", "usb_MFG", "usb_mdl", "fn", "manufacturer", "product"}) {
    EXPECT_TRUE(DisMdns_IsModelKey(key, static_cast<int32_t>(strlen(key)))) << key;
  }
  for (const char* key : {"id", "txtvers", "rp", "m", "models", ""}) {
    EXPECT_FALSE(DisMdns_IsModelKey(key, static_cast<int32_t>(strlen(key)))) << key;
  }
}

}  // namespace
