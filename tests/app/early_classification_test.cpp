// Classification while detection runs: when the rule asks (on a stepped
// clock), which answer a row shows (provisional, final, none for a device
// that changed since the snapshot), the snapshot that leaves the final
// document whole, and early calls against a loopback device server (an
// answer, an answer after the end, no answer).
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "app/early_classification.h"
#include "dis/base/fake_clock.h"
#include "dis/base/peer_init.h"
#include "dis/base/poll_host.h"
#include "dis/core/device_data_list.h"
#include "dis/mgr/dis_data_all.h"
#include "server/loopback_servers.h"
#include "support/test_net.h"

using namespace vela;

namespace {

constexpr int64_t kLongLeft = 600000;
const std::string kMacA = "02:AA:BB:CC:DD:01";
const std::string kMacB = "02:AA:BB:CC:DD:02";
const std::string kMacGw = "02:AA:BB:CC:DD:03";

// The first call: once the library has reported a device and the list has
// been quiet for the quiet time, and not too close to the end; the clock may
// wrap on the way.
TEST(EarlyClassificationRule, TheFirstCallWaitsForAQuietList) {
  for (const uint32_t start : {0u, 0xFFFFF000u}) {
    EarlyClassificationRule rule;  // quiet 10 s, 30 s before the end at the latest
    EXPECT_FALSE(rule.Due(start + 60000, kLongLeft)) << "nothing reported yet";
    rule.OnDeviceEvent(kMacA, start + 1000);
    rule.OnDeviceEvent(kMacB, start + 4000);
    EXPECT_FALSE(rule.Due(start + 13999, kLongLeft)) << start;
    EXPECT_TRUE(rule.Due(start + 14000, kLongLeft)) << start;
    EXPECT_FALSE(rule.Due(start + 14000, 29999)) << "the end call comes soon";
    rule.OnDeviceEvent(kMacA, start + 15000);  // a new fact: quiet again from here
    EXPECT_FALSE(rule.Due(start + 24999, kLongLeft)) << start;
    EXPECT_TRUE(rule.Due(start + 25000, kLongLeft)) << start;
  }
}

// Later calls: never two at once, another only once the list has changed a
// lot since the answered snapshot (3 devices, and a quarter of it), at once
// again after a call without an answer, and at most three in a detection.
TEST(EarlyClassificationRule, LaterCallsNeedAChangedListAndAreFew) {
  EarlyClassificationRule rule;
  for (int i = 0; i < 16; ++i) rule.OnDeviceEvent("dev" + std::to_string(i), 1000);
  ASSERT_TRUE(rule.Due(11000, kLongLeft));
  const uint64_t first = rule.CallStarted();
  EXPECT_FALSE(rule.Due(30000, kLongLeft)) << "one call at a time";
  rule.OnDeviceEvent("dev1", 12000);
  EXPECT_TRUE(rule.ChangedSince("dev1", first));
  EXPECT_FALSE(rule.ChangedSince("dev2", first));
  rule.CallEnded(true, 13000);

  // 16 devices were asked about: 4 must change (a quarter, more than 3).
  rule.OnDeviceEvent("dev2", 14000);
  rule.OnDeviceEvent("dev3", 14000);
  EXPECT_FALSE(rule.Due(40000, kLongLeft)) << "3 of 16 changed";
  rule.OnDeviceEvent("dev16", 41000);  // a new device
  EXPECT_FALSE(rule.Due(50999, kLongLeft)) << "not quiet yet";
  ASSERT_TRUE(rule.Due(51000, kLongLeft));
  const uint64_t second = rule.CallStarted();
  EXPECT_GT(second, first);
  EXPECT_FALSE(rule.ChangedSince("dev16", second));

  // No answer: stable again after the failure is enough.
  rule.CallEnded(false, 52000);
  EXPECT_FALSE(rule.Due(61999, kLongLeft));
  ASSERT_TRUE(rule.Due(62000, kLongLeft));
  rule.CallStarted();
  rule.CallEnded(false, 63000);
  EXPECT_EQ(rule.Calls(), 3);
  EXPECT_FALSE(rule.Due(200000, kLongLeft)) << "three calls at most";
}

class ProvisionalTypes : public ::testing::Test {
 protected:
  ProvisionalTypes() : list_("192.168.1.1") {}
  void SetUp() override {
    list_.AddThisPc("02:AA:BB:CC:DD:10", "192.168.1.20", cautions_, records_);
    const std::vector<std::pair<std::string, std::string>> devices{
        {kMacA, "192.168.1.30"}, {kMacB, "192.168.1.31"}, {kMacGw, "192.168.1.1"}};
    for (const auto& [mac, ip] : devices) {
      DeviceUpdate u;
      u.mac = mac;
      u.ip = ip;
      u.found = true;
      list_.Apply(u, cautions_, records_);
      rule_.OnDeviceEvent(mac, 1000);
    }
  }
  const DeviceRow& Row(const std::string& mac) {
    for (const DeviceRow& r : list_.Rows())
      if (r.mac == mac) return r;
    throw std::runtime_error("no row " + mac);
  }
  const DeviceRecord& Record(const std::string& mac) {
    for (const DeviceRecord& r : records_)
      if (r.mac == mac) return r;
    throw std::runtime_error("no record " + mac);
  }

