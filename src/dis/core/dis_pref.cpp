// TDisPref: slots by key, defaults, validation in key order, setters that notify
// the listeners in registration order.
#include "dis/core/dis_pref.h"

#include <cstdlib>

#include "dis/base/kex_log.h"

namespace {

const int32_t kDefaultPorts[] = {
    20,    21,    22,    23,    25,    53,    80,    81,    110,   111,   139,   443,   445,   515,
    541,   548,   631,   873,   1024,  1048,  1900,  2020,  3389,  5000,  5009,  5024,  5040,  5050,
    5060,  5080,  5120,  5321,  6000,  7200,  8000,  8080,  8763,  8764,  8765,  8766,  8767,  8768,
    8769,  8770,  8771,  8772,  8866,  9100,  9900,  10000, 15000, 20000, 22939, 30000, 30001, 34567,
    40001, 49500, 49999, 50000, 51312, 54000, 54023, 54660, 62078, 65020};
static_assert(sizeof kDefaultPorts / sizeof kDefaultPorts[0] == 66);

const char* const kDefaultWalks[] = {
    ".1.3.6.1.2.1.1",           // MIB-II system group
    ".1.3.6.1.2.1.25.3.2.1.3",  // hrDeviceDescr
    ".1.3.6.1.2.1.43.5.1.1.16", // prtGeneralPrinterName
    ".1.3.6.1.2.1.25.3.5.1.2",  // hrPrinterDetectedErrorState
    ".1.3.6.1.2.1.43.11.1.1",   // prtMarkerSuppliesEntry
    ".1.3.6.1.2.1.43.8.2.1",    // prtInputEntry
};

struct SlotDefault {
  int32_t type;
  bool required;
  int32_t intValue;
};
const SlotDefault kSlotDefaults[DIS_PREF_KEY_COUNT] = {
    {DIS_PREF_TYPE_STRING, true, 0},
    {DIS_PREF_TYPE_NETADDR, true, 0},
    {DIS_PREF_TYPE_NETADDR, true, 0},
    {DIS_PREF_TYPE_INT, false, DIS_PREF_DEFAULT_DEVICE_AUDIT_TIMER_PERIOD},
    {DIS_PREF_TYPE_INT, false, DIS_PREF_DEFAULT_DEVICE_AUDIT_TTL},
    {DIS_PREF_TYPE_INT, false, DIS_PREF_DEFAULT_DHCP_QUERY_TIMER_PERIOD},
    {DIS_PREF_TYPE_INT, false, DIS_PREF_DEFAULT_DHCP_QUERY_MAX_RETRY},
    {DIS_PREF_TYPE_INT, false, DIS_PREF_DEFAULT_PORTSCAN_MODE},
    {DIS_PREF_TYPE_INT, false, DIS_PREF_DEFAULT_SSDP_TIMER_PERIOD},
    {DIS_PREF_TYPE_INT, false, DIS_PREF_DEFAULT_SNMP_TIMER_PERIOD},
    {DIS_PREF_TYPE_OPAQUE, false, 0},
    {DIS_PREF_TYPE_OPAQUE, false, 0},
    {DIS_PREF_TYPE_INT, false, DIS_PREF_DEFAULT_PROBE_RATE},
};

bool IsIntKey(int32_t key) {
  return (key >= DIS_PREF_KEY_I_DEVICE_AUDIT_TIMER_PERIOD && key <= DIS_PREF_KEY_I_SNMP_TIMER_PERIOD) ||
         key == DIS_PREF_KEY_I_PROBE_RATE;
}

void FreeSlotObject(int32_t key, TDisPrefSlot* slot) {
  if (slot->object == nullptr) return;
  switch (key) {
    case DIS_PREF_KEY_S_NICID: TString_Delete(static_cast<TString*>(slot->object)); break;
    case DIS_PREF_KEY_A_LOCALADDR:
    case DIS_PREF_KEY_A_NETMASK: TNetAddr_Delete(static_cast<TNetAddr*>(slot->object)); break;
    case DIS_PREF_KEY_O_SNMP_OID_CONFIG:
      TDisSnmpConfItemList_Delete(static_cast<TDisSnmpConfItemList*>(slot->object));
      break;
    case DIS_PREF_KEY_O_PORTSCAN_PORT_CONFIG: TIntList_Delete(static_cast<TIntList*>(slot->object)); break;
    default: break;
  }
  slot->object = nullptr;
}

void Notify(TDisPref* self, int32_t key) {
  const TDisPrefSlot& slot = self->slots[key];
  for (ListNode* node = TList_First(&self->listeners); node != nullptr;
       node = TList_Next(&self->listeners, node)) {
    const TDisPrefListenerEntry entry = *TGenericList_Item<TDisPrefListenerEntry>(node);
    const void* value = slot.type == DIS_PREF_TYPE_INT ? static_cast<const void*>(&slot.intValue) : slot.object;
    entry.callback(DIS_PREF_EVENT_CHANGED, key, slot.type, value, entry.context);
  }
}

}  // namespace

