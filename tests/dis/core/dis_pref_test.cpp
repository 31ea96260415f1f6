// Preferences: defaults, validation order, key checks, listeners.
#include "dis/core/dis_pref.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dis/base/log_capture.h"

namespace {

TNetAddr Ip(const char* text) {
  TNetAddr addr{};
  EXPECT_TRUE(kex_net_parse_ipaddr(text, static_cast<int32_t>(strlen(text)), &addr));
  return addr;
}

TEST(DisPrefTest, DefaultsOfEveryKey) {
  TDisPref* pref = DisPref_New();
  ASSERT_NE(pref, nullptr);
  const int32_t ints[][2] = {{3, 60000}, {4, 60000}, {5, 60000}, {6, 10}, {7, 1}, {8, 300000}, {9, 300000}, {12, 300}};
  for (const auto& kv : ints) EXPECT_EQ(TDisPref_GetInt(pref, kv[0], -1), kv[1]) << kv[0];

  auto* ports = static_cast<const TIntList*>(TDisPref_GetOpaque(pref, DIS_PREF_KEY_O_PORTSCAN_PORT_CONFIG));
  ASSERT_NE(ports, nullptr);
  std::vector<int32_t> values;
  for (ListNode* n = TList_First(ports); n != nullptr; n = TList_Next(ports, n)) values.push_back(TIntList_GetValue(ports, n));
  ASSERT_EQ(values.size(), 66u);
  EXPECT_EQ(values[0], 20);
  EXPECT_EQ(values[1], 21);
  EXPECT_EQ(values[2], 22);
  EXPECT_EQ(values.back(), 65020);

  auto* snmp = static_cast<const TDisSnmpConfItemList*>(TDisPref_GetOpaque(pref, DIS_PREF_KEY_O_SNMP_OID_CONFIG));
  ASSERT_NE(snmp, nullptr);
  std::vector<std::string> oids;
  for (ListNode* n = TList_First(snmp); n != nullptr; n = TList_Next(snmp, n)) {
    EXPECT_EQ(TGenericList_Item<TDisSnmpConfItem>(n)->methodType, DIS_SNMP_METHOD_TYPE_WALK);
    oids.push_back(TGenericList_Item<TDisSnmpConfItem>(n)->oid->data);
  }
  EXPECT_EQ(oids, (std::vector<std::string>{".1.3.6.1.2.1.1", ".1.3.6.1.2.1.25.3.2.1.3", ".1.3.6.1.2.1.43.5.1.1.16",
                                            ".1.3.6.1.2.1.25.3.5.1.2", ".1.3.6.1.2.1.43.11.1.1",
                                            ".1.3.6.1.2.1.43.8.2.1"}));
  EXPECT_EQ(TDisPref_GetOpaque(pref, 3), nullptr);
  TDisPref_Delete(pref);
}

TEST(DisPrefTest, ValidationNamesTheFirstMissingRequiredKey) {
  TDisPref* pref = DisPref_New();
  const TNetAddr local = Ip("192.168.77.10"), mask = Ip("255.255.255.0");
  TString* nic = String_NewCS("\\Device\\NPF_{eth0}");
  {
    LogCapture log;
    EXPECT_EQ(TDisPref_Validate(pref), KEX_E_ILLSTAT);
    EXPECT_TRUE(log.Has("ERROR", "TDisPref_Validate",
                        "Invalid preference; key=[DIS_PREF_KEY_S_NICID] type=[DIS_PREF_TYPE_STRING]"));
  }
  ASSERT_EQ(TDisPref_SetString(pref, nic), KEX_E_OK);
  {
    LogCapture log;
    EXPECT_EQ(TDisPref_Validate(pref), KEX_E_ILLSTAT);
    EXPECT_TRUE(log.Has("ERROR", "TDisPref_Validate",
                        "Invalid preference; key=[DIS_PREF_KEY_A_LOCALADDR] type=[DIS_PREF_TYPE_NETADDR]"));
  }
  ASSERT_EQ(TDisPref_SetNetAddr(pref, DIS_PREF_KEY_A_LOCALADDR, &local), KEX_E_OK);
  {
    LogCapture log;
    EXPECT_EQ(TDisPref_Validate(pref), KEX_E_ILLSTAT);
    EXPECT_TRUE(log.Has("ERROR", "TDisPref_Validate",
                        "Invalid preference; key=[DIS_PREF_KEY_A_NETMASK] type=[DIS_PREF_TYPE_NETADDR]"));
  }
  ASSERT_EQ(TDisPref_SetNetAddr(pref, DIS_PREF_KEY_A_NETMASK, &mask), KEX_E_OK);
  EXPECT_EQ(TDisPref_Validate(pref), KEX_E_OK);
  EXPECT_EQ(TDisPref_Validate(nullptr), KEX_E_INVAL);
  TString_Delete(nic);
  TDisPref_Delete(pref);
}

TEST(DisPrefTest, KeyChecksOfTheAccessors) {
  LogCapture log;
  TDisPref* pref = DisPref_New();
  const TNetAddr local = Ip("192.168.77.10");
  EXPECT_EQ(TDisPref_GetInt(pref, 10, 1234), 1234);
  EXPECT_EQ(TDisPref_SetNetAddr(pref, DIS_PREF_KEY_S_NICID, &local), KEX_E_INVAL);
  EXPECT_EQ(TDisPref_GetString(pref), nullptr);
  EXPECT_EQ(TDisPref_GetNetAddr(pref, DIS_PREF_KEY_S_NICID), nullptr);
  EXPECT_EQ(TDisPref_GetNetAddr(pref, DIS_PREF_KEY_A_LOCALADDR), nullptr);
  EXPECT_STREQ(DisPrefKey_Name(12), "DIS_PREF_KEY_I_PROBE_RATE");
  EXPECT_STREQ(DisPrefKey_Name(13), "DIS_PREF_KEY_<Unknown>");
  // The probe rate stays within its bounds.
  EXPECT_EQ(TDisPref_SetInt(pref, DIS_PREF_KEY_I_PROBE_RATE, DIS_PREF_PROBE_RATE_MAX + 1), KEX_E_INVAL);
  EXPECT_EQ(TDisPref_SetInt(pref, DIS_PREF_KEY_I_PROBE_RATE, DIS_PREF_PROBE_RATE_MIN - 1), KEX_E_INVAL);
  EXPECT_EQ(TDisPref_GetInt(pref, DIS_PREF_KEY_I_PROBE_RATE, -1), DIS_PREF_DEFAULT_PROBE_RATE);
  EXPECT_EQ(TDisPref_SetInt(pref, DIS_PREF_KEY_I_PROBE_RATE, 50), KEX_E_OK);
  EXPECT_EQ(TDisPref_GetInt(pref, DIS_PREF_KEY_I_PROBE_RATE, -1), 50);
  EXPECT_STREQ(DisPrefType_Name(4), "DIS_PREF_TYPE_OPAQUE");
  EXPECT_STREQ(DisPrefEvent_Name(1), "DIS_PREF_EVENT_<Unknown>");
  TDisPref_Delete(pref);
  EXPECT_TRUE(log.Has("WARN", "TDisPref_GetInt", "invalid key [10]"));
  EXPECT_TRUE(log.Has("WARN", "TDisPref_SetNetAddr", "Invalid key [0]"));
  EXPECT_TRUE(log.Has("WARN", "TDisPref_SetInt", "value out of range [1001]"));
}

struct Heard {
  std::vector<std::string> events;  // "who:key:value"
};
struct Who {
  Heard* heard;
  const char* name;
};
void OnPref(int32_t event, int32_t key, int32_t type, const void* value, void* context) {
  auto* who = static_cast<Who*>(context);
  std::string text;
  if (type == DIS_PREF_TYPE_NETADDR) {
    TString* s = TNetAddr_MakeString(static_cast<const TNetAddr*>(value));
    text = s->data;
    TString_Delete(s);
  } else if (type == DIS_PREF_TYPE_STRING) {
    text = static_cast<const TString*>(value)->data;
  }
  who->heard->events.push_back(std::string(who->name) + ":" + std::to_string(event) + ":" + std::to_string(key) + ":" +
                               text);
}

TEST(DisPrefTest, EverySetNotifiesEveryListenerOnceInOrder) {
  LogCapture log;
  TDisPref* pref = DisPref_New();
  Heard heard;
  Who a{&heard, "a"}, b{&heard, "b"};
  ListNode* ha = TDisPref_AddListener(pref, OnPref, &a);
  ASSERT_NE(TDisPref_AddListener(pref, OnPref, &b), nullptr);
  const TNetAddr first = Ip("192.168.77.10"), second = Ip("192.168.77.11");
  TDisPref_SetNetAddr(pref, DIS_PREF_KEY_A_LOCALADDR, &first);
  TDisPref_SetNetAddr(pref, DIS_PREF_KEY_A_LOCALADDR, &second);
  EXPECT_EQ(TDisPref_DeleteListener(pref, ha), KEX_E_OK);
  TString* nic = String_NewCS("eth0");
  TDisPref_SetString(pref, nic);
  TString_Delete(nic);
  EXPECT_EQ(heard.events, (std::vector<std::string>{"a:0:1:192.168.77.10", "b:0:1:192.168.77.10",
                                                    "a:0:1:192.168.77.11", "b:0:1:192.168.77.11", "b:0:0:eth0"}));
  char text[48];
  TNetAddr_WriteText(TDisPref_GetNetAddr(pref, DIS_PREF_KEY_A_LOCALADDR), text);
  EXPECT_STREQ(text, "192.168.77.11");
  EXPECT_TRUE(log.Has("INFO", "TDisPref_AddListener", "pref listener added; remain=[2]"));
  EXPECT_TRUE(log.Has("INFO", "TDisPref_DeleteListener", "pref listener deleted; remain=[1]"));
  TDisPref_Delete(pref);
}

}  // namespace