  DeviceList list_;
  CautionLists cautions_;
  DeviceRecordList records_;
  EarlyClassificationRule rule_;
};

// An early answer is shown, never exported, never over a final type, and not
// for a device that changed since the snapshot; the final answer replaces it.
TEST_F(ProvisionalTypes, EarlyAnswersAreShownUntilTheFinalOne) {
  // Before any answer: the survey's own PC is a PC, the gateway a router.
  EXPECT_EQ(ShownType(list_.Rows()[0]), kThisPcType);
  EXPECT_TRUE(TypeIsProvisional(list_.Rows()[0]));
  EXPECT_EQ(Row(kMacGw).type, kDeviceTypeRouter);
  EXPECT_FALSE(TypeIsProvisional(Row(kMacGw)));

  const uint64_t snapshot = rule_.CallStarted();
  rule_.OnDeviceEvent(kMacB, 2000);  // B has news the server did not see
  const std::vector<GuessedType> early{{kMacA, "Printer"}, {kMacB, "TV"}, {kMacGw, "COM_IGD"}};
  EXPECT_EQ(ApplyEarlyTypes(early, rule_, snapshot, list_, records_), 1u);
  EXPECT_EQ(ShownType(Row(kMacA)), "Printer");
  EXPECT_TRUE(TypeIsProvisional(Row(kMacA)));
  EXPECT_EQ(Record(kMacA).type, kDeviceUnknown) << "the exports keep final types only";
  EXPECT_EQ(ShownType(Record(kMacA)), "Printer");
  EXPECT_EQ(ShownType(Row(kMacB)), kDeviceUnknown) << "changed since the snapshot";
  EXPECT_EQ(ShownType(Row(kMacGw)), kDeviceTypeRouter) << "a known type stays";

  // The final answer types A otherwise and B not at all.
  ASSERT_EQ(ApplyGuessResponse("<okapi><devices><device><mac>02:aa:bb:cc:dd:01</mac><assumptions><assumption>"
                               "<device-type>NAS</device-type></assumption></assumptions></device></devices></okapi>",
                               records_),
            0);
  EXPECT_TRUE(list_.SetProvisionalType(kMacB, "TV", records_));
  list_.DropEarlyTypes(records_);
  list_.RefreshFromRecords(records_, cautions_);
  EXPECT_EQ(ShownType(Row(kMacA)), "NAS");
  EXPECT_FALSE(TypeIsProvisional(Row(kMacA)));
  EXPECT_EQ(ShownType(Row(kMacB)), kDeviceUnknown) << "the final answer gave no type";
  EXPECT_EQ(ShownType(Record(kMacB)), kDeviceUnknown);
  EXPECT_EQ(ShownType(list_.Rows()[0]), kThisPcType) << "what is known locally stays";
  EXPECT_FALSE(list_.SetProvisionalType(kMacA, "Printer", records_)) << "never over the final type";
  EXPECT_EQ(ShownType(Row(kMacA)), "NAS");
}

TEST(ReadGuessedTypes, TypesPerMacAsTheMergeWouldSetThem) {
  const auto types = ReadGuessedTypes(
      "<r><devices>"
      "<device><mac>02:aa:bb:cc:dd:01</mac><platform>Windows 10</platform>"
      "<assumptions><assumption><device-type>PC</device-type></assumption></assumptions></device>"
      "<device><mac>02:aa:bb:cc:dd:02</mac><assumptions><assumption><device-type>unknown</device-type>"
      "</assumption></assumptions></device>"
      "<device><assumptions><assumption><device-type>TV</device-type></assumption></assumptions></device>"
      "</devices></r>");
  ASSERT_EQ(types.size(), 1u);
  EXPECT_EQ(types[0].mac, kMacA);
  EXPECT_EQ(types[0].type, "PC(Windows 10)");
  EXPECT_TRUE(ReadGuessedTypes("not xml").empty());
  EXPECT_TRUE(ReadGuessedTypes("").empty());
}

struct ListDeleter {
  void operator()(TDisDeviceDataList* l) const { TDisDeviceDataList_Delete(l); }
};
using ListPtr = std::unique_ptr<TDisDeviceDataList, ListDeleter>;

std::string Render(TDisDeviceDataList* list) {
  TString* xml = nullptr;
  if (TDisDeviceDataList_MakeXML(list, &xml) != KEX_E_OK || xml == nullptr) return "";
  std::string text(xml->data, static_cast<size_t>(xml->length));
  TString_Delete(xml);
  return text;
}

class EarlyCalls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(kexInitializePeer()); }
  static void TearDownTestSuite() { kexFinalizePeer(); }

  void SetUp() override {
    list_.reset(DisDeviceDataList_New());
    ASSERT_NE(list_, nullptr);
    const TNetAddr local = TestIpv4(192, 168, 1, 20), mask = TestIpv4(255, 255, 255, 0);
    TDisDeviceDataList_SetLocalAddr(list_.get(), &local);
    TDisDeviceDataList_SetSubnetMask(list_.get(), &mask);
    const TNetAddr ipA = TestIpv4(192, 168, 1, 30), ipB = TestIpv4(192, 168, 1, 31);
    TDisDeviceDataList_CreateEntry(list_.get(), &ipA, kA);
    TString* host = String_NewCS("office-printer");
    TDisDhcpData* dhcp = DisDhcpData_New(kA, host, nullptr);
    TDisDeviceDataList_SetEntryData(list_.get(), &ipA, kA, dhcp);
    TDisDhcpData_Delete(dhcp);
    TString_Delete(host);
    TString* loc = String_NewCS("http://192.168.1.31:8200/rootDesc.xml");
    TString* name = String_NewCS("friendlyName");
    TString* value = String_NewCS("Living Room TV");
    TDisUpnpData* upnp = DisUpnpData_New(&ipB, loc);
    TDisUpnpData_AddElementInfo(upnp, name, value);
    TDisDeviceDataList_SetEntryData(list_.get(), &ipB, kB, upnp);
    TDisData_Delete(upnp);
    for (TString* s : {loc, name, value}) TString_Delete(s);
  }

  DeviceServerRequest Request(const std::string& url) {
    DeviceServerRequest r;
    r.baseUrl = url;
    return r;
  }
  // The rule's limits for these calls: quiet 1 s, no end margin.
  static EarlyClassificationLimits Limits() {
    EarlyClassificationLimits l;
    l.quietMs = 1000;
    l.endMarginMs = 0;
    return l;
  }

  const uint8_t kA[6] = {0x02, 0xaa, 0xbb, 0xcc, 0xdd, 0x01};
  const uint8_t kB[6] = {0x02, 0xaa, 0xbb, 0xcc, 0xdd, 0x02};
  ListPtr list_;
  TPollHost host_;
  FakeClock clock_{5000};
  vela_test::ScopedEnv noProxy_{"no_proxy", "*"};
};