const char* DisPrefType_Name(int32_t type) {
  static const char* const kNames[] = {"DIS_PREF_TYPE_INT", "DIS_PREF_TYPE_BOOL", "DIS_PREF_TYPE_STRING",
                                       "DIS_PREF_TYPE_NETADDR", "DIS_PREF_TYPE_OPAQUE"};
  return Kex_EnumName(kNames, 5, type, "DIS_PREF_TYPE_<Unknown>");
}

const char* DisPrefKey_Name(int32_t key) {
  static const char* const kNames[] = {
      "DIS_PREF_KEY_S_NICID",
      "DIS_PREF_KEY_A_LOCALADDR",
      "DIS_PREF_KEY_A_NETMASK",
      "DIS_PREF_KEY_I_DEVICE_AUDIT_TIMER_PERIOD",
      "DIS_PREF_KEY_I_DEVICE_AUDIT_TTL",
      "DIS_PREF_KEY_I_DHCP_QUERY_TIMER_PERIOD",
      "DIS_PREF_KEY_I_DHCP_QUERY_MAX_RETRY",
      "DIS_PREF_KEY_I_PORTSCAN_MODE",
      "DIS_PREF_KEY_I_SSDP_TIMER_PERIOD",
      "DIS_PREF_KEY_I_SNMP_TIMER_PERIOD",
      "DIS_PREF_KEY_O_SNMP_OID_CONFIG",
      "DIS_PREF_KEY_O_PORTSCAN_PORT_CONFIG",
      "DIS_PREF_KEY_I_PROBE_RATE",
  };
  return Kex_EnumName(kNames, DIS_PREF_KEY_COUNT, key, "DIS_PREF_KEY_<Unknown>");
}

const char* DisPrefEvent_Name(int32_t event) {
  static const char* const kNames[] = {"DIS_PREF_EVENT_CHANGED"};
  return Kex_EnumName(kNames, 1, event, "DIS_PREF_EVENT_<Unknown>");
}

TDisSnmpConfItemList* DisPref_MakeDefaultSnmpConfList() {
  TDisSnmpConfItemList* list = DisSnmpConfItemList_New();
  if (list == nullptr) return nullptr;
  for (const char* oid : kDefaultWalks) {
    if (TDisSnmpConfItemList_Append(list, DIS_SNMP_METHOD_TYPE_WALK, oid) != KEX_E_OK) {
      TDisSnmpConfItemList_Delete(list);
      return nullptr;
    }
  }
  return list;
}

TIntList* DisPref_MakeDefaultPortList() {
  return IntList_NewArray(kDefaultPorts, static_cast<int32_t>(sizeof kDefaultPorts / sizeof kDefaultPorts[0]));
}

