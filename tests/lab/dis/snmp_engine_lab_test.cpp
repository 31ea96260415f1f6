// SNMP sessions against the lab's agents (snmpd on printer and router): Get and
// GetNext return their values as Net-SNMP prints them, a missing object gives the
// agent's error status, and a session to quiet ends with the time-out result.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "dis/base/peer.h"
#include "dis/proto/snmp_engine.h"
#include "support/lab_inventory.h"

namespace {

TNetAddr Parse(const std::string& text) {
  TNetAddr addr{};
  EXPECT_TRUE(kex_net_parse_ipaddr(text.data(), static_cast<int32_t>(text.size()), &addr)) << text;
  return addr;
}

// "Hex-STRING: 4B 4C 32 " (octet strings print in hexadecimal) back to its text.
std::string HexValueText(const std::string& printed) {
  const std::string prefix = "Hex-STRING: ";
  if (printed.rfind(prefix, 0) != 0) return "<not hex: " + printed + ">";
  std::string text;
  for (size_t i = prefix.size(); i + 1 < printed.size(); i += 3) {
    text.push_back(static_cast<char>(std::stoi(printed.substr(i, 2), nullptr, 16)));
  }
  return text;
}

struct Request {
  std::string node;
  int32_t msgType;
  std::string oid;
  TSnmpSession* session = nullptr;
  int calls = 0;
  int32_t type = -1;
};

void OnDone(int32_t type, ListNode*, TSnmpSession*, void* data) {
  auto* r = static_cast<Request*>(data);
  ++r->calls;
  r->type = type;
}

std::vector<std::pair<std::string, std::string>> Bindings(const TSnmpSession* s) {
  std::vector<std::pair<std::string, std::string>> out;
  for (ListNode* n = TList_First(&s->mibInfos); n != nullptr; n = TList_Next(&s->mibInfos, n)) {
    auto* info = TGenericList_Item<TSnmpMibInfo>(n);
    out.emplace_back(info->oid.text->data, info->value->data);
  }
  return out;
}

}  // namespace

TEST(SnmpEngineLab, GetAndGetNextReadTheAgentsAndQuietTimesOut) {
  const LabInventory& lab = LabInventory::Get();
  ASSERT_TRUE(lab.Loaded()) << "run inside the lab's pc node";
  ASSERT_TRUE(kexInitializePeer());
  TString* community = String_NewCS(lab.Value("printer", "snmp_community").c_str());

  std::vector<Request> requests = {
      {"printer", SNMP_MSG_TYPE_GET, "1.3.6.1.2.1.1.5.0"},
      {"router", SNMP_MSG_TYPE_GET, "1.3.6.1.2.1.1.5.0"},
      {"printer", SNMP_MSG_TYPE_GETNEXT, "1.3.6.1.2.1.1.1"},
      {"router", SNMP_MSG_TYPE_GET, "1.3.6.1.2.1.1.99.0"},  // no such object
      {"quiet", SNMP_MSG_TYPE_GET, "1.3.6.1.2.1.1.5.0"},
  };
  TDisSnmp* engine = DisSnmp_New();
  ASSERT_NE(engine, nullptr);
  for (Request& r : requests) {
    TNetAddr agent = Parse(lab.Value(r.node, "ip"));
    r.session = SnmpSession_New(SNMP_VERSION_V1, r.msgType, &agent, community);
    ASSERT_NE(r.session, nullptr);
    ASSERT_TRUE(TSnmpSession_AppendOidSS(r.session, r.oid.data(), static_cast<int32_t>(r.oid.size())));
    if (r.node == "quiet") {  // a shorter wait than 5 tries of 5 s keeps the test quick
      r.session->timeLimitMs = 300;
      r.session->retries = 1;
    }
    ASSERT_NE(TDisSnmp_StartSession(engine, r.session, OnDone, &r), nullptr);
  }
  KEX_RESULT rc = KEX_E_WOULDBLOCK;
  for (int i = 0; i < 100 && rc == KEX_E_WOULDBLOCK; ++i) {
    rc = TDisSnmp_Progress(engine);
    usleep(100 * 1000);
  }
  EXPECT_EQ(rc, KEX_E_OK);

  for (const Request& r : requests) EXPECT_EQ(r.calls, 1) << r.node << " " << r.oid;
  {
    const Request& r = requests[0];
    EXPECT_EQ(r.type, DIS_SNMP_E_TYPE_DONE);
    EXPECT_EQ(r.session->errorStatus, SNMP_PDU_ERROR_CODE_NONE);
    auto b = Bindings(r.session);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].first, ".1.3.6.1.2.1.1.5.0");
    EXPECT_EQ(HexValueText(b[0].second), lab.Value("printer", "snmp_sysName"));
  }
  {
    const Request& r = requests[1];
    EXPECT_EQ(r.type, DIS_SNMP_E_TYPE_DONE);
    auto b = Bindings(r.session);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(HexValueText(b[0].second), lab.Value("router", "snmp_sysName"));
  }
  {
    const Request& r = requests[2];  // the next object after the group: sysDescr.0
    EXPECT_EQ(r.type, DIS_SNMP_E_TYPE_DONE);
    auto b = Bindings(r.session);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].first, ".1.3.6.1.2.1.1.1.0");
    EXPECT_EQ(HexValueText(b[0].second), lab.Value("printer", "snmp_sysDescr"));
  }
  {
    const Request& r = requests[3];
    EXPECT_EQ(r.type, DIS_SNMP_E_TYPE_DONE) << "an agent error still ends the exchange";
    EXPECT_EQ(r.session->errorStatus, SNMP_PDU_ERROR_CODE_NOSUCHNAME);
    EXPECT_TRUE(Bindings(r.session).empty());
  }
  {
    const Request& r = requests[4];
    EXPECT_EQ(r.type, DIS_SNMP_E_TYPE_FAILED);
    EXPECT_EQ(r.session->result, SNMP_SESSION_ERROR_CODE_TIMEOUT);
    EXPECT_EQ(r.session->state, SNMP_SESSION_STAT_CLOSED);
  }
  for (Request& r : requests) TSnmpSession_Delete(r.session);
  TDisSnmp_Delete(engine);
  TString_Delete(community);
}