// The snapshot is the whole list, and taking it leaves the final call's
// document whole (the list renders only what changed since its last document).
TEST_F(EarlyCalls, TheSnapshotLeavesTheFinalDocumentWhole) {
  ListPtr copy(CopyDeviceDataList(list_.get()));
  ASSERT_NE(copy, nullptr);
  const std::string early = Render(copy.get());
  EXPECT_NE(early.find("office-printer"), std::string::npos) << early;
  EXPECT_NE(early.find("Living Room TV"), std::string::npos) << early;
  EXPECT_EQ(Render(list_.get()), early);
}

TEST_F(EarlyCalls, AnAnswerComesBackOnTheHostsThreadWithItsSnapshot) {
  const std::string answer =
      "<okapi><devices><device><mac>02:aa:bb:cc:dd:01</mac><assumptions><assumption>"
      "<device-type>Printer</device-type></assumption></assumptions></device></devices></okapi>";
  vela_test::ScriptedHttpServer server(
      [&](const std::string&) { return vela_test::CannedReply{vela_test::HttpAnswer(200, "OK", answer)}; });
  std::vector<GuessedType> got;
  int answers = 0;
  uint64_t gotSnapshot = 0;
  EarlyClassification early(host_, Request(server.url("/")), [&](const std::vector<GuessedType>& t, uint64_t s) {
    got = t;
    gotSnapshot = s;
    ++answers;
    return t.size();
  }, Limits());
  early.OnDeviceEvent(kMacA, 5000);
  early.OnDeviceEvent(kMacB, 5000);
  early.Tick(5999, kLongLeft, list_.get());
  EXPECT_FALSE(early.Rule().InFlight()) << "not quiet yet";
  early.Tick(6000, kLongLeft, list_.get());
  ASSERT_TRUE(early.Rule().InFlight());
  early.OnDeviceEvent(kMacB, 6000);  // news after the snapshot
  ASSERT_TRUE(host_.RunUntil([&] { return answers > 0; }, 20000));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, "Printer");
  EXPECT_FALSE(early.Rule().ChangedSince(kMacA, gotSnapshot));
  EXPECT_TRUE(early.Rule().ChangedSince(kMacB, gotSnapshot));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].rfind("POST /device-data-list/guess ", 0), 0u) << server.requests()[0];

  // Once closed, no call goes out however quiet the list stays.
  early.Close();
  early.Tick(60000, kLongLeft, list_.get());
  EXPECT_FALSE(early.Rule().InFlight());
  EXPECT_EQ(early.Rule().Calls(), 1);
}

