// SNMP sessions without an agent: OIDs and their subtree test, the PDU type
// table, argument and state checks, what the response callback keeps of crafted
// answers (as Net-SNMP prints them), and the engine's run of a failing session.
#include <gtest/gtest.h>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <string>
#include <vector>

#include "dis/base/log_capture.h"
#include "dis/base/peer_init.h"
#include "dis/proto/snmp_engine.h"

namespace {

class SnmpTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const bool started = kexInitializePeer();  // Net-SNMP and its print defaults
    ASSERT_TRUE(started);
  }

  void SetUp() override {
    peer_.type = KEX_NETADDR_IPV4;
    peer_.address[0] = 127;
    peer_.address[3] = 1;
    community_ = String_NewCS("public");
  }
  void TearDown() override { TString_Delete(community_); }

  TSnmpSession* NewSession(int32_t msgType = SNMP_MSG_TYPE_GET) {
    return SnmpSession_New(SNMP_VERSION_V1, msgType, &peer_, community_);
  }

  TNetAddr peer_{};
  TString* community_ = nullptr;
};

TSnmpOid* Oid(const char* text) { return SnmpOid_NewSS(text, static_cast<int32_t>(strlen(text))); }

// A Response PDU with one binding; the callback frees nothing, the test does.
netsnmp_pdu* Response(long errstat, const char* oidText, u_char type, const void* value,
                      size_t length) {
  netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_RESPONSE);
  pdu->errstat = errstat;
  oid name[MAX_OID_LEN];
  size_t nameLength = MAX_OID_LEN;
  read_objid(oidText, name, &nameLength);
  snmp_pdu_add_variable(pdu, name, nameLength, type, value, length);
  return pdu;
}

std::vector<std::pair<std::string, std::string>> Bindings(const TSnmpSession* s) {
  std::vector<std::pair<std::string, std::string>> out;
  for (ListNode* n = TList_First(&s->mibInfos); n != nullptr; n = TList_Next(&s->mibInfos, n)) {
    auto* info = TGenericList_Item<TSnmpMibInfo>(n);
    out.emplace_back(info->oid.text->data, info->value->data);
  }
  return out;
}

struct Outcome {
  int calls = 0;
  int32_t type = -1;
  TSnmpSession* session = nullptr;
};

void OnDone(int32_t type, ListNode*, TSnmpSession* session, void* data) {
  auto* o = static_cast<Outcome*>(data);
  ++o->calls;
  o->type = type;
  o->session = session;
}

void CountResume(void* data) { ++*static_cast<int*>(data); }

}  // namespace

TEST_F(SnmpTest, OidParsesNumericTextAndTellsSubtrees) {
  TSnmpOid* sys = Oid("1.3.6.1.2.1.1");
  ASSERT_NE(sys, nullptr);
  EXPECT_EQ(sys->count, 7);
  EXPECT_EQ(sys->subIds[6], 1u);
  EXPECT_STREQ(sys->text->data, "1.3.6.1.2.1.1");
  struct Case {
    const char* b;
    bool inSubtree;
  } cases[] = {
      {"1.3.6.1.2.1.1.5.0", true},
      {".1.3.6.1.2.1.1.1.0", true},  // Net-SNMP's printed form
      {"1.3.6.1.2.1.2.1.0", false},
      {"1.3.6.1.2.1.1", false},      // equal is not below
      {"1.3.6.1.2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b);
    TSnmpOid* b = Oid(c.b);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(TSnmpOid_IsInSubtree(sys, b), c.inSubtree);
    TSnmpOid_Delete(b);
  }
  TSnmpOid* copy = SnmpOid_NewCP(sys);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->count, 7);
  TSnmpOid_Delete(copy);
  TSnmpOid_Delete(sys);

  LogCapture log;
  EXPECT_EQ(Oid("1.3.6.x.y"), nullptr);
  EXPECT_TRUE(log.Has("ERROR", "TSnmpOid_Initialize", "read_objid"));
  EXPECT_EQ(SnmpOid_NewSS("1.3", 0), nullptr);
}

