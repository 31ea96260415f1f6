// TDisPref: the twelve settings of the Discovery library (capture interface,
// local address and mask, audit/DHCP/search periods, retry limit, port-scan mode,
// SNMP objects and TCP ports), their defaults, validation and change listeners.
#pragma once

#include <cstdint>

#include "dis/base/generic_list.h"
#include "dis/base/int_list.h"
#include "dis/base/kex_result.h"
#include "dis/base/net_addr.h"
#include "dis/base/tstring.h"
#include "dis/mgr/snmp_conf_item.h"

enum : int32_t {
  DIS_PREF_TYPE_INT = 0,
  DIS_PREF_TYPE_BOOL = 1,
  DIS_PREF_TYPE_STRING = 2,
  DIS_PREF_TYPE_NETADDR = 3,
  DIS_PREF_TYPE_OPAQUE = 4,
};
const char* DisPrefType_Name(int32_t type);  // "DIS_PREF_TYPE_<Unknown>" outside

enum : int32_t {
  DIS_PREF_KEY_S_NICID = 0,
  DIS_PREF_KEY_A_LOCALADDR = 1,
  DIS_PREF_KEY_A_NETMASK = 2,
  DIS_PREF_KEY_I_DEVICE_AUDIT_TIMER_PERIOD = 3,
  DIS_PREF_KEY_I_DEVICE_AUDIT_TTL = 4,
  DIS_PREF_KEY_I_DHCP_QUERY_TIMER_PERIOD = 5,
  DIS_PREF_KEY_I_DHCP_QUERY_MAX_RETRY = 6,
  DIS_PREF_KEY_I_PORTSCAN_MODE = 7,
  DIS_PREF_KEY_I_SSDP_TIMER_PERIOD = 8,
  DIS_PREF_KEY_I_SNMP_TIMER_PERIOD = 9,
  DIS_PREF_KEY_O_SNMP_OID_CONFIG = 10,
  DIS_PREF_KEY_O_PORTSCAN_PORT_CONFIG = 11,
  DIS_PREF_KEY_I_PROBE_RATE = 12,  // probes per second of every probing engine together
  DIS_PREF_KEY_COUNT = 13,
};
const char* DisPrefKey_Name(int32_t key);  // "DIS_PREF_KEY_<Unknown>" outside

enum : int32_t { DIS_PREF_EVENT_CHANGED = 0 };
const char* DisPrefEvent_Name(int32_t event);  // "DIS_PREF_EVENT_<Unknown>" outside

// Defaults of the integer keys.
enum : int32_t {
  DIS_PREF_DEFAULT_DEVICE_AUDIT_TIMER_PERIOD = 60000,
  DIS_PREF_DEFAULT_DEVICE_AUDIT_TTL = 60000,
  DIS_PREF_DEFAULT_DHCP_QUERY_TIMER_PERIOD = 60000,
  DIS_PREF_DEFAULT_DHCP_QUERY_MAX_RETRY = 10,
  DIS_PREF_DEFAULT_PORTSCAN_MODE = 1,  // DIS_PORTSCAN_MODE_SYNSCAN
  DIS_PREF_DEFAULT_SSDP_TIMER_PERIOD = 300000,
  DIS_PREF_DEFAULT_SNMP_TIMER_PERIOD = 300000,
  // 300 SYNs a second are about 150 kbit/s on the LAN: a /24 sweep in about a
  // second, and the usual ports of a 200-device household within a minute.
  DIS_PREF_DEFAULT_PROBE_RATE = 300,
};

// The probe rate's bounds: a thousand SYNs a second (under half a megabit) cover
// a large household's ports in seconds; more only burdens a home router.
enum : int32_t { DIS_PREF_PROBE_RATE_MIN = 10, DIS_PREF_PROBE_RATE_MAX = 1000 };

// Hears a change of key 0, 1 or 2: `value` is the new TString or TNetAddr, owned
// by the preferences.
typedef void (*TDisPrefListener)(int32_t event, int32_t key, int32_t type, const void* value, void* context);

struct TDisPrefSlot {
  int32_t type;
  bool required;
  int32_t intValue;  // DIS_PREF_TYPE_INT
  void* object;      // TString*, TNetAddr*, TDisSnmpConfItemList* or TIntList*; null when unset
};

struct TDisPrefListenerEntry {
  TDisPrefListener callback;
  void* context;
};

struct TDisPref {
  TDisPrefSlot slots[DIS_PREF_KEY_COUNT];
  TGenericList listeners;  // TDisPrefListenerEntry, registration order
};

// The six SNMP walks and the 66 TCP ports, built fresh.
TDisSnmpConfItemList* DisPref_MakeDefaultSnmpConfList();
TIntList* DisPref_MakeDefaultPortList();

// Every slot at its default; null ("memory shortage." or the default list that
// could not be built) on failure.
TDisPref* DisPref_New();
void TDisPref_Delete(TDisPref* self);

// KEX_E_OK, or KEX_E_ILLSTAT with ERROR "Invalid preference; key=[%s] type=[%s]"
// for the first required slot without value; KEX_E_INVAL for null.
KEX_RESULT TDisPref_Validate(const TDisPref* self);

KEX_RESULT TDisPref_SetString(TDisPref* self, const TString* nicId);
const TString* TDisPref_GetString(const TDisPref* self);
// Key 1 or 2 only.
KEX_RESULT TDisPref_SetNetAddr(TDisPref* self, int32_t key, const TNetAddr* addr);
const TNetAddr* TDisPref_GetNetAddr(const TDisPref* self, int32_t key);
// Keys 3 to 9 and 12; any other logs "invalid key [%d]" and gives the fallback.
int32_t TDisPref_GetInt(const TDisPref* self, int32_t key, int32_t fallback);
// Sets an integer key (3 to 9, 12) and notifies the listeners; tools and tests use
// it to shorten periods. KEX_E_INVAL for any other key, and for a probe rate
// outside DIS_PREF_PROBE_RATE_MIN..MAX (WARN "value out of range [%d]").
KEX_RESULT TDisPref_SetInt(TDisPref* self, int32_t key, int32_t value);
// Replaces the TCP port list (key 11) by a copy of `ports` and notifies the
// listeners; tools use it to scan fewer ports. KEX_E_INVAL for an empty list.
KEX_RESULT TDisPref_SetPortList(TDisPref* self, const TIntList* ports);
// Key 10 (TDisSnmpConfItemList) or 11 (TIntList); null for any other.
const void* TDisPref_GetOpaque(const TDisPref* self, int32_t key);

ListNode* TDisPref_AddListener(TDisPref* self, TDisPrefListener callback, void* context);
KEX_RESULT TDisPref_DeleteListener(TDisPref* self, ListNode* handle);