// An answer after the end of detection, and a server that does not answer,
// change nothing; the finishing worker's wait ends once the call has.
TEST_F(EarlyCalls, LateAndMissingAnswersChangeNothing) {
  vela_test::ScriptedHttpServer server([&](const std::string&) {
    return vela_test::CannedReply{vela_test::HttpAnswer(200, "OK", "<okapi><devices/></okapi>")};
  });
  int answers = 0;
  auto count = [&](const std::vector<GuessedType>&, uint64_t) {
    ++answers;
    return size_t{0};
  };
  {
    EarlyClassification early(host_, Request(server.url("/")), count, Limits());
    early.OnDeviceEvent(kMacA, 5000);
    early.Tick(6000, kLongLeft, list_.get());
    ASSERT_TRUE(early.Rule().InFlight());
    early.Close();
    early.WaitIdle(std::stop_token());
    ASSERT_TRUE(host_.RunUntil([&] { return !early.Rule().InFlight(); }, 20000));
    EXPECT_EQ(answers, 0) << "answered after the end";
  }
  // Nothing listens there: the call fails, and the list may be asked about again.
  EarlyClassification early(host_, Request("http://127.0.0.1:9/"), count, Limits());
  early.OnDeviceEvent(kMacA, 5000);
  early.Tick(6000, kLongLeft, list_.get());
  ASSERT_TRUE(host_.RunUntil([&] { return !early.Rule().InFlight(); }, 20000));
  EXPECT_EQ(answers, 0);
  const uint32_t ended = FakeClock::Now();
  EXPECT_FALSE(early.Rule().Due(ended + 999, kLongLeft));
  EXPECT_TRUE(early.Rule().Due(ended + 1000, kLongLeft));
}

}  // namespace