TEST_F(SnmpTest, OnlyPlainNumbersReachTheOidParser) {
  std::string longest = "1";
  for (int i = 1; i < SNMP_OID_MAX_LEN; ++i) longest += ".4294967295";
  struct Case {
    std::string text;
    bool accepted;
  } cases[] = {
      {"1.3.6.1", true},
      {".1.3.6.1.2.1.1.5.0", true},
      {"4294967295", true},
      {longest, true},
      {longest + ".1", false},  // 129 sub-identifiers
      {"1.\"a", false},         // an unclosed quote: Net-SNMP would read past the end
      {"1.\"abc\".2", false},
      {"sysDescr.0", false},     // names would consult MIB files
      {"SNMPv2-MIB::sysName.0", false},
      {"1..3", false},
      {"1.3.", false},
      {".", false},
      {"1.4294967296", false},   // beyond 32 bits
      {"1.3 ", false},
      {std::string("1.3\0.6", 5), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SnmpOid_IsNumericText(c.text.data(), static_cast<int32_t>(c.text.size())), c.accepted);
    TSnmpOid* oid = SnmpOid_NewSS(c.text.data(), static_cast<int32_t>(c.text.size()));
    EXPECT_EQ(oid != nullptr, c.accepted);
    if (oid != nullptr) TSnmpOid_Delete(oid);
  }
}

TEST_F(SnmpTest, OidFromArrivedNumbersPrintsLikeNetSnmp) {
  const uint32_t numbers[] = {1, 3, 6, 1, 4, 1, 4294967295u, 0};
  TSnmpOid oid;
  ASSERT_TRUE(TSnmpOid_InitializeSubIds(&oid, numbers, 8));
  EXPECT_STREQ(oid.text->data, ".1.3.6.1.4.1.4294967295.0");
  EXPECT_EQ(oid.count, 8);
  EXPECT_EQ(oid.subIds[6], 4294967295u);
  TSnmpOid* copy = SnmpOid_NewCP(&oid);  // the text parses back to the same numbers
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(0, memcmp(copy->subIds, oid.subIds, sizeof(uint32_t) * 8));
  TSnmpOid_Delete(copy);
  TSnmpOid_Finalize(&oid);
  EXPECT_FALSE(TSnmpOid_InitializeSubIds(&oid, numbers, 0));
  EXPECT_FALSE(TSnmpOid_InitializeSubIds(&oid, numbers, SNMP_OID_MAX_LEN + 1));
}

TEST(SnmpPdu, MessageTypesMapToTheirPduTypes) {
  const int32_t expected[] = {0xA0, 0xA5, 0xA1, 0xA6, 0xA8, 0xA2, 0xA3, 0xA4, 0xA7};
  for (int32_t type = 0; type <= SNMP_MSG_TYPE_MAX; ++type) {
    EXPECT_EQ(SnmpMsgType_PduType(type), expected[type]) << type;
  }
  EXPECT_EQ(SnmpMsgType_PduType(9), -1);
  LogCapture log;
  EXPECT_EQ(SnmpPdu_New(9, nullptr), nullptr);
  EXPECT_TRUE(log.Has("ERROR", "SnmpPdu_New", "Invalid argument."));
}

TEST(SnmpNames, StatesAndCodesPrintTheirNames) {
  EXPECT_STREQ(SnmpSessionState_Name(1), "SNMP_SESSION_STAT_OPENED");
  EXPECT_STREQ(SnmpSessionState_Name(7), "SNMP_SESSION_STAT_<Unknown>");
  EXPECT_STREQ(SnmpSessionErrorCode_Name(1), "SNMP_SESSION_ERROR_CODE_TIMEOUT");
  EXPECT_STREQ(SnmpSessionErrorCode_Name(5), "SNMP_SESSION_ERROR_CODE_<Unknown>");
  EXPECT_STREQ(SnmpPduErrorCode_Name(2), "SNMP_PDU_ERROR_CODE_NOSUCHNAME");
  EXPECT_STREQ(SnmpPduErrorCode_Name(6), "SNMP_PDU_ERROR_CODE_<Unknown>");
  EXPECT_STREQ(DisSnmpEType_Name(1), "DIS_SNMP_E_TYPE_FAILED");
  EXPECT_STREQ(DisSnmpEType_Name(2), "DIS_SNMP_E_TYPE_<Unknown>");
}