TDisPref* DisPref_New() {
  auto* self = static_cast<TDisPref*>(std::calloc(1, sizeof(TDisPref)));
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_FATAL, "DisPref_New", "memory shortage.");
    return nullptr;
  }
  for (int32_t key = 0; key < DIS_PREF_KEY_COUNT; ++key) {
    self->slots[key].type = kSlotDefaults[key].type;
    self->slots[key].required = kSlotDefaults[key].required;
    self->slots[key].intValue = kSlotDefaults[key].intValue;
  }
  if (!TGenericList_Initialize(&self->listeners, sizeof(TDisPrefListenerEntry))) {
    std::free(self);
    return nullptr;
  }
  self->slots[DIS_PREF_KEY_O_SNMP_OID_CONFIG].object = DisPref_MakeDefaultSnmpConfList();
  if (self->slots[DIS_PREF_KEY_O_SNMP_OID_CONFIG].object == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "DisPref_New", "DisPref_MakeDefaultSnmpConfList");
    TDisPref_Delete(self);
    return nullptr;
  }
  self->slots[DIS_PREF_KEY_O_PORTSCAN_PORT_CONFIG].object = DisPref_MakeDefaultPortList();
  if (self->slots[DIS_PREF_KEY_O_PORTSCAN_PORT_CONFIG].object == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "DisPref_New", "DisPref_MakeDefaultPortList");
    TDisPref_Delete(self);
    return nullptr;
  }
  return self;
}

void TDisPref_Delete(TDisPref* self) {
  if (self == nullptr) return;
  for (int32_t key = 0; key < DIS_PREF_KEY_COUNT; ++key) FreeSlotObject(key, &self->slots[key]);
  TGenericList_Finalize(&self->listeners);
  std::free(self);
}

KEX_RESULT TDisPref_Validate(const TDisPref* self) {
  if (self == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPref_Validate", "invalid argument.");
    return KEX_E_INVAL;
  }
  for (int32_t key = 0; key < DIS_PREF_KEY_COUNT; ++key) {
    const TDisPrefSlot& slot = self->slots[key];
    const bool objectType = slot.type == DIS_PREF_TYPE_STRING || slot.type == DIS_PREF_TYPE_NETADDR ||
                            slot.type == DIS_PREF_TYPE_OPAQUE;
    if (slot.required && objectType && slot.object == nullptr) {
      KEX_LOG(KEX_LOG_ERROR, "TDisPref_Validate", "Invalid preference; key=[%s] type=[%s]", DisPrefKey_Name(key),
              DisPrefType_Name(slot.type));
      return KEX_E_ILLSTAT;
    }
  }
  return KEX_E_OK;
}

KEX_RESULT TDisPref_SetString(TDisPref* self, const TString* nicId) {
  if (self == nullptr || nicId == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPref_SetString", "invalid argument.");
    return KEX_E_INVAL;
  }
  TString* copy = String_NewTS(nicId);
  if (copy == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisPref_SetString", "String_NewTS");
    return KEX_E_NOMEM;
  }
  FreeSlotObject(DIS_PREF_KEY_S_NICID, &self->slots[DIS_PREF_KEY_S_NICID]);
  self->slots[DIS_PREF_KEY_S_NICID].object = copy;
  Notify(self, DIS_PREF_KEY_S_NICID);
  return KEX_E_OK;
}

const TString* TDisPref_GetString(const TDisPref* self) {
  return self != nullptr ? static_cast<const TString*>(self->slots[DIS_PREF_KEY_S_NICID].object) : nullptr;
}

KEX_RESULT TDisPref_SetNetAddr(TDisPref* self, int32_t key, const TNetAddr* addr) {
  if (self == nullptr || addr == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPref_SetNetAddr", "invalid argument.");
    return KEX_E_INVAL;
  }
  if (key != DIS_PREF_KEY_A_LOCALADDR && key != DIS_PREF_KEY_A_NETMASK) {
    KEX_LOG(KEX_LOG_WARN, "TDisPref_SetNetAddr", "Invalid key [%d]", key);
    return KEX_E_INVAL;
  }
  TNetAddr* copy = NetAddr_New(addr);
  if (copy == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisPref_SetNetAddr", "NetAddr_New");
    return KEX_E_NOMEM;
  }
  FreeSlotObject(key, &self->slots[key]);
  self->slots[key].object = copy;
  Notify(self, key);
  return KEX_E_OK;
}