TEST_F(SnmpTest, NewSessionRefusesBadVersionTypeAndCommunity) {
  struct Case {
    int32_t version;
    int32_t msgType;
    bool community;
    const char* message;
  } cases[] = {
      {3, 0, true, "Invalid version."},
      {0, 9, true, "Invalid msg type."},
      {0, 0, false, "Invalid community."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    LogCapture log;
    EXPECT_EQ(SnmpSession_New(c.version, c.msgType, &peer_, c.community ? community_ : nullptr),
              nullptr);
    EXPECT_TRUE(log.Has("WARN", "SnmpSession_New", c.message));
  }
  TSnmpSession* s = NewSession();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->state, SNMP_SESSION_STAT_INIT);
  EXPECT_EQ(s->timeLimitMs, 1000);  // a lost request goes again after a second
  EXPECT_EQ(s->retries, 2);
  EXPECT_STREQ(s->peer->data, "127.0.0.1");
  TSnmpSession_Delete(s);
}

TEST_F(SnmpTest, OpeningTwiceIsIllegalAndAnEmptyOidListFailsTheSend) {
  TSnmpSession* s = NewSession();
  ASSERT_EQ(TSnmpSession_OpenSession(s), KEX_E_OK);
  EXPECT_NE(s->netsnmp, nullptr);
  LogCapture log;
  EXPECT_EQ(TSnmpSession_OpenSession(s), KEX_E_ILLSTAT);
  EXPECT_EQ(TSnmpSession_SendRequest(s), KEX_E_GENERIC);
  EXPECT_EQ(s->state, SNMP_SESSION_STAT_ERROR);
  EXPECT_TRUE(log.Has("ERROR", "TSnmpSession_OpenSession",
                      "Illegal state; [SNMP_SESSION_STAT_OPENED]"));
  EXPECT_TRUE(log.Has("ERROR", "TSnmpSession_SendRequest", "OID list is empty."));
  EXPECT_TRUE(log.Has("INFO", "TSnmpSession_SetState",
                      "state changed; [SNMP_SESSION_STAT_OPENED]->[SNMP_SESSION_STAT_ERROR]"));
  EXPECT_EQ(TSnmpSession_CloseSession(s), KEX_E_OK);
  EXPECT_EQ(s->state, SNMP_SESSION_STAT_CLOSED);
  EXPECT_EQ(s->netsnmp, nullptr);
  TSnmpSession_Delete(s);
}

TEST_F(SnmpTest, ResponseCallbackKeepsTheBindingsOfAnErrorFreeAnswerAsPrinted) {
  TSnmpSession* s = NewSession(SNMP_MSG_TYPE_GETNEXT);
  s->state = SNMP_SESSION_STAT_RSP_RECEIVING;
  netsnmp_pdu* pdu = Response(0, "1.3.6.1.2.1.1.5.0", ASN_OCTET_STR, "lab", 3);
  EXPECT_EQ(SnmpSession_ResponseCallback(NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE, nullptr, 1, pdu, s),
            1);
  snmp_free_pdu(pdu);
  EXPECT_EQ(s->state, SNMP_SESSION_STAT_RSP_RECEIVED);
  EXPECT_EQ(s->result, SNMP_SESSION_ERROR_CODE_NONE);
  EXPECT_EQ(s->errorStatus, SNMP_PDU_ERROR_CODE_NONE);
  auto bindings = Bindings(s);
  ASSERT_EQ(bindings.size(), 1u);
  EXPECT_EQ(bindings[0].first, ".1.3.6.1.2.1.1.5.0");  // numeric, as printed
  EXPECT_EQ(bindings[0].second, "Hex-STRING: 6C 61 62 ");  // hexadecimal strings
  TSnmpSession_Delete(s);
}

TEST_F(SnmpTest, ResponseCallbackMapsOutcomesAndAgentErrors) {
  struct Case {
    int operation;
    long errstat;
    int32_t state;
    int32_t result;
    int32_t errorStatus;
  } cases[] = {
      {NETSNMP_CALLBACK_OP_TIMED_OUT, 0, SNMP_SESSION_STAT_ERROR, SNMP_SESSION_ERROR_CODE_TIMEOUT, 0},
      {NETSNMP_CALLBACK_OP_SEND_FAILED, 0, SNMP_SESSION_STAT_ERROR, SNMP_SESSION_ERROR_CODE_SENDFAIL, 0},
      {NETSNMP_CALLBACK_OP_DISCONNECT, 0, SNMP_SESSION_STAT_ERROR, SNMP_SESSION_ERROR_CODE_DISCONNECT, 0},
      {NETSNMP_CALLBACK_OP_SEC_ERROR, 0, SNMP_SESSION_STAT_ERROR, SNMP_SESSION_ERROR_CODE_OTHER, 0},
      {NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE, SNMP_ERR_NOSUCHNAME, SNMP_SESSION_STAT_RSP_RECEIVED,
       SNMP_SESSION_ERROR_CODE_NONE, SNMP_PDU_ERROR_CODE_NOSUCHNAME},
      {NETSNMP_CALLBACK_OP_RECEIVED_MESSAGE, 17, SNMP_SESSION_STAT_RSP_RECEIVED,
       SNMP_SESSION_ERROR_CODE_NONE, SNMP_PDU_ERROR_CODE_OTHER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "op " << c.operation << " errstat " << c.errstat);
    TSnmpSession* s = NewSession();
    s->state = SNMP_SESSION_STAT_RSP_RECEIVING;
    netsnmp_pdu* pdu = Response(c.errstat, "1.3.6.1.2.1.1.5.0", ASN_OCTET_STR, "x", 1);
    SnmpSession_ResponseCallback(c.operation, nullptr, 1, pdu, s);
    snmp_free_pdu(pdu);
    EXPECT_EQ(s->state, c.state);
    EXPECT_EQ(s->result, c.result);
    EXPECT_EQ(s->errorStatus, c.errorStatus);
    EXPECT_EQ(s->mibInfos.count, 0) << "only an error-free answer keeps bindings";
    TSnmpSession_Delete(s);
  }
  // A retransmission notice changes nothing.
  TSnmpSession* s = NewSession();
  s->state = SNMP_SESSION_STAT_RSP_RECEIVING;
  SnmpSession_ResponseCallback(NETSNMP_CALLBACK_OP_RESEND, nullptr, 1, nullptr, s);
  EXPECT_EQ(s->state, SNMP_SESSION_STAT_RSP_RECEIVING);
  TSnmpSession_Delete(s);
}

TEST_F(SnmpTest, EngineOpensSendsAndReportsAFailedSessionOnceThenIdles) {
  TDisSnmp* engine = DisSnmp_New();
  ASSERT_NE(engine, nullptr);
  int resumes = 0;
  TDisSnmp_SetResumeCallback(engine, CountResume, &resumes);
  TSnmpSession* s = NewSession();  // no OID: fails at the send step
  Outcome outcome;
  ASSERT_NE(TDisSnmp_StartSession(engine, s, OnDone, &outcome), nullptr);
  TSnmpSession* other = NewSession();
  Outcome cancelled;
  ListNode* second = TDisSnmp_StartSession(engine, other, OnDone, &cancelled);
  EXPECT_EQ(resumes, 1);
  EXPECT_EQ(TDisSnmp_CancelSession(engine, second), KEX_E_OK);

  // Open and send fall in one step; the failed send ends the task in it.
  EXPECT_EQ(TDisSnmp_Progress(engine), KEX_E_OK);
  EXPECT_EQ(outcome.calls, 1);
  EXPECT_EQ(outcome.type, DIS_SNMP_E_TYPE_FAILED);
  EXPECT_EQ(outcome.session, s);
  EXPECT_EQ(s->state, SNMP_SESSION_STAT_CLOSED);
  EXPECT_EQ(cancelled.calls, 0);
  EXPECT_EQ(TDisSnmp_Progress(engine), KEX_E_OK);
  TSnmpSession_Delete(s);
  TSnmpSession_Delete(other);
  TDisSnmp_Delete(engine);
}