const TNetAddr* TDisPref_GetNetAddr(const TDisPref* self, int32_t key) {
  if (self == nullptr || (key != DIS_PREF_KEY_A_LOCALADDR && key != DIS_PREF_KEY_A_NETMASK)) return nullptr;
  return static_cast<const TNetAddr*>(self->slots[key].object);
}

int32_t TDisPref_GetInt(const TDisPref* self, int32_t key, int32_t fallback) {
  if (self == nullptr || !IsIntKey(key)) {
    KEX_LOG(KEX_LOG_WARN, "TDisPref_GetInt", "invalid key [%d]", key);
    return fallback;
  }
  return self->slots[key].intValue;
}

KEX_RESULT TDisPref_SetInt(TDisPref* self, int32_t key, int32_t value) {
  if (self == nullptr || !IsIntKey(key)) {
    KEX_LOG(KEX_LOG_WARN, "TDisPref_SetInt", "invalid key [%d]", key);
    return KEX_E_INVAL;
  }
  if (key == DIS_PREF_KEY_I_PROBE_RATE && (value < DIS_PREF_PROBE_RATE_MIN || value > DIS_PREF_PROBE_RATE_MAX)) {
    KEX_LOG(KEX_LOG_WARN, "TDisPref_SetInt", "value out of range [%d]", value);
    return KEX_E_INVAL;
  }
  self->slots[key].intValue = value;
  Notify(self, key);
  return KEX_E_OK;
}

KEX_RESULT TDisPref_SetPortList(TDisPref* self, const TIntList* ports) {
  if (self == nullptr || ports == nullptr || ports->count == 0) {
    KEX_LOG(KEX_LOG_WARN, "TDisPref_SetPortList", "invalid argument.");
    return KEX_E_INVAL;
  }
  TIntList* copy = IntList_New();
  for (ListNode* n = TList_First(ports); copy != nullptr && n != nullptr; n = TList_Next(ports, n)) {
    if (TIntList_Append(copy, TIntList_GetValue(ports, n)) == nullptr) {
      TIntList_Delete(copy);
      copy = nullptr;
    }
  }
  if (copy == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisPref_SetPortList", "TIntList_Append");
    return KEX_E_NOMEM;
  }
  FreeSlotObject(DIS_PREF_KEY_O_PORTSCAN_PORT_CONFIG, &self->slots[DIS_PREF_KEY_O_PORTSCAN_PORT_CONFIG]);
  self->slots[DIS_PREF_KEY_O_PORTSCAN_PORT_CONFIG].object = copy;
  Notify(self, DIS_PREF_KEY_O_PORTSCAN_PORT_CONFIG);
  return KEX_E_OK;
}

const void* TDisPref_GetOpaque(const TDisPref* self, int32_t key) {
  if (self == nullptr || (key != DIS_PREF_KEY_O_SNMP_OID_CONFIG && key != DIS_PREF_KEY_O_PORTSCAN_PORT_CONFIG)) {
    return nullptr;
  }
  return self->slots[key].object;
}

ListNode* TDisPref_AddListener(TDisPref* self, TDisPrefListener callback, void* context) {
  if (self == nullptr || callback == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPref_AddListener", "invalid argument.");
    return nullptr;
  }
  TDisPrefListenerEntry entry{callback, context};
  ListNode* handle = TGenericList_Append(&self->listeners, &entry);
  if (handle == nullptr) {
    KEX_LOG(KEX_LOG_ERROR, "TDisPref_AddListener", "TGenericList_Append");
    return nullptr;
  }
  KEX_LOG(KEX_LOG_INFO, "TDisPref_AddListener", "pref listener added; remain=[%d]", self->listeners.count);
  return handle;
}

KEX_RESULT TDisPref_DeleteListener(TDisPref* self, ListNode* handle) {
  if (self == nullptr || handle == nullptr) {
    KEX_LOG(KEX_LOG_WARN, "TDisPref_DeleteListener", "invalid argument.");
    return KEX_E_INVAL;
  }
  TGenericList_Remove(&self->listeners, handle);
  KEX_LOG(KEX_LOG_INFO, "TDisPref_DeleteListener", "pref listener deleted; remain=[%d]", self->listeners.count);
  return KEX_E_OK;
}
